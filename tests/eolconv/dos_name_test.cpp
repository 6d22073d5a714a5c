// The normalisation of file names to lower-case 8.3 and the program name.
#include "eolconv.hpp"

#include <gtest/gtest.h>

namespace {

using eolconv::DosName;

// Ignores whether the name was accepted and returns the buffer up to its first NUL. The buffer
// starts zeroed, so that NUL is there even if nothing is written.
std::string normalised(std::string_view argument)
{
    DosName buffer{};
    eolconv::make_dos_name(buffer, argument);
    return buffer.data();
}

struct NameCase {
    const char* argument;
    const char* expected;
};

TEST(MakeDosName, NormalisesToLowerCase83)
{
    // Eight characters count before the first dot and three after it, and a second dot ends the
    // name. In "c:\\work\\letter.txt" the drive and directory already use up the eight, so
    // "letter" vanishes and ".txt" follows directly.
    const NameCase cases[] = {
        {"README.TXT", "readme.txt"},
        {"LongFileName.Text", "longfile.tex"},
        {"notes.", "notes."},
        {"a.b.c", "a.b"},
        {"x..y", "x."},
        {"Makefile", "makefile"},
        {"abcdefgh.ijkl", "abcdefgh.ijk"},
        {"c:\\work\\letter.txt", "c:\\work\\.txt"},
        // Drive letters and "/" are ordinary characters that count.
        {"C:/DOC/X.TEX", "c:/doc/x.tex"},
        {"sub/file.txt", "sub/file.txt"},
        // Only A to Z are lower-cased; other bytes, from 128 up, are kept.
        {"\xC9T\xC9[1]@Z.\xC0Z", "\xC9t\xC9[1]@z.\xC0z"},
        {"", ""},
        {"ABCDEFGHIJKLMNOP", "abcdefgh"},
        {"a.", "a."},
        {"a.bc.d", "a.bc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalised(c.argument), c.expected) << "argument: " << c.argument;
    }
}

TEST(MakeDosName, ResultFitsTheFixedBuffer)
{
    DosName buffer{};
    // The longest result has 8 + 1 + 3 = 12 characters and must still leave the last element NUL.
    eolconv::make_dos_name(buffer, "ABCDEFGHIJKLMNOP.QRSTUVW.XYZ");
    EXPECT_EQ(std::string(buffer.data()), "abcdefgh.qrs");
    EXPECT_EQ(buffer.back(), '\0');
}

TEST(MakeDosName, RefusesANameThatBeginsWithADot)
{
    DosName buffer{};
    for (const char* argument : {".profile", ".", "..", ".TXT"}) {
        // Started anew for each argument, since fetching the captured text also ends the capture.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(eolconv::make_dos_name(buffer, argument)) << argument;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Invalid Filename: .<ext> is not allowed.\n");
    }
}

TEST(SplitPath, CutsBeforeTheLastComponent)
{
    struct SplitCase {
        const char* argument;
        const char* directory;
        const char* name;
    };
    // Only "/" separates; a backslash is part of the name. In these cases directory and name
    // joined give the argument back, doubled slashes included.
    const SplitCase cases[] = {
        {"notes.txt", "", "notes.txt"},
        {"a/b/notes.txt", "a/b/", "notes.txt"},
        {"../drafts/file.txt", "../drafts/", "file.txt"},
        {"/abs/File.TXT", "/abs/", "File.TXT"},
        {"/x", "/", "x"},
        {"dir.d/.profile", "dir.d/", ".profile"},
        {"a//b", "a//", "b"},
        {"sub/", "sub/", ""},
        {"c:\\work\\letter.txt", "", "c:\\work\\letter.txt"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const eolconv::PathParts parts = eolconv::split_path(c.argument);
        EXPECT_EQ(parts.directory, c.directory) << c.argument;
        EXPECT_EQ(parts.name, c.name) << c.argument;
    }
}

TEST(ProgramName, TakesTheInvocationNameWithoutDirectoryAndExtension)
{
    // The cut is at the first dot of the last component, so "eolconv.tar.gz" loses both extensions
    // while the dot in "dir.d/" does not count. Case is kept.
    const NameCase cases[] = {
        {"c:/tools/eolconv.exe", "eolconv"},
        {"eolconv", "eolconv"},
        {"/usr/local/bin/EolConv", "EolConv"},
        {"./eolconv.tar.gz", "eolconv"},
        {"dir.d/conv", "conv"},
        {"trailing/", ""},
        {"c:\\tools\\eolconv.exe", "c:\\tools\\eolconv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eolconv::program_name(c.argument), c.expected) << c.argument;
    }
    // argv[0] is a null pointer when a program is started with no arguments at all.
    EXPECT_EQ(eolconv::program_name(nullptr), "");
}

}  // namespace
