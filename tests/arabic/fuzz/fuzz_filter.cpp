// libFuzzer target over the whole filter: the input bytes are the text to
// filter, in-process; the first byte's low bit also switches on "-d".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "output_buffer.hpp"
#include "run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // fmemopen wants at least one byte; an empty input reads /dev/null.
    std::vector<char> bytes(data, data + size);
    std::FILE* in = size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), size, "rb");
    if (in == nullptr) return 0;
    std::vector<std::string_view> args;
    if (size > 0 && (data[0] & 1) != 0) args.push_back("-d");

    tavrelin::OutputBuffer out;
    tavrelin::OutputBuffer err;
    const int status = tavrelin::run(args, in, out, err);
    std::fclose(in);

    // Reading from memory cannot fail, so the only failure is a full stack,
    // and then it says so.
    const std::string& message = err.collected();
    if (status == 1 && message != "ERROR: The stack of states is full!! I quit...")
        __builtin_trap();
    if (status != 0 && status != 1) __builtin_trap();
    if (status == 0 && !message.empty()) __builtin_trap();
    return 0;
}
