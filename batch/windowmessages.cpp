#include "batch/windowmessages.h"

#include "engine/errors.h"

#include <string>

namespace meandiff::batch {

Message FieldRefusal(std::string_view text, const FieldCheck& check) {
    const std::string quoted = "'" + std::string(text) + "'";
    // A mean or SD that reads as a number beyond the doubles: the window's message names no text.
    if (check.refusal == ErrorKind::Overflow)
        return {quoted + " is beyond the range of numbers (" + ErrorName(ErrorKind::Overflow) + ")",
                quoted + ": " + check.message};
    return {quoted + " is " + ErrorName(check.refusal), check.message};
}

Message RunStop(const RunReport& report) {
    if (report.end == RunReport::End::Refused)
        return {"the sample size is too small (below 1)", report.message};
    return {report.error ? ErrorName(*report.error) : report.message, report.message};
}

} // namespace meandiff::batch
