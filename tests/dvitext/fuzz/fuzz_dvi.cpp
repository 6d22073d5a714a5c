// libFuzzer target: a whole conversion, in this process, of fuzzed DVI bytes
// with a fixed small set of TFM files. Every run starts from a reset state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run.hpp"
#include "work_dir.hpp"

using pelkar_fuzz::work_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pelkar_fuzz::make_work_dir("pelkar-fuzz");
    std::filesystem::create_directory(work_dir() + "/tfm");
    for (const auto& entry : std::filesystem::directory_iterator(PELKAR_FUZZ_TFM_DIR))
        std::filesystem::copy_file(entry.path(),
                                   work_dir() + "/tfm/" + entry.path().filename().string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string dvi = work_dir() + "/in.dvi";
    pelkar_fuzz::write_bytes(dvi, data, size);
    // The first byte after the preamble's fixed part chooses the start
    // option, so that passing over pages is reached too.
    std::string start = (size > 14 && (data[14] & 1)) ? "-s2.*" : "-s*";
    std::vector<std::string> args = {start, dvi, work_dir() + "/out.doc", work_dir() + "/out.msg"};
    pelkar::NullConsole terminal;
    const std::string fonts = work_dir() + "/tfm/";
    auto env = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "TeXfonts") return fonts;
        return std::nullopt;
    };
    int code = pelkar::run_converter(args, env, terminal);
    if (code != 0 && code != 1 && code != 4) std::abort();
    return 0;
}
