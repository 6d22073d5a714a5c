// The file watcher on real files: a file replaced by a rename, then written
// in place, then removed and created anew, each seen through the file
// system's change notification; a file left as it was is not reported.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/TFileWatcher.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

TEST(FileWatcher, FollowsTheFileThroughRenamesWritesAndRemovals)
{
    test_support::TempDir tmp("kolmex-watch");
    const fs::path log = tmp / "foo.log";
    std::ofstream(log) << "old\n";
    TFileWatcher watcher;
    int changes = 0;
    ASSERT_TRUE(watcher.Watch(tmp.str(), "foo.log", [&] { ++changes; }));
    EXPECT_EQ(watcher.Path(), log.string());

    // Other files of the directory change: the log did not.
    std::ofstream(tmp / "foo.aux") << "aux\n";
    // Replaced by a rename: a new file.
    std::ofstream(tmp / "new.log") << "new\n";
    fs::rename(tmp / "new.log", log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 10000));
    // Written in place: the watch is on the new file now.
    std::ofstream(log, std::ios::app) << "more\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 10000));
    // Removed (nothing to read), then created again.
    fs::remove(log);
    std::ofstream(log) << "again\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= 3; }, 10000));

    watcher.Stop();
    EXPECT_FALSE(watcher.Watching());
    const int seen = changes;
    std::ofstream(log, std::ios::app) << "after the stop\n";
    // A directory change that the watcher would see, had it not stopped.
    std::ofstream(tmp / "other") << "x\n";
    QTest::qWait(100);
    EXPECT_EQ(changes, seen);
}

TEST(FileWatcher, AMissingDirectoryIsNotWatchedAndTheReadsTellTheirLimits)
{
    test_support::TempDir tmp("kolmex-watch");
    TFileWatcher watcher;
    EXPECT_FALSE(watcher.Watch((tmp / "missing").string(), "foo.log", [] {}));
    EXPECT_FALSE(watcher.Watching());

    std::ofstream(tmp / "a.log") << "0123456789";
    std::string bytes;
    EXPECT_EQ(TFileWatcher::ReadFile((tmp / "a.log").string(), 100, bytes), 0);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(TFileWatcher::ReadFile((tmp / "a.log").string(), 4, bytes), 1);
    EXPECT_EQ(bytes, "0123");
    EXPECT_EQ(TFileWatcher::ReadTail((tmp / "a.log").string(), 3, bytes), 0);
    EXPECT_EQ(bytes, "789");
    EXPECT_EQ(TFileWatcher::ReadTail((tmp / "a.log").string(), 100, bytes), 0);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(TFileWatcher::ReadTail(tmp.str(), 100, bytes), -1);
    EXPECT_EQ(TFileWatcher::ReadFile((tmp / "none.log").string(), 100, bytes), -1);
    EXPECT_EQ(TFileWatcher::ReadFile(tmp.str(), 100, bytes), -1);  // a directory
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
