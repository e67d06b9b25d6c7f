// Searches for the arguments of exp, ln and atan whose exact results lie closest to a rounding
// boundary of the extended format (a midpoint between two neighbours), and prints the worst as
// rows for the hard-case table of engine/ext80/crmath/crmathcases.h. Exact results come from MPFR at
// 320 bits. Run (a few minutes for a million samples):
//   build/tests/crmath-hardcases [SAMPLES] [SEED] > cases.txt
//
// Two ways in:
//  - Random arguments over the ranges the engine uses. There the last bits of the results behave
//    like random digits, so the best of N samples lies about 2^-log2(2N) ulp from a midpoint.
//  - Families where neighbouring arguments move the result by a nearly constant fraction delta of
//    its ulp (e^x near 0, atan x near 0 and for large x, ln x far from 1). Stepping the argument
//    by about -phase/delta ulps from a random start lands within about delta/2 ulp of a midpoint;
//    a few refinements settle it. These cases come far closer than any random sample.
//  - Every x within 2^16 ulps of 1 for ln.
// The distance printed is -log2 of the distance to the nearest midpoint, in ulps of the result.
#include "engine/ext80/crmath/crmathcore.h"
#include "tests/tools/mpfrext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace meandiff;
using fp::ExtBits;

struct Function {
    const char* name;
    mpfrext::Function mpfr;
};

const Function Exp{"exp", mpfr_exp}, Ln{"ln", mpfr_log}, Atan{"atan", mpfr_atan};

// The signed position of f(x) relative to the nearest midpoint, in ulps of the result, in
// [-1/2, 1/2): 0 is a midpoint. ulpExponent fixes the ulp (so that neighbouring arguments compare
// on the same scale); pass it as found by ulpOf.
double phase(const Function& f, ExtBits x, long ulpExponent) {
    mpfr_t in, y, frac;
    mpfr_inits2(320, in, y, frac, static_cast<mpfr_ptr>(nullptr));
    mpfrext::set(in, x);
    f.mpfr(y, in, MPFR_RNDN);
    if (!mpfr_regular_p(y)) { // an overflow or underflow: far from any midpoint
        mpfr_clears(in, y, frac, static_cast<mpfr_ptr>(nullptr));
        return -0.5;
    }
    mpfr_abs(y, y, MPFR_RNDN);
    mpfr_mul_2si(y, y, -ulpExponent, MPFR_RNDN); // y / ulp
    mpfr_frac(frac, y, MPFR_RNDN);
    mpfr_sub_d(frac, frac, 0.5, MPFR_RNDN); // exact: the position from the midpoint
    const double p = mpfr_get_d(frac, MPFR_RNDN);
    mpfr_clears(in, y, frac, static_cast<mpfr_ptr>(nullptr));
    return p;
}

// The exponent of the ulp in the binade of the exact f(x): 2^(e - 64) for f(x) in [2^(e-1), 2^e),
// 2^-16445 below the normal range. Near a power of two that is the binade the midpoint lies in.
long ulpOf(const Function& f, ExtBits x) {
    mpfr_t in, y;
    mpfr_inits2(320, in, y, static_cast<mpfr_ptr>(nullptr));
    mpfrext::set(in, x);
    f.mpfr(y, in, MPFR_RNDN);
    const long e = mpfr_regular_p(y) ? static_cast<long>(mpfr_get_exp(y)) : 0;
    mpfr_clears(in, y, static_cast<mpfr_ptr>(nullptr));
    return std::max(e - 64, -16445L);
}

struct Case {
    std::string function, family;
    ExtBits x;
    double distance; // -log2 of |phase|
};

double hardness(double p) { return p == 0 ? 999 : -std::log2(std::fabs(p)); }

ExtBits step(ExtBits x, long n) { // n ulps up, within the binade
    x.significand += static_cast<std::uint64_t>(n);
    return x;
}

