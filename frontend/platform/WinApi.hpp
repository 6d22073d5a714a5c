/*
 * Inline forwards that fetch Services() at each call and hand back its result unchanged, so no
 * state is kept here between calls.
 */
#pragma once
// The system calls of the front-end under their Windows names; each goes
// through the current PlatformServices.

#include <optional>
#include <string>
#include <string_view>

#include "PlatformServices.hpp"
#include "TCommandLine.hpp"
#include "WindowStyles.hpp"

// The whole TCommandLine is passed on, since the text alone would lose where the arguments begin
// and whether the form is direct.
inline int WinExec(const TCommandLine& line, int show) { return Services().WinExec(line, show); }

inline int MessageBox(TDialog* owner, std::string_view text, std::string_view caption,
                      unsigned style)
{
    return Services().MessageBox(owner, text, caption, style);
}

inline std::string GetWindowsDirectory() { return Services().GetWindowsDirectory(); }

// The optional result leaves room to tell a variable that is not set from one set to an empty
// text.
inline std::optional<std::string> GetEnvironment(std::string_view name)
{
    return Services().GetEnvironment(name);
}

inline void SelectDrive(int number) { Services().SelectDrive(number); }

inline int ChangeDirectory(std::string_view path) { return Services().ChangeDirectory(path); }

inline std::string GetCurrentDirectory() { return Services().GetCurrentDirectory(); }

inline std::string MakeAbsolute(std::string_view path) { return Services().MakeAbsolute(path); }

inline bool DirectoryTrusted(std::string_view path) { return Services().DirectoryTrusted(path); }
