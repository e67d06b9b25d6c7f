// Speed of the distribution functions and of whole test runs. Run:
//   build/bench/prob_bench
#include "engine/stats/prob.h"
#include "engine/stats/runcontrol.h"
#include "engine/stats/testprocedure.h"
#include "tests/engine/inputs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace meandiff;

void BM_NormalProb(benchmark::State& state, long double x) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalProb(x));
}
BENCHMARK_CAPTURE(BM_NormalProb, x1_96, 1.96L);
BENCHMARK_CAPTURE(BM_NormalProb, x10, 10.0L);

void BM_TProb(benchmark::State& state) {
    const auto df = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TProb(df, 1.5L));
    state.SetItemsProcessed(state.iterations() * (df / 2)); // terms of the sum
}
BENCHMARK(BM_TProb)->Arg(10)->Arg(11)->Arg(1000)->Arg(1000000);

// The same sum watched by a run control, as the window runs it: the checkpoints between blocks of
// terms must cost next to nothing.
void BM_TProbWatched(benchmark::State& state) {
    const auto df = static_cast<std::int32_t>(state.range(0));
    RunControl control;
    for (auto _ : state)
        benchmark::DoNotOptimize(TProb(df, 1.5L, &control));
    state.SetItemsProcessed(state.iterations() * (df / 2));
}
BENCHMARK(BM_TProbWatched)->Arg(1000000);

void BM_FProb(benchmark::State& state) {
    const auto df1 = static_cast<std::int32_t>(state.range(0));
    const auto df2 = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FProb(df1, df2, 1.3L));
}
BENCHMARK(BM_FProb)
    ->Args({7, 8})
    ->Args({8, 5})
    ->Args({3, 5})
    ->Args({999, 1001})
    ->Args({1000, 1000})
    ->Args({999999, 1000001});

// The cost of one term of each F sum, plain and scaled: f = 1 stops no sum early, so every term of
// FProbTerms is made. Sizes below 32,800 stay in the normal range throughout; at 200,000 the even
// sum starts from a scaled power, and the both-odd first sum is carried scaled from about k = 32,800
// until the second sum's terms are back in range.
void BM_FProbPerTerm(benchmark::State& state) {
    const auto df1 = static_cast<std::int32_t>(state.range(0));
    const auto df2 = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FProb(df1, df2, 1));
    state.SetItemsProcessed(state.iterations() * FProbTerms(df1, df2));
}
BENCHMARK(BM_FProbPerTerm)
    ->Args({30000, 30000})    // even, normal range
    ->Args({30001, 30000})    // exchanged, normal range
    ->Args({29999, 29999})    // both odd, normal range
    ->Args({200000, 200000})  // even, scaled start
    ->Args({200001, 200000})  // exchanged, scaled start
    ->Args({199999, 199999}); // both odd, scaled stretch

// The floor for one term of the TProb sum: the same three dependent extended operations,
// (k - 1) * term * a / k, with nothing else in the loop.
void BM_BareTermLoop(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        long double term = 0.9L;
        const long double a = 0.999999L;
        long double k = 2;
        for (long i = 0; i < n; ++i) {
            term = (k - 1) * term * a / k;
            k += 2;
        }
        benchmark::DoNotOptimize(term);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareTermLoop)->Arg(500000);

void BM_RunTest(benchmark::State& state, TestRecord inputs, TestChoices choices) {
    for (auto _ : state) {
        TestRecord r = inputs;
        benchmark::DoNotOptimize(RunTest(r, choices));
    }
}
BENCHMARK_CAPTURE(BM_RunTest, z, inputs(25, 52, 10, 25, 47, 10), TestChoices{0.05, true, true});
BENCHMARK_CAPTURE(BM_RunTest, pooled, inputs(9, 48, 6, 11, 41, 5), TestChoices{0.05, true, false});
BENCHMARK_CAPTURE(BM_RunTest, welch, inputs(10, 10, 1, 10, 12, 4), TestChoices{0.05, true, false});

// A whole run that needs a billion terms of the F sum: sizes 10^9 and 10^9, means 1 and 0, SDs 1
// and 1. The t sum stops early here (its statistic is about 22000).
TestRecord huge() { return inputs(1000000000, 1, 1, 1000000000, 0, 1); }

void BM_RunTestHuge(benchmark::State& state) {
    for (auto _ : state) {
        TestRecord r = huge();
        benchmark::DoNotOptimize(RunTest(r, TestChoices{0.05, true, false}));
    }
}
BENCHMARK(BM_RunTestHuge)->Unit(benchmark::kSecond)->Iterations(1);

// The same run watched at every checkpoint: the longest time between two of them bounds how long a
// cancel waits. maxGapCpu_ms counts the running thread's own time, maxGap_ms the clock's, which on a
// loaded machine includes the time the thread waited for a processor.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_CheckpointGapHuge(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double maxGap = 0, maxGapCpu = 0;
    for (auto _ : state) {
        RunControl control;
        auto last = Clock::now();
        double lastCpu = threadCpuSeconds();
        control.onProgress([&] {
            const auto now = Clock::now();
            const double nowCpu = threadCpuSeconds();
            maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
            maxGapCpu = std::max(maxGapCpu, nowCpu - lastCpu);
            last = now;
            lastCpu = nowCpu;
        });
        TestRecord r = huge();
        benchmark::DoNotOptimize(RunTest(r, TestChoices{0.05, true, false}, &control));
    }
    state.counters["maxGap_ms"] = maxGap * 1e3;
    state.counters["maxGapCpu_ms"] = maxGapCpu * 1e3;
}
BENCHMARK(BM_CheckpointGapHuge)->Unit(benchmark::kSecond)->Iterations(1);

// Cancel of that run, at a given time after its start (in ms: within the scaled first F sum, and in
// the second): the time from cancel() to the run's end.
void BM_CancelHugeRun(benchmark::State& state) {
    for (auto _ : state) {
        RunControl control;
        std::thread run([&control] {
            TestRecord r = huge();
            try {
                RunTest(r, TestChoices{0.05, true, false}, &control);
            } catch (const RunCancelled&) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto start = std::chrono::steady_clock::now();
        control.cancel();
        run.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_CancelHugeRun)
    ->Arg(200)
    ->Arg(6000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
