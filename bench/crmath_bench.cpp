// Time per call of the correctly rounded exp, ln and atan against the C library's expl, logl and
// atanl, on arguments from the ranges the engine uses (a table of 4096, cycled). Compare pairs from
// the same run; the machine is shared. The accurate paths are timed too: they run only for the
// rare arguments whose fast evaluation cannot decide the rounding. Run:
//   build/bench/crmath_bench
#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace meandiff::fp;

enum class Range { Exp, Ln, Atan };

// e^x: x*x of NormalProb (0 to 11356) and ln(x)*n/2 of FProb (negative); ln: x of FProb in (0, 1];
// atan: t/sqrt(df) and sqrt(n/(m f)), mostly near 1.
const std::vector<Ext>& arguments(Range range) {
    static const auto make = [](Range r) {
        std::mt19937_64 random(r == Range::Exp ? 1 : r == Range::Ln ? 2 : 3);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Ext> v(4096);
        for (auto& x : v) {
            const double u = unit(random);
            switch (r) {
            case Range::Exp:
                x = random() % 2 ? static_cast<Ext>(u * 40) : -static_cast<Ext>(std::exp2(u * 12));
                break;
            case Range::Ln:
                x = static_cast<Ext>(std::exp2(-u * 20)) * (1 + static_cast<Ext>(unit(random)) / 3);
                break;
            case Range::Atan:
                x = static_cast<Ext>(std::exp2(u * 8 - 4));
                break;
            }
        }
        return v;
    };
    static const std::vector<Ext> tables[3] = {make(Range::Exp), make(Range::Ln), make(Range::Atan)};
    return tables[static_cast<int>(range)];
}

template <typename F> void run(benchmark::State& state, Range range, F f) {
    const auto& v = arguments(range);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(v[i]));
        i = (i + 1) & 4095;
    }
}

void BM_crExp(benchmark::State& s) { run(s, Range::Exp, crExp); }
void BM_expl(benchmark::State& s) {
    run(s, Range::Exp, [](Ext x) { return std::exp(x); });
}
void BM_crLn(benchmark::State& s) { run(s, Range::Ln, crLn); }
void BM_logl(benchmark::State& s) {
    run(s, Range::Ln, [](Ext x) { return std::log(x); });
}
void BM_crAtan(benchmark::State& s) { run(s, Range::Atan, crAtan); }
void BM_atanl(benchmark::State& s) {
    run(s, Range::Atan, [](Ext x) { return std::atan(x); });
}
BENCHMARK(BM_crExp);
BENCHMARK(BM_expl);
BENCHMARK(BM_crLn);
BENCHMARK(BM_logl);
BENCHMARK(BM_crAtan);
BENCHMARK(BM_atanl);

// The accurate evaluations alone, on the same arguments.
template <typename F> void runAccurate(benchmark::State& state, Range range, F f) {
    const auto& v = arguments(range);
    std::size_t i = 0;
    for (auto _ : state) {
        const ExtBits b = bitsOf(v[i]);
        benchmark::DoNotOptimize(f(isNegative(b), crmath::Normal{b.significand, fieldOf(b) - Bias}));
        i = (i + 1) & 4095;
    }
}
void BM_expAccurate(benchmark::State& s) { runAccurate(s, Range::Exp, crmath::expAccurate); }
void BM_lnAccurate(benchmark::State& s) {
    runAccurate(s, Range::Ln, [](bool, crmath::Normal x) { return crmath::lnAccurate(x); });
}
void BM_atanAccurate(benchmark::State& s) { runAccurate(s, Range::Atan, crmath::atanAccurate); }
BENCHMARK(BM_expAccurate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lnAccurate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_atanAccurate)->Unit(benchmark::kMicrosecond);

} // namespace
