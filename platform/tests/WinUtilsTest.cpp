/*
 * Checks the system helpers against this test process itself: its entry in the process list, the
 * temporary folder, the version built from the VM_VERSION macros, and a start that fails with a
 * reason.
 */
#include "platform/win/WinUtils.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(WinUtils, ProcessListShowsThisProcess)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    bool found = false;
    // The entry carrying this process's id must name the test executable's file.
    for (const TZWinProcessEntry &entry : ZWinProcessList())
        if (entry.ProcessId == self)
            found = entry.ExeFile == exe;
    EXPECT_TRUE(found);
}

TEST(WinUtils, TemporaryFolderAndVersion)
{
    EXPECT_TRUE(ZWinTempPath().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(ZWinTempPath()).isDir());
    EXPECT_EQ(ZWinExeFileVersion(), QStringLiteral("%1.%2.%3.%4")
                                        .arg(VM_VERSION_MAJOR)
                                        .arg(VM_VERSION_MINOR)
                                        .arg(VM_VERSION_RELEASE)
                                        .arg(VM_VERSION_BUILD));
    QString error;
    // A path that is not there must fail with a non-empty reason.
    EXPECT_FALSE(ZWinStartProgram(QStringLiteral("/nonexistent/program"), {}, true, error));
    EXPECT_FALSE(error.isEmpty());
}
