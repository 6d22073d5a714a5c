// Test main of the front-end: the GUI runs on Qt's offscreen platform, with
// no platform theme, so Qt's own dialogs are used. The same program also
// serves as the child that saves a history record (SaveRecordChild.hpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SaveRecordChild.hpp"
#include "myfichier.hpp"

int RunSaveRecordChild(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], kSaveRecordOption) != 0) return -1;
    myfichier history;
    history.SetName(argv[2]);
    const auto format = static_cast<std::int16_t>(std::stoi(argv[4]));
    const auto language = static_cast<std::int16_t>(std::stoi(argv[5]));
    return history.SaveRecord(argv[3], format, language) == 1 ? 0 : kSaveFailed;
}

int main(int argc, char** argv)
{
    if (const int status = RunSaveRecordChild(argc, argv); status >= 0) return status;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
