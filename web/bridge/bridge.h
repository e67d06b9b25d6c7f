#pragma once

#include "engine/stats/testrecord.h"

#include <cstddef>

// The engine as the web page calls it. Every request and every answer is one JSON text in UTF-8 (the
// page's worker passes the same texts on unchanged): the page writes a request into the room that
// md_request gives, md_call answers it, and md_answer_size gives the answer's length. A field may
// hold any character, NUL included.
//
// One test record lives behind these calls, as the window holds one: the field checks write its
// inputs, a run its outcome.
//
// The requests, by their "call", and their answers:
//   form {}                            the form's one description, as the page shows it: {tabOrder,
//                                      inputFields, reportTexts: {report's name: control}, statistic-
//                                      Labels: {t, z}, initialInput, initialConclusion, levelItems,
//                                      kindItems, copiedMessage, progressDelay, progressInterval (ms)}
//   narrow {text}                      {text}: full-width digits, signs, point and exponent letters
//                                      as ASCII, the rest as typed
//   entered {text}                     {text}: a paste as a number field takes it
//   checkField {field, text, separator}
//                                      {accepted:true} or {accepted:false, message, restored}: the
//                                      check of the field named ("NSamples1", "Mean1Edit", ...) as the
//                                      focus leaves it
//   inputs {}                          {Count1, Count2, Mean1, Mean2, Sd1, Sd2}: the record's inputs,
//                                      every double to its last bit
//   run {inputs?, level, twoSided, sdKnown, separator}
//                                      one run of the test on the record, with the inputs given first
//                                      where the request has them (the worker's record takes the
//                                      page's), reporting its progress where the page listens:
//                                      {outcome:"completed", texts:{FValue, ProbF, TValue, DegFree,
//                                      ProbT, Conclusion}} (null where the test leaves a control as it
//                                      was), {outcome:"guard", message} (nothing written) or
//                                      {outcome:"failed", message} (the steps before the failure
//                                      written), the message as the general error display shows it.
//                                      A cancelled run cannot answer: the page ends its worker.
//   report {items}                     {text}: the clipboard report of the texts the window shows,
//                                      named as ClipboardTexts names them ("NSamples1", "Mean1", ...
//                                      "Conclusion"); an item not given is empty, a name that is no
//                                      item is passed over
// separator is the decimal separator of the user's language (its first character counts; "." for
// none). A request that cannot be read, or that names no call, answers {error}.
extern "C" {

char* md_request(std::size_t size);
const char* md_call(std::size_t size);
std::size_t md_answer_size();
}

namespace meandiff::web {

// The record behind the calls, for a native program that prints it (the engine's text table).
const TestRecord& BridgeRecord();

// The record behind the calls made fresh, as a new window's: for the engine's text table, whose every
// calculation starts on one.
void ResetBridgeRecord();

} // namespace meandiff::web
