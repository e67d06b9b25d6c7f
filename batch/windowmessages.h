#pragma once

#include "batch/messages.h"
#include "engine/texts/session.h"

#include <string_view>

// The window speaks Japanese only, and its messages are the table's error texts in every language.
// On standard error the batch tells each user what they say in the user's own language.
namespace meandiff::batch {

// The field check's refusal of text (as the field read it), in both languages.
Message FieldRefusal(std::string_view text, const FieldCheck& check);

// Why a run was refused or failed, in both languages.
Message RunStop(const RunReport& report);

} // namespace meandiff::batch
