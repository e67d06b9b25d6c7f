#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A frame's columns as the batch's row code reads them: every cell a text, the one pandas' to_csv
// writes for it, so that a frame answers as the batch answers the table to_csv makes of it, error
// texts included. No Python in here: the module hands over numpy's buffers and the texts it took
// out of Python's objects.
namespace meandiff::python {

// A float as numpy writes it (astype(str), which to_csv uses for a float column) and as Python's
// repr writes a float: the shortest digits that read back as the same value; positional with at
// least one digit after the point where 1e-4 <= |value| < 1e16 or it is zero ("48.0", "-0.0"),
// otherwise d.ddde+XX with at least two digits of exponent ("1e-05", "1.5e+16"); "inf", "-inf" and
// "nan". A NaN in a column is a missing value instead, an empty cell (CellColumn).
void AppendFloatText(std::string& out, double value);
void AppendFloatText(std::string& out, float value);

// One column of cells, borrowed: the buffer it reads stays the caller's and must outlive it.
class CellColumn {
public:
    enum class Kind {
        Float64,
        Float32,
        Int64,
        UInt64,
        Bool, // "True" and "False", as pandas writes them
        Text, // UTF-8, taken out of Python's objects beforehand (Texts)
    };

    // The values of a numpy array: data points at the first, stride is in bytes.
    static CellColumn Numbers(Kind kind, const void* data, std::ptrdiff_t stride) {
        return CellColumn(kind, static_cast<const char*>(data), stride, nullptr);
    }

    // Texts of the rows, one after the other; an empty text is an empty cell.
    class Texts {
    public:
        void add(std::string_view text) {
            chars_ += text;
            ends_.push_back(chars_.size());
        }
        std::string_view at(std::size_t row) const {
            const std::size_t start = row == 0 ? 0 : ends_[row - 1];
            return std::string_view(chars_).substr(start, ends_[row] - start);
        }
        std::size_t size() const { return ends_.size(); }

    private:
        std::string chars_;
        std::vector<std::size_t> ends_;
    };
    static CellColumn OfTexts(const Texts& texts) { return CellColumn(Kind::Text, nullptr, 0, &texts); }

    // The cell of a row: a text of the column's, or written into storage.
    std::string_view cell(std::size_t row, std::string& storage) const;

    // The number the row code reads in a row's cell, where it can take it without the text (for
    // RowCells::numbers): a finite float64, or an integer, of a mean's or SD's column, which the
    // window's check accepts and whose shortest digits read back as that very double; in a size's
    // column a whole number in 32 bits, which its text writes in full. Nothing where the text decides:
    // a missing value, an infinity, a fraction or a size past 32 bits (whose errors quote the text),
    // booleans, texts, and float32s (their text is the shortest digits of the float, which a double
    // reads as another number).
    std::optional<double> number(std::size_t row, bool size) const;

    // known_sd as the row code reads a row's cell, where it can take it without the text: a boolean,
    // an integer 0 or 1, a float 0.0 or 1.0 ("-0.0" is neither). Nothing for any other cell.
    std::optional<bool> flag(std::size_t row) const;

private:
    CellColumn(Kind kind, const char* data, std::ptrdiff_t stride, const Texts* texts)
        : kind_(kind), data_(data), stride_(stride), texts_(texts) {}

    Kind kind_;
    const char* data_;
    std::ptrdiff_t stride_;
    const Texts* texts_;
};

} // namespace meandiff::python
