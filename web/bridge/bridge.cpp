/*
 * Answers JSON requests by calling the engine. The caller gets room from md_request, writes the
 * request there and calls md_call, which lets answerTo parse it and pick the handler; the
 * handler's text is kept, and md_answer_size gives its length. The record, the request and the
 * answer are single objects shared by all these calls, so one exchange has to be finished before
 * the next begins. What a field check or a run leaves in the record is what later requests find
 * there.
 */
#include "web/bridge/bridge.h"

#include "engine/stats/runcontrol.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/form.h"
#include "engine/texts/fullwidth.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/numtext.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"
#include "web/bridge/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's worker sets Module.onProgress to hear how far a run has come.
EM_JS(void, md_js_progress, (double done, double toDo), {
    if (Module["onProgress"])
        Module["onProgress"](done, toDo);
});
#endif

namespace meandiff::web {
namespace {

TestRecord record;
// Owns the bytes behind md_request's pointer. Resizing may move them, so that pointer holds only
// until the next md_request.
std::string request;
// Owns the bytes behind md_call's pointer, which the next md_call replaces.
std::string answer;

std::string error(std::string_view what) { return JsonObject().text("error", what).done(); }

// The number format of the page that sent the request: its decimal separator, "." where it states
// none. Each request states it, so neither engine, the page's or the worker's, keeps one.
NumberFormat formatOf(const JsonValue& call) {
    // A separator that is not a string counts as not stated, since textOf gives null for both.
    const std::string* separator = textOf(call, "separator");
    return separator ? NumberFormat::WithSeparator(*separator) : ProgramFormat;
}

// A mean or deviation that is not finite is written as null, and takeInputs would refuse such an
// answer as a whole.
std::string inputs() {
    return JsonObject()
        .int32("Count1", record.Count1)
        .int32("Count2", record.Count2)
        .real("Mean1", record.Mean1)
        .real("Mean2", record.Mean2)
        .real("Sd1", record.Sd1)
        .real("Sd2", record.Sd2)
        .done();
}

// The inputs of another record, all six or none.
bool takeInputs(const JsonValue& given) {
    // A missing member and one of the wrong form both come out empty. A count has to be written as
    // an integer: 30 is taken, 30.0 is not.
    const auto count = [&given](std::string_view name) {
        const JsonValue* v = given.member(name);
        return v ? v->int32() : std::nullopt;
    };
    const auto real = [&given](std::string_view name) {
        const JsonValue* v = given.member(name);
        return v ? v->real() : std::nullopt;
    };
    const auto c1 = count("Count1"), c2 = count("Count2");
    const auto m1 = real("Mean1"), m2 = real("Mean2"), s1 = real("Sd1"), s2 = real("Sd2");
    // All six are read before the first is written, so a refusal leaves the record as it was. The
    // tests ask whether a value is there, not what it is: a count of 0 passes.
    if (!c1 || !c2 || !m1 || !m2 || !s1 || !s2)
        return false;
    record.Count1 = *c1, record.Count2 = *c2;
    record.Mean1 = *m1, record.Mean2 = *m2, record.Sd1 = *s1, record.Sd2 = *s2;
    return true;
}

// A JSON array of texts.
template <typename Texts> std::string textArray(const Texts& texts) {
    std::string out = "[";
    for (const std::string_view text : texts) {
        // The opening bracket alone has length 1, so a comma goes before each item but the first.
        // An empty text still adds its two quotes, which keeps the test right.
        if (out.size() > 1)
            out += ',';
        appendJsonString(out, text);
    }
    return out + ']';
}

// The form as the page shows it, from its one description.
std::string form() {
    std::array<std::string_view, InputFields.size()> inputFields;
    for (std::size_t i = 0; i < InputFields.size(); ++i)
        inputFields[i] = FieldName(InputFields[i]);
    JsonObject reportTexts;
    for (const form::ReportText& text : form::ReportTexts)
        reportTexts.text(text.name, text.control);
    // Parts that are JSON already go in through json(); text() would quote them again as strings.
    return JsonObject()
        .json("tabOrder", textArray(form::TabOrder))
        .json("inputFields", textArray(inputFields))
        .json("reportTexts", reportTexts.done())
        .json(
            "statisticLabels",
            JsonObject().text("t", form::StatisticLabel(false)).text("z", form::StatisticLabel(true)).done())
        .text("initialInput", form::InitialInput)
        .text("initialConclusion", form::InitialConclusion)
        .json("levelItems", textArray(form::LevelItems))
        .json("kindItems", textArray(form::KindItems))
        .text("copiedMessage", form::CopiedMessage)
        .int32("progressDelay", static_cast<std::int32_t>(form::ProgressDelay.count()))
        .int32("progressInterval", static_cast<std::int32_t>(form::ProgressInterval.count()))
        .done();
}

std::string checkField(const JsonValue& call) {
    const std::string* name = textOf(call, "field");
    const std::string* text = textOf(call, "text");
    const std::optional<InputField> field = name ? FieldNamed(*name) : std::nullopt;
    // A missing field, an unknown one and a missing text all end here, before CheckField is given
    // the record.
    if (!field || !text)
        return error("checkField needs a field and a text");
    const FieldCheck check = CheckField(record, *field, *text, formatOf(call));
    JsonObject out;
    out.flag("accepted", check.accepted);
    if (!check.accepted)
        out.text("message", check.message).text("restored", check.restored);
    return out.done();
}

std::string run(const JsonValue& call) {
    const std::string* level = textOf(call, "level");
    const JsonValue* twoSided = call.member("twoSided");
    const JsonValue* sdKnown = call.member("sdKnown");
    // Each flag is tested for its presence and then for its kind. boolean() gives an optional, so
    // a twoSided of false passes this test and only its value below is false.
    if (!level || !twoSided || !twoSided->boolean() || !sdKnown || !sdKnown->boolean())
        return error("run needs a level, twoSided and sdKnown");
    // This comes after the other checks because takeInputs writes to the record. Without the
    // member the run uses the inputs already there; an explicit null counts as given and is
    // refused.
    if (const JsonValue* given = call.member("inputs"); given && !takeInputs(*given))
        return error("run's inputs are not a record's");
    const WindowChoices choices{*level, *twoSided->boolean(), *sdKnown->boolean()};
    RunControl control;
#ifdef __EMSCRIPTEN__
    // The callback refers to the local control, which lives until run returns and so outlasts the
    // calculation below. A native build sets no callback.
    control.onProgress([&control] {
        md_js_progress(static_cast<double>(control.termsDone()), static_cast<double>(control.termsToDo()));
    });
#endif
    const RunReport report = RunAndReport(record, choices, formatOf(call), &control);
    JsonObject out;
    // Each case has to set the outcome: an end without a case here would be answered with an empty
    // object.
    switch (report.end) {
    case RunReport::End::Done: {
        // The optional texts become null when they are absent, which the reader can tell from an
        // empty text.
        const ResultTexts& t = report.results;
        out.text("outcome", "completed")
            .json("texts", JsonObject()
                               .optionalText("FValue", t.FValueText)
                               .optionalText("ProbF", t.ProbFText)
                               .text("TValue", t.TValueText)
                               .optionalText("DegFree", t.DegFreeText)
                               .text("ProbT", t.ProbTText)
                               .text("Conclusion", t.ConclusionText)
                               .done());
        break;
    }
    // The engine's Refused goes to the page under the name guard.
    case RunReport::End::Refused:
        out.text("outcome", "guard").text("message", report.message);
        break;
    case RunReport::End::Failed:
        out.text("outcome", "failed").text("message", report.message);
        break;
    case RunReport::End::Cancelled:
        out.text("outcome", "cancelled");
        break;
    }
    return out.done();
}

std::string report(const JsonValue& call) {
    const JsonValue* items = call.member("items");
    // The kind has to be tested as well: an array has values but no names, so the loop below would
    // do nothing and the answer would be a report without items.
    if (!items || items->kind() != JsonValue::Kind::Object)
        return error("report needs its items");
    ClipboardTexts texts;
    // The names and values of an object share their index. A member that is not a string is passed
    // over.
    for (std::size_t i = 0; i < items->names().size(); ++i)
        if (const std::string* text = items->values()[i].string())
            SetReportItem(texts, items->names()[i], *text);
    return JsonObject().text("text", MakeClipboardReport(texts)).done();
}

std::string answerTo(std::string_view text) {
    // The parsed request owns the strings that name and the handlers' pointers refer to, so it has
    // to live until the answer is built.
    const std::optional<JsonValue> call = JsonValue::parse(text);
    const std::string* name = call ? textOf(*call, "call") : nullptr;
    // Text that is not JSON, a value that is no object and a call that is no string all arrive
    // here as a null name.
    if (!name)
        return error("not a request");
    // These two share one request shape and use neither the record nor a separator.
    if (*name == "narrow" || *name == "entered") {
        const std::string* given = textOf(*call, "text");
        if (!given)
            return error("no text");
        return JsonObject()
            .text("text", *name == "narrow" ? NarrowNumberText(*given) : EnteredNumberText(*given))
            .done();
    }
    if (*name == "form")
        return form();
    if (*name == "checkField")
        return checkField(*call);
    if (*name == "inputs")
        return inputs();
    if (*name == "run")
        return run(*call);
    if (*name == "report")
        return report(*call);
    return error("no such call");
}

} // namespace

const TestRecord& BridgeRecord() { return record; }

// Assigns in place, so a reference got earlier from BridgeRecord stays good and shows the fresh
// values.
void ResetBridgeRecord() { record = TestRecord{}; }

} // namespace meandiff::web

extern "C" {

// The caller may write up to size bytes at the pointer; with a size of 0 it may write none.
char* md_request(std::size_t size) {
    meandiff::web::request.resize(size);
    return meandiff::web::request.data();
}

const char* md_call(std::size_t size) {
    using namespace meandiff::web;
    // substr cuts the view at the request's end, so a size larger than the room given reads no
    // further than the room.
    answer = answerTo(std::string_view(request).substr(0, size));
    return answer.c_str();
}

// Counts bytes, not characters, and belongs to the latest md_call; it is 0 before the first.
std::size_t md_answer_size() { return meandiff::web::answer.size(); }
}
