#pragma once

#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/nat.h"

#include <optional>

// The accurate evaluations' shared arithmetic: Ziv's strategy in fixed point of w fractional bits,
// from 256 bits on and doubled until the rounding is certain. The exact result of each function is
// irrational for every argument that reaches it (Lindemann: e^x for x != 0, ln x for x != 1 and
// atan x for x != 0 are transcendental), so it is never a midpoint and some precision always
// decides.
//
// Nothing here is fast or clever: plain series on the engine's natural numbers (nat.h), every
// constant computed at the precision at hand, each operation flooring. Every quantity carries a
// bound on its error in units of 2^-w, stated and summed beside the code; the bounds are loose on
// purpose.
namespace meandiff::fp::crmath {

// A signed fixed-point value: magnitude and sign.
struct Signed {
    Nat magnitude;
    bool negative = false;
};

Signed operator+(const Signed& a, const Signed& b);
Signed negated(Signed a);

// A fixed-point approximation with w fractional bits and its error bound in units of 2^-w.
struct Approx {
    Signed value;
    u64 error;
};

// ln 2 = sum 1/(k 2^k), k >= 1. Each term floor(2^(w-k)/k) is under 1 unit low, and the terms past
// k = w add under 1 unit: at most w + 1 units low.
Approx ln2(long w);

// atan(1/m) = sum (-1)^n / ((2n+1) m^(2n+1)) for an integer m >= 2. The powers p_n, each the one
// before floored through a division by m^2, stay within 4/3 units; a term floor(p_n/(2n+1)) within
// 2; what the loop leaves out once p_n reaches 0 is below 2 units.
Approx atanInverse(u64 m, long w);

// pi/2 = 8 atan(1/5) - 2 atan(1/239).
Approx halfPi(long w);

// sum over n of sign^n * v^(2n+1)/(2n+1) for |v| <= 1/3 given within inputError units: atan v with
// alternating signs, atanh v without. With v^2 floored (within 1 + 2/3 inputError units) each power
// stays within inputError + 2 units of v^(2n+1) and each term within inputError + 3; the rest past
// the last non-zero power is below 2 (inputError + 3) units. The whole is within
// (2 + terms) (inputError + 3) units of the series at the exact v.
Approx oddSeries(const Nat& v, u64 inputError, bool alternating, long w);

// Rounds value * 2^exp2, known within error units of 2^exp2, to extended; nothing when a midpoint
// lies within the error or too few bits are known. With force, rounds the approximation itself.
std::optional<ExtBits> roundWide(const Signed& value, long exp2, u64 error, bool force = false);

inline constexpr long FirstPrecision = 256;
// Far beyond any need: the hardest extended cases of these functions ask for about 64 + 64 + 30 bits.
// Should a bug ever let the loop get this far, it gives the nearest value of its last approximation.
inline constexpr long LastPrecision = 8192;

template <typename Evaluate> ExtBits ziv(Evaluate evaluate) {
    for (long w = FirstPrecision;; w *= 2) {
        long exp2 = -w;
        const Approx a = evaluate(w, exp2);
        if (const auto r = roundWide(a.value, exp2, a.error, w >= LastPrecision))
            return *r;
    }
}

} // namespace meandiff::fp::crmath
