#include "batch/columns.h"

#include "batch/options.h"

#include <algorithm>

namespace meandiff::batch {
namespace {

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

// The known column a header name stands for, or ColumnCount.
int knownColumn(std::string_view name) {
    const std::string key = lowered(Trimmed(name));
    for (int c = 0; c < ColumnCount; ++c)
        if (key == ColumnNames[static_cast<std::size_t>(c)])
            return c;
    return ColumnCount;
}

bool namesRequiredColumns(const std::vector<std::string>& names) {
    int found = 0;
    for (const std::string& name : names)
        found += knownColumn(name) < RequiredColumns;
    return found == RequiredColumns;
}

std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = s.find(separator, start);
        parts.emplace_back(s.substr(start, at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A header without the required columns is often a table of another kind: say which, and what to do.
[[noreturn]] void refuseHeader(const std::vector<std::string>& header, TableFormat format,
                               const std::string& missing) {
    const std::string& first = header.front();
    bool nul = false;
    for (const std::string& name : header)
        nul = nul || name.find('\0') != std::string::npos;
    if (nul || first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0)
        throw UsageError(
            "the file is UTF-16 text (what Excel saves as \"Unicode Text\"); save it as \"CSV UTF-8\" "
            "or convert it: iconv -f UTF-16 -t UTF-8 FILE > FILE.csv");
    // A header read as one field that, split at another separator, names the required columns.
    const std::string joined = header.size() == 1 ? first : std::string();
    auto separatedBy = [&joined](char separator) {
        return joined.find(separator) != std::string::npos && namesRequiredColumns(split(joined, separator));
    };
    if (format == TableFormat::Csv && separatedBy('\t'))
        throw UsageError("the header is separated by TABs: this is a TSV table; read it with --format=tsv");
    if (format == TableFormat::Tsv && separatedBy(','))
        throw UsageError("the header is separated by commas: this is a CSV table; read it with --format=csv");
    if (separatedBy(';'))
        throw UsageError(
            "the header is separated by semicolons, as spreadsheets write CSV where the decimal sign is "
            "a comma; export the table with commas between fields and \".\" as the decimal sign");
    throw UsageError("missing column(s): " + missing);
}

} // namespace

std::string Trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

ColumnMap::ColumnMap(const std::vector<std::string>& header, TableFormat format) {
    at_.fill(-1);
    for (std::size_t i = 0; i < header.size(); ++i) {
        const int c = knownColumn(header[i]);
        if (c == ColumnCount)
            continue; // any other column is the user's own and goes through unchanged
        if (at_[static_cast<std::size_t>(c)] >= 0)
            throw UsageError("column '" + Trimmed(header[i]) + "' appears twice");
        at_[static_cast<std::size_t>(c)] = static_cast<int>(i);
    }
    std::string missing;
    for (int c = 0; c < RequiredColumns; ++c)
        if (at_[static_cast<std::size_t>(c)] < 0)
            missing += (missing.empty() ? "" : ", ") + std::string(ColumnNames[static_cast<std::size_t>(c)]);
    if (!missing.empty())
        refuseHeader(header, format, missing);
}

} // namespace meandiff::batch
