// -o: the table takes the output's name only when whole, and replaces nothing it must not.
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace meandiff::batch {
namespace {

namespace fs = std::filesystem;

const std::string Table = "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n";
const std::string Written = "n1,mean1,sd1,n2,mean2,sd2,test,f,prob_f,statistic,df,p,verdict,error\n"
                            "9,48,6,11,41,5,pooled,1.44,0.289119731701092,2.84869369397304,18,"
                            "0.0106616676096133,rejected,\n";

using OutputFile = BatchFiles;

// A symbolic link is written through to the file it names, relative or absolute, there or not yet.
TEST_F(OutputFile, FollowsALinkToTheFileItNames) {
    const std::string input = write("in.csv", Table);
    write("old.csv", "the old table\n");
    fs::create_directory(dir / "sub");
    const struct {
        const char* link;
        fs::path target;
        const char* file;
    } links[] = {
        {"link.csv", "old.csv", "old.csv"},    {"absolute.csv", dir / "abs.csv", "abs.csv"},
        {"sub/up.csv", "../up.csv", "up.csv"}, {"chain.csv", "link2.csv", "end.csv"},
        {"link2.csv", "end.csv", "end.csv"},
    };
    for (const auto& l : links)
        fs::create_symlink(l.target, dir / l.link);
    for (const auto& l : links) {
        const Outcome r = run({"--window-only", "-o", (dir / l.link).string(), input});
        EXPECT_EQ(r.status, 0) << l.link << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / l.link)) << l.link;
        EXPECT_EQ(read(l.file), Written) << l.link;
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"abs.csv", "absolute.csv", "chain.csv", "end.csv", "in.csv",
                                                 "link.csv", "link2.csv", "old.csv", "sub", "up.csv"}));
}

// The table replaces a file with the file's permissions; a new file gets the user's usual ones. (A
// read-only file is replaced only by root, who may write it.)
TEST_F(OutputFile, KeepsTheModeOfTheFileItReplaces) {
    const std::string input = write("in.csv", Table);
    std::vector<mode_t> modes{0600, 0640, 0755};
    if (geteuid() == 0)
        modes.push_back(0444);
    for (const mode_t mode : modes) {
        const std::string out = write("out.csv", "old\n");
        chmod(out.c_str(), mode);
        const Outcome r = run({"--window-only", "-o", out, input});
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read("out.csv"), Written);
        fs::remove(out);
    }
    const mode_t mask = umask(022);
    EXPECT_EQ(run({"-o", (dir / "new.csv").string(), input}).status, 0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((dir / "new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// -o naming the table being read, by any name, stops the run before anything is read or made.
TEST_F(OutputFile, RefusesTheFileBeingRead) {
    // Not a table: had it been read first, the message would be about its header.
    const std::string input = write("in.csv", "not a table\n");
    fs::create_hard_link(input, dir / "hard.csv");
    fs::create_symlink("in.csv", dir / "soft.csv");
    const int fd = open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Environment fromStdin;
    fromStdin.inputFd = fd;
    const struct {
        const char* name;
        std::vector<std::string> args;
        Environment environment;
    } cases[] = {
        {"the same name", {"-o", input, input}, {}},
        {"a hard link", {"-o", (dir / "hard.csv").string(), input}, {}},
        {"a symbolic link", {"--output=" + (dir / "soft.csv").string(), input}, {}},
        {"standard input", {"-o", (dir / "hard.csv").string()}, fromStdin},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, "n1,mean1,sd1,n2,mean2,sd2\n", c.environment);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_TRUE(contains(r.err, "-o names the table being read")) << c.name << ": " << r.err;
        EXPECT_EQ(read("in.csv"), "not a table\n") << c.name;
        EXPECT_EQ(files(), (std::vector<std::string>{"hard.csv", "in.csv", "soft.csv"})) << c.name;
    }
    close(fd);
}

TEST_F(OutputFile, AFolderIsRefusedAndKeepsWhatItHolds) {
    const std::string input = write("in.csv", Table);
    fs::create_directory(dir / "folder");
    const Outcome r = run({"-o", (dir / "folder").string(), input});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "is a folder")) << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "in.csv"}));
}

