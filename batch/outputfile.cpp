#include "batch/outputfile.h"

#include "batch/messages.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace meandiff::batch {
namespace {

// A failure of the output, as the system tells it, after what was being done where that says more;
// the run's message names the output file before it.
[[noreturn]] void fail(const std::string& en = {}, const std::string& ja = {}) {
    const Message why = SystemError(errno);
    throw WriteError({en.empty() ? why.en : en + ": " + why.en, ja.empty() ? why.ja : ja + ": " + why.ja});
}

// The temporary file a signal must not leave behind. The handler reads it and nothing else: it may
// run at any moment, on any thread, so it calls only what is safe there (unlink, signal, raise).
std::atomic<const char*> pendingTemporary{nullptr};
constexpr std::array<int, 3> StopSignals{SIGINT, SIGTERM, SIGHUP};
std::array<bool, StopSignals.size()> handling{};

extern "C" void removeTemporaryAndStop(int signal) {
    if (const char* temporary = pendingTemporary.load())
        unlink(temporary);
    // Ends the process as the signal would have without us, so the caller sees how it ended.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Catches the signals that would stop the run, except those the caller chose to ignore or handle.
void watchSignals(const std::string& temporary) {
    pendingTemporary.store(temporary.c_str());
    for (std::size_t i = 0; i < StopSignals.size(); ++i) {
        struct sigaction old {};
        sigaction(StopSignals[i], nullptr, &old);
        if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndStop;
        sigemptyset(&action.sa_mask);
        handling[i] = sigaction(StopSignals[i], &action, nullptr) == 0;
    }
}

void unwatchSignals() {
    for (std::size_t i = 0; i < StopSignals.size(); ++i)
        if (handling[i]) {
            std::signal(StopSignals[i], SIG_DFL);
            handling[i] = false;
        }
    pendingTemporary.store(nullptr);
}

// Whether a symbolic link is one that /proc makes for a file a process has open (/proc/self/fd/1,
// and so /dev/stdout and /dev/fd/1): its target is that open file, whatever its name says.
bool isOpenFileLink(const std::string& link) {
    const std::filesystem::path path(link);
    struct statfs folder;
    return statfs(path.has_parent_path() ? path.parent_path().c_str() : ".", &folder) == 0 &&
           folder.f_type == PROC_SUPER_MAGIC;
}

// Where a name leads through symbolic links: the file, which may not be there yet, or an open file's
// link in /proc, which is not followed.
struct Destination {
    std::string path;
    bool openFile = false;
};

Destination followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {path, false};
        if (isOpenFileLink(path))
            return {path, true};
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            fail("cannot follow the link '" + path + "'", "リンク '" + path + "' をたどれません");
        const std::filesystem::path to(std::string(target.data(), static_cast<std::size_t>(length)));
        path = to.is_absolute() ? to.string() : (std::filesystem::path(path).parent_path() / to).string();
    }
    errno = ELOOP;
    fail("cannot follow the link '" + path + "'", "リンク '" + path + "' をたどれません");
}

} // namespace

OutputFile::OutputFile(const std::string& name, const struct stat* input) {
    const Destination destination = followLinks(name);
    path_ = destination.path;
    // What the name leads to, as the system opens it.
    struct stat target;
    const bool exists = stat(name.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        throw UsageError(
            {"'" + name + "' is a folder; give -o the name of a file for the table",
             "'" + name + "' はフォルダーです。-o には表を書くファイルの名前を指定してください"});
    if (exists && input && target.st_dev == input->st_dev && target.st_ino == input->st_ino)
        throw UsageError(
            {"-o names the table being read ('" + name +
                 "'); writing it would replace the input: give another file",
             "-o に読み込む表と同じファイル ('" + name +
                 "') が指定されています。入力を書き換えてしまうので、別のファイルを指定してください"});
    if (exists && (!S_ISREG(target.st_mode) || destination.openFile)) {
        // A device or a FIFO is not ours to replace, nor a file that the caller opened for us
        // (/dev/stdout into a pipe or a file): the table goes into it as a shell's redirection
        // sends it, to a file at its end, where the redirection left it.
        stream_.open(name, std::ios::binary | (S_ISREG(target.st_mode) ? std::ios::app : std::ios::out));
        if (!stream_)
            fail();
        return;
    }
    // The table replaces a file only where the user could write that file: a read-only file, or
    // another user's in the user's own folder, which a rename in the folder would replace all the
    // same, is refused.
    if (exists && faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
        const Message why = SystemError(errno);
        throw UsageError({"-o does not replace '" + name + "', which you may not write (" + why.en +
                              "): give another file, or make it writable",
                          "-o は書き込めないファイル '" + name + "' を置き換えません (" + why.ja +
                              ")。別のファイルを指定するか、書き込めるようにしてください"});
    }

    const std::filesystem::path file(path_);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        fail("cannot create a file in its folder '" + folder.string() + "'",
             "フォルダー '" + folder.string() + "' にファイルを作れません");
    temporary_ = pattern;
    watchSignals(temporary_);
    if (exists) {
        // The table takes the place of the file before it, with its permissions and, where the
        // system lets us, its owner.
        fchmod(fd, target.st_mode & 0777);
        if (target.st_uid != geteuid() || target.st_gid != getegid())
            if (fchown(fd, target.st_uid, target.st_gid) != 0 &&
                fchown(fd, static_cast<uid_t>(-1), target.st_gid))
                errno = 0; // not permitted: the user's own, as any new file
    } else {
        // A table, not a secret: the permissions any new file of the user's would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        const int error = errno;
        forget();
        errno = error;
        fail();
    }
}

OutputFile::~OutputFile() {
    if (!committed_) {
        stream_.close();
        forget();
    }
}

void OutputFile::forget() {
    if (temporary_.empty())
        return;
    unwatchSignals();
    std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    errno = 0;
    stream_.flush();
    stream_.close();
    if (!stream_)
        fail();
    if (temporary_.empty()) {
        committed_ = true;
        return;
    }
    // On disk before it takes the name, so that a crash never leaves a short table under it.
    const int fd = open(temporary_.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        errno = error;
        fail();
    }
    close(fd);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail("cannot give the table its name", "表に名前を付けられません");
    committed_ = true;
    unwatchSignals();
    // The new name itself on disk too.
    const std::filesystem::path file(path_);
    const int folder =
        open(file.has_parent_path() ? file.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace meandiff::batch
