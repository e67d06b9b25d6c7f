#pragma once

namespace meandiff::batch {

// The text of --help: the columns read and written, where the window's answers differ from the
// standard ones, the options and the exit status, in English and in Japanese.
extern const char* const Usage;

} // namespace meandiff::batch
