#include "batch/table.h"

#include <istream>
#include <ostream>

namespace meandiff::batch {

namespace {

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Starts field n empty, reusing the storage a field there had in an earlier record.
void openField(std::vector<std::string>& fields, std::size_t n) {
    if (n == fields.size())
        fields.emplace_back();
    else
        fields[n].clear();
}

} // namespace

bool TableReader::next(std::vector<std::string>& fields) {
    return format_ == TableFormat::Csv ? nextCsv(fields) : nextTsv(fields);
}

bool TableReader::nextTsv(std::vector<std::string>& fields) {
    if (!std::getline(in_, line_))
        return false;
    dropCarriageReturn(line_);
    std::size_t n = 0;
    openField(fields, n);
    for (char c : line_) {
        if (c == '\t') {
            openField(fields, ++n);
            continue;
        }
        fields[n] += c;
    }
    fields.resize(n + 1);
    return true;
}

bool TableReader::nextCsv(std::vector<std::string>& fields) {
    if (!std::getline(in_, line_))
        return false;
    std::size_t n = 0;
    openField(fields, n);
    bool quoted = false; // inside a quoted field
    for (;;) {
        for (std::size_t i = 0; i < line_.size(); ++i) {
            const char c = line_[i];
            if (quoted) {
                if (c != '"')
                    fields[n] += c;
                else if (i + 1 < line_.size() && line_[i + 1] == '"')
                    fields[n] += line_[++i];
                else
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                openField(fields, ++n);
            } else if (c == '\r' && i + 1 == line_.size()) {
                // the CR of a CR LF record end
            } else {
                fields[n] += c;
            }
        }
        // A line break inside quotes belongs to the field; the record goes on on the next line.
        if (!quoted || !std::getline(in_, line_))
            break;
        fields[n] += '\n';
    }
    fields.resize(n + 1);
    return true;
}

void TableWriter::field(std::string_view text) {
    if (!first_)
        record_ += format_ == TableFormat::Csv ? ',' : '\t';
    first_ = false;
    if (format_ == TableFormat::Tsv) {
        for (char c : text)
            record_ += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        return;
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        record_ += text;
        return;
    }
    record_ += '"';
    for (char c : text) {
        if (c == '"')
            record_ += '"';
        record_ += c;
    }
    record_ += '"';
}

void TableWriter::endRecord() {
    record_ += '\n';
    out_.write(record_.data(), static_cast<std::streamsize>(record_.size()));
    record_.clear();
    first_ = true;
}

} // namespace meandiff::batch
