// Rows per second of meandiff-batch over one million generated rows (sizes up to 100), with the
// window's answers alone and with the standard answers beside them. Run:
//   build/bench/batch_bench
#include "batch/batch.h"

#include <benchmark/benchmark.h>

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

// Discards what it is given, as a pipe into a fast reader would take it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_BatchMillionRows(benchmark::State& state, std::vector<std::string> args) {
    const std::string& table = millionRows();
    NullBuffer null;
    std::ostream out(&null), err(&null);
    for (auto _ : state) {
        std::istringstream in(table);
        benchmark::DoNotOptimize(meandiff::batch::runBatch(args, in, out, err));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK_CAPTURE(BM_BatchMillionRows, window_only, std::vector<std::string>{"--window-only"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_BatchMillionRows, with_standard_answers, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
