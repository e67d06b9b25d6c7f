// Rows per second of meandiff-batch over one million generated rows (sizes up to 100), with the
// window's answers alone and with the standard answers beside them, on one thread and on every core;
// a table of four rows with sizes of 30 million, whose window's sums take about half a second each;
// and a thousand rows with sizes up to 10^6, spread evenly over their logarithm, in a full run and
// with the standard answers alone (--standard-only), which leaves out the window's sums that grow
// with the sizes. Then the row code's time a row and its parts, on rows like those of
// bench/python_bench.py (sizes 2 to 500, means about 50, SDs 1 to 20): the F-test's tail, the
// standard answers of the pooled test (whose t quantile the memo keeps) and of Welch's (a quantile
// of its own for each row, as its df is fractional), and a whole row from its numbers, from its
// texts with the standard answers alone, and with the window's answers too. Compare the variants in
// one run, interleaved, and note the machine's load (uptime):
//   build/bench/batch_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   build/bench/batch_bench --benchmark_filter='^BM_Row' --benchmark_repetitions=5
#include "batch/batch.h"
#include "batch/rowanswers.h"
#include "batch/run.h"

#include <benchmark/benchmark.h>

#include <charconv>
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

// Rows of summary tables as bench/python_bench.py makes them, as the row code's inputs and as the
// texts of a table's cells.
struct SummaryRows {
    // Far more rows than the quantiles' memo holds, so that a Welch row finds none of its own there.
    static constexpr std::size_t Count = 100000;
    std::vector<meandiff::batch::RowInputs> inputs;
    std::vector<std::array<std::string, 6>> texts;

    SummaryRows() {
        std::mt19937 random(2024);
        std::uniform_int_distribution<std::int32_t> size(2, 500);
        std::normal_distribution<double> mean(50, 10);
        std::uniform_real_distribution<double> sd(1, 20);
        for (std::size_t i = 0; i < Count; ++i) {
            meandiff::batch::RowInputs in;
            in.n1 = size(random);
            in.mean1 = mean(random);
            in.sd1 = sd(random);
            in.n2 = size(random);
            in.mean2 = mean(random);
            in.sd2 = sd(random);
            inputs.push_back(in);
            std::array<std::string, 6> cells;
            const double values[] = {double(in.n1), in.mean1, in.sd1, double(in.n2), in.mean2, in.sd2};
            for (std::size_t c = 0; c < 6; ++c) {
                char buf[32];
                cells[c].assign(buf, std::to_chars(buf, buf + sizeof buf, values[c]).ptr);
            }
            texts.push_back(cells);
        }
    }
};

const SummaryRows& summaryRows() {
    static const SummaryRows rows;
    return rows;
}

void BM_RowFTail(benchmark::State& state) {
    const SummaryRows& rows = summaryRows();
    for (auto _ : state)
        for (const meandiff::batch::RowInputs& in : rows.inputs)
            benchmark::DoNotOptimize(meandiff::batch::ProbFExact(in));
    state.SetItemsProcessed(state.iterations() * SummaryRows::Count);
}

void BM_RowStandardAnswers(benchmark::State& state, meandiff::TestKind test) {
    const SummaryRows& rows = summaryRows();
    for (auto _ : state)
        for (const meandiff::batch::RowInputs& in : rows.inputs)
            benchmark::DoNotOptimize(meandiff::batch::ComputeStandardAnswers(in, test, 0.5));
    state.SetItemsProcessed(state.iterations() * SummaryRows::Count);
}

enum class Cells { Numbers, TextsStandardOnly, TextsFullRun };

void BM_Row(benchmark::State& state, Cells kind) {
    const SummaryRows& rows = summaryRows();
    meandiff::batch::RowRules rules;
    rules.windowAnswers = kind == Cells::TextsFullRun;
    meandiff::batch::RowCalculator calculator(rules);
    for (auto _ : state)
        for (std::size_t i = 0; i < SummaryRows::Count; ++i) {
            meandiff::batch::RowCells cells;
            const meandiff::batch::RowInputs& in = rows.inputs[i];
            if (kind == Cells::Numbers)
                cells.numbers = {double(in.n1), in.mean1, in.sd1, double(in.n2), in.mean2, in.sd2};
            else
                for (std::size_t c = 0; c < 6; ++c)
                    cells.inputs[c] = rows.texts[i][c];
            benchmark::DoNotOptimize(calculator.answers(cells));
        }
    state.SetItemsProcessed(state.iterations() * SummaryRows::Count);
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
BENCHMARK(BM_RowFTail)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowStandardAnswers, pooled, meandiff::TestKind::Pooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowStandardAnswers, welch, meandiff::TestKind::Welch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Row, from_numbers, Cells::Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Row, from_texts_standard_only, Cells::TextsStandardOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Row, from_texts_full_run, Cells::TextsFullRun)->Unit(benchmark::kMillisecond);

} // namespace
