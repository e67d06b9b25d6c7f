// SoftExt against the x87, bit for bit: every operation on generated operands, a count of operations
// per operation in the report, and the first mismatches in full.
//   softext_diff [operations per operation, default 1000000] [seed]
// The exact number texts are compared with the C library's (glibc's long double printf and strtold
// are exact) on one operation in 100: decimal digits of extended values, and decimal texts read back,
// many of them exactly halfway between two extended values or a hair beside it.
// The operands mix uniformly random encodings with TestFloat's kinds of edge operands: zeros,
// subnormals, the smallest and largest numbers, infinities, NaNs, significands made of long runs of
// ones and zeros, exponents close together (cancellation) or far apart, and operands whose exact
// result lies halfway between two neighbours or just beside the overflow and underflow thresholds.
#include "engine/ext80/decimal.h"
#include "engine/ext80/ext.h"
#include "engine/ext80/termstep.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if !defined(MEANDIFF_HAS_X87)
int main() {
    std::puts("softext_diff: no x87 on this machine; nothing to compare with");
    return 0;
}
#else

#include "tests/engine/ext80/x87reference.h"

using meandiff::fp::Bias;
using meandiff::fp::ExtBits;
using meandiff::fp::fieldOf;
using meandiff::fp::IntegerBit;
using meandiff::fp::isNegative;
using meandiff::fp::MaxField;
using meandiff::fp::SoftExt;
using meandiff::fp::x87FromBits;
namespace x87 = meandiff::fp::x87;
using meandiff::fp::wide::U128;

namespace {

// xoshiro256**: fast, and the same stream for the same seed on every run.
struct Random {
    std::uint64_t s[4];
    explicit Random(std::uint64_t seed) {
        for (auto& word : s) { // splitmix64
            seed += 0x9E3779B97F4A7C15u;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            word = z ^ (z >> 31);
        }
    }
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t next() {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) * n >> 32); }
};

// A significand in one of TestFloat's shapes.
std::uint64_t significand(Random& r) {
    switch (r.below(8)) {
    case 0: { // a run of ones and a run of zeros
        const unsigned from = r.below(64);
        const unsigned length = r.below(65);
        const std::uint64_t run = length >= 64 ? ~0ull : ((1ull << length) - 1);
        const std::uint64_t bits = run << from;
        return r.below(2) ? bits : ~bits;
    }
    case 1: { // few bits set: exact products, exact and halfway quotients near the subnormals
        std::uint64_t bits = 0;
        for (unsigned i = r.below(4); i > 0; --i)
            bits |= 1ull << (63 - r.below(12));
        return bits | (r.below(2) ? 1ull << r.below(64) : 0);
    }
    case 2: { // the low bits at or beside a double's halfway point
        static const std::uint64_t low[] = {0, 0x400, 0x3FF, 0x401, 0x7FF, 1};
        return (r.next() & ~0x7FFull) | low[r.below(6)];
    }
    case 3: { // all ones or the integer bit alone, give or take a unit
        static const std::uint64_t edge[] = {~0ull, 0x8000000000000000u, 0x8000000000000001u,
                                             0xFFFFFFFFFFFFFFFEu, 0xC000000000000000u};
        return edge[r.below(5)];
    }
    default:
        return r.next();
    }
}

std::uint32_t exponentField(Random& r) {
    switch (r.below(6)) {
    case 0: { // the ends of the range: zeros and subnormals, the largest numbers, infinities and NaNs
        static const std::uint32_t edge[] = {0, 0, 1, 2, MaxField - 1, MaxField - 2, MaxField, 63, 64};
        return edge[r.below(9)];
    }
    case 1: // near 1
        return Bias - 70 + r.below(140);
    case 2: // where products and quotients overflow or underflow
        return r.below(2) ? 8191 + r.below(32) - 16 : Bias + 8192 + r.below(32) - 16;
    default:
        return r.below(MaxField + 1);
    }
}

// The integer bit goes with the exponent, as in every encoding arithmetic makes; one operand in 256
// breaks that rule (pseudo-denormals, unnormals and the x87's other refused encodings).
ExtBits operand(Random& r) {
    std::uint64_t sig = significand(r);
    const std::uint32_t e = exponentField(r);
    if (r.below(256) != 0) {
        if (e == 0)
            sig &= ~0x8000000000000000u;
        else
            sig |= 0x8000000000000000u;
        if (e == MaxField && r.below(2))
            sig = 0x8000000000000000u; // infinity
        if (e == 0 && r.below(4) == 0)
            sig = 0; // zero
    }
    return {sig, meandiff::fp::signExponent(r.below(2) != 0, e)};
}

