#pragma once

#include <cstddef>

// The engine as the web page calls it, through plain C functions that WebAssembly exports. Texts go
// in as UTF-8 bytes with their length (a field may hold any character, NUL included) and come back
// the same way: a function returns a pointer to its answer, valid until the next call, and
// md_answer_size() gives its length. Answers of several parts are JSON objects.
//
// One test record lives behind these functions, as the window holds one: the field checks write its
// inputs, a run its outcome, and the result texts read it.
extern "C" {

// Full-width digits, signs, point and exponent letters as ASCII, the rest as typed.
const char* md_narrow(const char* text, std::size_t size);
const char* md_entered(const char* text, std::size_t size);

// The check of an input field when the focus leaves it; field is the control's name ("NSamples1",
// "Mean1Edit", ...). Answers {"accepted":true} or {"accepted":false,"message":...,"restored":...}.
const char* md_check_field(const char* field, std::size_t fieldSize, const char* text, std::size_t size);

// The decimal separator of the user's language, one character.
void md_set_decimal_separator(const char* text, std::size_t size);

// The record as an opaque text, to hand it to another instance of the engine (the Web Worker that
// calculates) and to take it back, exactly, every double to its last bit.
const char* md_save_record();
int md_load_record(const char* text, std::size_t size);

// One run of the test on the record with the window's choices, reporting its progress where the
// page listens. Answers {"outcome":"completed"}, {"outcome":"guard","message":...} (nothing written)
// or {"outcome":"failed","message":...} (the steps before the failure written), the message as the
// general error display shows it. ({"outcome":"cancelled"} cannot come: the page cancels a run by
// ending the worker that runs it.)
const char* md_run(const char* level, std::size_t levelSize, int twoSided, int sdKnown);

// The texts of the record's completed test: {"FValue":..., "ProbF":..., "TValue":..., "DegFree":...,
// "ProbT":..., "Conclusion":...}; null where the test leaves a control as it was.
const char* md_result_texts();

// The clipboard report of the texts the window shows, given as one buffer of named items: each a
// name ("NSamples1", "Mean1", ... "Conclusion", as ClipboardTexts names them) followed by its text,
// both UTF-8 and each preceded by its length in four bytes, least significant first. An item not
// given is empty; a name that is no item is passed over.
const char* md_report(const char* items, std::size_t size);

// The length of the last answer, in bytes.
std::size_t md_answer_size();
}
