// The real meandiff-batch program in a process of its own: how signals and a file-size limit end it
// while it writes -o, a table that ends in the middle of a character, and the progress line on a
// terminal. Every run has a time limit in the harness, so that a program that hangs fails the test
// instead of holding the suite (a limit on a hang, not a measure of speed: the runs end long before).
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far past what any run here takes on a loaded machine; reached only by a program that hangs.
constexpr auto HangLimit = 60s;

// How a child is started: where its standard streams go (-1: /dev/null), and its file-size limit.
struct Start {
    std::vector<std::string> args;
    int in = -1, out = -1, err = -1;
    std::optional<rlim_t> fileSizeLimit = {};
};

// Starts meandiff-batch with every signal as a fresh process has it, and the C locale's English.
void execBatch(const Start& s) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        std::signal(signal, SIG_DFL);
    if (s.fileSizeLimit) {
        const rlimit limit{*s.fileSizeLimit, *s.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> argv{const_cast<char*>(BATCH_PROGRAM)};
    for (const std::string& a : s.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(BATCH_PROGRAM, argv.data());
    _exit(127);
}

pid_t spawn(const Start& s) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(s.in >= 0 ? s.in : null, 0);
        dup2(s.out >= 0 ? s.out : null, 1);
        dup2(s.err >= 0 ? s.err : null, 2);
        execBatch(s);
    }
    return pid;
}

// The child's wait status, or nothing where it has not ended by the limit (it is then killed).
std::optional<int> waitFor(pid_t pid, std::chrono::steady_clock::duration limit = HangLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    return status;
}

