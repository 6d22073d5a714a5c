#pragma once
// Data of the common file dialogs.

#include <cstdint>
#include <string>

class TOpenSaveDialog {
public:
    struct TData {
        static constexpr std::uint32_t HideReadOnly = 0x0004u;
        static constexpr std::uint32_t PathMustExist = 0x0800u;
        static constexpr std::uint32_t FileMustExist = 0x1000u;

        TData(std::uint32_t flags, std::string filter, std::string initialDir, std::string defExt)
            : Flags(flags), Filter(std::move(filter)), InitialDir(std::move(initialDir)),
              DefExt(std::move(defExt))
        {
        }

        std::uint32_t Flags;
        // Pairs of description and pattern, every part followed by "|".
        std::string Filter;
        // Empty: the current directory.
        std::string InitialDir;
        std::string DefExt;
        // The chosen path, given whole.
        std::string FileName;
    };
};