// From x0, steps towards the argument where the phase crosses 0, assuming a nearly constant drift.
// Gives the best point met, or nothing when the drift is not small.
bool refine(const Function& f, ExtBits& x, double& best) {
    const long ulp = ulpOf(f, x);
    double p0 = phase(f, x, ulp);
    double drift = phase(f, step(x, 1), ulp) - p0;
    drift -= std::nearbyint(drift);
    if (std::fabs(drift) > 0x1p-6 || drift == 0)
        return false;
    best = hardness(p0);
    for (int round = 0; round < 6; ++round) {
        const double n = std::nearbyint(-p0 / drift);
        const std::uint64_t room = n > 0 ? ~x.significand : x.significand - 0x8000000000000000ULL;
        if (n == 0 || std::fabs(n) >= static_cast<double>(room))
            break;
        x = step(x, static_cast<long>(n));
        if (ulpOf(f, x) != ulp)
            return false;
        p0 = phase(f, x, ulp);
        best = hardness(p0);
    }
    // The best of the few neighbours: the drift is only nearly constant.
    for (long k = -2; k <= 2; ++k) {
        const ExtBits y = step(x, k);
        const double h = hardness(phase(f, y, ulp));
        if (h > best) {
            best = h;
            x = y;
        }
    }
    return true;
}

ExtBits make(bool negative, int exponent, std::uint64_t significand) {
    return fp::encode(negative, static_cast<std::uint32_t>(exponent + fp::Bias),
                      significand | fp::IntegerBit);
}

void keep(std::vector<Case>& cases, Case c, std::size_t most) {
    for (const Case& k : cases)
        if (k.x.significand == c.x.significand && k.x.signExponent == c.x.signExponent)
            return;
    cases.push_back(std::move(c));
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.distance > b.distance; });
    if (cases.size() > most)
        cases.pop_back();
}

// The last significand in [2^63, 2^64) of the binade (sign and field) for which holds(x) is true,
// for a property that is true below some point of the binade and false above it.
template <typename Property> ExtBits lastTrue(std::uint16_t signExponent, Property holds) {
    std::uint64_t low = 0x8000000000000000ULL, high = ~std::uint64_t{0};
    while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2 + 1;
        if (holds(ExtBits{mid, signExponent}))
            low = mid;
        else
            high = mid - 1;
    }
    return {low, signExponent};
}

int resultField(const Function& f, ExtBits x) { return fp::fieldOf(mpfrext::correctlyRounded(f.mpfr, x)); }

ExtBits next(ExtBits x) { return step(x, 1); }

