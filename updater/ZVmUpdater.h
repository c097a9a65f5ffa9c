#pragma once
// The updater: once the client has ended, runs the setup program the client
// downloaded, deletes it and starts the client again, which then logs in by
// itself with the host, login and password it is given.
#include "platform/core/TZResult.h"
#include "platform/win/WinUtils.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TZRunParams;

// Pause before anything else and after each check that finds the client.
constexpr int ZUpdaterPauseMs = 200;
// How often the updater looks for the client before it gives up.
constexpr int ZUpdaterMaxProcessChecks = 10;
// The setup program runs silently.
inline const QString ZSetupParams = QStringLiteral("/silent /sp-");
// Started command lines are 8-bit text of at most this many characters.
constexpr int ZMaxCommandLine = 255;

// What the updater needs from the system; tests put fakes in its place.
struct TZUpdaterSystem
{
    std::function<void(int ms)> Sleep;
    std::function<bool(const QString &fileName)> IsProcessRunning;
    // Starts a program with its arguments, waiting for its end when asked;
    // raises EZRuntimeError "Ошибка при запуске приложения " + path, and on
    // the next line why, when it cannot.
    std::function<void(const QString &path, const QStringList &args, bool wait)> RunProgram;
    std::function<bool(const QString &path)> DeleteFile;

    // The real services: sleeps, the process list, program starts, file
    // removal.
    static TZUpdaterSystem Real();
};

// The two steps of one run of the updater, each done or refused with what
// the updater's start block shows when the step ends; the run's exit code is
// ZExitCode() (2 for a command line that does not parse).
// The setup: reads the run parameters from the command line, checks the
// setup program, waits for the client to end and runs the setup program.
// Done with an information when the client did not end (the setup is then
// not run, and the run goes on); refused with the error box (ZUpdaterErrorCaption,
// then why) on a line that does not parse, a missing parameter, a setup
// program that fails its check or cannot be started.
TZResult ZRunSetup(TZRunParams &params, const TZUpdaterSystem &system = TZUpdaterSystem::Real());
// After a setup step that was not refused: deletes the setup program and
// starts the client again; refused with the error box when it cannot start.
TZResult ZRestartClient(const TZRunParams &params, const TZUpdaterSystem &system = TZUpdaterSystem::Real());

// "Ошибка в приложении " + the updater's own file name + ".".
QString ZUpdaterErrorCaption();

// Whether a process runs whose executable has this file name; letters
// a-z and A-Z match either case, other characters only themselves.
bool IsProcessRunning(const QString &fileName);
// The same over a given process list.
bool IsProcessRunning(const QString &fileName, const QList<TZWinProcessEntry> &processes);

// The file name of a path: everything up to the last ":" and then up to the
// last "\" is removed.
QString StripFilePath(const QString &path);

// The arguments the command line '"' path '" ' params carries once it is
// cut to ZMaxCommandLine characters. A cut that would reach into the path or
// through a parameter would start something other than was asked for, so
// it raises "Ошибка при запуске приложения " + path instead.
QStringList ZCommandLineArgs(const QString &path, const QString &params);

// Raises "Ошибка при запуске приложения " + path, and on the next line why,
// unless the setup program is a file of the current user, writable by no one
// else, named like an update package, in the client's update folder under
// the temporary folder (itself the user's and writable by no one else).
void ZCheckSetupFile(const QString &setupPath, const QString &clientPath);
