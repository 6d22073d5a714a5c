// The three line-end conversions, bytes in to bytes out, over sources that
// hand out their bytes in blocks of different sizes, so that every line end
// also falls on a block boundary.
#include "byte_text.hpp"
#include "eolconv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

using eolconv::ByteSink;
using eolconv::ByteSource;
using eolconv_test::difference;
using eolconv_test::show;

// Hands out at most `block` bytes per read.
class StringSource final : public ByteSource {
public:
    StringSource(std::string bytes, std::size_t block) : bytes_(std::move(bytes)), block_(block) {}
    std::size_t read(std::span<unsigned char> buffer) override
    {
        // The smallest of the three limits wins, and once everything is handed out the count is 0,
        // on later calls too. With "a\r\nb" and a block of 2 the reads give "a\r", then "\nb",
        // then nothing. The block must be at least 1, or the text would seem to end at once.
        const std::size_t count = std::min({buffer.size(), block_, bytes_.size() - at_});
        std::memcpy(buffer.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t block_;
    std::size_t at_ = 0;
};

class StringSink final : public ByteSink {
public:
    void write(std::span<const unsigned char> bytes) override
    {
        // Appends, so the result is the same however the conversion cuts its output into writes.
        bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string bytes_;
};

using Conversion = void (*)(ByteSource&, ByteSink&);

std::string convert(Conversion conv, const std::string& in, std::size_t block)
{
    // A source runs through its bytes once and can't be rewound, so each conversion gets a new
    // one.
    StringSource source(in, block);
    StringSink sink;
    conv(source, sink);
    return sink.bytes_;
}

// One source text and what it must become. CR LF is one line end, while LF CR is two, so "a\n\rb"
// gives two in each form. GCC's GNU modes predefine `unix` as a macro, which the underscore
// avoids.
struct LineEndCase {
    std::string in, dos, mac, unix_;
};

// Each edge case once, with what each option makes of it.
const LineEndCase cases[] = {
    {"", "", "", ""},
    {"a\r\nb", "a\r\nb", "a\rb", "a\nb"},
    {"a\n\rb", "a\r\n\r\nb", "a\r\rb", "a\n\nb"},
    {"\r\r\n", "\r\n\r\n", "\r\r", "\n\n"},
    {"a\r", "a\r\n", "a\r", "a\n"},
    {"last line", "last line", "last line", "last line"},
    {"one\ntwo", "one\r\ntwo", "one\rtwo", "one\ntwo"},
    {"\n", "\r\n", "\r", "\n"},
    {"\r", "\r\n", "\r", "\n"},
    {"\r\n", "\r\n", "\r", "\n"},
    {"\n\n", "\r\n\r\n", "\r\r", "\n\n"},
    {"\r\r", "\r\n\r\n", "\r\r", "\n\n"},
    {"\r\n\n\r\r\n", "\r\n\r\n\r\n\r\n", "\r\r\r\r", "\n\n\n\n"},
    {"one\r\ntwo\rthree\nfour", "one\r\ntwo\r\nthree\r\nfour", "one\rtwo\rthree\rfour",
     "one\ntwo\nthree\nfour"},
    // Byte 26 (the DOS end-of-file mark), 0 and bytes from 128 up are text.
    {std::string("x\0\x1a\xff\n\x1ay", 7), std::string("x\0\x1a\xff\r\n\x1ay", 8),
     std::string("x\0\x1a\xff\r\x1ay", 7), std::string("x\0\x1a\xff\n\x1ay", 7)},
};

TEST(LineEnds, EachOptionOnEachEdgeCaseAtEveryBlockSize)
{
    // Blocks of 1 split every CR LF pair. "\r\r\n" in blocks of 2 comes as "\r\r" and "\n": what
    // the second CR means depends on the next block, and the result is two line ends, not three.
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, eolconv::conv_block_size}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("input " + show(c.in) + ", blocks of " + std::to_string(block));
            EXPECT_EQ(show(convert(eolconv::conv_to_dos, c.in, block)), show(c.dos)) << "-d";
            EXPECT_EQ(show(convert(eolconv::conv_to_mac, c.in, block)), show(c.mac)) << "-m";
            EXPECT_EQ(show(convert(eolconv::conv_to_unix, c.in, block)), show(c.unix_)) << "-u";
        }
    }
}