// A FIFO is not replaced by a file: the table goes into it, as a shell's redirection sends it.
TEST_F(OutputFile, WritesAFifoInPlace) {
    const std::string input = write("in.csv", Table);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const Outcome r = run({"--window-only", "-o", fifo.string(), input});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, Written);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(files(), (std::vector<std::string>{"fifo", "in.csv"}));
}

// A pipe or a file that the caller has open, named by /dev/fd/N or /proc/self/fd/N as /dev/stdout
// names standard output, is written in place: into the pipe, at the end of the file, and no
// temporary file is made beside the link.
TEST_F(OutputFile, WritesAFileTheCallerHasOpenInPlace) {
    const std::string input = write("in.csv", Table);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
    });
    const Outcome r = run({"--window-only", "-o", "/dev/fd/" + std::to_string(fds[1]), input});
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, Written);

    // A file opened to append, as ">>" opens it.
    const std::string log = write("log.csv", "before\n");
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const Outcome appended = run({"--window-only", "-o", "/proc/self/fd/" + std::to_string(fd), input});
    close(fd);
    EXPECT_EQ(appended.status, 0) << appended.err;
    EXPECT_EQ(read("log.csv"), "before\n" + Written);
    EXPECT_EQ(files(), (std::vector<std::string>{"in.csv", "log.csv"}));
}

// The outcome of a run as another user (uid and gid), in a child process of its own.
Outcome runAs(uid_t user, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, "", "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        int status = -1;
        std::string err = "cannot become the user";
        if (setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0) {
            const Outcome r = run(args);
            status = r.status;
            err = r.err;
        }
        const std::string message = std::to_string(status) + "\n" + err;
        const ssize_t written = ::write(fds[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const std::size_t end = message.find('\n');
    if (end == std::string::npos)
        return {-1, "", "no outcome from the child"};
    return {std::stoi(message.substr(0, end)), "", message.substr(end + 1)};
}

// -o never replaces a file the user could not write: a read-only file, or another user's file in the
// user's own folder, which a rename there could replace all the same. root may write any file, so
// as root the user is an unprivileged one (nobody), in a child process; as anyone else, the other
// user's file cannot be made and that case is left out.
TEST_F(OutputFile, NeverReplacesAFileTheUserCouldNotWrite) {
    const bool root = geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    const std::string input = write("in.csv", Table);
    const std::string readOnly = write("read-only.csv", "the old table\n");
    chmod(readOnly.c_str(), 0444);
    std::vector<std::string> refused{readOnly};
    if (root) {
        // The folder is the user's; the other user's file is root's.
        const std::string others = write("others.csv", "the old table\n");
        ASSERT_EQ(chown(dir.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(chown(readOnly.c_str(), Nobody, Nobody), 0);
        chmod(others.c_str(), 0644);
        refused.push_back(others);
    }
    const auto asUser = [&](const std::vector<std::string>& args) {
        return root ? runAs(Nobody, args) : run(args);
    };
    for (const std::string& target : refused) {
        const Outcome r = asUser({"-o", target, input});
        EXPECT_EQ(r.status, 2) << target;
        EXPECT_TRUE(contains(r.err, "-o does not replace '" + target + "', which you may not write"))
            << r.err;
        EXPECT_EQ(read(fs::path(target).filename().string()), "the old table\n") << target;
    }
    // A new file in the same folder is the user's to make.
    const Outcome made = asUser({"--window-only", "-o", (dir / "new.csv").string(), input});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(read("new.csv"), Written);
    std::vector<std::string> expected{"in.csv", "new.csv", "read-only.csv"};
    if (root)
        expected.insert(expected.begin() + 2, "others.csv");
    EXPECT_EQ(files(), expected); // no temporary left
}

} // namespace
} // namespace meandiff::batch
