// libFuzzer target over the whole filter, in-process. The input bytes are
// the text to filter; the first byte's low bit also switches on "-d".
//
// A first byte with bit 4 set is a flags byte instead, not part of the
// text: bit 0 "-d" as before; bit 2 puts the text behind padding that ends
// just before the 8192-byte read boundary (a line of Latin text, or, with
// bit 3, an open Arabic passage; the next byte tells how far before), so
// that its tokens cross the boundary; bit 1 also runs the text with -utf8,
// in its UTF-8 form, which must give the UTF-8 form of the output without
// it; bit 5 also runs the text as it is with -utf8 (characters from U+0100
// up, bytes that are no UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../latin1.hpp"
#include "output_buffer.hpp"
#include "run.hpp"

namespace {

using tavrelin_test::utf8_of_latin1;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result filter(const std::string& text, const std::vector<std::string_view>& args)
{
    // fmemopen wants at least one byte; an empty input reads /dev/null.
    std::string bytes = text;
    std::FILE* in =
        bytes.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
    if (in == nullptr) __builtin_trap();
    tavrelin::OutputBuffer out;
    tavrelin::OutputBuffer err;
    const int status = tavrelin::run(args, in, out, err);
    std::fclose(in);
    return {status, out.collected(), err.collected()};
}

// Reading from memory cannot fail, so the only failure is a full stack,
// and then it says so.
void check(const Result& r)
{
    if (r.status == 1 && r.err != "ERROR: The stack of states is full!! I quit...")
        __builtin_trap();
    if (r.status != 0 && r.status != 1) __builtin_trap();
    if (r.status == 0 && !r.err.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned flags = size > 0 ? data[0] : 0;
    std::vector<std::string_view> args;
    if ((flags & 1) != 0) args.push_back("-d");
    if ((flags & 0x10) == 0) {
        check(filter(std::string(input), args));
        return 0;
    }

    std::string text;
    if ((flags & 4) != 0) {
        const std::size_t before = size > 1 ? data[1] % 40 : 0;
        const std::size_t padding = 8192 - 1 - before;
        if ((flags & 8) != 0)
            text = "\xCF" + std::string(padding - 1, ' ');
        else
            text = std::string(padding - 1, 'x') + "\n";
    }
    text += input.substr(1);
    const Result bytes = filter(text, args);
    check(bytes);
    if ((flags & 0x20) != 0) {
        std::vector<std::string_view> utf8_args = args;
        utf8_args.push_back("-utf8");
        check(filter(text, utf8_args));
    }
    if ((flags & 2) != 0) {
        args.push_back("-utf8");
        const Result utf8 = filter(utf8_of_latin1(text), args);
        check(utf8);
        if (utf8.status != bytes.status || utf8.out != utf8_of_latin1(bytes.out) ||
            utf8.err != utf8_of_latin1(bytes.err))
            __builtin_trap();
    }
    return 0;
}
