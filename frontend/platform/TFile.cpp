/*
 * Passes file operations to the current PlatformServices and simplifies their results: a negative
 * handle becomes FileNull, a failed transfer 0 bytes and a zero status true.
 */
#include "TFile.hpp"

#include "PlatformServices.hpp"

TFile::~TFile()
{
    if (IsOpen() && ShouldClose) Services().FileClose(Handle);
}

bool TFile::Open(std::string_view name, std::uint16_t mode, std::uint16_t)
{
    // Whatever was open is closed first, regardless of ShouldClose, so after a failed Open the
    // object holds no file at all.
    Close();
    Handle = (mode & Create) != 0 ? Services().FileCreate(name) : Services().FileOpen(name);
    if (Handle < 0) Handle = FileNull;
    return IsOpen();
}

std::uint32_t TFile::Read(void* buffer, std::uint32_t size)
{
    if (!IsOpen()) return 0;
    const long n = Services().FileRead(Handle, buffer, size);
    // An error and the end of the file both give 0, so a caller cannot tell them apart by the
    // count.
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t TFile::Write(const void* buffer, std::uint32_t size)
{
    if (!IsOpen()) return 0;
    const long n = Services().FileWrite(Handle, buffer, size);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

long TFile::Seek(long offset, int origin)
{
    return IsOpen() ? Services().FileSeek(Handle, offset, origin) : -1;
}

bool TFile::Close()
{
    if (!IsOpen()) return false;
    Services().FileClose(Handle);
    Handle = FileNull;
    return true;
}

bool TFile::Remove(std::string_view name) { return Services().FileDelete(name) == 0; }

bool TFile::Rename(std::string_view from, std::string_view to)
{
    return Services().FileRename(from, to) == 0;
}

bool TFile::IsPresent(std::string_view name) { return Services().FilePresent(name); }

bool TFile::Replace(std::string_view name, const void* bytes, std::size_t size)
{
    return Services().FileReplace(name, bytes, size) == 0;
}
