// libFuzzer target: loading fuzzed TFM bytes as a font, at an ordinary and
// at the largest scaled size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
    pelkar::TextFile messages;
    if (!messages.create("/dev/null")) std::abort();
    // The factors of a DVI file written by TeX.
    pelkar::ConversionFactors conv;
    conv.tfm_conv = 0.0625;
    conv.true_h_conv = conv.h_conv = 100.0 * 13.76582 / 473628672.0;
    for (std::int32_t z : {655360, 134217727}) {
        auto fonts = std::make_unique<pelkar::FontTable>(pelkar::FontSearch{});
        if (!pelkar::open_tfm(fonts->tfm, tfm)) std::abort();
        if (pelkar::load_tfm(*fonts, conv, messages, z)) {
            const auto& f = fonts->fonts[0];
            for (int c = f.font_first_char; c <= f.font_last_char && c < 256; ++c) {
                auto i = static_cast<std::size_t>(f.font_width_base + c);
                if (i >= fonts->tfm_widths.size()) std::abort();
            }
        }
    }
    messages.abandon();
    return 0;
}
