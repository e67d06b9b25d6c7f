#include "batch/cells.h"

#include "batch/columns.h"
#include "engine/texts/fieldvalue.h"
#include "engine/texts/fullwidth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace meandiff::batch {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number text by the window's rules for a real, with the given decimal sign: spaces,
// a sign, digits with the decimal sign and a fraction, an exponent, spaces. Nothing where the text is
// not one.
struct NumberParts {
    bool negative = false;
    std::string_view whole, fraction; // the digits before and after the decimal sign
    bool point = false;               // the decimal sign is there
    bool exponentDigits = false;      // the exponent has digits
    std::int64_t exponent = 0;        // saturating far past any double's
    // A digit of the exponent came after its digits before had reached 500, which the window's
    // reading refuses ("1e5000", "0e5000"); "1e0500" and "1e500" it reads.
    bool longExponent = false;
};

std::optional<NumberParts> numberParts(std::string_view text, char decimal) {
    NumberParts p;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        p.negative = text[i++] == '-';
    std::size_t start = i;
    while (i < n && isDigit(text[i]))
        ++i;
    p.whole = text.substr(start, i - start);
    if (i < n && text[i] == decimal) {
        p.point = true;
        start = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        p.fraction = text.substr(start, i - start);
    }
    if (p.whole.empty() && !p.point)
        return std::nullopt; // a digit or the decimal sign must come before the exponent
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        for (; i < n && isDigit(text[i]); ++i) {
            p.exponentDigits = true;
            p.longExponent = p.longExponent || p.exponent >= 500;
            p.exponent = std::min<std::int64_t>(p.exponent * 10 + (text[i] - '0'), 1'000'000);
        }
        if (negativeExponent)
            p.exponent = -p.exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;
    return p;
}

// "9.0", "1e+05", "1.5e3" as "9", "100000", "1500": the integer digits, with a "-" where negative, of
// a whole number written with a fraction of zeros or an exponent, where it lies in the 32-bit range.
// Digits must stand on both sides of a decimal sign ("9." and ".5e1" are not sizes in any table).
std::optional<std::string> wholeNumber(std::string_view text, char decimal) {
    const std::optional<NumberParts> p = numberParts(text, decimal);
    if (!p || (!p->point && !p->exponentDigits) || (p->point && (p->whole.empty() || p->fraction.empty())) ||
        (text.find_first_of("eE") != std::string_view::npos && !p->exponentDigits))
        return std::nullopt;
    std::string digits = std::string(p->whole).append(p->fraction);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    std::int64_t scale = p->exponent - static_cast<std::int64_t>(p->fraction.size());
    if (digits.empty())
        return std::string("0");
    // Zeros at the end of the digits go against a negative scale; any other digit there is a fraction.
    while (scale < 0 && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (scale < 0 || static_cast<std::int64_t>(digits.size()) + scale > 10)
        return std::nullopt;
    digits.append(static_cast<std::size_t>(scale), '0');
    const std::int64_t value = std::stoll(digits);
    if (value > (p->negative ? 2147483648 : 2147483647))
        return std::nullopt;
    return (p->negative ? "-" : "") + digits;
}

} // namespace

std::string_view NarrowedText(std::string_view cell, std::string& storage) {
    storage = NarrowNumberText(cell);
    // The blanks at either end as the window's blank, the space; a TAB stays what it is.
    const auto blank = [](std::size_t length, char first) { return first == '\t' ? 0 : length; };
    // start counts bytes and leading counts blanks, so they differ only where a blank takes
    // several bytes: one U+3000 gives start 3 and leading 1.
    std::size_t start = 0, leading = 0, n;
    while (start < storage.size() && (n = blank(BlankAt(storage, start), storage[start])) > 0) {
        start += n;
        ++leading;
    }
    std::size_t end = storage.size(), trailing = 0;
    // Stopping at start keeps a cell of nothing but blanks from being counted from both ends.
    while (end > start && (n = blank(BlankBefore(storage, end), storage[end - 1])) > 0) {
        end -= n;
        ++trailing;
    }
    // The new string is complete before it replaces storage, which it copies from.
    if (start != leading || storage.size() - end != trailing)
        storage = std::string(leading, ' ').append(storage, start, end - start).append(trailing, ' ');
    return storage;
}

