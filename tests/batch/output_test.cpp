// -o: the table takes the output's name only when whole, and replaces nothing it must not.
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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

// The table replaces a file with the file's permissions; a new file gets the user's usual ones.
TEST_F(OutputFile, KeepsTheModeOfTheFileItReplaces) {
    const std::string input = write("in.csv", Table);
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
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

} // namespace
} // namespace meandiff::batch
