#include "batch/options.h"

namespace meandiff::batch {

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto valueOf = [&](const std::string& name,
                           const char* shortName = nullptr) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0)
                return a.substr(name.size() + 1);
            if (a == name || (shortName && a == shortName)) {
                if (i + 1 == args.size())
                    throw UsageError(name + " needs a value");
                return args[++i];
            }
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--window-only") {
            o.windowOnly = true;
        } else if (auto v = valueOf("--format")) {
            if (*v != "csv" && *v != "tsv")
                throw UsageError("--format must be csv or tsv");
            o.format = *v == "csv" ? TableFormat::Csv : TableFormat::Tsv;
        } else if (auto known = valueOf("--known-sd")) {
            if (*known != "0" && *known != "1")
                throw UsageError("--known-sd must be 0 or 1");
            o.defaults.knownSd = *known;
        } else if (auto level = valueOf("--level")) {
            if (*level != "0.05" && *level != "0.01")
                throw UsageError("--level must be 0.05 or 0.01");
            o.defaults.level = *level;
        } else if (auto sided = valueOf("--sided")) {
            if (*sided != "1" && *sided != "2")
                throw UsageError("--sided must be 1 or 2");
            o.defaults.sided = *sided;
        } else if (auto output = valueOf("--output", "-o")) {
            if (output->empty() || *output == "-")
                throw UsageError("--output needs a file name");
            o.output = *output;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else if (!o.file.empty()) {
            throw UsageError("more than one file");
        } else {
            o.file = a;
        }
    }
    return o;
}

} // namespace meandiff::batch
