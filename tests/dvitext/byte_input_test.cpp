// The DVI byte input: the aligned block buffer, the end of the file and
// the first parameter of each command.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "byte_input.hpp"
#include "test_support.hpp"

using namespace pelkar_test;
using namespace pelkar;

namespace {

class ByteInputTest : public ::testing::Test {
protected:
    void open(const std::string& bytes)
    {
        write_file(dir / "f.dvi", bytes);
        in = std::make_unique<DviInput>();
        dvi_open(*in, open_input(dir / "f.dvi"), dir / "f.dvi");
    }
    TempDir dir;
    std::unique_ptr<DviInput> in;
};

std::string counting_bytes(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

TEST_F(ByteInputTest, EndOfFileAndReadsBeyondIt)
{
    open("\x01\x02\x03");
    EXPECT_FALSE(dvi_at_end(*in));
    EXPECT_EQ(dvi_length(*in), 3);
    EXPECT_EQ(dvi_read_u16(*in), 0x0102);
    EXPECT_FALSE(dvi_at_end(*in));
    EXPECT_EQ(dvi_read_u8(*in), 3);
    EXPECT_TRUE(dvi_at_end(*in)) << "set as soon as the last byte is taken";
    EXPECT_EQ(dvi_read_s32(*in), 0);
    EXPECT_EQ(dvi_position(*in), 7);
    EXPECT_TRUE(dvi_at_end(*in));

    open(counting_bytes(1024));
    dvi_seek(*in, 1023);
    EXPECT_FALSE(dvi_at_end(*in));
    EXPECT_EQ(dvi_read_u8(*in), 1023 % 251);
    EXPECT_TRUE(dvi_at_end(*in)) << "a 1024-byte file: the refill finds nothing";

    open("");
    EXPECT_TRUE(dvi_at_end(*in));
    EXPECT_EQ(dvi_read_u8(*in), 0);
}

TEST_F(ByteInputTest, SeeksUseTheBufferedBlock)
{
    open(counting_bytes(3000));
    dvi_seek(*in, 1500);
    EXPECT_EQ(dvi_read_u8(*in), 1500 % 251);
    // The file changes behind the buffer: a seek inside the buffered block
    // (1024..2047) still reads the old bytes, a seek to another block reads
    // the file again.
    write_file(dir / "f.dvi", std::string(3000, '\x07'));
    dvi_seek(*in, 2047);
    EXPECT_EQ(dvi_read_u8(*in), 2047 % 251);
    EXPECT_EQ(dvi_read_u8(*in), 7) << "2048 starts the next block";
    dvi_seek(*in, 10);
    EXPECT_EQ(dvi_read_u8(*in), 7);
    dvi_seek(*in, 2999);
    EXPECT_EQ(dvi_read_u8(*in), 7);
    EXPECT_TRUE(dvi_at_end(*in));
    dvi_seek(*in, 5000);
    EXPECT_TRUE(dvi_at_end(*in)) << "beyond the end";
    EXPECT_EQ(dvi_read_u8(*in), 0);
    dvi_seek(*in, 0);
    EXPECT_FALSE(dvi_at_end(*in));
}

// Reading in sequence fetches more and more blocks at once: every byte
// still comes out in order, and the end is met exactly at the last byte,
// whether or not the length is a whole number of blocks or of read-ahead
// areas.
TEST_F(ByteInputTest, LongSequentialReadsAcrossTheReadAhead)
{
    const std::size_t area = static_cast<std::size_t>(read_ahead_blocks * dvi_buf_size);
    for (std::size_t length : {3 * area + 300, 2 * area, std::size_t{5 * dvi_buf_size}}) {
        SCOPED_TRACE(length);
        const std::string bytes = counting_bytes(length);
        open(bytes);
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < length; ++i) {
            ASSERT_FALSE(dvi_at_end(*in)) << "before byte " << i;
            if (dvi_read_u8(*in) != static_cast<std::uint8_t>(bytes[i])) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0U);
        EXPECT_TRUE(dvi_at_end(*in));
        EXPECT_EQ(dvi_read_u8(*in), 0);
        // A seek back after a long run, and sequential reading from there.
        const auto back = static_cast<std::int64_t>(length / 3 + 7);
        dvi_seek(*in, back);
        EXPECT_FALSE(dvi_at_end(*in));
        std::int64_t checked = 0;
        for (std::int64_t n = back; n < static_cast<std::int64_t>(length); ++n, ++checked)
            if (dvi_read_u8(*in) != static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(n)]))
                break;
        EXPECT_EQ(checked, static_cast<std::int64_t>(length) - back);
        EXPECT_TRUE(dvi_at_end(*in));
    }
}