std::string_view SizeCell(std::string_view cell, char decimal, std::string& storage) {
    cell = NarrowedCell(cell, storage);
    // The blanks after a size, which the window's integer rule refuses, count as blanks here too.
    while (!cell.empty() && cell.back() == ' ')
        cell.remove_suffix(1);
    if (cell.find_first_of(std::string{decimal, 'e', 'E'}) == std::string_view::npos)
        return cell;
    if (std::optional<std::string> whole = wholeNumber(cell, decimal)) {
        storage = std::move(*whole);
        return storage;
    }
    return cell;
}

std::optional<std::int32_t> SizeValue(std::string_view cell, char decimal) {
    std::string storage;
    const std::string_view text = SizeCell(cell, decimal, storage);
    std::int32_t size = 0;
    if (!CheckSizeField(text, size).accepted)
        return std::nullopt;
    return size;
}

bool IsMissing(std::string_view value) {
    if (value.empty() || value == "NA" || value == "N/A" || value == "#N/A")
        return true;
    return value.size() == 3 && (value[0] | 0x20) == 'n' && (value[1] | 0x20) == 'a' &&
           (value[2] | 0x20) == 'n';
}

std::optional<double> StandardNumber(std::string_view text, char decimal) {
    // Most cells are in the C library's own form already ("48", "-3.25", "1e-5"): read as they stand.
    if (decimal == '.' && !text.empty() && text.front() != '+' && text.front() != ' ') {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value))
            return value;
    }
    const std::optional<NumberParts> p = numberParts(text, decimal);
    if (!p)
        return std::nullopt;
    // The digits and the power of ten that scales them, in the form the C library reads, rounded once.
    std::string c = p->negative ? "-" : "";
    c.append(p->whole).append(p->fraction);
    if (p->whole.empty() && p->fraction.empty())
        c += '0';
    c += 'e';
    c += std::to_string(p->exponent - static_cast<std::int64_t>(p->fraction.size()));
    double value = 0;
    const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the doubles, or below half the smallest subnormal: the C library's strtod gives the
        // infinity or the zero (in the C locale, whose decimal sign is the one written).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return strtod_l(c.c_str(), nullptr, cLocale);
    }
    if (error != std::errc() || end != c.data() + c.size())
        return std::nullopt;
    return value;
}

std::optional<double> AcceptedStandardNumber(std::string_view text, char decimal) {
    const std::optional<NumberParts> p = numberParts(text, decimal);
    if (!p || p->longExponent)
        return std::nullopt;
    // The text is a number by the window's rules, which reads it to the nearest extended value and
    // refuses it only where that value is infinite or rounds to a double infinity. Where the nearest
    // double lies below 2^1023 in magnitude, so does the exact value, and so the extended value
    // (at most 2^1023), which rounds to a finite double.
    const std::optional<double> value = StandardNumber(text, decimal);
    if (!value || !(std::fabs(*value) < 0x1p1023))
        return std::nullopt;
    return value;
}

bool IsBlankRecord(const std::vector<std::string>& fields, CellCodec* codec) {
    // Most records hold a character that is no blank in ASCII, which settles it at once.
    for (const std::string& field : fields)
        for (const char c : field)
            if (c != ' ' && c != '\t' && static_cast<unsigned char>(c) < 0x80)
                return false;
    std::string storage;
    // Only spaces, TABs and bytes from 0x80 up get this far, and the wide blanks among them must
    // be told from other characters. A record without fields counts as blank.
    return std::all_of(fields.begin(), fields.end(), [&](const std::string& field) {
        return Trimmed(codec ? codec->utf8(field, storage) : std::string_view(field)).empty();
    });
}

std::string_view ChoiceValue(std::optional<std::string_view> cell, std::string_view fallback,
                             std::string& storage) {
    if (!cell)
        return fallback;
    const std::string_view value = TrimmedView(NarrowedCell(*cell, storage));
    return IsMissing(value) ? fallback : value;
}

