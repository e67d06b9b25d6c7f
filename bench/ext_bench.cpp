// One term of the t and F sums in the software extended type against the x87, in the same run. Run
// the two interleaved, several times, on a machine as quiet as can be had:
//   build/bench/ext_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Each loop is the sum's own dependent chain: one term per iteration, built from 64-bit counters.
#include "engine/ext80/ext.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using meandiff::fp::SoftExt;

// TProb's loop: s := s + term; term := (k - 1) * term * a / k.
template <typename T> void BM_TTerm(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        T s = 0;
        T term = T(0.75);
        const T a = T(0.999999);
        for (std::int64_t k = 2; k < 2 * n + 2; k += 2) {
            s = s + term;
            term = static_cast<T>(k - 1) * term * a / static_cast<T>(k);
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// FProb's loop with an even numerator: term := (k + n - 2) * term * y / k; s := s + term.
template <typename T> void BM_FTerm(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    // Terms that stay normal numbers throughout: they grow from 1e-30 to about 1e15 and settle.
    const std::int64_t df2 = 11;
    for (auto _ : state) {
        T s = T(1e-30);
        T term = s;
        const T y = T(0.9999);
        for (std::int64_t k = 2; k < 2 * n + 2; k += 2) {
            term = static_cast<T>(k + df2 - 2) * term * y / static_cast<T>(k);
            s = s + term;
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_TTerm<SoftExt>)->Arg(100000);
BENCHMARK(BM_FTerm<SoftExt>)->Arg(100000);
#if defined(MEANDIFF_HAS_X87)
BENCHMARK(BM_TTerm<long double>)->Arg(100000);
BENCHMARK(BM_FTerm<long double>)->Arg(100000);
#endif

} // namespace
