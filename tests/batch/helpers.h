#pragma once

#include "batch/batch.h"
#include "batch/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace meandiff::batch {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// One run of the batch program on a table given as text, its output and messages captured.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = {},
                   const Environment& environment = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runBatch(args, in, out, err, environment);
    return {status, out.str(), err.str()};
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        l.push_back(line);
    return l;
}

inline std::vector<std::vector<std::string>> records(const std::string& text, TableFormat format) {
    std::istringstream in(text);
    TableReader reader(in, format);
    std::vector<std::vector<std::string>> all;
    for (std::vector<std::string> fields; reader.next(fields);)
        all.push_back(fields);
    return all;
}

// The field of a record under a header's name (the header being the first record).
inline std::string field(const std::vector<std::vector<std::string>>& table, std::size_t row,
                         const std::string& name) {
    const auto column = std::find(table.at(0).begin(), table.at(0).end(), name) - table.at(0).begin();
    return table.at(row).at(static_cast<std::size_t>(column));
}

// Sets the locale's environment variables for a test and puts back what they were.
class LocaleSettings {
public:
    LocaleSettings() {
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleSettings() {
        for (const auto& [name, value] : saved_)
            set(name, value ? value->c_str() : nullptr);
    }
    // Sets a variable, or unsets it for nullptr.
    void set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    static constexpr const char* Names[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A number field as the tables write it, subnormals too.
inline double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder of its own for each test, which may run beside the others in processes of their own.
class BatchFiles : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("meandiff-batch-" + std::to_string(getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string read(const std::string& name) const {
        std::ifstream file(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace meandiff::batch