namespace {

// "known_sd must be 0 or 1, not 'yes'", the table's text, in both languages; ja holds what the value
// is ("0 か 1 です").
[[noreturn]] void refuseChoice(const char* column, const char* en, const char* ja, std::string_view value) {
    const std::string c(column), v(value);
    throw RowError{
        {c + " must be " + en + ", not '" + v + "'", c + " は " + ja + " ('" + v + "' ではありません)"}};
}

// word must be given in lower case, since only text is folded, and only its ASCII letters.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// A trimmed choice's whole number without the zeros of its fraction, as pandas writes it ("2.0").
std::string_view wholeChoice(std::string_view value, char decimal) {
    // "2.0" gives "2". "2.", ".0", "2.5" and "-2.0" come back whole, and the caller's comparison
    // then refuses them.
    const std::size_t point = value.find(decimal);
    if (point == std::string_view::npos || point == 0 || point + 1 == value.size() ||
        value.find_first_not_of('0', point + 1) != std::string_view::npos ||
        value.find_first_not_of("0123456789") != point)
        return value;
    return value.substr(0, point);
}

std::optional<Side> readAlternative(std::string_view value) {
    if (equalsIgnoringCase(value, "two-sided") || equalsIgnoringCase(value, "two.sided")) // as R writes it
        return Side::TwoSided;
    if (equalsIgnoringCase(value, "greater"))
        return Side::Greater;
    if (equalsIgnoringCase(value, "less"))
        return Side::Less;
    return std::nullopt;
}

} // namespace

std::optional<bool> KnownSdValue(std::string_view value, char decimal) {
    // With a decimal comma "1,0" reads as 1, but "1.0" holds no decimal sign then and is refused.
    const std::string_view number = value.size() == 1 ? value : wholeChoice(value, decimal);
    if (number == "0" || equalsIgnoringCase(value, "false"))
        return false;
    if (number == "1" || equalsIgnoringCase(value, "true"))
        return true;
    return std::nullopt;
}

RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults, char decimal) {
    RowChoices c;
    std::array<std::string, 5> storage; // where a cell must be narrowed, one for each choice
    if (cells.values.knownSd) {
        c.knownSd = *cells.values.knownSd;
    } else {
        const std::string_view known = ChoiceValue(cells.knownSd, defaults.knownSd, storage[0]);
        const std::optional<bool> knownSd = KnownSdValue(known, decimal);
        if (!knownSd)
            refuseChoice("known_sd", "0 or 1", "0 か 1 です", known);
        c.knownSd = *knownSd;
    }

    c.level = cells.values.level.value_or(defaults.level);
    if (const std::string_view level = cells.values.level ? "" : ChoiceValue(cells.level, "", storage[1]);
        !level.empty()) {
        const std::optional<double> value = StandardNumber(level, decimal);
        if (!value || !(*value > 0 && *value < 1))
            refuseChoice("level", "a number between 0 and 1", "0 と 1 の間の数です", level);
        c.level = *value;
    }

    c.mu = cells.values.mu.value_or(defaults.mu);
    if (const std::string_view mu = cells.values.mu ? "" : ChoiceValue(cells.mu, "", storage[4]);
        !mu.empty()) {
        const std::optional<double> value = StandardNumber(mu, decimal);
        if (!value || !std::isfinite(*value))
            refuseChoice("mu", "a number", "数です", mu);
        c.mu = *value;
    }

    const std::string_view sidedCell = ChoiceValue(cells.sided, "", storage[2]);
    const std::string_view sided = sidedCell.empty() ? std::string_view(defaults.sided) : sidedCell;
    const std::string_view sidedValue = sided.size() == 1 ? sided : wholeChoice(sided, decimal);
    if (sidedValue != "1" && sidedValue != "2")
        refuseChoice("sided", "1 or 2", "1 か 2 です", sided);
    c.twoSided = sidedValue == "2";

    const std::string_view alternative = ChoiceValue(cells.alternative, defaults.alternative, storage[3]);
    if (alternative.empty())
        return c;
    c.alternative = readAlternative(alternative);
    if (!c.alternative)
        refuseChoice("alternative", "two-sided, greater or less", "two-sided、greater、less のどれかです",
                     alternative);
    // The side stated decides the window's test too, which looks toward the observed difference.
    const bool twoSided = *c.alternative == Side::TwoSided;
    if (!sidedCell.empty() && twoSided != c.twoSided) {
        const std::string s(sided), a(alternative);
        throw RowError{{"sided " + s + " and alternative '" + a +
                            "' disagree: greater and less are one-sided (1), two-sided is 2",
                        "sided " + s + " と alternative '" + a +
                            "' が合いません。greater と less は片側 (1)、two-sided は両側 (2) です"}};
    }
    c.twoSided = twoSided;
    return c;
}

} // namespace meandiff::batch