// A second operand tied to the first: close in exponent (cancellation, halfway sums), or scaled so
// that the result lands near the edges of the range.
ExtBits partner(Random& r, ExtBits a) {
    ExtBits b = operand(r);
    const std::uint32_t ea = fieldOf(a);
    if (ea == 0 || ea == MaxField || r.below(2) == 0)
        return b;
    const std::int32_t delta = static_cast<std::int32_t>(r.below(140)) - 70;
    const std::int32_t e = static_cast<std::int32_t>(ea) + delta;
    if (e >= 1 && e <= 0x7FFE) {
        b.signExponent = meandiff::fp::signExponent(isNegative(b), static_cast<std::uint32_t>(e));
        b.significand |= 0x8000000000000000u;
        if (r.below(4) == 0)
            b.significand = a.significand ^ (r.below(2) ? 1 : 0); // near-total cancellation
    }
    return b;
}

bool same(ExtBits a, ExtBits b) { return a.significand == b.significand && a.signExponent == b.signExponent; }

std::string show(ExtBits b) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04X:%016" PRIX64, b.signExponent, b.significand);
    return buf;
}

struct Tally {
    const char* name;
    std::uint64_t count = 0;
    std::uint64_t failures = 0;
    std::uint64_t subnormal = 0; // results below the normal range, not zero
    std::uint64_t overflow = 0;  // infinite results from finite operands
    void fail(const std::string& what) {
        if (++failures <= 10)
            std::printf("MISMATCH %s: %s\n", name, what.c_str());
    }
};

long double hard(ExtBits b) { return x87FromBits(b); }
ExtBits bitsOfHard(long double v) { return meandiff::fp::bitsOf(v); }

std::uint64_t doubleBits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// A random double, mostly finite and often subnormal or near the ends.
double randomDouble(Random& r) {
    std::uint64_t u = r.next();
    switch (r.below(4)) {
    case 0:
        u &= 0x800FFFFFFFFFFFFFu; // subnormal or zero
        break;
    case 1:
        u = (u & 0x800FFFFFFFFFFFFFu) | (static_cast<std::uint64_t>(r.below(2) ? 0x7FF : 0x7FE) << 52);
        break;
    default:
        break;
    }
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The decimal digits of a 128-bit whole number.
std::string decimalOf(U128 v) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return out;
}

// A decimal text (digits and a power of ten) for reading: random digits of random length, or the
// exact decimal of a point halfway between two neighbouring extended values, or just beside it.
struct DecimalText {
    std::string digits;
    std::int64_t exponent;
};

DecimalText decimalText(Random& r) {
    DecimalText t;
    switch (r.below(4)) {
    case 0: { // (2 sig + 1) / 2^j, exactly halfway between sig / 2^(j-1) and its neighbour
        const std::uint64_t sig = r.next() | 0x8000000000000000u;
        const unsigned j = r.below(28);
        U128 m = (static_cast<U128>(sig) << 1) | 1;
        for (unsigned i = 0; i < j; ++i)
            m *= 5;
        t.digits = decimalOf(m);
        t.exponent = -static_cast<std::int64_t>(j);
        switch (r.below(3)) {
        case 0: // a hair above
            t.digits += std::string(r.below(40), '0') + "1";
            t.exponent -= static_cast<std::int64_t>(t.digits.size() - decimalOf(m).size());
            break;
        case 1: { // a hair below: ...5 becomes ...4999...
            const std::size_t tail = 1 + r.below(40);
            t.digits.back() = static_cast<char>(t.digits.back() - 1);
            t.digits += std::string(tail, '9');
            t.exponent -= static_cast<std::int64_t>(tail);
            break;
        }
        default:
            break;
        }
        return t;
    }
    case 1: { // many digits
        const unsigned n = 20 + r.below(r.below(8) == 0 ? 3000 : 60);
        for (unsigned i = 0; i < n; ++i)
            t.digits += static_cast<char>('0' + r.below(10));
        break;
    }
    default: { // up to 19 digits, the common case
        const unsigned n = 1 + r.below(19);
        for (unsigned i = 0; i < n; ++i)
            t.digits += static_cast<char>('0' + r.below(10));
        break;
    }
    }
    // Exponents mostly small, sometimes at the ends of the range (where the values overflow or
    // become subnormal).
    switch (r.below(4)) {
    case 0:
        t.exponent = static_cast<std::int64_t>(r.below(10000)) - 5000;
        break;
    case 1:
        t.exponent = static_cast<std::int64_t>(r.below(80)) - 40 + (r.below(2) ? 4932 : -4950) -
                     static_cast<std::int64_t>(t.digits.size());
        break;
    default:
        t.exponent = static_cast<std::int64_t>(r.below(60)) - 30;
        break;
    }
    return t;
}

