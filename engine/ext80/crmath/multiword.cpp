#include "engine/ext80/crmath/multiword.h"

namespace meandiff::fp::crmath {

Signed operator+(const Signed& a, const Signed& b) {
    if (a.negative == b.negative)
        return {a.magnitude + b.magnitude, a.negative};
    if (a.magnitude < b.magnitude)
        return {b.magnitude - a.magnitude, b.negative};
    return {a.magnitude - b.magnitude, a.negative};
}

Signed negated(Signed a) {
    a.negative = !a.negative;
    return a;
}

// ln 2 = sum 1/(k 2^k), k >= 1. Each term floor(2^(w-k)/k) is under 1 unit low, and the terms past
// k = w add under 1 unit: at most w + 1 units low.
Approx ln2(long w) {
    Nat sum;
    for (long k = 1; k <= w; ++k)
        sum = sum + Nat::power2(w - k) / static_cast<u64>(k);
    return {{sum, false}, static_cast<u64>(w) + 1};
}

// atan(1/m) = sum (-1)^n / ((2n+1) m^(2n+1)) for an integer m >= 2. The powers p_n, each the one
// before floored through a division by m^2, stay within 4/3 units; a term floor(p_n/(2n+1)) within
// 2; what the loop leaves out once p_n reaches 0 is below 2 units.
Approx atanInverse(u64 m, long w) {
    Signed sum;
    u64 error = 2;
    Nat p = Nat::power2(w) / m;
    for (u64 n = 0; !p.isZero(); ++n) {
        sum = sum + Signed{p / (2 * n + 1), n % 2 == 1};
        error += 2;
        p = p / (m * m);
    }
    return {sum, error};
}

// pi/2 = 8 atan(1/5) - 2 atan(1/239).
Approx halfPi(long w) {
    const Approx a = atanInverse(5, w), b = atanInverse(239, w);
    return {{a.value.magnitude * 8 - b.value.magnitude * 2, false}, 8 * a.error + 2 * b.error};
}

// sum over n of sign^n * v^(2n+1)/(2n+1) for |v| <= 1/3 given within inputError units: atan v with
// alternating signs, atanh v without. With v^2 floored (within 1 + 2/3 inputError units) each power
// stays within inputError + 2 units of v^(2n+1) and each term within inputError + 3; the rest past
// the last non-zero power is below 2 (inputError + 3) units. The whole is within
// (2 + terms) (inputError + 3) units of the series at the exact v.
Approx oddSeries(const Nat& v, u64 inputError, bool alternating, long w) {
    const Nat v2 = (v * v) >> w;
    Signed sum{v, false};
    u64 terms = 0;
    Nat p = v;
    for (u64 n = 1;; ++n) {
        p = (p * v2) >> w;
        if (p.isZero())
            break;
        sum = sum + Signed{p / (2 * n + 1), alternating && n % 2 == 1};
        ++terms;
    }
    return {sum, (terms + 3) * (inputError + 3)};
}

// Rounds value * 2^exp2, known within error units of 2^exp2, to extended; nothing when a midpoint
// lies within the error or too few bits are known. With force, rounds the approximation itself.
std::optional<ExtBits> roundWide(const Signed& value, long exp2, u64 error, bool force) {
    const Nat& v = value.magnitude;
    const auto length = static_cast<long>(v.bitLength()); // a few thousand at most
    if (length == 0)
        return std::nullopt;
    const long biased = exp2 + length - 1 + Bias;
    const long drop = length - 64 + (biased > 0 ? 0 : 1 - biased);
    if (drop < 2)
        return std::nullopt;
    const Nat low = v.lowBits(drop), half = Nat::power2(drop - 1);
    bool up;
    if (force)
        up = low > half;
    else if (low > half + Nat(error))
        up = true;
    else if (low + Nat(error) < half)
        up = false;
    else
        return std::nullopt;
    return pack(value.negative, biased, u128{(v >> drop).low64()} + (up ? 1 : 0));
}

} // namespace meandiff::fp::crmath
