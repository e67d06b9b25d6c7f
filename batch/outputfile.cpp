#include "batch/outputfile.h"

#include "batch/table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace meandiff::batch {

namespace {

[[noreturn]] void fail(const std::string& what) { throw WriteError(what + ": " + std::strerror(errno)); }

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(temporary_.begin(), temporary_.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        fail("cannot create a file in '" + folder.string() + "'");
    temporary_ = name.data();
    // A table, not a secret: the permissions any new file of the user's would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        std::remove(temporary_.c_str());
        fail("cannot write '" + temporary_ + "'");
    }
}

OutputFile::~OutputFile() {
    if (!committed_) {
        stream_.close();
        std::remove(temporary_.c_str());
    }
}

void OutputFile::commit() {
    errno = 0;
    stream_.flush();
    stream_.close();
    if (!stream_)
        fail("cannot write '" + temporary_ + "'");
    // On disk before it takes the name, so that a crash never leaves a short table under it.
    const int fd = open(temporary_.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        if (fd >= 0)
            close(fd);
        fail("cannot write '" + temporary_ + "'");
    }
    close(fd);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail("cannot name the table '" + path_ + "'");
    committed_ = true;
}

} // namespace meandiff::batch