TEST_F(ByteInputTest, SkippingPastTheEndMovesAtOnce)
{
    open(std::string("ab\x05", 3) + counting_bytes(2000));
    bool unprintable = false;
    dvi_skip(*in, 2, &unprintable);
    EXPECT_FALSE(unprintable);
    dvi_skip(*in, 1, &unprintable);
    EXPECT_TRUE(unprintable);
    unprintable = false;
    dvi_seek(*in, 2003);
    dvi_skip(*in, 2000000000, &unprintable);
    EXPECT_EQ(dvi_position(*in), 2000002003);
    EXPECT_TRUE(dvi_at_end(*in));
    EXPECT_TRUE(unprintable) << "the bytes past the end read as 0";
}

TEST_F(ByteInputTest, FirstParameters)
{
    struct Case {
        int opcode;
        std::string bytes;
        std::int32_t value;
        std::int64_t read;
    };
    std::vector<Case> cases = {
        {65, "", 65, 0},
        {129, "\x01\x2C", 300, 2},                       // set2
        {143, "\xFF", -1, 1},                            // right1
        {176, "", 5, 0},                                 // fnt_num_5
        {131, "\xFF\xFF\xFF\xFE", -2, 4},                // set4
        {145, std::string("\x80\0\0", 3), -8388608, 3},  // right3
        {130, std::string("\x80\0\0", 3), 8388608, 3},   // set3 is unsigned
        {158, std::string("\xFF\0", 2), -256, 2},        // down2
        {147, "", 11, 0},                                // w0
        {166, "", -3, 0},                                // z0
        {239, "\xC8", 200, 1},                           // xxx1
        {246, std::string("\0\0\x01\0", 4), 256, 4},     // fnt_def4
        {141, "", 0, 0},
        {250, "", 0, 0},
    };
    // The registers w0 and z0 give.
    SpacingRegisters registers;
    registers.w = 11;
    registers.z = -3;
    auto open_with_registers = [this](const std::string& bytes) { open(bytes); };
    for (const Case& c : cases) {
        open_with_registers(c.bytes + std::string(8, '\x55'));
        EXPECT_EQ(first_parameter(*in, c.opcode, registers), c.value) << c.opcode;
        EXPECT_EQ(dvi_position(*in), c.read) << c.opcode;
        // The same bytes across a block boundary, and as the file's last ones.
        const std::int64_t start = dvi_buf_size - 1;
        open_with_registers(std::string(static_cast<std::size_t>(start), '\x55') + c.bytes +
                            "\x55");
        dvi_seek(*in, start);
        EXPECT_EQ(first_parameter(*in, c.opcode, registers), c.value)
            << c.opcode << " across blocks";
        EXPECT_EQ(dvi_position(*in), start + c.read) << c.opcode << " across blocks";
        open_with_registers(c.bytes);
        EXPECT_EQ(first_parameter(*in, c.opcode, registers), c.value) << c.opcode << " at the end";
        EXPECT_TRUE(dvi_at_end(*in)) << c.opcode << " at the end";
    }
}

TEST(Rounding, HalvesAwayFromZeroAndSaturation)
{
    EXPECT_EQ(round_to_int32(0.5), 1);
    EXPECT_EQ(round_to_int32(-0.5), -1);
    EXPECT_EQ(round_to_int32(0.49), 0);
    EXPECT_EQ(round_to_int32(1e300), 2147483647);
    EXPECT_EQ(round_to_int32(-1e300), -2147483647 - 1);
    EXPECT_EQ(round_to_int32(std::nan("")), 0);
}

// Every value within the 32-bit range rounds as std::round does: halves,
// the doubles next to them, and products of the kind the conversions make.
TEST(Rounding, AsTheStandardRoundWithinTheRange)
{
    std::vector<double> values;
    for (double n : {0.0, 1.0, 2.0, 3.0, 7.0, 1023.0, 65536.0, 1048575.0, 1073741823.0,
                     2147483646.0, 2147483647.0}) {
        for (double x : {n, n + 0.5, n + 0.25, n + 0.75, n + 0.49999999999999994}) {
            values.push_back(x);
            values.push_back(std::nextafter(x, 0.0));
            values.push_back(std::nextafter(x, 1e300));
        }
    }
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<std::int32_t> q(int32_min, int32_max);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(static_cast<double>(q(random)) * 2.1009e-6);
        values.push_back(static_cast<double>(q(random)) * 0.999);
        values.push_back(static_cast<double>(q(random)) / 2);
    }
    for (double x : values) {
        for (double v : {x, -x}) {
            if (!(v > int32_min - 0.5 && v < int32_max + 0.5)) continue;
            ASSERT_EQ(round_to_int32(v), static_cast<std::int32_t>(std::round(v))) << v;
        }
    }
}

}  // namespace
