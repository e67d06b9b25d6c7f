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
#include <random>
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

// The temporary file a signal must not leave behind, where it has a name. The handler reads it and
// nothing else: it may run at any moment, on any thread, so it calls only what is safe there
// (unlink, sigaction, raise).
std::atomic<const char*> pendingTemporary{nullptr};
// Every signal whose default action ends the process (SIGKILL aside, which no handler sees, and
// SIGSTOP, which ends nothing). SIGXFSZ is among them where the caller left it so; the program
// ignores it, so that a file past the size limit is a write error.
std::vector<int> stopSignals() {
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        signals.push_back(s);
    return signals;
}
std::array<bool, 65> handling{};

extern "C" void removeTemporaryAndStop(int signal) {
    if (const char* temporary = pendingTemporary.load())
        unlink(temporary);
    // Ends the process as the signal would have without us, so the caller sees how it ended.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// Catches the signals that would stop the run, except those the caller chose to ignore or handle.
void watchSignals(const std::string& temporary) {
    pendingTemporary.store(temporary.c_str());
    for (const int signal : stopSignals()) {
        struct sigaction old {};
        if (signal >= static_cast<int>(handling.size()) || handling[static_cast<std::size_t>(signal)] ||
            sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndStop;
        sigemptyset(&action.sa_mask);
        handling[static_cast<std::size_t>(signal)] = sigaction(signal, &action, nullptr) == 0;
    }
}

void unwatchSignals() {
    for (std::size_t signal = 0; signal < handling.size(); ++signal)
        if (handling[signal]) {
            std::signal(static_cast<int>(signal), SIG_DFL);
            handling[signal] = false;
        }
    pendingTemporary.store(nullptr);
}

// The link through which a process reaches a file it has open.
std::string openFileLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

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

FdBuffer::~FdBuffer() = default;

// Writes all of [data, data + size), through interruptions; false with errno set where the system
// refuses some of it.
bool FdBuffer::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int FdBuffer::overflow(int c) {
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    const char byte = static_cast<char>(c);
    return writeAll(&byte, 1) ? c : traits_type::eof();
}

std::streamsize FdBuffer::xsputn(const char* data, std::streamsize size) {
    return writeAll(data, static_cast<std::size_t>(size)) ? size : 0;
}

OutputFile::OutputFile(const std::string& name, const struct stat* input) {
    const Destination destination = followLinks(name);
    path_ = destination.path;
    // What the name leads to, as the system opens it.
    struct stat target;
    const bool exists = stat(name.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        throw OutputRefused(
            {"'" + name + "' is a folder; give -o the name of a file for the table",
             "'" + name + "' はフォルダーです。-o には表を書くファイルの名前を指定してください"});
    if (exists && input && target.st_dev == input->st_dev && target.st_ino == input->st_ino)
        throw OutputRefused(
            {"-o names the table being read ('" + name +
                 "'); writing it would replace the input: give another file",
             "-o に読み込む表と同じファイル ('" + name +
                 "') が指定されています。入力を書き換えてしまうので、別のファイルを指定してください"});
    if (exists && (!S_ISREG(target.st_mode) || destination.openFile)) {
        // A device or a FIFO is not ours to replace, nor a file that the caller opened for us
        // (/dev/stdout into a pipe or a file): the table goes into it as a shell's redirection
        // sends it, to a file at its end, where the redirection left it.
        fd_ = open(name.c_str(), O_WRONLY | O_CLOEXEC | (S_ISREG(target.st_mode) ? O_APPEND : 0));
        if (fd_ < 0)
            fail();
        buffer_.attach(fd_);
        return;
    }
    // The table replaces a file only where the user could write that file: a read-only file, or
    // another user's in the user's own folder, which a rename in the folder would replace all the
    // same, is refused.
    if (exists && faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
        const Message why = SystemError(errno);
        throw OutputRefused({"-o does not replace '" + name + "', which you may not write (" + why.en +
                                 "): give another file, or make it writable",
                             "-o は書き込めないファイル '" + name + "' を置き換えません (" + why.ja +
                                 ")。別のファイルを指定するか、書き込めるようにしてください"});
    }

    const std::filesystem::path file(path_);
    folder_ = file.has_parent_path() ? file.parent_path().string() : ".";
    // A file of no name in the folder, where the file system makes one: nothing of it is left
    // behind whatever ends the process, SIGKILL too. It gets a name only to take the output's.
    fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0 && access(openFileLink(fd_).c_str(), F_OK) != 0) {
        close(fd_); // no /proc to give it a name through
        fd_ = -1;
    }
    unnamed_ = fd_ >= 0;
    if (!unnamed_) {
        std::string pattern =
            (std::filesystem::path(folder_) / ("." + file.filename().string() + ".XXXXXX")).string();
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            fail("cannot create a file in its folder '" + folder_ + "'",
                 "フォルダー '" + folder_ + "' にファイルを作れません");
        temporary_ = pattern;
        watchSignals(temporary_);
    }
    if (exists) {
        // The table takes the place of the file before it, with its permissions and, where the
        // system lets us, its owner.
        fchmod(fd_, target.st_mode & 0777);
        if (target.st_uid != geteuid() || target.st_gid != getegid())
            if (fchown(fd_, target.st_uid, target.st_gid) != 0 &&
                fchown(fd_, static_cast<uid_t>(-1), target.st_gid))
                errno = 0; // not permitted: the user's own, as any new file
    } else {
        // A table, not a secret: the permissions any new file of the user's would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    buffer_.attach(fd_);
}

OutputFile::~OutputFile() {
    if (!committed_)
        forget();
    if (fd_ >= 0)
        close(fd_);
}

void OutputFile::forget() {
    if (temporary_.empty())
        return;
    // Removed while the handlers still watch it, so that no signal in between leaves it.
    std::remove(temporary_.c_str());
    unwatchSignals();
    temporary_.clear();
}

// The unnamed file's name beside the output, for the moment before it takes the output's.
void OutputFile::name() {
    std::random_device random;
    const std::string filename = "." + std::filesystem::path(path_).filename().string() + ".";
    for (int tries = 0;; ++tries) {
        std::string candidate = (std::filesystem::path(folder_) / filename).string();
        for (int i = 0; i < 6; ++i)
            candidate += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 62];
        temporary_ = candidate;
        watchSignals(temporary_);
        if (linkat(AT_FDCWD, openFileLink(fd_).c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return;
        const int error = errno;
        unwatchSignals();
        temporary_.clear();
        errno = error;
        if (error != EEXIST || tries == 100)
            fail("cannot give the table its name", "表に名前を付けられません");
    }
}

void OutputFile::commit() {
    errno = 0;
    stream_.flush();
    if (!stream_)
        fail();
    if (folder_.empty()) {
        committed_ = true;
        return;
    }
    // On disk before it takes the name, so that a crash never leaves a short table under it.
    if (fsync(fd_) != 0)
        fail();
    if (unnamed_)
        name();
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail("cannot give the table its name", "表に名前を付けられません");
    committed_ = true;
    unwatchSignals();
    temporary_.clear();
    // The new name itself on disk too.
    const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace meandiff::batch
