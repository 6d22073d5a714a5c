// A temporary directory for one test, and small file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes out of scope, also when an assertion ends the test.
class TempDir {
public:
    // prefix starts the directory's name, so a leftover one tells whose it is.
    explicit TempDir(std::string_view prefix = "kolmex-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return path_ / name;
    }
    // The path as a string, for C interfaces.
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Creates or replaces file with exactly these bytes; throws on failure.
void write_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace test_support
