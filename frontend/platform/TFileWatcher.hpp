#pragma once
// Watches one file with the file system's change notification (Qt's
// QFileSystemWatcher, inotify on Linux), without waiting for anything: the
// directory is watched as well as the file, so a file that another program
// replaces by a rename, removes or creates anew is followed, and the watch
// on the file is set again whenever it exists. The callback runs on the GUI
// thread each time the file differs (device, inode, size or modification
// time) from what it was when it was last seen, starting from the moment
// Watch was called: a file left as it was calls nothing.

#include <functional>
#include <memory>
#include <string>

class TFileWatcher {
public:
    TFileWatcher();
    ~TFileWatcher();
    TFileWatcher(const TFileWatcher&) = delete;
    TFileWatcher& operator=(const TFileWatcher&) = delete;

    // Watches directory/name (directory absolute), replacing any earlier watch.
    // A directory that cannot be watched gives false, and nothing is watched.
    bool Watch(const std::string& directory, const std::string& name,
               std::function<void()> changed);
    // Watches nothing any more; the callback may call it.
    void Stop();
    bool Watching() const;
    // The file watched (directory/name), empty when nothing is.
    const std::string& Path() const;

    // Reads a whole file into bytes, at most limit bytes: 0, 1 when the file
    // holds more (bytes then holds the first limit), -1 when it cannot be
    // read (missing, not a regular file, no access).
    static int ReadFile(const std::string& path, std::size_t limit, std::string& bytes);
    // Reads the last size bytes of a file (all of a smaller one): 0, or -1
    // as ReadFile.
    static int ReadTail(const std::string& path, std::size_t size, std::string& bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> I;
};
