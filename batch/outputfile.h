#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <sys/stat.h>

namespace meandiff::batch {

// A stream buffer that hands every write straight to a file descriptor it does not own (the table
// writer collects large pieces itself); a write the system refuses fails the stream, errno telling why.
class FdBuffer : public std::streambuf {
public:
    ~FdBuffer() override;
    void attach(int fd) { fd_ = fd; }

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

private:
    bool writeAll(const char* data, std::size_t size);
    int fd_ = -1;
};

// A table written under a file name, opened before the input is read.
//
// The name is followed through symbolic links to the file they name. A regular file, or a name
// that holds nothing yet, is written through a temporary file in the same folder, opened once and
// written, synced and named through that one descriptor: a file of no name where the file system
// makes one (nothing is left of it whatever ends the process), else a named one that a signal's
// default end would leave, which every such signal removes first. It takes the name only once the
// whole table is written and safely on disk, with the mode of the file it replaces; a run that fails
// or ends before commit leaves nothing of its own under the name. A file the user could not write is
// never replaced. Anything else that exists under the name (a device, a FIFO), and a file the caller
// has open (/dev/stdout, /dev/fd/N), is written in place, as a shell's redirection writes it. Its
// errors say what failed, for a message that names the output before them.
class OutputFile {
public:
    // Raises OutputRefused for a folder, for the file of input (same device and inode) where input is
    // given, or for a file the user may not write; WriteError when the file cannot be made or opened.
    OutputFile(const std::string& path, const struct stat* input);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return stream_; }

    // Flushes; a temporary file is synced and renamed to the name. Raises WriteError on failure.
    void commit();

private:
    void forget(); // removes the temporary file's name, if it has one, and the signal handlers
    void name();

    std::string path_;      // the file the name leads to
    std::string folder_;    // its folder, where written through a temporary file; empty in place
    std::string temporary_; // the temporary file's name, while it has one
    bool unnamed_ = false;  // the temporary file has no name until commit
    int fd_ = -1;
    FdBuffer buffer_;
    std::ostream stream_{&buffer_};
    bool committed_ = false;
};

} // namespace meandiff::batch
