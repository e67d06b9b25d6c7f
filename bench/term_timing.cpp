// One term of the t and F sums, timed: the engine's own sums in its extended type (long double on
// the x87, our software type in the soft build and in WebAssembly), and the bare term loops in our
// software type and, on x86, in the x87's long double. Without Google Benchmark, so that the same
// program builds with emscripten and runs under Node: bench/wasm-term.sh runs the native and the
// WebAssembly builds in turns and sets them side by side.
//   term_timing [rounds]     prints "name ns-per-term" lines
// Each row is the fastest of its rounds in the process's own processor time: on a machine shared
// with other work the wall clock would measure that work too, and the fastest round is the one it
// disturbed least.
#include "engine/ext80/ext.h"
#include "engine/stats/prob.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Node's processor time for the process, in microseconds (emscripten's clock() is the wall clock).
EM_JS(double, processMicroseconds, (), {
    const u = process.cpuUsage();
    return u.user + u.system;
});
double processSeconds() { return processMicroseconds() * 1e-6; }
#else
double processSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
#endif

namespace {

using meandiff::fp::Ext;
using meandiff::fp::SoftExt;

// Keeps each result alive, and each run's inputs unknown to the compiler, without a benchmark
// library: a run cannot be folded into the one before it.
volatile double sink;
volatile double opaqueA = 0.999999;
volatile double opaqueY = 0.9999;

// TProb's loop: s := s + term; term := (k - 1) * term * a / k.
template <typename T> double tTerms(std::int64_t n) {
    T s = 0;
    T term = T(0.75);
    const T a = T(static_cast<double>(opaqueA));
    for (std::int64_t k = 2; k < 2 * n + 2; k += 2) {
        s = s + term;
        term = static_cast<T>(k - 1) * term * a / static_cast<T>(k);
    }
    return static_cast<double>(s);
}

// FProb's loop with an even numerator: term := (k + n - 2) * term * y / k; s := s + term. The terms
// stay normal numbers: they grow from 1e-30 to about 1e15 and settle.
template <typename T> double fTerms(std::int64_t n) {
    const std::int64_t df2 = 11;
    T s = T(1e-30);
    T term = s;
    const T y = T(static_cast<double>(opaqueY));
    for (std::int64_t k = 2; k < 2 * n + 2; k += 2) {
        term = static_cast<T>(k + df2 - 2) * term * y / static_cast<T>(k);
        s = s + term;
    }
    return static_cast<double>(s);
}

// Nanoseconds per term of one run, the process's first: what a page meets in its first long run.
// There a WebAssembly engine has had no call yet after which to put its optimised translation of
// the sum in place; it does so between calls only, never within one.
template <typename Run> double nsPerTermFirst(std::int64_t terms, Run run) {
    const double start = processSeconds();
    sink = run();
    return (processSeconds() - start) * 1e9 / static_cast<double>(terms);
}

// Nanoseconds per term: the fastest of rounds runs of the given count of terms, after one run that
// warms the code up (and lets a JIT compiler finish with it).
template <typename Run> double nsPerTerm(int rounds, std::int64_t terms, Run run) {
    sink = run();
    double best = 0;
    for (int i = 0; i < rounds; ++i) {
        const double start = processSeconds();
        sink = run();
        const double ns = (processSeconds() - start) * 1e9 / static_cast<double>(terms);
        best = i == 0 ? ns : std::min(best, ns);
    }
    return best;
}

void report(const char* name, double ns) { std::printf("%-14s %8.2f\n", name, ns); }

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr std::int64_t Terms = 1000000;
    constexpr std::int32_t TDf = 2000000;                         // 10^6 terms, none skipped at t = 1.5
    constexpr std::int32_t FDf = 30000;                           // 14,999 terms at f = 1, all made
    const auto fRepeats = Terms / meandiff::FProbTerms(FDf, FDf); // about 10^6 terms a round
    constexpr std::int32_t FirstDf = 20000000;                    // 10^7 terms in one call
    report("engine-t-first", nsPerTermFirst(meandiff::TProbTerms(FirstDf), [] {
               return static_cast<double>(meandiff::TProb(FirstDf, 1.5));
           }));
    report("engine-f-first", nsPerTermFirst(meandiff::FProbTerms(FirstDf, FirstDf), [] {
               return static_cast<double>(meandiff::FProb(FirstDf, FirstDf, 1));
           }));
    report("engine-t-sum", nsPerTerm(rounds, meandiff::TProbTerms(TDf),
                                     [] { return static_cast<double>(meandiff::TProb(TDf, 1.5)); }));
    report("engine-f-sum", nsPerTerm(rounds, fRepeats * meandiff::FProbTerms(FDf, FDf), [fRepeats] {
               double p = 0;
               for (std::int64_t i = 0; i < fRepeats; ++i)
                   p += static_cast<double>(meandiff::FProb(FDf, FDf, 1));
               return p;
           }));
    report("soft-t-term", nsPerTerm(rounds, Terms, [] { return tTerms<SoftExt>(Terms); }));
    report("soft-f-term", nsPerTerm(rounds, Terms, [] { return fTerms<SoftExt>(Terms); }));
#if defined(MEANDIFF_HAS_X87)
    report("x87-t-term", nsPerTerm(rounds, Terms, [] { return tTerms<long double>(Terms); }));
    report("x87-f-term", nsPerTerm(rounds, Terms, [] { return fTerms<long double>(Terms); }));
#endif
    return 0;
}
