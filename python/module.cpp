// meandiff._meandiff: the engine and the batch's row code for Python. Only conversions live here:
// Python's values and numpy's arrays into the row code's cells, and its answers back into Python's
// objects and numpy's arrays. The package around it (meandiff/__init__.py) checks the arguments.

#include "batch/cells.h"
#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/rowanswers.h"
#include "batch/run.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/form.h"
#include "python/cells.h"
#include "python/tablerun.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace meandiff;
using meandiff::batch::Column;

namespace {

// The cells of the eleven known columns, in the order of batch::Column; None where absent.
using RowTexts = std::array<std::optional<std::string>, batch::ColumnCount>;

batch::TestChoice testChoice(const std::string& name) {
    if (name == "welch")
        return batch::TestChoice::Welch;
    if (name == "pooled")
        return batch::TestChoice::Pooled;
    return batch::TestChoice::Auto;
}

py::object optionalFloat(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}
py::object optionalText(const std::optional<std::string>& text) {
    return text ? py::object(py::str(*text)) : py::object(py::none());
}
py::object windowNumber(const std::optional<std::string>& text) {
    return text ? py::object(py::float_(python::WindowNumber(*text))) : py::object(py::none());
}

// One row's answers by the names the package's Result shows: the window's answers and its report
// where its run was done, the error, the standard answers.
py::dict answerRow(const RowTexts& texts, const std::string& test) {
    batch::RowRules rules;
    rules.test = testChoice(test);
    batch::RowCalculator calculator(rules);
    batch::RowCells cells;
    for (std::size_t i = 0; i < cells.inputs.size(); ++i)
        cells.inputs[i] = texts[i] ? std::string_view(*texts[i]) : std::string_view();
    const auto choice = [&](Column c) -> std::optional<std::string_view> {
        const std::optional<std::string>& text = texts[static_cast<std::size_t>(c)];
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    cells.choices = {choice(batch::KnownSd), choice(batch::Level), choice(batch::Sided),
                     choice(batch::Alternative), choice(batch::Mu)};
    const batch::RowAnswers a = [&] {
        // A row whose sums are long (sizes in the millions) runs for a while: others run meanwhile.
        const py::gil_scoped_release release;
        return calculator.answers(cells);
    }();

    py::dict d;
    const std::optional<batch::WindowAnswers>& w = a.window;
    const std::optional<std::string> none;
    d["test"] = w ? py::object(py::str(batch::TestName(w->test))) : py::object(py::none());
    d["f"] = windowNumber(w ? w->f : none);
    d["prob_f"] = windowNumber(w ? w->probF : none);
    d["statistic"] = windowNumber(w ? std::optional(w->statistic) : none);
    d["df"] = windowNumber(w ? w->df : none);
    d["p"] = windowNumber(w ? std::optional(w->p) : none);
    d["verdict"] = w ? py::object(py::str(batch::VerdictWord(w->rejected))) : py::object(py::none());
    d["error"] =
        a.error ? py::object(py::str(a.error->in(batch::LanguageFromEnvironment()))) : py::object(py::none());

    // The report the window copies after this run, from a window whose fields hold these texts and
    // whose result edits were empty before it (a z test leaves those of the F-test and df so).
    if (w) {
        const ClipboardTexts report{.NSamples1 = *texts[batch::N1],
                                    .Mean1 = *texts[batch::Mean1],
                                    .Sd1 = *texts[batch::Sd1],
                                    .NSamples2 = *texts[batch::N2],
                                    .Mean2 = *texts[batch::Mean2],
                                    .Sd2 = *texts[batch::Sd2],
                                    .SigLevel = w->choices.levelText,
                                    .KindOfTest = std::string(form::KindItems[w->choices.twoSided ? 0 : 1]),
                                    .FValue = w->f.value_or(""),
                                    .ProbF = w->probF.value_or(""),
                                    .TLabel = std::string(form::StatisticLabel(w->choices.sdKnown)),
                                    .TValue = w->statistic,
                                    .ProbT = w->p,
                                    .DegFree = w->df.value_or(""),
                                    .Conclusion = w->conclusion};
        for (const form::ReportText& item : form::ReportTexts)
            d[py::str(item.name.data(), item.name.size())] = *ClipboardText(report, item.name);
        // None where the test has no such number, as everywhere else.
        d["FValue"] = optionalText(w->f);
        d["ProbF"] = optionalText(w->probF);
        d["DegFree"] = optionalText(w->df);
        d["report"] = MakeClipboardReport(report);
    }

    const batch::StandardAnswers s = a.standard.value_or(batch::StandardAnswers{});
    d["diff"] = optionalFloat(s.diff);
    d["se"] = optionalFloat(s.se);
    d["ci_low"] = optionalFloat(s.ciLow);
    d["ci_high"] = optionalFloat(s.ciHigh);
    d["df_exact"] = optionalFloat(s.dfExact);
    d["p_exact"] = optionalFloat(s.pExact);
    d["prob_f_exact"] = optionalFloat(s.probFExact);
    d["hedges_g"] = optionalFloat(s.hedgesG);
    d["verdict_exact"] =
        s.rejectedExact ? py::object(py::str(batch::VerdictWord(*s.rejectedExact))) : py::object(py::none());
    d["test_exact"] = s.test ? py::object(py::str(batch::TestName(*s.test))) : py::object(py::none());
    return d;
}

// A column's texts out of an array of Python objects, as to_csv writes them: a str as it is, None as
// an empty cell, anything else as its str(). A str that UTF-8 cannot hold (a lone surrogate) has a
// "?" for each such character, so that its row is refused with the rest of its text.
void takeTexts(const py::array& array, python::CellColumn::Texts& texts) {
    const auto* data = static_cast<const char*>(array.data());
    const py::ssize_t stride = array.strides(0);
    for (py::ssize_t i = 0; i < array.shape(0); ++i) {
        PyObject* item = *reinterpret_cast<PyObject* const*>(data + i * stride);
        if (item == Py_None || (PyFloat_Check(item) && std::isnan(PyFloat_AS_DOUBLE(item)))) {
            texts.add({});
            continue;
        }
        const py::str text = PyUnicode_Check(item) ? py::reinterpret_borrow<py::str>(item)
                                                   : py::reinterpret_steal<py::str>(PyObject_Str(item));
        if (!text)
            throw py::error_already_set();
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) {
            texts.add({utf8, static_cast<std::size_t>(size)});
            continue;
        }
        PyErr_Clear();
        const auto bytes =
            py::reinterpret_steal<py::bytes>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "replace"));
        if (!bytes)
            throw py::error_already_set();
        texts.add(std::string_view(bytes));
    }
}

