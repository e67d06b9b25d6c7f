// machine_rows: the engine's rows (rows.h) with every calculation through the session, as the window
// and the batch make it, so that builds on different machines can be compared byte for byte: the x87,
// our own extended type, arm64 (scripts/compare-platforms.sh), and the engine of another commit
// (tests/tools/compare-calculations.sh).
//
//   machine_rows table tests/crossmachine/engine_rows.tsv
//   machine_rows random SEED COUNT
//   machine_rows calcs tests/tools/test-table-rows.tsv
#include "engine/errors.h"
#include "engine/stats/fparith.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/numtext.h"
#include "engine/texts/session.h"
#include "tests/crossmachine/rows.h"

#include <string>

namespace {

using namespace meandiff;

class SessionCalculator : public rows::Calculator {
public:
    // The six texts go through the field checks, then Calculate runs and, when it completes, its texts
    // fill the result fields; then the Copy command's report.
    rows::Calculation calculate(const rows::Fields& f) override {
        rows::Calculation c{"completed", rows::typedTexts(f), {}, {}};
        ClipboardTexts& w = c.shown;
        TestRecord r;
        // A refused entry shows its message and gets the field's value back in its normal form.
        const auto check = [&](std::string& text, InputField field) {
            const FieldCheck result = CheckField(r, field, text, format_);
            if (!result.accepted) {
                c.outcome = c.outcome == "completed" ? "refused:" : c.outcome;
                c.outcome += ' ' + result.message;
                text = result.restored;
            }
        };
        check(w.NSamples1, InputField::NSamples1);
        check(w.Mean1, InputField::Mean1Edit);
        check(w.Sd1, InputField::Sd1Edit);
        check(w.NSamples2, InputField::NSamples2);
        check(w.Mean2, InputField::Mean2Edit);
        check(w.Sd2, InputField::Sd2Edit);
        if (c.outcome == "completed") {
            // The run itself, not the session's report of it, so that an error reads without the
            // general error display's period, as the rows always have.
            try {
                const TestChoices choices{fp::toDouble(StrToFloat(w.SigLevel, ProgramFormat)), f[7] != "1",
                                          f[8] == "1"};
                if (RunTest(r, choices) == RunOutcome::GuardRefused) {
                    c.outcome = std::string("guard: ") + GuardMessage;
                } else {
                    const ResultTexts t = MakeResultTexts(r, format_);
                    w.FValue = t.FValueText.value_or(w.FValue);
                    w.ProbF = t.ProbFText.value_or(w.ProbF);
                    w.TValue = t.TValueText;
                    w.DegFree = t.DegFreeText.value_or(w.DegFree);
                    w.ProbT = t.ProbTText;
                    w.Conclusion = t.ConclusionText;
                }
            } catch (const Exception& e) {
                c.outcome = std::string("error: ") + ErrorText(e);
            }
        }
        c.record = rows::recordBits(r);
        c.report = MakeClipboardReport(w);
        return c;
    }

    void setSeparator(const std::string& separator) override {
        format_ = NumberFormat::WithSeparator(separator);
    }

private:
    NumberFormat format_ = ProgramFormat;
};

} // namespace

int main(int argc, char** argv) {
    SessionCalculator calculator;
    return rows::rowsMain(argc, argv, calculator);
}
