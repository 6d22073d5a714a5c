#pragma once
// The history file "kolmex.his": one record of 259 bytes, little-endian:
//   offset   0, 255 bytes: the document path, NUL-terminated, zeros after it
//   offset 255,   2 bytes: format code (16-bit signed)
//   offset 257,   2 bytes: language code (16-bit signed)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fichier.hpp"

class myfichier : public fichier {
public:
    static constexpr std::size_t kPathSize = 255;
    static constexpr std::size_t kRecordSize = kPathSize + 2 + 2;
    using TRecord = std::array<unsigned char, kRecordSize>;

    // Writes the record into a new file created exclusively beside the history,
    // which then takes its name, so a failed write keeps the previous history
    // and a link planted under any name is never written through (see
    // TFile::Replace). A history that is read-only, or not a regular file or
    // a link, is never replaced. 1 when written.
    int SaveRecord(std::string_view path, std::int16_t format, std::int16_t language);
    // 1 when a whole record was read; then the outputs are set. A short or
    // unreadable file gives 0 and leaves the outputs unchanged.
    int LoadRecord(std::string& path, std::int16_t& format, std::int16_t& language);

    // The record's bytes; the path must hold at most kPathSize - 1 bytes.
    static TRecord Encode(std::string_view path, std::int16_t format, std::int16_t language);
    // The path up to its terminator (at most kPathSize - 1 bytes), and the codes.
    static void Decode(const TRecord& record, std::string& path, std::int16_t& format,
                       std::int16_t& language);
};
