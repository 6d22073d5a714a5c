/*
 * Packs a path and two codes into a fixed-size record and stores it as the named file, or reads it
 * back. SaveRecord replaces the file in one call; LoadRecord opens it, reads one record, closes it
 * and decodes only a complete one.
 */
#include "myfichier.hpp"

#include <algorithm>
#include <cstring>

namespace {
// Stores the low byte first whatever the machine's order: 100 becomes 64 00 in hex, and -2 becomes
// FE FF.
void PutInt16(unsigned char* at, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    at[0] = static_cast<unsigned char>(bits & 0xFFu);
    at[1] = static_cast<unsigned char>(bits >> 8);
}

std::int16_t GetInt16(const unsigned char* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}
}  // namespace

myfichier::TRecord myfichier::Encode(std::string_view path, std::int16_t format,
                                     std::int16_t language)
{
    TRecord record{};
    // The record starts zeroed, so a terminator always follows the path. SaveRecord refuses longer
    // paths beforehand, so none is cut on that way.
    std::copy_n(path.begin(), std::min(path.size(), kPathSize - 1), record.begin());
    PutInt16(record.data() + kPathSize, format);
    PutInt16(record.data() + kPathSize + 2, language);
    return record;
}

void myfichier::Decode(const TRecord& record, std::string& path, std::int16_t& format,
                       std::int16_t& language)
{
    const auto* begin = reinterpret_cast<const char*>(record.data());
    // The bound keeps the scan inside the path field when a damaged record has no terminator.
    path.assign(begin, ::strnlen(begin, kPathSize - 1));
    format = GetInt16(record.data() + kPathSize);
    language = GetInt16(record.data() + kPathSize + 2);
}

int myfichier::SaveRecord(std::string_view path, std::int16_t format, std::int16_t language)
{
    if (Name.empty() || path.size() > kPathSize - 1) return 0;
    const TRecord record = Encode(path, format, language);
    return TFile::Replace(Name, record.data(), record.size()) ? 1 : 0;
}

int myfichier::LoadRecord(std::string& path, std::int16_t& format, std::int16_t& language)
{
    // Exists is asked first, because OpenOrCreate alone would create a missing history.
    if (Exists() == 0 || OpenOrCreate() == 0) return 0;
    TRecord record{};
    SeekTo(0, Begin);
    const int read = ReadRecords(record.data(), kRecordSize);
    Close();
    if (read != 1) return 0;
    Decode(record, path, format, language);
    return 1;
}
