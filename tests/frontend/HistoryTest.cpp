// The history record on real files: its bytes, reading it back, and the
// files that must never be read or replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Returns the raw bytes of the file. A file that cannot be opened gives an empty string, so a
// comparison with an expected record then fails instead of throwing.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates an existing file. The stream is a temporary that ends with the
// statement, so the bytes are flushed and the file is closed before the caller goes on.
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
        // Gives the owner full access again after tests that change the mode, so that the
        // directory can still be emptied. The error_code overload keeps a failure here from
        // throwing.
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    // Member order matters: Installed holds a reference to Services and must be declared after it,
    // so that it is destroyed first. Tmp comes before them all and is destroyed last.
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
    // The path takes 14 bytes, so 241 zeros fill the field up to 255.
    expected.resize(255, '\0');
    // Format 2 and language 0, two bytes each with the low byte first. The explicit length 4 is
    // needed because the text would otherwise end at its first zero byte.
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
    // A shorter path than the first one would show leftover bytes of the old record, and the
    // negative format checks that the sign survives the two stored bytes.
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
    // One byte less than a full record. The load must fail and leave all three output arguments as
    // they were.
    WriteAll(Name, std::string(258, 'x'));
    std::string path = "unset";
    std::int16_t format = 5, language = 6;
    EXPECT_EQ(File.LoadRecord(path, format, language), 0);
    EXPECT_EQ(path, "unset");
    EXPECT_EQ(format, 5);
    EXPECT_EQ(language, 6);

    // The size is right, but none of the 255 path bytes is zero. The load still succeeds and gives
    // 254 characters, since the last byte of the field never counts as text.
    WriteAll(Name, std::string(255, 'y') + std::string("\x03\x00\x01\x00", 4));
    ASSERT_EQ(File.LoadRecord(path, format, language), 1);
    EXPECT_EQ(path, std::string(254, 'y'));
    EXPECT_EQ(format, 3);
    EXPECT_EQ(language, 1);
}

TEST_F(History, ReadOnlyHistoryIsNeitherReadNorReplaced)
{
    // 10 path bytes, 245 zeros and 4 number bytes make a well-formed record of 259 bytes, so only
    // the file mode can be the reason for a refusal.
    const std::string old =
        std::string("C:\\OLD.TEX") + std::string(245, '\0') + std::string("\x01\x00\x01\x00", 4);
    WriteAll(Name, old);
    ::chmod(Name.c_str(), 0444);
    std::string path;
    std::int16_t format = 100, language = 100;
    // The file is there, so 0 from Exists means that it cannot serve as a history, not that the
    // name is free.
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
    test_support::ChildJob job = SaveRecordChild(Name, "C:\\LOST.TEX", 1, 1);
    // The limit lies below the 259 bytes of a record, so the write cannot complete. Set in the
    // test process itself, it would also hit later tests.
    job.file_size_limit = 100;
    const test_support::ChildResult child = test_support::run_child(job);
    ASSERT_FALSE(child.exec_failed);
    EXPECT_EQ(child.exit_code, kSaveFailed) << "SaveRecord reported success for a short write";
    // The old record must survive intact, which rules out truncating the history before the new
    // bytes are known to be written.
    EXPECT_EQ(ReadAll(Name), before);
    EXPECT_FALSE(fs::exists(Name + ".tmp"));
}

TEST_F(History, MissingDirectoryAndOverlongTextsWriteNothing)
{
    myfichier missing;
    missing.SetName((Dir / "no-such-dir" / "kolmex.his").string());
    EXPECT_EQ(missing.SaveRecord("C:\\A.TEX", 1, 1), 0);
    // 255 bytes would fill the path field and leave no room for a terminating zero. Such a path is
    // refused, not shortened.
    EXPECT_EQ(File.SaveRecord(std::string(255, 'p'), 1, 1), 0);
    EXPECT_FALSE(fs::exists(Name));
    fichier tooLong;
    tooLong.SetName(std::string(256, 'n'));
    // An overlong name is not kept in part: a cut name could point at some other file.
    EXPECT_EQ(tooLong.GetName(), "");
    EXPECT_EQ(tooLong.Exists(), 0);
}

}  // namespace

namespace {

// Looks at the link itself when the path is a symbolic link, and keeps only the nine permission
// bits.
fs::perms Mode(const fs::path& path)
{
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

// Builds the expected bytes with the class's own encoder. The layout itself is pinned by the
// literal bytes in the first test, so later tests need only tell which record was written.
std::string Record(const std::string& path, std::int16_t format, std::int16_t language)
{
    const myfichier::TRecord record = myfichier::Encode(path, format, language);
    return std::string(record.begin(), record.end());
}

// Every name in the directory, so that a test sees any leftover file.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(History, PlantedLinksUnderTheTemporaryNameAreNeverWrittenThrough)
{
    const fs::path outside = Tmp / "outside";
    fs::create_directory(outside);
    WriteAll(outside / "victim", "precious");
    fs::create_symlink(outside / "victim", Name + ".tmp");
    fs::create_symlink(outside / "victim", Name + ".part");
    // Repeated saves also show that one save leaves nothing behind that makes the next one fail.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(File.SaveRecord("/home/me/a.tex", 2, 0), 1);
    EXPECT_EQ(ReadAll(outside / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(Name + ".tmp"));
    EXPECT_EQ(ReadAll(Name), Record("/home/me/a.tex", 2, 0));
    // The exact list catches a leftover temporary file under any name, not just the two planted
    // ones.
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"kolmex.his", "kolmex.his.part",
                                                    "kolmex.his.tmp", "outside"}));
}

