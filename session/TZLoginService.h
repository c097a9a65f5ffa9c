#pragma once
// The login handshake without a dialog: the client information (345), then
// rounds of the server's key and prefix (314) and the login itself (337)
// with every secret RSA-enciphered, repeated with the restart flag while the
// server reports the user as already running and the caller agrees. The
// reply is read, the client-side refusals applied and the results stored
// in the session. Nothing is shown: the restart question goes to the
// caller's answer, and the caller shows the result.
#include "foundation/ZVerCompare.h"
#include "platform/remote/ResultCodes.h"
#include <QString>
#include <QVariant>
#include <functional>

class IAppServer;
class TZSession;

// The client's properties sent at login: version, False, the expert and
// client switches, the edition.
QVariantList ZLoginClientInfo();

// Result codes of the login with a meaning of their own.
enum : qint32 {
    lcOk = 0,
    lcWrongUser = 1,
    lcBusy = 3,
    lcActive = 6,
    lcError = ZVmSr_Error,
    lcMessage = ZVmSr_Message,
    lcAlreadyRunning = ZVmSr_AlreadyExists,
};

// The elements of the login reply that the client uses.
struct TZLoginReply
{
    bool IsBackup = false;
    QString ServerVer;
    QString DBVer;
    qint32 DBLevel_ZRef = 0;
    qint32 DBLevel_ZVmRn = 0;
    qint32 DBLevel_ZIgx = 0;
    qint32 DBLevel_ZDoc = 0;
    qint32 DBLevel_ZAdd1 = 0;
    bool UserOpt_AvtoUpdate = false;
    TZUpdateNeed UpdateNeed = unNone;

    // An element beyond the reply's end, or not a number, counts as 0.
    static TZLoginReply FromVariant(const QVariant &reply);
};

struct TZLoginResult
{
    qint32 Code = lcError;
    QString Text;
    qint32 WorkUserCD = 0;
    bool IsUserArea = false;
    bool IsDataEncryption = false;
    bool IsAdmin = false;
    // Read only from a successful login with a reply.
    TZLoginReply Reply;
};

class TZLoginService
{
public:
    // Asked with the question text when the user is already running;
    // true restarts him.
    using TAskRestart = std::function<bool(const QString &question)>;

    TZLoginService(IAppServer &server, TZSession &session);

    // The session forgets its previous login first. On success (code 0) the
    // session holds the user, rights, versions, levels and the new session
    // key. A message code (ZVmSr_Message) comes back as the server sent it; the caller closes
    // the connection. Without askRestart the user is never restarted.
    // Transport errors and malformed keys raise.
    // An empty clientInfo sends this client's (ZLoginClientInfo).
    TZLoginResult Login(const QString &user, const QString &password, const TAskRestart &askRestart = {},
                        const QVariantList &clientInfo = {});

    static QString RestartQuestion(const QString &user);
    // The version-mismatch text; the server's text follows when not empty.
    static QString VersionMismatchText(const QString &clientVer, const QString &serverVer, const QString &serverText);

private:
    void LoginRound(const QString &user, const QString &password, qint32 restart, const QVariantList &clientInfo,
                    TZLoginResult &result, QVariant &reply);
    void LoadReply(const TZLoginReply &reply);
    void ApplyRefusals(TZLoginResult &result) const;

    IAppServer &FServer;
    TZSession &FSession;
};
