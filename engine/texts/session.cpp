#include "engine/texts/session.h"

#include "engine/stats/fparith.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/form.h"
#include "engine/texts/numtext.h"

#include <exception>
#include <utility>

namespace meandiff {

// The six input fields are the first six stops of Tab, in the order InputField lists them.
std::string_view FieldName(InputField field) { return form::TabOrder[static_cast<std::size_t>(field)]; }

std::optional<InputField> FieldNamed(std::string_view name) {
    // The match is exact and case-sensitive: "Mean1Edit" is found, "Mean1" is not.
    for (const InputField field : InputFields)
        if (FieldName(field) == name)
            return field;
    return std::nullopt;
}

FieldCheck CheckField(TestRecord& record, InputField field, std::string_view text,
                      const NumberFormat& format) {
    switch (field) {
    case InputField::NSamples1:
        return CheckSizeField(text, record.Count1);
    case InputField::NSamples2:
        return CheckSizeField(text, record.Count2);
    case InputField::Mean1Edit:
        return CheckRealField(text, record.Mean1, format);
    case InputField::Mean2Edit:
        return CheckRealField(text, record.Mean2, format);
    case InputField::Sd1Edit:
        return CheckRealField(text, record.Sd1, format);
    case InputField::Sd2Edit:
        return CheckRealField(text, record.Sd2, format);
    }
    return {};
}

RunReport RunAndReport(TestRecord& record, const WindowChoices& choices, const NumberFormat& format,
                       RunControl* control) {
    using End = RunReport::End;
    TestRecord run = record;
    try {
        // The level items are the program's own texts, written with "." whatever the user's
        // separator, so reading one never fails; it is read as the window reads any number.
        const TestChoices test{fp::toDouble(StrToFloat(choices.levelText, ProgramFormat)), choices.twoSided,
                               choices.sdKnown};
        if (RunTest(run, test, control) == RunOutcome::GuardRefused)
            return {End::Refused, GuardMessage, {}, {}};
    } catch (const RunCancelled&) {
        return {End::Cancelled, {}, {}, {}};
    } catch (const std::exception& e) {
        // What the general error display shows; the steps the run completed stay.
        record = std::move(run);
        return {End::Failed, GeneralErrorText(e), {}, KindOf(e)};
    }
    record = std::move(run);
    return {End::Done, {}, MakeResultTexts(record, format), {}};
}

bool SetReportItem(ClipboardTexts& texts, std::string_view name, std::string value) {
    std::string* text = ClipboardText(texts, name);
    if (!text)
        return false;
    *text = std::move(value);
    return true;
}

} // namespace meandiff
