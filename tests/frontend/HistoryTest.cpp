// The history record on real files: its bytes, reading it back, and the
// files that must never be read or replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RecordingServices.hpp"
#include "SaveRecordChild.hpp"
#include "child_process.hpp"
#include "myfichier.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = Tmp.path();
        Name = (Dir / "kolmex.his").string();
        File.SetName(Name);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    test_support::TempDir Tmp{"kolmex-history"};
    RecordingServices Services;
    ScopedServices Installed{Services};
    fs::path Dir;
    std::string Name;
    myfichier File;
};

TEST_F(History, RecordIs259BytesLittleEndianWithZeroFiller)
{
    ASSERT_EQ(File.SaveRecord("C:\\TEX\\FOO.TEX", 2, 0), 1);
    std::string expected = "C:\\TEX\\FOO.TEX";
    expected.resize(255, '\0');
    expected += std::string("\x02\x00\x00\x00", 4);
    EXPECT_EQ(ReadAll(Name), expected);

    ASSERT_EQ(File.SaveRecord("", 100, 100), 1);
    const std::string bytes = ReadAll(Name);
    ASSERT_EQ(bytes.size(), 259u);
    EXPECT_EQ(bytes.substr(255), std::string("\x64\x00\x64\x00", 4));
    EXPECT_FALSE(fs::exists(Name + ".tmp"));
}

TEST_F(History, SavedRecordReadsBackAndTheLastSaveWins)
{
    ASSERT_EQ(File.SaveRecord("/home/me/doc/première.tex", 4, 1), 1);
    ASSERT_EQ(File.SaveRecord("/home/me/doc/foo.tex", -2, 0), 1);
    std::string path = "unset";
    std::int16_t format = 0, language = 7;
    ASSERT_EQ(File.LoadRecord(path, format, language), 1);
    EXPECT_EQ(path, "/home/me/doc/foo.tex");
    EXPECT_EQ(format, -2);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(fs::file_size(Name), 259u);
}

TEST_F(History, ShortFilesAndMissingTerminatorsNeverReadPastTheRecord)
{
    WriteAll(Name, std::string(258, 'x'));
    std::string path = "unset";
    std::int16_t format = 5, language = 6;
    EXPECT_EQ(File.LoadRecord(path, format, language), 0);
    EXPECT_EQ(path, "unset");
    EXPECT_EQ(format, 5);
    EXPECT_EQ(language, 6);

    WriteAll(Name, std::string(255, 'y') + std::string("\x03\x00\x01\x00", 4));
    ASSERT_EQ(File.LoadRecord(path, format, language), 1);
    EXPECT_EQ(path, std::string(254, 'y'));
    EXPECT_EQ(format, 3);
    EXPECT_EQ(language, 1);
}

TEST_F(History, ReadOnlyHistoryIsNeitherReadNorReplaced)
{
    const std::string old =
        std::string("C:\\OLD.TEX") + std::string(245, '\0') + std::string("\x01\x00\x01\x00", 4);
    WriteAll(Name, old);
    ::chmod(Name.c_str(), 0444);
    std::string path;
    std::int16_t format = 100, language = 100;
    EXPECT_EQ(File.Exists(), 0);
    EXPECT_EQ(File.LoadRecord(path, format, language), 0);
    EXPECT_EQ(File.SaveRecord("C:\\NEW.TEX", 2, 0), 0);
    EXPECT_EQ(ReadAll(Name), old);
    EXPECT_EQ(fs::status(Name).permissions() & fs::perms::all, fs::perms(0444));
}

TEST_F(History, DirectoryInThePlaceOfTheHistoryIsLeftAlone)
{
    fs::create_directory(Name);
    EXPECT_EQ(File.SaveRecord("C:\\A.TEX", 1, 1), 0);
    EXPECT_TRUE(fs::is_directory(Name));
    EXPECT_FALSE(fs::exists(Name + ".tmp"));
}

TEST_F(History, FailedWriteKeepsThePreviousHistory)
{
    ASSERT_EQ(File.SaveRecord("C:\\KEPT.TEX", 3, 0), 1);
    const std::string before = ReadAll(Name);
    // In a child, a file-size limit of 100 bytes makes the write come up short.
    test_support::ChildSpec spec = SaveRecordChild(Name, "C:\\LOST.TEX", 1, 1);
    spec.file_size_limit = 100;
    const test_support::ChildResult child = test_support::run_child(spec);
    ASSERT_FALSE(child.exec_failed);
    EXPECT_EQ(child.exit_code, kSaveFailed) << "SaveRecord reported success for a short write";
    EXPECT_EQ(ReadAll(Name), before);
    EXPECT_FALSE(fs::exists(Name + ".tmp"));
}

TEST_F(History, MissingDirectoryAndOverlongTextsWriteNothing)
{
    myfichier missing;
    missing.SetName((Dir / "no-such-dir" / "kolmex.his").string());
    EXPECT_EQ(missing.SaveRecord("C:\\A.TEX", 1, 1), 0);
    EXPECT_EQ(File.SaveRecord(std::string(255, 'p'), 1, 1), 0);
    EXPECT_FALSE(fs::exists(Name));
    fichier tooLong;
    tooLong.SetName(std::string(256, 'n'));
    EXPECT_EQ(tooLong.GetName(), "");
    EXPECT_EQ(tooLong.Exists(), 0);
}

}  // namespace