void print(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const ExtBits want = mpfrext::correctlyRounded(c.function == "exp"  ? mpfr_exp
                                                       : c.function == "ln" ? mpfr_log
                                                                            : mpfr_atan,
                                                       c.x);
        // Whether the fast evaluation decides, for the arguments that reach it.
        const int field = fp::fieldOf(c.x);
        const fp::crmath::Normal n{c.x.significand, field - fp::Bias};
        const bool negative = fp::isNegative(c.x);
        bool decided = true;
        if (c.function == "exp" && field >= fp::Bias - 65 && field < fp::Bias + 14)
            decided = fp::crmath::expFast(negative, n).has_value();
        else if (c.function == "ln" && field > 0 && !(field == fp::Bias && n.significand == fp::IntegerBit))
            decided = fp::crmath::lnFast(n).has_value();
        else if (c.function == "atan" && field >= fp::Bias - 32 && field < fp::Bias + 65)
            decided = fp::crmath::atanFast(negative, n).has_value();
        std::printf("    {\"%s\", {0x%016llXULL, 0x%04X}, {0x%016llXULL, 0x%04X}, \"%s, 2^-%.1f ulp%s\"},\n",
                    c.function.c_str(), static_cast<unsigned long long>(c.x.significand), c.x.signExponent,
                    static_cast<unsigned long long>(want.significand), want.signExponent, c.family.c_str(),
                    c.distance, decided ? "" : ", accurate path");
    }
}

} // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 19);
    mpfrext::useExtendedRange();
    std::uniform_real_distribution<double> unit(0, 1);
    const std::size_t keepMost = 6;

    // Random samples over the engine's ranges: e^x for x*x of the normal probability (0 to 11356)
    // and for ln(x)*n/2 of the F probability (down to the underflow); ln x for x in (0, 1]; atan of
    // non-negative values, mostly between 2^-16 and 2^16.
    std::vector<Case> randomExp, randomLn, randomAtan;
    for (long i = 0; i < samples; ++i) {
        const double u = unit(random);
        ExtBits x = make(u < 0.5, static_cast<int>(unit(random) * 14) - (u < 0.5 ? 0 : 1), random());
        if (fp::fieldOf(x) - fp::Bias == 13 && x.significand > 0xB170000000000000ULL)
            x.significand = 0xB100000000000000ULL | (x.significand & 0xFFFFFFFFFFFFFFULL); // below 11356
        double h = hardness(phase(Exp, x, ulpOf(Exp, x)));
        if (randomExp.size() < keepMost || h > randomExp.back().distance)
            keep(randomExp, {"exp", "random in the engine's range", x, h}, keepMost);

        x = make(false, unit(random) < 0.5 ? -1 : -static_cast<int>(unit(random) * 16382) - 1, random());
        h = hardness(phase(Ln, x, ulpOf(Ln, x)));
        if (randomLn.size() < keepMost || h > randomLn.back().distance)
            keep(randomLn, {"ln", "random in (0, 1)", x, h}, keepMost);

        x = make(false, static_cast<int>(unit(random) * 33) - 16, random());
        h = hardness(phase(Atan, x, ulpOf(Atan, x)));
        if (randomAtan.size() < keepMost || h > randomAtan.back().distance)
            keep(randomAtan, {"atan", "random in [2^-16, 2^17)", x, h}, keepMost);
    }

    // Two more random ranges: e^x with a subnormal result, where the rounding falls higher in the
    // significand, and ln x near 1, where the result keeps its relative precision.
    std::vector<Case> subnormalExp, lnNearOne;
    for (long i = 0; i < samples / 8; ++i) {
        ExtBits x = make(true, 13, 0xB1A0000000000000ULL + (random() >> 10)); // -11392 to -11360
        double h = hardness(phase(Exp, x, ulpOf(Exp, x)));
        if (subnormalExp.size() < 3 || h > subnormalExp.back().distance)
            keep(subnormalExp, {"exp", "subnormal result", x, h}, 3);
        x = unit(random) < 0.5 ? make(false, 0, random() >> 10) : make(false, -1, ~(random() >> 11));
        h = hardness(phase(Ln, x, ulpOf(Ln, x)));
        if (lnNearOne.size() < 3 || h > lnNearOne.back().distance)
            keep(lnNearOne, {"ln", "x within 2^-10 of 1", x, h}, 3);
    }

    // ln x for x within 2^16 ulps of 1, every one: ln(1 + t) = t - t^2/2 + t^3/3 with t a small
    // multiple of 2^-63 (or -2^-64) can put t^2/2 at half an ulp and leave t^3/3 as the distance.
    std::vector<Case> lnNextToOne;
    for (std::uint64_t k = 1; k <= 65536; ++k) {
        for (const ExtBits x : {make(false, 0, k), make(false, -1, ~std::uint64_t{0} - k + 1)}) {
            const double h = hardness(phase(Ln, x, ulpOf(Ln, x)));
            if (lnNextToOne.size() < 3 || h > lnNextToOne.back().distance)
                keep(lnNextToOne, {"ln", "x within 2^16 ulps of 1", x, h}, 3);
        }
    }

    // The families with a small drift, from random starts in each binade; the drift is smallest,
    // and the cases hardest, at the first exponent of e^x and atan x near 0 and the last of large x.
    struct Family {
        const Function* f;
        const char* name;
        int firstExponent, lastExponent, starts;
        bool negative;
    };
    const Family families[] = {
        {&Exp, "e^x near 0", -64, -40, 48, false},
        {&Exp, "e^x near 0", -64, -40, 48, true},
        {&Atan, "atan x near 0", -32, -24, 96, false},
        {&Atan, "atan x for large x", 48, 64, 96, false},
        {&Ln, "ln x far from 1", 16000, fp::MaxExponent, 4, false},
        {&Ln, "ln x far from 1", fp::MinNormalExponent, -16000, 4, false},
    };
    std::vector<Case> familyCases;
    for (const Family& fam : families) {
        std::vector<Case> best;
        for (int e = fam.firstExponent; e <= fam.lastExponent; ++e) {
            for (int start = 0; start < fam.starts; ++start) {
                ExtBits x = make(fam.negative, e, random() >> 2 | 0x2000000000000000ULL);
                double h = 0;
                if (refine(*fam.f, x, h) && (best.size() < 3 || h > best.back().distance))
                    keep(best, {fam.f->name, fam.name, x, h}, 3);
            }
        }
        familyCases.insert(familyCases.end(), best.begin(), best.end());
    }

    // The edges of the ranges and of the fast paths' regimes, each with its neighbour across.
    std::vector<Case> edges;
    const auto edge = [&edges](const Function& f, const char* what, ExtBits x) {
        edges.push_back({f.name, what, x, hardness(phase(f, x, ulpOf(f, x)))});
    };
    const ExtBits lastFinite = lastTrue(fp::signExponent(false, fp::Bias + 13),
                                        [](ExtBits x) { return resultField(Exp, x) != fp::MaxField; });
    edge(Exp, "the last argument with a finite result", lastFinite);
    edge(Exp, "the first argument that overflows", next(lastFinite));
    const ExtBits lastNonZero = lastTrue(fp::signExponent(true, fp::Bias + 13), [](ExtBits x) {
        return mpfrext::correctlyRounded(Exp.mpfr, x).significand != 0;
    });
    edge(Exp, "the last argument with a non-zero result", lastNonZero);
    edge(Exp, "the first argument that underflows to 0", next(lastNonZero));
    const ExtBits lastNormal =
        lastTrue(fp::signExponent(true, fp::Bias + 13), [](ExtBits x) { return resultField(Exp, x) != 0; });
    edge(Exp, "the last argument with a normal result", lastNormal);
    edge(Exp, "the first argument with a subnormal result", next(lastNormal));
    edge(Exp, "2^-65, the least argument of the fast path", make(false, -65, 0));
    edge(Exp, "-2^-65", make(true, -65, 0));
    edge(Exp, "1", make(false, 0, 0));
    edge(Ln, "the least subnormal", ExtBits{1, 0});
    edge(Ln, "the largest subnormal", ExtBits{0x7FFFFFFFFFFFFFFFULL, 0});
    edge(Ln, "the least normal", make(false, -16382, 0));
    edge(Ln, "the largest finite value", make(false, fp::MaxExponent, ~std::uint64_t{0}));
    edge(Ln, "2", make(false, 1, 0));
    edge(Ln, "the last x reduced as m", make(false, 0, 0xB4FFFFFFFFFFFFFFULL));
    edge(Ln, "the first x reduced as m/2", make(false, 0, 0xB500000000000000ULL));
    edge(Atan, "2^-32, the least argument of the fast path", make(false, -32, 0));
    edge(Atan, "2^-7, where atan b + atan v takes over", make(false, -7, 0));
    edge(Atan, "just below 2^-7", make(false, -8, ~std::uint64_t{0}));
    edge(Atan, "1", make(false, 0, 0));
    edge(Atan, "just above 1", make(false, 0, 1));
    edge(Atan, "128", make(false, 7, 0));
    edge(Atan, "just above 128, where b = 0", make(false, 7, 1));
    edge(Atan, "the last argument below 2^65", make(false, 64, ~std::uint64_t{0}));
    edge(Atan, "-3", make(true, 1, 0x4000000000000000ULL));

    std::printf("// Found by tests/tools/crmath-hardcases.cpp (%ld random samples per function).\n", samples);
    print(randomExp);
    print(randomLn);
    print(randomAtan);
    print(subnormalExp);
    print(lnNearOne);
    print(lnNextToOne);
    print(familyCases);
    print(edges);
    return 0;
}