TEST_F(History, TheOldModeIsKeptAndANewHistoryFollowsTheUmask)
{
    ASSERT_EQ(File.SaveRecord("/a.tex", 1, 1), 1);
    // 0666 with the bits of 022 removed is 0644.
    EXPECT_EQ(Mode(Name), fs::perms(0666 & ~0022)) << "this test assumes the umask 022";
    ::chmod(Name.c_str(), 0600);
    // The mode is now narrower than the umask would give, so a save that simply created a fresh
    // file would widen it to 0644 and fail the next check.
    ASSERT_EQ(File.SaveRecord("/b.tex", 1, 1), 1);
    EXPECT_EQ(Mode(Name), fs::perms(0600));
    ::chmod(Name.c_str(), 0640);
    ASSERT_EQ(File.SaveRecord("/c.tex", 1, 1), 1);
    EXPECT_EQ(Mode(Name), fs::perms(0640));
    EXPECT_EQ(ReadAll(Name), Record("/c.tex", 1, 1));
}

TEST_F(History, ALinkedHistoryIsFollowedOnlyInATrustedDirectory)
{
    const fs::path elsewhere = Tmp / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "real.his";
    const std::string old = Record("/old.tex", 3, 1);
    // The link is followed only if neither group nor others may write to the directory: 0755
    // passes, 0775 fails through the group bit and 0757 through the bit for others.
    struct Case {
        fs::perms DirMode;
        bool Followed;
    } cases[] = {{fs::perms(0700), true},
                 {fs::perms(0755), true},
                 {fs::perms(0777), false},
                 {fs::perms(0775), false},
                 {fs::perms(0757), false}};
    for (const Case& c : cases) {
        // Removes the link or regular file left by the previous round, never the link's target.
        // Without this, create_symlink would fail on the existing name.
        fs::remove(Name);
        WriteAll(target, old);
        ::chmod(target.c_str(), 0600);
        fs::create_symlink(target, Name);
        fs::permissions(Dir, c.DirMode);
        ASSERT_EQ(File.SaveRecord("/new.tex", 2, 0), 1);
        // The mode is cast to a number so that a failure message can print it in octal and name
        // the case.
        const auto mode = static_cast<unsigned>(c.DirMode);
        if (c.Followed) {
            EXPECT_TRUE(fs::is_symlink(Name)) << std::oct << mode;
            EXPECT_EQ(ReadAll(target), Record("/new.tex", 2, 0)) << std::oct << mode;
            EXPECT_EQ(Mode(target), fs::perms(0600)) << std::oct << mode;
        } else {
            // The link is replaced by a regular file; its target is untouched.
            EXPECT_FALSE(fs::is_symlink(Name)) << std::oct << mode;
            EXPECT_TRUE(fs::is_regular_file(Name)) << std::oct << mode;
            EXPECT_EQ(ReadAll(Name), Record("/new.tex", 2, 0)) << std::oct << mode;
            EXPECT_EQ(ReadAll(target), old) << std::oct << mode;
        }
        // Following the link must not leave a temporary file beside the target either.
        EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"real.his"});
    }
}

TEST_F(History, AFifoOrADirectoryIsNoHistoryAndIsNeverReplaced)
{
    ASSERT_EQ(::mkfifo(Name.c_str(), 0600), 0);
    std::string path = "unset";
    std::int16_t format = 7, language = 7;
    // Without a writer a blocking open or read would never return.
    EXPECT_EQ(File.Exists(), 0);
    EXPECT_EQ(File.LoadRecord(path, format, language), 0);
    EXPECT_EQ(File.SaveRecord("/a.tex", 1, 1), 0);
    EXPECT_TRUE(fs::is_fifo(Name));
    EXPECT_EQ(path, "unset");
    // The listing checks for leftovers without opening the FIFO, which ReadAll could not do
    // without blocking.
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"kolmex.his"});
}

TEST_F(History, AReadOnlyDirectoryWithAWritableHistoryGetsTheRecordInPlace)
{
    // Directory modes do not stop root: the save runs as the user nobody.
    constexpr uid_t kNobody = 65534;
    const fs::path shared = Tmp / "ro";
    fs::create_directory(shared);
    const fs::path history = shared / "kolmex.his";
    WriteAll(history, Record("/old.tex", 1, 1));
    ::chmod(Tmp.str().c_str(), 0755);
    ::chmod(history.c_str(), 0644);
    // Giving a file to another user needs root rights, so the test stops here without them.
    ASSERT_EQ(::chown(history.c_str(), kNobody, kNobody), 0);
    // The directory belongs to the same user, but mode 0555 denies even its owner the creation of
    // files. The save therefore cannot go through a temporary file beside the history.
    ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0);
    ::chmod(shared.c_str(), 0555);
    struct stat before {};
    ASSERT_EQ(::stat(history.c_str(), &before), 0);

    test_support::ChildJob job = SaveRecordChild(history.string(), "/new.tex", 2, 0);
    // The original program must go in front of its arguments before job.program is overwritten.
    // The next insert puts the options before it, giving setpriv, options, program, arguments.
    job.args.insert(job.args.begin(), job.program.string());
    job.args.insert(job.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    job.program = "setpriv";
    const test_support::ChildResult child = test_support::run_child(job);
    if (child.exec_failed || child.exit_code == 126 || child.exit_code == 127) {
        GTEST_SKIP() << "cannot run the save as the user nobody (setpriv): " << child.err;
    }
    EXPECT_EQ(child.exit_code, 0) << child.err;
    EXPECT_EQ(ReadAll(history), Record("/new.tex", 2, 0));
    struct stat after {};
    ASSERT_EQ(::stat(history.c_str(), &after), 0);
    // An unchanged inode number proves that the existing file was written to; a rename over it
    // would have brought in a different one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Names(shared), std::vector<std::string>{"kolmex.his"});
}

}  // namespace