// Each test's folder of its own (BatchFiles), and runs of the real program.
class BatchProcess : public meandiff::batch::BatchFiles {
protected:
    // A run to its end, or to the limit, with what it wrote on standard error. Standard error goes to
    // a file, which a run that hangs cannot keep the test waiting on, as it would a pipe.
    struct Ended {
        std::optional<int> status;
        std::string err;
    };
    Ended runToEnd(Start start) const {
        const std::string errors = (dir.parent_path() / (dir.filename().string() + ".err")).string();
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        start.err = fd;
        const pid_t pid = spawn(start);
        close(fd);
        Ended ended{waitFor(pid), {}};
        std::ifstream file(errors, std::ios::binary);
        ended.err.assign(std::istreambuf_iterator<char>(file), {});
        fs::remove(errors);
        return ended;
    }
    // Waits until the child holds a file of this folder open for writing: its -o file is open, and
    // whatever it has named in the folder is there.
    bool writesHere(pid_t pid) const {
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        const auto end = std::chrono::steady_clock::now() + HangLimit;
        while (std::chrono::steady_clock::now() < end) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(fds, error)) {
                const std::string target = fs::read_symlink(entry.path(), error).string();
                if (!error && target.rfind(dir.string() + "/", 0) == 0 &&
                    target.find("slow.csv") == std::string::npos)
                    return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

// Rows whose window's sums run for many seconds, so that the run is on its way when the signal comes.
std::string slowTable(const std::string& first = {}) {
    std::string table = "n1,mean1,sd1,n2,mean2,sd2\n" + first;
    for (int i = 0; i < 4; ++i)
        table += "1000000000,48,6,1000000000,48.0001,6\n";
    return table;
}

// Every signal whose default action ends the process, sent while it writes -o, leaves the old table
// under the name and nothing else beside it; the process ends as the signal ends it. SIGPIPE comes
// the way it comes to a program: from a write to a standard error whose reader has gone, here the
// message of the table's first row. A file past the size limit (ulimit -f) is a write error.
TEST_F(BatchProcess, EverySignalThatEndsTheRunLeavesTheOldTableAndNothingElse) {
    const std::string slow = write("slow.csv", slowTable());
    const std::string erring = write("erring.csv", slowTable("x,48,6,11,41,5\n"));
    const std::string out = (dir / "out.csv").string();
    const struct {
        const char* name;
        int signal;
    } signals[] = {{"SIGINT", SIGINT},     {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},
                   {"SIGQUIT", SIGQUIT},   {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},
                   {"SIGALRM", SIGALRM},   {"SIGXCPU", SIGXCPU}, {"SIGVTALRM", SIGVTALRM},
                   {"SIGRTMIN", SIGRTMIN}, {"SIGKILL", SIGKILL}};
    for (const auto& s : signals) {
        write("out.csv", "the old table\n");
        const pid_t pid = spawn({.args = {"-j1", "-o", out, slow}});
        ASSERT_TRUE(writesHere(pid)) << s.name;
        kill(pid, s.signal);
        const std::optional<int> status = waitFor(pid);
        ASSERT_TRUE(status) << s.name << ": no end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == s.signal)
            << s.name << ": status " << *status;
        EXPECT_EQ(read("out.csv"), "the old table\n") << s.name;
        EXPECT_EQ(files(), (std::vector<std::string>{"erring.csv", "out.csv", "slow.csv"})) << s.name;
    }

    // SIGPIPE from standard error.
    write("out.csv", "the old table\n");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]); // the reader has gone before the first message
    const pid_t pid = spawn({.args = {"-j1", "-o", out, erring}, .err = pipeFds[1]});
    close(pipeFds[1]);
    const std::optional<int> status = waitFor(pid);
    ASSERT_TRUE(status) << "SIGPIPE: no end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << "SIGPIPE: status " << *status;
    EXPECT_EQ(read("out.csv"), "the old table\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"erring.csv", "out.csv", "slow.csv"}));

    // SIGXFSZ, at a limit of 4 KiB on a table that passes it: exit status 2 and the output's name.
    std::string rows = "n1,mean1,sd1,n2,mean2,sd2\n";
    for (int i = 0; i < 2000; ++i)
        rows += "9,48,6,11,41,5\n";
    const std::string many = write("many.csv", rows);
    write("out.csv", "the old table\n");
    const Ended limited = runToEnd({.args = {"-o", out, many}, .fileSizeLimit = 4096});
    ASSERT_TRUE(limited.status) << "SIGXFSZ: no end";
    EXPECT_TRUE(WIFEXITED(*limited.status) && WEXITSTATUS(*limited.status) == 2)
        << "SIGXFSZ: status " << *limited.status;
    EXPECT_NE(limited.err.find("cannot write '" + out + "': File too large"), std::string::npos)
        << limited.err;
    EXPECT_EQ(read("out.csv"), "the old table\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"erring.csv", "many.csv", "out.csv", "slow.csv"}));
}

// A table in CP932 or EUC-JP whose last character is cut off (a lead byte at the end, within the
// first piece the reader takes or far past it) stops with exit status 2 and the hint that names the
// ways out, rather than waiting for a rest that never comes.
TEST_F(BatchProcess, AnEncodedTableThatEndsInTheMiddleOfACharacterStops) {
    const struct {
        const char* encoding;
        const char* lead; // the first byte of a two-byte character
        const char* name; // as the hint names the encoding
    } cases[] = {{"cp932", "\x93", "CP932"}, {"euc-jp", "\xB9", "euc-jp"}};
    for (const auto& c : cases)
        for (const std::size_t rows : {1u, 20000u}) {
            std::string table = "id,n1,mean1,sd1,n2,mean2,sd2\r\n";
            for (std::size_t i = 0; i < rows; ++i)
                table += "a,9,48,6,11,41,5\r\n";
            const std::string file = write("cut.csv", table + "b" + c.lead);
            const Ended r =
                runToEnd({.args = {"--window-only", "--encoding=" + std::string(c.encoding), file}});
            ASSERT_TRUE(r.status) << c.encoding << ", " << rows << " rows: no end within the limit";
            EXPECT_TRUE(WIFEXITED(*r.status) && WEXITSTATUS(*r.status) == 2)
                << c.encoding << ": status " << *r.status;
            const std::string& message = r.err;
            const std::string line = "line " + std::to_string(rows + 2) + ": the text is not " + c.name;
            EXPECT_NE(message.find(line), std::string::npos) << message;
            EXPECT_NE(message.find("--encoding=cp932"), std::string::npos) << message;
        }
}

// The table and the messages of a run on a terminal (a pty that is the process's controlling
// terminal and its standard error), as the terminal shows them.
std::string onTerminal(const std::vector<std::string>& args, int& status) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0)
        execBatch({.args = args});
    std::string shown;
    const auto end = std::chrono::steady_clock::now() + HangLimit;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break; // the child has gone, and with it the terminal's other end
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    waitpid(pid, &status, 0);
    return shown;
}

// -o /dev/tty sends the table to the terminal that standard error writes to: no progress line lands
// among its rows. To a file, the same run shows one once it has lasted a second.
TEST_F(BatchProcess, NoProgressLineWhereTheTableGoesToTheTerminalOfStandardError) {
    // One row whose window's sums take a few seconds.
    const std::string table =
        write("long.csv", "n1,mean1,sd1,n2,mean2,sd2\n200000000,48,6,200000000,48.0001,6\n");
    int status = 0;
    const std::string toTerminal = onTerminal({"--window-only", "-o", "/dev/tty", table}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << toTerminal;
    EXPECT_NE(toTerminal.find("200000000,48,6,200000000,48.0001,6,pooled,"), std::string::npos) << toTerminal;
    EXPECT_EQ(toTerminal.find("rows/s"), std::string::npos) << toTerminal;
    EXPECT_NE(toTerminal.find("meandiff-batch: 1 row, 1 done, 0 with errors"), std::string::npos)
        << toTerminal;

    const std::string toFile = onTerminal({"--window-only", "-o", (dir / "out.csv").string(), table}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << toFile;
    EXPECT_NE(toFile.find("rows/s"), std::string::npos) << toFile;
}

} // namespace
