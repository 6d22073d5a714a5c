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
#include "work_dir.hpp"

using pelkar_fuzz::work_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pelkar_fuzz::make_work_dir("pelkar-fuzz-tfm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string tfm = work_dir() + "/font.tfm";
    pelkar_fuzz::write_bytes(tfm, data, size);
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
