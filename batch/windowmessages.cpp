#include "batch/windowmessages.h"

#include "engine/texts/errortexts.h"

#include <string>

namespace meandiff::batch {
namespace {

// The English words of each error that ends a run.
const char* englishText(MathErrorKind kind) {
    switch (kind) {
    case MathErrorKind::ZeroDivide:
        return "floating-point division by zero";
    case MathErrorKind::InvalidOp:
        return "invalid floating-point operation";
    case MathErrorKind::Overflow:
        return "floating-point overflow";
    }
    return "invalid floating-point operation";
}

} // namespace

Message FieldRefusal(InputField field, std::string_view text, const FieldCheck& check) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (field == InputField::NSamples1 || field == InputField::NSamples2)
        return {quoted + " is not an integer", check.message};
    // A mean or SD is refused as no number, or as one beyond the doubles, whose message names no text.
    if (check.message == mathErrorText(MathErrorKind::Overflow))
        return {quoted + " is beyond the range of numbers (floating-point overflow)",
                quoted + ": " + check.message};
    return {quoted + " is not a number", check.message};
}

Message RunStop(const RunReport& report) {
    if (report.end == RunReport::End::Refused)
        return {"the sample size is too small (below 1)", report.message};
    // The run's report carries the general error display's words: those of each kind, as they show.
    for (const MathErrorKind kind :
         {MathErrorKind::ZeroDivide, MathErrorKind::InvalidOp, MathErrorKind::Overflow})
        if (report.message == withFinalPeriod(mathErrorText(kind)))
            return {englishText(kind), report.message};
    if (report.message == withFinalPeriod(IntOverflowText))
        return {"the degrees of freedom are beyond the range of 32-bit integers", report.message};
    return {report.message, report.message};
}

} // namespace meandiff::batch
