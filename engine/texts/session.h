#pragma once

#include "engine/errors.h"
#include "engine/stats/runcontrol.h"
#include "engine/stats/testrecord.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/fieldvalue.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/resulttexts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// What happens between a text the user typed and what the user reads, written once for the window,
// the web page and the batch: the six input fields and their checks, a run of the test with the
// window's choices and the words of each way it can end, and the report's items by name. The front
// ends keep only what is theirs: keys and focus, JSON, columns.
namespace meandiff {

// The six input fields, in the window's tab order.
enum class InputField { NSamples1, Mean1Edit, Sd1Edit, NSamples2, Mean2Edit, Sd2Edit };
inline constexpr std::array<InputField, 6> InputFields{InputField::NSamples1, InputField::Mean1Edit,
                                                       InputField::Sd1Edit,   InputField::NSamples2,
                                                       InputField::Mean2Edit, InputField::Sd2Edit};

// A field's control name ("NSamples1", "Mean1Edit", ...), and the field of a name, if any.
std::string_view FieldName(InputField field);
std::optional<InputField> FieldNamed(std::string_view name);

// The check of a field's text when the focus leaves it: a size by the integer rules, a mean or a
// standard deviation by the real ones in the given format. An accepted text is stored in the
// record's input; a refused one leaves it and answers the error box's message and the text the
// field gets back.
FieldCheck CheckField(TestRecord& record, InputField field, std::string_view text,
                      const NumberFormat& format);

// What the user chose in the window, read afresh for every run.
struct WindowChoices {
    std::string levelText; // the chosen level item, "0.05" or "0.01": the program's own text, read with "."
    bool twoSided = true;
    bool sdKnown = false; // population SDs known: z test instead of the F and t tests
};

// How a run ended, and what the user reads of it.
struct RunReport {
    enum class End {
        Done,      // results shows the outcome
        Refused,   // a size below 1: message for an error box; nothing was written
        Failed,    // a floating-point or integer-range error: message as the general error display
                   // shows it; the steps before the failure were written
        Cancelled, // asked to stop: nothing was written
    };
    End end = End::Done;
    std::string message;
    ResultTexts results;
    std::optional<ErrorKind> error; // Failed: the kind of the engine's error that stopped the run
};

// One run of the test on the record's inputs with the window's choices, its result texts in the
// given format. The run works on a copy and commits it to the record only where it ends done or
// failed, as the window commits it. With a control the run reports its progress there and stops at
// the next checkpoint once cancelled. Never raises for the run's own errors; each is answered in the
// report. The format is a value of the caller's: a run on another thread reads nothing that the
// thread which started it may change.
RunReport RunAndReport(TestRecord& record, const WindowChoices& choices, const NumberFormat& format,
                       RunControl* control = nullptr);

// The report's items by their names ("NSamples1", "Mean1", ... "Conclusion", as ClipboardTexts
// names them), for a front end that hands them over as names and texts. Returns false, changing
// nothing, for a name that is no item.
bool SetReportItem(ClipboardTexts& texts, std::string_view name, std::string value);

} // namespace meandiff
