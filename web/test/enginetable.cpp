// The engine's rows (tests/crossmachine/rows.h) with every calculation through the page's bridge, as
// the page makes it: the field checks, the run, the result texts, the report and the record, each
// as the bridge answers it. Built natively and as WebAssembly for Node, the two outputs must be the
// same to the last byte (engine.test.mjs).
//
//   enginetable table web/test/engine-table.tsv random SEED COUNT numbers SEED COUNT
#include "engine/texts/clipboardreport.h"
#include "engine/texts/form.h"
#include "engine/texts/session.h"
#include "tests/crossmachine/rows.h"
#include "web/bridge/bridge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace meandiff;

std::string answer(const char* text) { return {text, md_answer_size()}; }

// The value of "name" in the bridge's JSON answer: a string (unescaped), or nothing for null.
std::optional<std::string> jsonField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    std::size_t at = json.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    at += key.size();
    if (json.compare(at, 4, "null") == 0 || json[at] != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') {
            const char c = json[++i];
            if (c == 'u') {
                out += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                out += c;
            }
        } else {
            out += json[i];
        }
    }
    return out;
}

class BridgeCalculator : public rows::Calculator {
public:
    rows::Calculation calculate(const rows::Fields& f) override {
        // A fresh window: the record the bridge starts with.
        md_load_record(fresh_.data(), fresh_.size());
        rows::Calculation c{"completed", rows::typedTexts(f), {}, {}};
        ClipboardTexts& w = c.shown;
        std::string* const texts[] = {&w.NSamples1, &w.Mean1, &w.Sd1, &w.NSamples2, &w.Mean2, &w.Sd2};
        for (std::size_t i = 0; i < InputFields.size(); ++i) {
            std::string& text = *texts[i];
            const std::string_view name = FieldName(InputFields[i]);
            const std::string check =
                answer(md_check_field(name.data(), name.size(), text.data(), text.size()));
            if (check.find("\"accepted\":true") == std::string::npos) {
                c.outcome = c.outcome == "completed" ? "refused:" : c.outcome;
                c.outcome += ' ' + *jsonField(check, "message");
                text = *jsonField(check, "restored");
            }
        }
        if (c.outcome == "completed") {
            const std::string run =
                answer(md_run(w.SigLevel.data(), w.SigLevel.size(), f[7] != "1", f[8] == "1"));
            const std::string outcome = *jsonField(run, "outcome");
            if (outcome == "completed") {
                const std::string results = answer(md_result_texts());
                w.FValue = jsonField(results, "FValue").value_or(w.FValue);
                w.ProbF = jsonField(results, "ProbF").value_or(w.ProbF);
                w.TValue = *jsonField(results, "TValue");
                w.DegFree = jsonField(results, "DegFree").value_or(w.DegFree);
                w.ProbT = *jsonField(results, "ProbT");
                w.Conclusion = *jsonField(results, "Conclusion");
            } else {
                c.outcome = (outcome == "guard" ? "guard: " : "error: ") + *jsonField(run, "message");
            }
        }
        c.record = answer(md_save_record());
        const std::string items = reportItems(w);
        c.report = answer(md_report(items.data(), items.size()));
        return c;
    }

    void setSeparator(const std::string& separator) override {
        md_set_decimal_separator(separator.data(), separator.size());
    }

private:
    // The window's items as md_report takes them: each name and text preceded by its length.
    static std::string reportItems(const ClipboardTexts& w) {
        std::string buffer;
        const auto put = [&buffer](std::string_view text) {
            const auto size = static_cast<std::uint32_t>(text.size());
            for (int i = 0; i < 4; ++i)
                buffer += static_cast<char>((size >> (8 * i)) & 0xFF);
            buffer += text;
        };
        for (const form::ReportText& item : form::ReportTexts) {
            put(item.name);
            put(*ClipboardText(w, item.name));
        }
        return buffer;
    }

    std::string fresh_ = answer(md_save_record());
};

} // namespace

int main(int argc, char** argv) {
    BridgeCalculator calculator;
    return rows::rowsMain(argc, argv, calculator);
}
