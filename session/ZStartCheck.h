#pragma once
// The start check of the client: the login by command line or by the
// login dialog, and after a dialog login the update offer, the download of
// the update package and the hand-over to the updater.
#include "foundation/ZVerCompare.h"
#include <QString>
#include <QStringList>
#include <functional>

class T_dmCON;
class TZSession;
class TfrmPW;

// What the start check does after a dialog login, by the login's update
// need and the user's automatic-update right.
enum TZUpdateOffer {
    uoNone,     // nothing is asked, the session goes on
    uoOptional, // asked; No lets the session go on
    uoRequired, // asked; No ends the program
};
TZUpdateOffer ZUpdateOfferOf(TZUpdateNeed ANeed, bool AIsAvtoUpdate);

// True: run the message loop (logged in, or not logged in and the program
// is to end through its main form); False: end now (the updater was
// started, or a required update was declined). The module's session's
// IsLoggedIn tells which.
bool ZCheckStart(T_dmCON &AConnection);

// "Update_" + program name + "_" + the server's update version + "_rn".
QString ZGetUpdateFileName(const TZSession &ASession);

// Shows the login dialog modally and returns its modal result; tests
// replace it. Returns the previous procedure.
using TZLoginDialogProc = std::function<int(TfrmPW &)>;
TZLoginDialogProc ZSetLoginDialogProc(TZLoginDialogProc AProc);

// Starts the updater without waiting; tests replace it. Returns the
// previous procedure.
using TZUpdaterStartProc = std::function<void(const QString &APath, const QStringList &AArgs)>;
TZUpdaterStartProc ZSetUpdaterStartProc(TZUpdaterStartProc AProc);

// The updater's arguments: host, login, the package and the client; the
// password goes in the environment, never on the command line.
QStringList ZUpdaterArgs(const QString &AHostName, const QString &AUserName, const QString &AFullUpdateName,
                         const QString &AFullAppName);