// A column as the row code reads it: an array of numbers it writes as to_csv does, or the texts of
// an array of objects (into texts).
python::CellColumn cellColumn(const py::array& array, python::CellColumn::Texts& texts) {
    using Kind = python::CellColumn::Kind;
    const char kind = array.dtype().kind();
    const py::ssize_t size = array.itemsize();
    const auto numbers = [&](Kind k) {
        return python::CellColumn::Numbers(k, array.data(), array.strides(0));
    };
    if (kind == 'f' && size == 8)
        return numbers(Kind::Float64);
    if (kind == 'f' && size == 4)
        return numbers(Kind::Float32);
    if (kind == 'i' && size == 8)
        return numbers(Kind::Int64);
    if (kind == 'u' && size == 8)
        return numbers(Kind::UInt64);
    if (kind == 'b' && size == 1)
        return numbers(Kind::Bool);
    if (kind == 'O') {
        takeTexts(array, texts);
        return python::CellColumn::OfTexts(texts);
    }
    throw py::type_error("a column must come as float64, float32, int64, uint64, bool or object, not " +
                         std::string(py::str(array.dtype())));
}

// An array that owns a vector's elements, without a copy.
template <typename Vector> py::array_t<typename Vector::value_type> owning(Vector&& values) {
    auto* held = new Vector(std::move(values));
    const py::capsule owner(held, [](void* p) { delete static_cast<Vector*>(p); });
    return py::array_t<typename Vector::value_type>(static_cast<py::ssize_t>(held->size()), held->data(),
                                                    owner);
}

// An array of n objects, each None.
py::array objects(std::size_t n) {
    py::array array(py::dtype("O"), py::array::ShapeContainer{static_cast<py::ssize_t>(n)});
    auto** items = static_cast<PyObject**>(array.mutable_data());
    for (std::size_t r = 0; r < n; ++r) {
        Py_INCREF(Py_None);
        Py_XDECREF(items[r]); // numpy may have made it None already, or left it empty
        items[r] = Py_None;
    }
    return array;
}

// An array of objects, None where the code is 0 and words[code - 1] elsewhere.
template <std::size_t N>
py::array words(const python::TableAnswers::Codes& codes, const std::array<const char*, N>& names) {
    py::array array(py::dtype("O"), py::array::ShapeContainer{static_cast<py::ssize_t>(codes.size())});
    std::array<py::object, N + 1> objects;
    objects[0] = py::none();
    for (std::size_t i = 0; i < N; ++i)
        objects[i + 1] = py::str(names[i]);
    auto** items = static_cast<PyObject**>(array.mutable_data());
    for (std::size_t r = 0; r < codes.size(); ++r) {
        PyObject* item = objects[codes[r]].ptr();
        Py_INCREF(item);
        Py_XDECREF(items[r]); // numpy may have made it None already, or left it empty
        items[r] = item;
    }
    return array;
}

// The words of the codes a table's answers hold, 1 + the test kind and 1 + rejected: the batch's own.
const std::array<const char*, 3> TestNames{batch::TestName(TestKind::Z), batch::TestName(TestKind::Pooled),
                                           batch::TestName(TestKind::Welch)};
const std::array<const char*, 2> VerdictWords{batch::VerdictWord(false), batch::VerdictWord(true)};

