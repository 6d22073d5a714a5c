#pragma once
// Small recording shell scripts that stand for the editor, the viewer and the
// batch files: each writes its working directory, its standard input and its
// argument words, one a line, into <script>.out.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct Recorded {
    std::string Directory;
    std::string Input;
    std::vector<std::string> Arguments;
};

inline void WriteRecorder(const std::filesystem::path& script)
{
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$0.out\"\n"
                             "{ pwd; command -p readlink /proc/$$/fd/0; for a in \"$@\"; do "
                             "printf '%s\\n' \"$a\"; done; } > \"$out.part\" && "
                             "command -p mv \"$out.part\" \"$out\"\n";
    ::chmod(script.c_str(), 0755);
}

// Waits (at most 10 s) for the script's record, reads it and removes it.
inline bool TakeRecord(const std::filesystem::path& script, Recorded& record)
{
    const std::filesystem::path out = script.string() + ".out";
    for (int k = 0; k < 1000 && !std::filesystem::exists(out); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    if (!in) return false;
    record = {};
    std::getline(in, record.Directory);
    std::getline(in, record.Input);
    for (std::string line; std::getline(in, line);) record.Arguments.push_back(line);
    std::filesystem::remove(out);
    return true;
}
