#include "python/tablerun.h"

#include "batch/progress.h"
#include "engine/stats/runcontrol.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace meandiff::python {
namespace {

using batch::Column;

// Rows are handed out in blocks this long: enough that taking one costs nothing beside its rows, few
// enough that a block of slow rows (large sizes) does not keep the other threads waiting long.
constexpr std::size_t BlockRows = 256;
constexpr auto PollInterval = std::chrono::milliseconds(100);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint8_t testCode(TestKind test) { return static_cast<std::uint8_t>(1 + static_cast<int>(test)); }
std::uint8_t verdictCode(bool rejected) { return rejected ? 2 : 1; }

// One thread's long run, where it has one, for an interrupt to cancel: the batch's watch of a
// worker's long row, which a table's rows need no line for.
class Watch final : public batch::LongRunWatcher {
public:
    void begin(RunControl& control) override { watch_.begin(0, control); }
    void end() override { watch_.end(); }
    void cancel() { watch_.cancel(); }

private:
    batch::RowWatch watch_;
};

// What the threads share: the rows still to take, and whether to stop.
struct Shared {
    const TableColumns& columns;
    const std::size_t rows;
    const batch::RowRules& rules;
    const batch::Language language;
    TableAnswers& answers;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
};

// Every column of the rules' answers in row r: the columns are uninitialised until then.
void store(TableAnswers& t, const batch::RowRules& rules, std::size_t r, const batch::RowAnswers& a) {
    if (rules.windowAnswers) {
        const std::optional<batch::WindowAnswers>& w = a.window;
        t.test[r] = w ? testCode(w->test) : 0;
        t.f[r] = w && w->f ? WindowNumber(*w->f) : NaN;
        t.probF[r] = w && w->probF ? WindowNumber(*w->probF) : NaN;
        t.statistic[r] = w ? WindowNumber(w->statistic) : NaN;
        t.df[r] = w && w->df ? WindowNumber(*w->df) : NaN;
        t.p[r] = w ? WindowNumber(w->p) : NaN;
        t.verdict[r] = w ? verdictCode(w->rejected) : 0;
    }
    if (rules.standardAnswers) {
        static const batch::StandardAnswers none;
        const batch::StandardAnswers& s = a.standard ? *a.standard : none;
        t.diff[r] = s.diff.value_or(NaN);
        t.se[r] = s.se.value_or(NaN);
        t.ciLow[r] = s.ciLow.value_or(NaN);
        t.ciHigh[r] = s.ciHigh.value_or(NaN);
        t.dfExact[r] = s.dfExact.value_or(NaN);
        t.pExact[r] = s.pExact.value_or(NaN);
        t.probFExact[r] = s.probFExact.value_or(NaN);
        t.hedgesG[r] = s.hedgesG.value_or(NaN);
        t.verdictExact[r] = s.rejectedExact ? verdictCode(*s.rejectedExact) : 0;
        t.testExact[r] = s.test ? testCode(*s.test) : 0;
    }
}

// A row's choices: a known_sd, level or mu that its column holds as a value the choice takes, as that
// value, and every other as its cell's text.
void readChoices(const TableColumns& columns, std::size_t row,
                 std::array<std::string, batch::ColumnCount>& storage, batch::ChoiceCells& choices) {
    const auto cell = [&](Column c) -> std::optional<std::string_view> {
        const auto i = static_cast<std::size_t>(c);
        if (!columns[i])
            return std::nullopt;
        return columns[i]->cell(row, storage[i]);
    };
    if (const std::optional<CellColumn>& known = columns[batch::KnownSd])
        choices.values.knownSd = known->flag(row);
    if (const std::optional<CellColumn>& level = columns[batch::Level]) {
        const std::optional<double> value = level->number(row, false);
        if (value && *value > 0 && *value < 1)
            choices.values.level = value;
    }
    if (const std::optional<CellColumn>& mu = columns[batch::Mu])
        choices.values.mu = mu->number(row, false);
    if (!choices.values.knownSd)
        choices.knownSd = cell(batch::KnownSd);
    if (!choices.values.level)
        choices.level = cell(batch::Level);
    if (!choices.values.mu)
        choices.mu = cell(batch::Mu);
    choices.sided = cell(batch::Sided);
    choices.alternative = cell(batch::Alternative);
}

// One thread's share: blocks of rows until none is left or the run stops; the rows' errors into
// errors, in the order of their rows.
void answerRows(Shared& shared, Watch& watch, std::vector<std::pair<std::size_t, std::string>>& errors) {
    batch::RowCalculator calculator(shared.rules);
    std::array<std::string, batch::ColumnCount> storage;
    const TableColumns& columns = shared.columns;
    const bool numbersOnly = !shared.rules.windowAnswers;
    for (;;) {
        const std::size_t first = shared.next.fetch_add(BlockRows, std::memory_order_relaxed);
        if (first >= shared.rows)
            return;
        const std::size_t last = std::min(first + BlockRows, shared.rows);
        for (std::size_t r = first; r < last; ++r) {
            if (shared.stop.load(std::memory_order_relaxed))
                return;
            batch::RowCells cells;
            for (std::size_t i = 0; i < cells.inputs.size(); ++i) {
                // Without the window's answers, which read the texts, a number needs none.
                if (numbersOnly &&
                    (cells.numbers[i] = columns[i]->number(r, i == batch::N1 || i == batch::N2)))
                    continue;
                cells.inputs[i] = columns[i]->cell(r, storage[i]);
            }
            readChoices(columns, r, storage, cells.choices);
            const batch::RowAnswers a = calculator.answers(cells, &watch);
            store(shared.answers, shared.rules, r, a);
            if (a.error)
                errors.emplace_back(r, a.error->in(shared.language));
        }
    }
}

} // namespace

