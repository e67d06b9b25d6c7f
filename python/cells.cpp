#include "python/cells.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace meandiff::python {
namespace {

template <typename F> void appendFloat(std::string& out, F value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest digits that read back as the value, as [-]d[.ddd]e(+|-)XX.
    char buf[64];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    const std::size_t e = s.find('e');
    char digitBuf[24]; // at most 17 digits for a double
    std::size_t count = 0;
    digitBuf[count++] = s.front();
    for (std::size_t i = 2; i < e; ++i)
        digitBuf[count++] = s[i];
    const std::string_view digits(digitBuf, count);
    std::string_view exponentText = s.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent)
        exponent = -exponent;

    // numpy decides by the value, compared in long double, as its own scalars' str does; for a double
    // this is the same choice as Python's repr makes by the exponent of the shortest digits.
    const long double magnitude = std::fabs(static_cast<long double>(value));
    if (value == 0 || (magnitude >= 1e-4L && magnitude < 1e16L)) {
        const auto length = static_cast<int>(count);
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (exponent + 1 >= length) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - length), '0');
            out += ".0";
        } else {
            const auto point = static_cast<std::size_t>(exponent + 1);
            out.append(digits.substr(0, point)).append(1, '.').append(digits.substr(point));
        }
        return;
    }
    out += digits.front();
    if (count > 1)
        out.append(1, '.').append(digits.substr(1));
    out += negativeExponent ? "e-" : "e+";
    if (exponentText.size() < 2)
        out += '0';
    out += exponentText;
}

template <typename T> T load(const char* data, std::ptrdiff_t stride, std::size_t row) {
    T value;
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(row) * stride, sizeof value);
    return value;
}

template <typename T> std::string_view integerText(T value, std::string& storage) {
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    storage.assign(buf, static_cast<std::size_t>(end - buf));
    return storage;
}

template <typename F> std::string_view floatText(F value, std::string& storage) {
    storage.clear();
    if (!std::isnan(value)) // a missing value, which to_csv writes as an empty cell
        AppendFloatText(storage, value);
    return storage;
}

} // namespace

void AppendFloatText(std::string& out, double value) { appendFloat(out, value); }
void AppendFloatText(std::string& out, float value) { appendFloat(out, value); }

std::string_view CellColumn::cell(std::size_t row, std::string& storage) const {
    switch (kind_) {
    case Kind::Float64:
        return floatText(load<double>(data_, stride_, row), storage);
    case Kind::Float32:
        return floatText(load<float>(data_, stride_, row), storage);
    case Kind::Int64:
        return integerText(load<std::int64_t>(data_, stride_, row), storage);
    case Kind::UInt64:
        return integerText(load<std::uint64_t>(data_, stride_, row), storage);
    case Kind::Bool:
        return load<std::uint8_t>(data_, stride_, row) ? "True" : "False";
    case Kind::Text:
        return texts_->at(row);
    }
    return {};
}

std::optional<double> CellColumn::number(std::size_t row, bool size) const {
    // A size's text is read by the window's integer rule, a real without a fraction as its digits
    // ("9.0" as 9, "-0.0" as 0): a whole number in 32 bits is that number.
    const auto whole = [size](double value) -> std::optional<double> {
        if (!size || (value >= -2147483648.0 && value <= 2147483647.0 &&
                      static_cast<double>(static_cast<std::int32_t>(value)) == value))
            return value;
        return std::nullopt;
    };
    switch (kind_) {
    case Kind::Float64: {
        const double value = load<double>(data_, stride_, row);
        return std::isfinite(value) ? whole(value) : std::nullopt;
    }
    case Kind::Int64: {
        // Its digits read to the nearest double, as the conversion rounds (to nearest, ties to even).
        const auto value = load<std::int64_t>(data_, stride_, row);
        return whole(static_cast<double>(value));
    }
    case Kind::UInt64: {
        const auto value = load<std::uint64_t>(data_, stride_, row);
        return whole(static_cast<double>(value));
    }
    case Kind::Float32:
    case Kind::Bool:
    case Kind::Text:
        break;
    }
    return std::nullopt;
}

std::optional<bool> CellColumn::flag(std::size_t row) const {
    if (kind_ == Kind::Bool)
        return load<std::uint8_t>(data_, stride_, row) != 0;
    if (kind_ == Kind::Float64 && std::signbit(load<double>(data_, stride_, row)))
        return std::nullopt;
    const std::optional<double> value = number(row, false);
    if (value && (*value == 0 || *value == 1))
        return *value == 1;
    return std::nullopt;
}

} // namespace meandiff::python
