// Rows per second of meandiff-batch over one million generated rows (sizes up to 100), with the
// window's answers alone and with the standard answers beside them, on one thread and on every core;
// a table of four rows with sizes of 30 million, whose window's sums take about half a second each;
// and a thousand rows with sizes up to 10^6, spread evenly over their logarithm, in a full run and
// with the standard answers alone (--standard-only), which leaves out the window's sums that grow
// with the sizes. Compare the variants in one run, interleaved, and note the machine's load (uptime):
//   build/bench/batch_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "batch/batch.h"
#include "batch/run.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

const std::string& millionRows() {
    static const std::string table = [] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> size(2, 100), hundredths(100, 2000), mean(40000, 60000),
            known(0, 4);
        std::ostringstream out;
        out << "n1,mean1,sd1,n2,mean2,sd2,known_sd\n";
        for (int i = 0; i < 1000000; ++i)
            out << size(random) << ',' << mean(random) / 1000.0 << ',' << hundredths(random) / 100.0 << ','
                << size(random) << ',' << mean(random) / 1000.0 << ',' << hundredths(random) / 100.0 << ','
                << (known(random) == 0 ? 1 : 0) << '\n';
        return out.str();
    }();
    return table;
}

// Sizes from 2 to 10^6, evenly spread over their logarithm, as tables of studies large and small hold
// them.
const std::string& largeSizes() {
    static const std::string table = [] {
        std::mt19937 random(54321);
        std::uniform_real_distribution<double> logSize(std::log(2.0), std::log(1e6));
        std::uniform_int_distribution<int> hundredths(100, 2000), mean(40000, 60000);
        std::ostringstream out;
        out << "n1,mean1,sd1,n2,mean2,sd2\n";
        for (int i = 0; i < 1000; ++i)
            out << std::lround(std::exp(logSize(random))) << ',' << mean(random) / 1000.0 << ','
                << hundredths(random) / 100.0 << ',' << std::lround(std::exp(logSize(random))) << ','
                << mean(random) / 1000.0 << ',' << hundredths(random) / 100.0 << '\n';
        return out.str();
    }();
    return table;
}

// Rows whose pooled t test sums run through tens of millions of terms.
const std::string HugeRows = "n1,mean1,sd1,n2,mean2,sd2\n"
                             "30000000,48,6,30000000,48.0001,6\n"
                             "30000001,48,6,30000000,48.0001,6\n"
                             "30000002,48,6,30000000,48.0001,6\n"
                             "30000003,48,6,30000000,48.0001,6\n";

// Discards what it is given, as a pipe into a fast reader would take it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void runTable(benchmark::State& state, const std::string& table, std::vector<std::string> args) {
    const auto threads = static_cast<int>(state.range(0));
    args.push_back("--threads=" + std::to_string(threads));
    NullBuffer null;
    std::ostream out(&null), err(&null);
    for (auto _ : state) {
        std::istringstream in(table);
        benchmark::DoNotOptimize(meandiff::batch::runBatch(args, in, out, err));
    }
    state.counters["threads"] = threads;
}

void BM_MillionRows(benchmark::State& state, std::vector<std::string> args) {
    runTable(state, millionRows(), std::move(args));
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_LargeSizes(benchmark::State& state, std::vector<std::string> args) {
    runTable(state, largeSizes(), std::move(args));
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_FourHugeRows(benchmark::State& state) {
    runTable(state, HugeRows, {"--window-only"});
    state.SetItemsProcessed(state.iterations() * 4);
}

// One thread, and one for every core.
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (meandiff::batch::AvailableCores() > 1)
        b->Arg(meandiff::batch::AvailableCores());
}

BENCHMARK_CAPTURE(BM_MillionRows, window_only, std::vector<std::string>{"--window-only"})
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MillionRows, with_standard_answers, std::vector<std::string>{})
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LargeSizes, full_run, std::vector<std::string>{})
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LargeSizes, standard_only, std::vector<std::string>{"--standard-only"})
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_FourHugeRows)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
