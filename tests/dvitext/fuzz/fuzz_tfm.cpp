// libFuzzer target: loading fuzzed TFM bytes as a font, at an ordinary and
// at the largest scaled size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "byte_input.hpp"
#include "fonts.hpp"
#include "report.hpp"

namespace {

std::string work_dir;

void remove_work_dir()
{
    std::error_code ec;
    if (!work_dir.empty()) std::filesystem::remove_all(work_dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory-backed when possible: every run writes its files.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "pelkar-fuzz-tfm-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    work_dir = pattern;
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string tfm = work_dir + "/font.tfm";
    {
        std::ofstream out(tfm, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    pelkar::fill_char_tables();
    if (!pelkar::message_file.create("/dev/null")) std::abort();
    // The factors of a DVI file written by TeX.
    pelkar::tfm_conv = 0.0625;
    pelkar::true_h_conv = pelkar::h_conv = 100.0 * 13.76582 / 473628672.0;
    for (std::int32_t z : {655360, 134217727}) {
        pelkar::reset_fonts();
        if (!pelkar::open_tfm(tfm)) std::abort();
        if (pelkar::load_tfm(z)) {
            const auto& f = pelkar::font_table.fonts[0];
            for (int c = f.font_first_char; c <= f.font_last_char && c < 256; ++c) {
                auto i = static_cast<std::size_t>(f.font_width_base + c);
                if (i >= pelkar::font_table.tfm_widths.size()) std::abort();
            }
        }
    }
    pelkar::message_file.abandon();
    pelkar::close_tfm();
    return 0;
}
