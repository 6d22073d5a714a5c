// The scratch directory of a fuzz target: memory-backed where possible, as
// every run writes its files, and removed when the fuzzer exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace pelkar_fuzz {

inline std::string& work_dir()
{
    static std::string dir;
    return dir;
}

// Creates the directory under a name starting with `prefix`.
inline void make_work_dir(const char* prefix)
{
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    work_dir() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_dir(), ec);
    });
}

inline void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace pelkar_fuzz
