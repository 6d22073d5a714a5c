#pragma once
// File services on POSIX, shared by the Linux services and the test double.
// Paths accept "\" as a separator and are bytes, whatever their encoding. A
// regular file without the write bit for its owner counts as read-only, even
// for root: it is neither opened for writing, truncated, replaced nor
// deleted. Only regular files are opened; anything else (a FIFO, a device, a
// directory) is opened without blocking and refused.

#include <string>
#include <string_view>

#include "PlatformServices.hpp"

class PosixFileServices : public PlatformServices {
public:
    int FileOpen(std::string_view name) override;
    int FileCreate(std::string_view name) override;
    long FileRead(int handle, void* buffer, std::size_t size) override;
    long FileWrite(int handle, const void* buffer, std::size_t size) override;
    long FileSeek(int handle, long position, int origin) override;
    int FileClose(int handle) override;
    int FileDelete(std::string_view name) override;
    int FileRename(std::string_view from, std::string_view to) override;
    int FileReplace(std::string_view name, const void* bytes, std::size_t size) override;
    bool FilePresent(std::string_view name) override;
    bool DirectoryTrusted(std::string_view path) override;

    // The path with every "\" turned into "/".
    static std::string NativePath(std::string_view path);
    // Whether the path names a regular file whose owner may not write it.
    static bool IsReadOnlyFile(const std::string& nativePath);
    // Whether the directory exists, belongs to the user or to root, and has
    // neither the group nor the other write bit.
    static bool IsTrustedDirectory(const std::string& nativePath);
};
