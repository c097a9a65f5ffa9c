#pragma once
// Operating-system services the program needs: its own version (compiled
// into the build), the temporary folder, starting programs and the list of
// running processes.
#include <QList>
#include <QString>
#include <QStringList>

// "a.b.c.d" and "a.b" of this build.
QString ZWinExeFileVersion();
QString ZWinExeProductVersion();

// The temporary folder with a trailing separator.
QString ZWinTempPath();

// Starts a program with its own folder as working folder; the arguments
// reach it unchanged, one by one. With wait, returns when it has ended (no
// time limit). False with the reason, a sentence for the user, when it
// cannot be started.
bool ZWinStartProgram(const QString &program, const QStringList &arguments, bool wait, QString &error);

struct TZWinProcessEntry
{
    qint64 ProcessId = 0;
    QString ExeFile; // the executable's file name, without its folder
};

// The running processes that can be seen.
QList<TZWinProcessEntry> ZWinProcessList();

// Qt keeps per-user runtime files in the folder of XDG_RUNTIME_DIR. A
// session without one (a console login, a virtual display, a service) is
// given the folder Qt would fall back to, private to the user as Qt
// requires, so that no start warns about it. Call before the application
// object exists.
void ZWinEnsureRuntimeDir();

// Qt's dialogs write dates and times in the system's format of times, which
// Qt reads from the environment once, when the application starts. Makes
// that format Russian (LC_TIME), whatever the system is set to, and leaves
// the other categories of the locale as they were. Call before the
// application object exists.
void ZWinUseRussianTimeFormat();
