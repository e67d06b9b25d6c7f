#pragma once

#include "batch/messages.h"

namespace meandiff::batch {

// The text of --help in the user's language: the columns read and written, where the window's
// answers differ from the standard ones, the options, the encodings and the exit status.
const char* UsageText(Language language);

} // namespace meandiff::batch
