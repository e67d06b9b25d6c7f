#pragma once

#include <fstream>
#include <string>

namespace meandiff::batch {

// A table written under a file name: into a temporary file in the same folder, which takes the name
// only once the whole table is written and safely on disk. A run that fails, or ends before commit,
// leaves nothing of its own under the name and removes the temporary file.
class OutputFile {
public:
    // Raises WriteError when the folder takes no new file.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return stream_; }

    // Flushes, syncs and renames the temporary file to the name; raises WriteError on failure.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    std::ofstream stream_;
    bool committed_ = false;
};

} // namespace meandiff::batch
