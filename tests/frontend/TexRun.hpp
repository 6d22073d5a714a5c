#pragma once
// Runs TeX Live's tex, etex or latex on a small document, as the composing
// scripts do (non-stop mode, the document read as ./NAME), and gives its log.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temp_dir.hpp"

struct TexRun {
    std::string Engine = "latex";
    bool FileLineError = false;
    // What TeX reads first, e.g. \input{./foo}.
    std::string Line;
    // -jobname, when the job is not named after the file read.
    std::optional<std::string> JobName;
    std::map<std::string, std::string> Environment;
    // TeX's own (error-stop) mode, with these answers typed at its prompts;
    // unset: non-stop mode.
    std::optional<std::string> Answers;
};

// Writes the files (name relative to directory -> text), making the
// directories they are in.
inline void WriteFiles(const std::filesystem::path& directory,
                       const std::map<std::string, std::string>& files)
{
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((directory / name).parent_path());
        test_support::write_file(directory / name, text);
    }
}

// Writes the files (as WriteFiles), runs TeX in the directory and returns the
// bytes of JOB.log (empty when TeX wrote none).
inline std::string ComposeForLog(const std::filesystem::path& directory,
                                 const std::map<std::string, std::string>& files, const TexRun& run,
                                 const std::string& job)
{
    WriteFiles(directory, files);
    test_support::ChildJob child;
    child.program = run.Engine;
    if (!run.Answers) child.args.push_back("-interaction=nonstopmode");
    if (run.FileLineError) child.args.push_back("-file-line-error");
    if (run.JobName) child.args.push_back("-jobname=" + *run.JobName);
    child.args.push_back(run.Line);
    child.cwd = directory;
    if (run.Answers)
        child.stdin_text = *run.Answers;
    else
        child.stdin_path = "/dev/null";
    child.env = run.Environment;
    test_support::run_child(child);
    const std::filesystem::path log = directory / (job + ".log");
    return std::filesystem::exists(log) ? test_support::read_file(log) : std::string();
}
