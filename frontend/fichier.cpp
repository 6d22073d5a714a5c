/*
 * Keeps a length-checked file name and wraps TFile's operations in calls that return 1 or 0, or a
 * record count. SetName comes first: without a name Exists and OpenOrCreate return 0.
 */
#include "fichier.hpp"

void fichier::SetName(std::string_view name)
{
    if (name.size() < kNameSize)
        Name = name;
    else
        Name.clear();
}

int fichier::Exists()
{
    if (Name.empty() || !Open(Name, ReadWrite, PermReadWrite)) return 0;
    TFile::Close();
    return 1;
}

int fichier::OpenOrCreate()
{
    if (Name.empty()) return 0;
    if (Open(Name, ReadWrite, PermReadWrite)) return 1;
    if (!Open(Name, ReadWrite | Create, PermReadWrite)) return 0;
    // Reopening without Create gives the caller the same mode as for an existing file.
    TFile::Close();
    return Open(Name, ReadWrite, PermReadWrite) ? 1 : 0;
}

int fichier::Delete()
{
    if (!Name.empty()) TFile::Remove(Name);
    return 1;
}

int fichier::SeekTo(long position, int origin)
{
    Seek(position, origin);
    return 1;
}

int fichier::ReadRecords(void* buffer, std::uint32_t size)
{
    // Integer division drops a partial record: 258 bytes of 259 give 0.
    return size == 0 ? 0 : static_cast<int>(Read(buffer, size) / size);
}

int fichier::WriteRecords(const void* buffer, std::uint32_t size)
{
    return size == 0 ? 0 : static_cast<int>(Write(buffer, size) / size);
}

int fichier::Close() { return TFile::Close() ? 1 : 0; }