// The answer columns of a table's rows, by their names in the batch's order. columns holds an array
// for each known column the frame has (a required one always), None for the others.
py::list answerTable(const std::vector<std::optional<py::array>>& columns, std::size_t rows,
                     const std::string& knownSd, double level, const std::string& sided,
                     const std::string& alternative, double mu, const std::string& test, bool windowAnswers,
                     bool standardAnswers, int threads) {
    if (columns.size() != batch::ColumnCount)
        throw py::value_error("table needs one entry for each of the eleven known columns");
    batch::RowRules rules;
    rules.defaults.knownSd = knownSd;
    rules.defaults.level = level;
    rules.defaults.sided = sided;
    rules.defaults.alternative = alternative;
    rules.defaults.mu = mu;
    rules.test = testChoice(test);
    rules.windowAnswers = windowAnswers;
    rules.standardAnswers = standardAnswers;

    std::array<python::CellColumn::Texts, batch::ColumnCount> texts;
    python::TableColumns cells;
    for (std::size_t c = 0; c < batch::ColumnCount; ++c) {
        if (!columns[c]) {
            if (c < batch::RequiredColumns)
                throw py::value_error(std::string("table needs the column ") + batch::ColumnNames[c]);
            continue;
        }
        const py::array& array = *columns[c];
        if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows)
            throw py::value_error(std::string("the column for ") + batch::ColumnNames[c] + " must hold " +
                                  std::to_string(rows) + " rows");
        cells[c] = cellColumn(array, texts[c]);
    }

    const batch::Language language = batch::LanguageFromEnvironment();
    python::TableAnswers a;
    try {
        const py::gil_scoped_release release;
        a = python::AnswerTable(cells, rows, rules, language, threads, [] {
            const py::gil_scoped_acquire acquire;
            return PyErr_CheckSignals() != 0;
        });
    } catch (const python::TableInterrupted&) {
        throw py::error_already_set(); // the signal's exception, KeyboardInterrupt
    }

    py::list out;
    const auto add = [&out](const char* name, py::object values) {
        out.append(py::make_tuple(name, values));
    };
    if (windowAnswers) {
        add("test", words(a.test, TestNames));
        add("f", owning(std::move(a.f)));
        add("prob_f", owning(std::move(a.probF)));
        add("statistic", owning(std::move(a.statistic)));
        add("df", owning(std::move(a.df)));
        add("p", owning(std::move(a.p)));
        add("verdict", words(a.verdict, VerdictWords));
    }
    py::array errors = objects(rows);
    {
        auto** items = static_cast<PyObject**>(errors.mutable_data());
        for (const auto& [row, text] : a.errors) {
            PyObject* item = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
            if (!item)
                throw py::error_already_set();
            Py_DECREF(items[row]);
            items[row] = item;
        }
    }
    add(batch::ErrorColumn, errors);
    if (standardAnswers) {
        add("diff", owning(std::move(a.diff)));
        add("se", owning(std::move(a.se)));
        add("ci_low", owning(std::move(a.ciLow)));
        add("ci_high", owning(std::move(a.ciHigh)));
        add("df_exact", owning(std::move(a.dfExact)));
        add("p_exact", owning(std::move(a.pExact)));
        add("prob_f_exact", owning(std::move(a.probFExact)));
        add("hedges_g", owning(std::move(a.hedgesG)));
        add("verdict_exact", words(a.verdictExact, VerdictWords));
        add("test_exact", words(a.testExact, TestNames));
    }
    return out;
}

} // namespace

PYBIND11_MODULE(_meandiff, m) {
    m.doc() = "The engine of meandiff and the batch's row code, for the meandiff package; use that.";

    m.def(
        "known_column",
        [](std::string_view name) -> std::optional<int> {
            const int c = batch::KnownColumn(name);
            return c < batch::ColumnCount ? std::optional(c) : std::nullopt;
        },
        "The index of the known column a name stands for (any case, blanks around it ignored), or None.");
    m.attr("COLUMN_NAMES") =
        py::tuple(py::cast(std::vector<std::string>(batch::ColumnNames.begin(), batch::ColumnNames.end())));
    m.attr("REQUIRED_COLUMNS") = batch::RequiredColumns;
    m.attr("WINDOW_COLUMNS") = py::tuple(
        py::cast(std::vector<std::string>(batch::WindowColumns.begin(), batch::WindowColumns.end())));
    m.attr("ERROR_COLUMN") = batch::ErrorColumn;
    m.attr("STANDARD_COLUMNS") = py::tuple(
        py::cast(std::vector<std::string>(batch::StandardColumns.begin(), batch::StandardColumns.end())));
    py::list reportItems;
    for (const form::ReportText& item : form::ReportTexts)
        reportItems.append(py::str(item.name.data(), item.name.size()));
    m.attr("REPORT_ITEMS") = py::tuple(reportItems);
    m.def("available_cores", &batch::AvailableCores, "The cores this process may run on.");
    m.def("answer_row", &answerRow, py::arg("cells"), py::arg("test"),
          "One row's answers from the texts of its eleven known cells (None where absent).");
    m.def("answer_table", &answerTable, py::arg("columns"), py::arg("rows"), py::arg("known_sd"),
          py::arg("level"), py::arg("sided"), py::arg("alternative"), py::arg("mu"), py::arg("test"),
          py::arg("window_answers"), py::arg("standard_answers"), py::arg("threads"),
          "The answer columns of a table's rows, as (name, array) pairs in the batch's order.");
}
