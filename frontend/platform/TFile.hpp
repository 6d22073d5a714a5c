#pragma once
// A file on a handle (-1 when none is open), with an ownership flag that tells
// the destructor whether to close the handle. Binary: no text translation.

#include <cstddef>
#include <cstdint>
#include <string_view>

class TFile {
public:
    static constexpr int FileNull = -1;
    // Open modes.
    static constexpr std::uint16_t ReadWrite = 0x0002u;
    static constexpr std::uint16_t Create = 0x0100u;  // create or truncate
    // Permission of a created file.
    static constexpr std::uint16_t PermReadWrite = 0x0180u;
    // Seek origin: the start of the file.
    static constexpr int Begin = 0;

    TFile() = default;
    TFile(int handle, bool shouldClose) : Handle(handle), ShouldClose(shouldClose) {}
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    virtual ~TFile();

    // Opens the file for reading and writing (with Create: created or truncated).
    bool Open(std::string_view name, std::uint16_t mode, std::uint16_t permission);
    bool IsOpen() const { return Handle != FileNull; }
    // Bytes read or written.
    std::uint32_t Read(void* buffer, std::uint32_t size);
    std::uint32_t Write(const void* buffer, std::uint32_t size);
    long Seek(long offset, int origin);
    // Closes the handle if one is open; true when a file was closed.
    bool Close();

    static bool Remove(std::string_view name);
    static bool Rename(std::string_view from, std::string_view to);
    // Writes the file anew with exactly these bytes, never through a link
    // planted by someone else (PlatformServices::FileReplace); true when written.
    static bool Replace(std::string_view name, const void* bytes, std::size_t size);
    // Whether anything bears the name (a file, a directory, a link).
    static bool IsPresent(std::string_view name);

protected:
    int Handle = FileNull;
    bool ShouldClose = false;
};
