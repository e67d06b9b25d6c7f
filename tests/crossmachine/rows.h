#pragma once

#include "engine/stats/testrecord.h"
#include "engine/texts/clipboardreport.h"

#include <cstdint>
#include <string>
#include <vector>

// The rows every build of the engine must write alike, byte for byte: the x87 build, our own extended
// type on x86, arm64, WebAssembly through the page's bridge, and an older commit's engine. One
// reader of tables, one way of drawing random rows, and one writer, which every rows program
// shares; a program only says how a calculation reaches the engine (a Calculator).
//
// A table row is TAB-separated, its first field naming its kind; "\t", "\r", "\n" and "\\" in a
// field stand for themselves, and "#" starts a comment line.
//   calc N1 M1 S1 N2 M2 S2 LEVEL SIDED KNOWN   typed into a fresh window (SIDED 2 or 1, KNOWN 0 or 1)
//   normal X | t DF T | f M N F                a distribution function
//   real TEXT | int TEXT                       a number text read, and written back
//   double BITS                                the text of the double with these bits (hexadecimal)
//   narrow TEXT | entered TEXT                 the full-width rule as typed, and a paste
//   separator TEXT                             the user's decimal separator from this row on
// Each row gives one line: its fields as read, "=>", and what came of it.
namespace meandiff::rows {

using Fields = std::vector<std::string>;

// What one calculation leaves for the user.
struct Calculation {
    // "completed", "refused:" with the message of each refused field, "guard: " or "error: " with the
    // message the run stopped with.
    std::string outcome;
    // Every text of the window afterwards: the inputs as typed (a refused one given back), the chosen
    // items, and the results a completed run wrote.
    ClipboardTexts shown;
    std::string record; // the record's stored values, every bit of them
    std::string report; // the clipboard report's bytes
};

// How the rows' calculations reach the engine.
class Calculator {
public:
    virtual ~Calculator() = default;
    // One calculation on a fresh window, for a calc row's nine fields after its kind.
    virtual Calculation calculate(const Fields& inputs) = 0;
    // The user's decimal separator from now on, for the calculations and the number texts alike.
    virtual void setSeparator(const std::string& separator) = 0;
};

// 64 bits as 16 hexadecimal digits, for the bits of stored values.
std::string hexOf(std::uint64_t bits);

// Every stored field of a record: the doubles as their bits, the integers, the variance decision and
// the verdicts; as the calculators give it in Calculation::record.
std::string recordBits(const TestRecord& record);

// The window's texts when a calculation of these inputs starts: the six as typed, the chosen items,
// the statistic's caption and the conclusion the window starts with.
ClipboardTexts typedTexts(const Fields& inputs);

// The command line of a rows program, each command's rows written to standard output in turn:
//   table FILE           the rows of a table
//   calcs FILE           the calculations of a table of nine columns (n1 mean1 sd1 n2 mean2 sd2 level
//                        twoSided sdKnown, 1 or 0 each), as calc rows
//   random SEED COUNT    COUNT calculations drawn from SEED, the same on every machine
//   numbers SEED COUNT   COUNT pairs of a double's text and a typed number's reading, drawn likewise
// Returns the exit status: 2 for a command or a row that cannot be read, or output that could not be
// written.
int rowsMain(int argc, char** argv, Calculator& calculator);

} // namespace meandiff::rows