TEST(LineEnds, ConvertedTextConvertsBackUnchanged)
{
    // Text already in the wanted form must pass through as it is. "a\r\nb" in blocks of 2 is cut
    // between CR and LF, where a careless conversion to DOS would write a second line end.
    for (const auto& c : cases) {
        EXPECT_EQ(convert(eolconv::conv_to_dos, c.dos, 2), c.dos) << show(c.in);
        EXPECT_EQ(convert(eolconv::conv_to_mac, c.mac, 2), c.mac) << show(c.in);
        EXPECT_EQ(convert(eolconv::conv_to_unix, c.unix_, 2), c.unix_) << show(c.in);
    }
}

// Full-sized blocks, as the converter reads a file: the boundary falls
// between the CR and what follows it.
TEST(LineEnds, CarriageReturnAtTheEndOfAFullBlock)
{
    // One byte short of a block, so the CR that starts each tail is the last byte of the first
    // read. For the tail "\r" the next read returns 0, and the CR must still come out as a line
    // end.
    const std::string head(eolconv::conv_block_size - 1, 'x');
    const std::size_t whole = eolconv::conv_block_size;
    struct BoundaryCase {
        std::string tail, dos, mac, unix_;
    };
    const BoundaryCase boundary_cases[] = {
        {"\r\ny", "\r\ny", "\ry", "\ny"},
        {"\ry", "\r\ny", "\ry", "\ny"},
        {"\r\n\ny", "\r\n\r\ny", "\r\ry", "\n\ny"},
        {"\r\r", "\r\n\r\n", "\r\r", "\n\n"},
        {"\r", "\r\n", "\r", "\n"},
    };
    for (const auto& c : boundary_cases) {
        SCOPED_TRACE("CR ends the first block, then " + show(c.tail.substr(1)));
        const std::string in = head + c.tail;
        EXPECT_EQ(difference(convert(eolconv::conv_to_dos, in, whole), head + c.dos), "");
        EXPECT_EQ(difference(convert(eolconv::conv_to_mac, in, whole), head + c.mac), "");
        EXPECT_EQ(difference(convert(eolconv::conv_to_unix, in, whole), head + c.unix_), "");
    }
}

TEST(LineEnds, LargeInputAcrossManyBlocks)
{
    std::string in, dos, mac, unix_text;
    // Stops with at least 17 bytes beyond three full blocks.
    for (int i = 0; in.size() < 3 * eolconv::conv_block_size + 17; ++i) {
        const std::string line = "line " + std::to_string(i);
        const char* ends[] = {"\r\n", "\r", "\n", "\n\r"};
        in += line + ends[i % 4];
        const int count = i % 4 == 3 ? 2 : 1;
        for (std::string* out : {&dos, &mac, &unix_text}) {
            *out += line;
        }
        for (int k = 0; k < count; ++k) {
            dos += "\r\n";
            mac += "\r";
            unix_text += "\n";
        }
    }
    for (const std::size_t block : {eolconv::conv_block_size, std::size_t{4093}}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        EXPECT_EQ(difference(convert(eolconv::conv_to_dos, in, block), dos), "");
        EXPECT_EQ(difference(convert(eolconv::conv_to_mac, in, block), mac), "");
        EXPECT_EQ(difference(convert(eolconv::conv_to_unix, in, block), unix_text), "");
    }
}

class FailingSource final : public ByteSource {
public:
    std::size_t read(std::span<unsigned char> buffer) override
    {
        // The first read succeeds, so the error comes when the conversion has already taken in a
        // byte.
        if (reads_++ > 0) {
            throw eolconv::ReadError(EIO);
        }
        buffer[0] = 'a';
        return 1;
    }

private:
    int reads_ = 0;
};

class FullSink final : public ByteSink {
public:
    void write(std::span<const unsigned char>) override { throw eolconv::WriteError(ENOSPC); }
};

TEST(LineEnds, ReadAndWriteErrorsReachTheCaller)
{
    FailingSource bad_input;
    StringSink sink;
    // The exception must arrive with its own type, which is what tells a failed read from a failed
    // write.
    EXPECT_THROW(eolconv::conv_to_unix(bad_input, sink), eolconv::ReadError);

    StringSource input("some text\n", 4);
    FullSink full;
    EXPECT_THROW(eolconv::conv_to_dos(input, full), eolconv::WriteError);
}

}  // namespace