void TableAnswers::resize(std::size_t rows, const batch::RowRules& rules) {
    if (rules.windowAnswers) {
        test.resize(rows);
        verdict.resize(rows);
        for (Numbers* column : {&f, &probF, &statistic, &df, &p})
            column->resize(rows);
    }
    if (rules.standardAnswers) {
        verdictExact.resize(rows);
        testExact.resize(rows);
        for (Numbers* column : {&diff, &se, &ciLow, &ciHigh, &dfExact, &pExact, &probFExact, &hedgesG})
            column->resize(rows);
    }
}

double WindowNumber(const std::string& text) {
    double value = NaN;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TableAnswers AnswerTable(const TableColumns& columns, std::size_t rows, const batch::RowRules& rules,
                         batch::Language language, int threads, const std::function<bool()>& interrupted) {
    TableAnswers answers;
    answers.resize(rows, rules);
    if (rows == 0)
        return answers;
    Shared shared{columns, rows, rules, language, answers};
    const std::size_t blocks = (rows + BlockRows - 1) / BlockRows;
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(1, threads)), blocks);

    std::vector<Watch> watches(count);
    std::vector<std::vector<std::pair<std::size_t, std::string>>> errors(count);
    std::mutex mutex; // guards running and failure
    std::condition_variable finished;
    std::size_t running = count;
    std::exception_ptr failure;
    std::vector<std::thread> workers;
    workers.reserve(count);
    const auto stopAll = [&] {
        shared.stop = true;
        for (Watch& watch : watches)
            watch.cancel();
    };
    try {
        for (std::size_t i = 0; i < count; ++i) {
            workers.emplace_back([&, i] {
                try {
                    answerRows(shared, watches[i], errors[i]);
                } catch (const RunCancelled&) {
                    // stopped by an interrupt
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                    shared.stop = true;
                }
                const std::lock_guard lock(mutex);
                --running;
                finished.notify_one();
            });
        }
    } catch (...) { // no thread to be had: those started stop, and the error goes to the caller
        stopAll();
        for (std::thread& worker : workers)
            worker.join();
        throw;
    }

    bool wasInterrupted = false;
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, PollInterval, [&] { return running == 0; })) {
            if (wasInterrupted || !interrupted)
                continue;
            lock.unlock();
            wasInterrupted = interrupted();
            if (wasInterrupted)
                stopAll();
            lock.lock();
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (wasInterrupted)
        throw TableInterrupted{};

    for (auto& part : errors)
        answers.errors.insert(answers.errors.end(), std::make_move_iterator(part.begin()),
                              std::make_move_iterator(part.end()));
    std::sort(answers.errors.begin(), answers.errors.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return answers;
}

} // namespace meandiff::python
