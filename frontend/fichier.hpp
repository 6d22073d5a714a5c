#pragma once
// A named file on top of the platform's TFile. Exists and the record
// operations leave no file open; OpenOrCreate leaves it open for the caller.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TFile.hpp"

class fichier : public TFile {
public:
    // Capacity of Name with its terminator.
    static constexpr std::size_t kNameSize = 256;

    fichier() : TFile(FileNull, false) {}

    // A name longer than kNameSize - 1 is kept as no name at all, so that no
    // operation ever acts on a cut-down name.
    void SetName(std::string_view name);
    const std::string& GetName() const { return Name; }

    // 1 when the file opens for reading and writing (then closed), else 0.
    int Exists();
    // Opens for reading and writing, else creates (or truncates) it and opens
    // it again; 1 when the file is open.
    int OpenOrCreate();
    // Deletes the file; a failure is ignored. Always 1.
    int Delete();
    int SeekTo(long position, int origin);
    // Number of whole records of size bytes read (0 or 1).
    int ReadRecords(void* buffer, std::uint32_t size);
    int WriteRecords(const void* buffer, std::uint32_t size);
    // 1 when a file was closed.
    int Close();

protected:
    std::string Name;
};
