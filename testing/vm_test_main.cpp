// Entry point of every test program: widget tests need an application
// object, and they always run offscreen, never on a real display, with a
// runtime folder as Qt wants one and Russian dates, as the program has them.
#include "platform/win/WinUtils.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZWinEnsureRuntimeDir();
    ZWinUseRussianTimeFormat();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
