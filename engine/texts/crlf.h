#pragma once

// The line break of every text the program writes for the user to read or paste, the conclusion and
// the clipboard report: CR LF, as the original platform's controls and clipboard have it.
namespace meandiff {

inline constexpr const char* CrLf = "\r\n";

} // namespace meandiff
