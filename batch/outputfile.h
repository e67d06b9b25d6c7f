#pragma once

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace meandiff::batch {

// A table written under a file name, opened before the input is read.
//
// The name is followed through symbolic links to the file they name. A regular file, or a name
// that holds nothing yet, is written through a temporary file in the same folder, which takes the
// name only once the whole table is written and safely on disk, with the mode of the file it
// replaces; a run that fails, ends before commit, or is stopped by SIGINT, SIGTERM or SIGHUP leaves
// nothing of its own under the name and removes the temporary file. A file the user could not
// write is never replaced. Anything else that exists under the name (a device, a FIFO), and a file
// the caller has open (/dev/stdout, /dev/fd/N), is written in place, as a shell's redirection
// writes it. Its errors say what failed, for a message that names the output before them.
class OutputFile {
public:
    // Raises UsageError for a folder, for the file of input (same device and inode) where input is
    // given, or for a file the user may not write; WriteError when the file cannot be made or opened.
    OutputFile(const std::string& path, const struct stat* input);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return stream_; }

    // Flushes; a temporary file is synced and renamed to the name. Raises WriteError on failure.
    void commit();

private:
    void forget(); // removes the temporary file, if any, and the signal handlers

    std::string path_;      // the file the name leads to
    std::string temporary_; // empty when written in place
    std::ofstream stream_;
    bool committed_ = false;
};

} // namespace meandiff::batch