// A whole number for the step from one term of a sum to the next, c * x * r / k: mostly below 2^32
// (the counters of the sums, and the one pass for them), of every size below it, and at times zero,
// negative or of 33 to 64 bits (the general operations then).
std::int64_t wholeFactor(Random& r) {
    switch (r.below(8)) {
    case 0: {
        static const std::int64_t edge[] = {0,           1,           2,          3,
                                            -1,          0x7FFFFFFF,  0x80000000, 0xFFFFFFFF,
                                            0x100000000, 0x100000001, INT64_MAX,  INT64_MIN};
        return edge[r.below(12)];
    }
    case 1:
        return static_cast<std::int64_t>(r.next()) >> r.below(64);
    default:
        return static_cast<std::int64_t>(r.next() >> (32 + r.below(32)));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 19;
    Random r(seed);
    const auto start = std::chrono::steady_clock::now();

    Tally add{"add"}, sub{"sub"}, mul{"mul"}, div{"div"}, sqrt{"sqrt"}, cmp{"compare"};
    Tally toDouble{"to double"}, fromDouble{"from double"}, toI64{"to int64"}, toI32{"to int32"};
    Tally fromI64{"from int64"}, fromI32{"from int32"};
    Tally digits{"digits"}, reading{"reading"}, scale{"scale"}, exponent{"exponent"};
    Tally step{"c * x * r / k"};

    const auto binary = [&](Tally& t, ExtBits a, ExtBits b, ExtBits soft, long double hw) {
        ++t.count;
        const auto isFinite = [](ExtBits x) { return fieldOf(x) != MaxField; };
        if (fieldOf(soft) == 0 && soft.significand != 0)
            ++t.subnormal;
        if (fieldOf(soft) == MaxField && soft.significand == IntegerBit && isFinite(a) && isFinite(b))
            ++t.overflow;
        if (!same(soft, bitsOfHard(hw)))
            t.fail(show(a) + " " + show(b) + ": soft " + show(soft) + ", x87 " + show(bitsOfHard(hw)));
    };

    for (std::uint64_t i = 0; i < count; ++i) {
        const ExtBits a = operand(r);
        const ExtBits b = partner(r, a);
        const SoftExt sa = SoftExt::fromBits(a);
        const SoftExt sb = SoftExt::fromBits(b);
        volatile long double ha = hard(a);
        volatile long double hb = hard(b);

        binary(add, a, b, (sa + sb).bits(), ha + hb);
        binary(sub, a, b, (sa - sb).bits(), ha - hb);
        binary(mul, a, b, (sa * sb).bits(), ha * hb);
        binary(div, a, b, (sa / sb).bits(), ha / hb);
        binary(sqrt, a, a, SoftExt::sqrt(sa).bits(), x87::squareRoot(ha));
        {
            // The three operations of a term's step, each rounded by the x87 in turn.
            const std::int64_t c = wholeFactor(r);
            const std::int64_t k = wholeFactor(r);
            volatile long double product = static_cast<long double>(c) * ha;
            product = product * hb;
            const ExtBits hw = bitsOfHard(product / static_cast<long double>(k));
            const ExtBits sw = productQuotient(c, sa, sb, k).bits();
            ++step.count;
            if (fieldOf(sw) == 0 && sw.significand != 0)
                ++step.subnormal;
            if (fieldOf(sw) == MaxField && sw.significand == IntegerBit && fieldOf(a) != MaxField &&
                fieldOf(b) != MaxField)
                ++step.overflow;
            if (!same(sw, hw))
                step.fail(std::to_string(c) + " * " + show(a) + " * " + show(b) + " / " + std::to_string(k) +
                          ": soft " + show(sw) + ", x87 " + show(hw));
        }
        // Powers of two and exponents, for the encodings arithmetic makes (scalbnl is glibc's C code
        // and reads the refused encodings its own way).
        if (!SoftExt::fromBits(a).isNaN() || (a.significand >> 62) == 3) {
            const int k = static_cast<int>(r.below(2) ? r.below(70000) - 35000 : r.below(200) - 100);
            binary(scale, a, {static_cast<std::uint64_t>(k), 0}, SoftExt::scaleBy(sa, k).bits(),
                   std::scalbn(static_cast<long double>(ha), k));
            ++exponent.count;
            const int hw = std::ilogb(static_cast<long double>(ha));
            const int sw = SoftExt::exponentOf(sa);
            if (hw != sw)
                exponent.fail(show(a) + ": soft " + std::to_string(sw) + ", ilogbl " + std::to_string(hw));
        }
        {
            ++cmp.count;
            const long double x = ha;
            const long double y = hb;
            const bool hw[] = {x == y, x<y, x <= y, x> y, x >= y, x != y};
            const bool sw[] = {sa == sb, sa<sb, sa <= sb, sa> sb, sa >= sb, sa != sb};
            if (std::memcmp(hw, sw, sizeof hw) != 0)
                cmp.fail(show(a) + " " + show(b));
        }
        {
            ++toDouble.count;
            const std::uint64_t hw = doubleBits(static_cast<double>(ha));
            const std::uint64_t sw = doubleBits(static_cast<double>(sa));
            if (hw != sw) {
                char buf[64];
                std::snprintf(buf, sizeof buf, ": soft %016" PRIX64 ", x87 %016" PRIX64, sw, hw);
                toDouble.fail(show(a) + buf);
            }
        }
        for (const bool nearest : {false, true}) {
            ++toI64.count;
            const std::int64_t h64 = x87::toInt64(ha, nearest);
            const std::int64_t s64 = SoftExt::toInt64(sa, nearest);
            if (h64 != s64)
                toI64.fail(show(a) + (nearest ? " nearest: soft " : " truncated: soft ") +
                           std::to_string(s64) + ", x87 " + std::to_string(h64));
            ++toI32.count;
            const std::int32_t h32 = x87::toInt32(ha, nearest);
            const std::int32_t s32 = SoftExt::toInt32(sa, nearest);
            if (h32 != s32)
                toI32.fail(show(a) + (nearest ? " nearest: soft " : " truncated: soft ") +
                           std::to_string(s32) + ", x87 " + std::to_string(h32));
        }
        {
            const double d = randomDouble(r);
            volatile double vd = d;
            ++fromDouble.count;
            const ExtBits hw = bitsOfHard(static_cast<long double>(vd));
            const ExtBits sw = SoftExt(d).bits();
            if (!same(hw, sw)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%016" PRIX64, doubleBits(d));
                fromDouble.fail(std::string(buf) + ": soft " + show(sw) + ", x87 " + show(hw));
            }
            // Whole numbers of every size: the random bits shifted right by a random amount.
            const auto i64 = static_cast<std::int64_t>(r.next()) >> r.below(64);
            volatile std::int64_t vi64 = i64;
            ++fromI64.count;
            if (!same(bitsOfHard(static_cast<long double>(vi64)), SoftExt(i64).bits()))
                fromI64.fail(std::to_string(i64));
            const auto i32 = static_cast<std::int32_t>(i64);
            volatile std::int32_t vi32 = i32;
            ++fromI32.count;
            if (!same(bitsOfHard(static_cast<long double>(vi32)), SoftExt(i32).bits()))
                fromI32.fail(std::to_string(i32));
        }
    }

    for (std::uint64_t i = 0; i < count / 100; ++i) {
        {
            const ExtBits a = operand(r);
            const long double x = hard(a);
            // glibc's printf misreads pseudo-denormals (which no arithmetic makes): they are left out.
            const bool pseudoDenormal = fieldOf(a) == 0 && (a.significand >> 63) != 0;
            if (std::isfinite(x) && x != 0 && !SoftExt::fromBits(a).isNaN() && !pseudoDenormal) {
                ++digits.count;
                const std::string want = x87::printfDigits18(x);
                const auto d = meandiff::fp::exactDigits18(a);
                const std::string got = std::string(d.digits.data(), 18) + " " + std::to_string(d.exponent);
                if (got != want)
                    digits.fail(show(a) + ": ours " + got + ", printf " + want);
            }
        }
        {
            const DecimalText t = decimalText(r);
            const bool negative = r.below(2) != 0;
            const std::string text = (negative ? "-" : "") + t.digits + "e" + std::to_string(t.exponent);
            ++reading.count;
            const ExtBits want = bitsOfHard(std::strtold(text.c_str(), nullptr));
            const ExtBits got = meandiff::fp::decimalToExt(negative, t.digits, t.exponent).bits();
            if (!same(want, got))
                reading.fail(text.substr(0, 80) + (text.size() > 80 ? "..." : "") + ": ours " + show(got) +
                             ", strtold " + show(want));
        }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t failures = 0;
    std::uint64_t total = 0;
    std::printf("softext_diff: seed %" PRIu64 ", %.1f s\n", seed, seconds);
    for (const Tally* t : {&add, &sub, &mul, &div, &step, &sqrt, &cmp, &toDouble, &fromDouble, &toI64, &toI32,
                           &fromI64, &fromI32, &scale, &exponent, &digits, &reading}) {
        std::printf("  %-12s %12" PRIu64 " operations, %" PRIu64 " mismatches", t->name, t->count,
                    t->failures);
        if (t->subnormal + t->overflow != 0)
            std::printf(" (%" PRIu64 " subnormal results, %" PRIu64 " infinite from finite operands)",
                        t->subnormal, t->overflow);
        std::printf("\n");
        failures += t->failures;
        total += t->count;
    }
    std::printf("%" PRIu64 " operations, %" PRIu64 " mismatches\n", total, failures);
    return failures == 0 ? 0 : 1;
}
#endif
