// The engine's rows (tests/crossmachine/rows.h) with every calculation through the page's bridge, as
// the page makes it: the field checks, the run with its result texts and the report, each as the
// bridge answers a request. Built natively and as WebAssembly for Node, the two outputs must be the
// same to the last byte (engine.test.mjs).
//
//   enginetable table web/test/engine-table.tsv random SEED COUNT numbers SEED COUNT
#include "engine/texts/clipboardreport.h"
#include "engine/texts/form.h"
#include "engine/texts/session.h"
#include "tests/crossmachine/rows.h"
#include "web/bridge/bridge.h"
#include "web/bridge/json.h"

#include <algorithm>
#include <string>

namespace {

using namespace meandiff;
using web::JsonObject;
using web::JsonValue;
using web::textOf;

// The bridge's answer to a request, as the page gets it.
JsonValue call(const std::string& request) {
    std::copy(request.begin(), request.end(), md_request(request.size()));
    const char* answer = md_call(request.size());
    return JsonValue::parse({answer, md_answer_size()}).value();
}

class BridgeCalculator : public rows::Calculator {
public:
    rows::Calculation calculate(const rows::Fields& f) override {
        web::ResetBridgeRecord();
        rows::Calculation c{"completed", rows::typedTexts(f), {}, {}};
        ClipboardTexts& w = c.shown;
        std::string* const texts[] = {&w.NSamples1, &w.Mean1, &w.Sd1, &w.NSamples2, &w.Mean2, &w.Sd2};
        for (std::size_t i = 0; i < InputFields.size(); ++i) {
            std::string& text = *texts[i];
            const JsonValue check = call(JsonObject()
                                             .text("call", "checkField")
                                             .text("field", FieldName(InputFields[i]))
                                             .text("text", text)
                                             .text("separator", separator_)
                                             .done());
            if (!check.member("accepted")->boolean().value()) {
                c.outcome = c.outcome == "completed" ? "refused:" : c.outcome;
                c.outcome += ' ' + *textOf(check, "message");
                text = *textOf(check, "restored");
            }
        }
        if (c.outcome == "completed") {
            const JsonValue run = call(JsonObject()
                                           .text("call", "run")
                                           .text("level", w.SigLevel)
                                           .flag("twoSided", f[7] != "1")
                                           .flag("sdKnown", f[8] == "1")
                                           .text("separator", separator_)
                                           .done());
            const std::string outcome = *textOf(run, "outcome");
            if (const JsonValue* results = run.member("texts")) {
                // A control the test leaves as it was keeps its text.
                for (const char* name : {"FValue", "ProbF", "TValue", "DegFree", "ProbT", "Conclusion"})
                    if (const std::string* text = textOf(*results, name))
                        *ClipboardText(w, name) = *text;
            } else {
                c.outcome = (outcome == "guard" ? "guard: " : "error: ") + *textOf(run, "message");
            }
        }
        c.record = rows::recordBits(web::BridgeRecord());
        JsonObject items;
        for (const form::ReportText& item : form::ReportTexts)
            items.text(item.name, *ClipboardText(w, item.name));
        c.report =
            *textOf(call(JsonObject().text("call", "report").json("items", items.done()).done()), "text");
        return c;
    }

    void setSeparator(const std::string& separator) override { separator_ = separator; }

private:
    std::string separator_ = ".";
};

} // namespace

int main(int argc, char** argv) {
    BridgeCalculator calculator;
    return rows::rowsMain(argc, argv, calculator);
}
