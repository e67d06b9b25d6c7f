/*
 * Turns the words of a command line into an Options, or raises CommandLineError with its message
 * in both languages. ParseArgs goes once through the arguments from left to right; one that is not
 * the value of the option before it runs down a single chain of tests until a branch takes it, so
 * the order of the branches matters. Values that need more than a comparison go to the small
 * readers above it. Options that exclude each other are compared after the last argument, as they
 * may come in either order.
 */
#include "batch/options.h"

#include "batch/cells.h"

#include <charconv>
#include <cmath>

namespace meandiff::batch {
namespace {

constexpr int MaxThreads = 256;

// "--columns n1=例数1,mean1=平均1": the header's name for each known column named.
void readColumnNames(const std::string& text, ColumnNamesGiven& given) {
    for (const std::string& part : Split(text, ',')) {
        const std::size_t equals = part.find('=');
        // A part without "=" gets the same ColumnCount as an unknown column, so one test refuses
        // both. Only the first "=" divides: "n1=a=b" reads n1 from the column "a=b".
        const int column = equals == std::string::npos ? ColumnCount : KnownColumn(part.substr(0, equals));
        const std::string name =
            equals == std::string::npos ? std::string() : Trimmed(part.substr(equals + 1));
        if (column == ColumnCount || name.empty())
            throw CommandLineError({"--columns takes known=name pairs separated by commas, such as "
                                    "n1=例数1,mean1=平均1; '" +
                                        part + "' is not one",
                                    "--columns には n1=例数1,mean1=平均1 のように、既知の列名=表の列名 の組を"
                                    "コンマで区切って指定します。'" +
                                        part + "' は組になっていません"});
        // The list also holds the pairs of earlier --columns options, so a column named once in
        // each of two options is refused too.
        for (const auto& [c, n] : given)
            if (c == column)
                throw CommandLineError(
                    {"--columns names " + std::string(ColumnNames[column]) + " twice",
                     "--columns で " + std::string(ColumnNames[column]) + " が 2 回指定されています"});
        given.emplace_back(static_cast<Column>(column), name);
    }
}

// A number in an option, with "." or "," as its decimal sign.
std::optional<double> number(const std::string& text) {
    // The comma is tried only where the reading with a point fails, as for "0,05".
    const std::optional<double> point = StandardNumber(text, '.');
    return point ? point : StandardNumber(text, ',');
}

int readThreads(const std::string& text) {
    int n = 0;
    // from_chars skips no spaces, takes no plus sign and reports empty text and overflow as
    // errors. It stops quietly at the first character that is no digit, so the test of end is what
    // refuses "4x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > MaxThreads)
        throw CommandLineError(
            {"--threads must be a whole number from 1 to " + std::to_string(MaxThreads),
             "--threads には 1 から " + std::to_string(MaxThreads) + " までの整数を指定します"});
    return n;
}

} // namespace

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    // Holds a value once --separator is seen, so that a later --format changes nothing:
    // --separator ";" and then --format csv keeps the semicolon.
    std::optional<char> separator;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Gives the value where the argument is this option, and nullopt where it is not, which
        // sends the chain on to its next test. For a value in an argument of its own it moves i
        // on, so that the loop does not meet the value again. That argument is taken whatever it
        // looks like, which is how "--mu -1" works.
        auto valueOf = [&](const std::string& name,
                           const char* shortName = nullptr) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0)
                return a.substr(name.size() + 1);
            if (a == name || (shortName && a == shortName)) {
                if (i + 1 == args.size())
                    throw CommandLineError({name + " needs a value", name + " には値が必要です"});
                return args[++i];
            }
            return std::nullopt;
        };
        // Builds the error and leaves the throw to the caller.
        auto mustBe = [](const std::string& option, const std::string& en, const std::string& ja) {
            return CommandLineError({option + " must be " + en, option + " には " + ja + " を指定します"});
        };
        if (a == "--help" || a == "-h") {
            // Only noted: the arguments after it are still read and can still raise an error.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--window-only") {
            o.windowOnly = true;
        } else if (a == "--standard-only") {
            o.standardOnly = true;
        } else if (a == "--bom") {
            o.byteOrderMark = true;
        } else if (auto v = valueOf("--format")) {
            if (*v != "csv" && *v != "tsv")
                throw mustBe("--format", "csv or tsv", "csv または tsv");
            if (!separator)
                o.format = *v == "csv" ? TableFormat::Csv : TableFormat::Tsv;
        } else if (auto v = valueOf("--separator")) {
            const std::string name = Lowered(*v);
            // A tab may be given as the character or as the word; only the word is longer than one
            // character and has to be turned into '\t'.
            if (name == "," || name == ";" || name == "\t" || name == "tab")
                separator = name.size() == 1 ? name[0] : '\t';
            else
                throw mustBe("--separator", "',', ';' or tab", "',', ';' または tab");
            o.format = TableFormat{*separator};
        } else if (auto v = valueOf("--decimal")) {
            if (*v != "." && *v != ",")
                throw mustBe("--decimal", "'.' or ','", "'.' または ','");
            o.decimal = (*v)[0];
        } else if (auto encoding = valueOf("--encoding")) {
            o.encoding = Encoding::Named(*encoding);
        } else if (auto names = valueOf("--columns")) {
            readColumnNames(*names, o.columnNames);
        } else if (auto known = valueOf("--known-sd")) {
            if (*known != "0" && *known != "1")
                throw mustBe("--known-sd", "0 or 1", "0 または 1");
            o.defaults.knownSd = *known;
        } else if (auto level = valueOf("--level")) {
            // With either decimal sign, as the table's may be either.
            const std::optional<double> value = number(*level);
            // The range is tested in the negative so that a NaN, for which both comparisons are
            // false, is refused along with 0 and 1.
            if (!value || !(*value > 0 && *value < 1))
                throw mustBe("--level", "a number between 0 and 1", "0 と 1 の間の数");
            o.defaults.level = *value;
        } else if (auto mu = valueOf("--mu")) {
            const std::optional<double> value = number(*mu);
            if (!value || !std::isfinite(*value))
                throw mustBe("--mu", "a number", "数");
            o.defaults.mu = *value;
        } else if (auto test = valueOf("--test")) {
            if (*test != "auto" && *test != "welch" && *test != "pooled")
                throw mustBe("--test", "auto, welch or pooled", "auto、welch、pooled のどれか");
            o.test = *test == "auto"    ? TestChoice::Auto
                     : *test == "welch" ? TestChoice::Welch
                                        : TestChoice::Pooled;
        } else if (auto sided = valueOf("--sided")) {
            if (*sided != "1" && *sided != "2")
                throw mustBe("--sided", "1 or 2", "1 または 2");
            o.defaults.sided = *sided;
        } else if (auto threads = valueOf("--threads", "-j")) {
            o.threads = readThreads(*threads);
        } else if (a.rfind("-j", 0) == 0 && a.size() > 2) {
            // The joined form: "-j8" gives "8". A bare "-j" has been taken by the branch before,
            // and the test for unknown options has to come later, or it would refuse this form.
            o.threads = readThreads(a.substr(2));
        } else if (auto output = valueOf("--output", "-o")) {
            // An empty name cannot be passed on, because an empty output means standard output in
            // Options.
            if (output->empty() || *output == "-")
                throw CommandLineError({"--output needs a file name", "--output にはファイル名が必要です"});
            o.output = *output;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this test and goes on to become the file. A file whose
            // name begins with "-" can be given with its folder, as "./-a".
            throw CommandLineError({"unknown option " + a, "不明なオプション " + a});
        } else if (!o.file.empty()) {
            throw CommandLineError({"more than one file", "ファイルが 2 つ以上あります"});
        } else {
            o.file = a;
        }
    }
    if (o.windowOnly && o.standardOnly)
        throw CommandLineError(
            {"--window-only and --standard-only each leave out the other's answers: give one",
             "--window-only と --standard-only "
             "はそれぞれ他方の答えを省きます。どちらか一方を指定してください"});
    if (o.byteOrderMark && !o.encoding.isUtf8())
        throw CommandLineError(
            {"--bom is for UTF-8 output, not " + o.encoding.name(),
             "--bom は UTF-8 の出力のためのもので、" + o.encoding.name() + " のためではありません"});
    return o;
}

} // namespace meandiff::batch
