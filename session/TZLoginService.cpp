/*
 * Runs the login against the application server and fills the session with its results. Login
 * clears the session, sends the client information once, then runs LoginRound. Each round fetches
 * a fresh server key and prefix, generates a new session cipher key and sends the RSA-enciphered
 * user, password, cipher key and MAC address. On success FromVariant decodes the reply, LoadReply
 * copies versions and levels into the session, and ApplyRefusals or the backup check may turn the
 * result into an error. Only a result still at lcOk marks the session logged in.
 */
#include "session/TZLoginService.h"
#include "foundation/ZWinUtils.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZLoad_Path.h"
#include "session/ZMac.h"
#include "session/ZSecrets.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Positions of the login reply.
enum : int {
    riBackup = 0,
    riServerVer = 1,
    riDBVer = 2,
    riZRef = 3,
    riZVmRn = 4,
    riUserOpt = 5,
    riZIgx = 6,
    riZDoc = 7,
    riUpdateNeed = 8,
    // Index 9 is skipped; nothing here reads it.
    riZAdd1 = 10,
};

// When this bit of the user options is clear, ApplyRefusals turns a required update into a refused
// login.
constexpr quint32 UserOptAvtoUpdate = 1u << 24;

QVariant ReplyItem(const QVariantList &items, int index)
{
    // An index past the end or a null element yields the integer 0, so a short reply reads as
    // false, "0" or 0 instead of failing.
    return index < items.size() && !items.at(index).isNull() ? items.at(index) : QVariant(0);
}

qint32 ReplyInt(const QVariantList &items, int index)
{
    return ReplyItem(items, index).toInt();
}

TZUpdateNeed ToUpdateNeed(qint32 need)
{
    // Any code outside unNone to unError_More, such as -1, falls back to unNone, for which
    // ApplyRefusals refuses nothing.
    return need >= unNone && need <= unError_More ? TZUpdateNeed(need) : unNone;
}

QString BackupWarning()
{
    return QStringLiteral("Внимание!") + CRLF + QStringLiteral("Не закончено резервное копирование.") + CRLF
           + QStringLiteral("Введенные данные пишутся во временный файл.") + CRLF
           + QStringLiteral("Эта проблема может привести к потере данных!") + CRLF
           + QStringLiteral("Сообщите об этом администратору!");
}

// The reference version of the database for the population rates.
TZFileVer PopRatesDBVer()
{
    TZFileVer version;
    // Login compares the database version against this one; an equal or newer database makes the
    // population rates available.
    version.Load(6, 4, 1, 1);
    return version;
}

} // namespace

QVariantList ZLoginClientInfo()
{
    return {VelmoraVerInfo().ClientFileVersion(), false, ZIsExpert, ZIsClientFlag, int(VelmoraVerInfo().VerTp())};
}

TZLoginReply TZLoginReply::FromVariant(const QVariant &reply)
{
    const QVariantList items = reply.toList();
    TZLoginReply r;
    r.IsBackup = ReplyItem(items, riBackup).toBool();
    r.ServerVer = ReplyItem(items, riServerVer).toString();
    r.DBVer = ReplyItem(items, riDBVer).toString();
    r.DBLevel_ZRef = ReplyInt(items, riZRef);
    r.DBLevel_ZVmRn = ReplyInt(items, riZVmRn);
    r.DBLevel_ZIgx = ReplyInt(items, riZIgx);
    r.DBLevel_ZDoc = ReplyInt(items, riZDoc);
    r.DBLevel_ZAdd1 = ReplyInt(items, riZAdd1);
    // The element is read as 64-bit and truncated to 32 bits before bit 24 is tested, so a value
    // such as 0x01000005 gives true.
    r.UserOpt_AvtoUpdate = (quint32(ReplyItem(items, riUserOpt).toLongLong()) & UserOptAvtoUpdate) != 0;
    r.UpdateNeed = ToUpdateNeed(ReplyInt(items, riUpdateNeed));
    return r;
}

TZLoginService::TZLoginService(IAppServer &server, TZSession &session) : FServer(server), FSession(session) {}

QString TZLoginService::RestartQuestion(const QString &user)
{
    return QStringLiteral("Пользователь с логином ") + user + QStringLiteral(" ") + CRLF
           + QStringLiteral("уже запущен на данном компьютере.") + CRLF + CRLF
           + QStringLiteral("Перезапустить данного пользователя?") + CRLF + CRLF
           + QStringLiteral("При перезапуске пользователя могут быть потеряны данные,") + CRLF
           + QStringLiteral("которые редактировал данный пользователь!");
}

QString TZLoginService::VersionMismatchText(const QString &clientVer, const QString &serverVer,
                                            const QString &serverText)
{
    QString text = QStringLiteral("Версия клиентского приложения Velmora") + VerNumTp() + QStringLiteral(" (")
                   + clientVer + QStringLiteral(")") + CRLF
                   + QStringLiteral("не соответствует версии серверного приложения приложения VmSr") + VerNumTp()
                   + QStringLiteral(" (") + serverVer + QStringLiteral(").");
    if (!serverText.isEmpty())
        text += CRLF + serverText;
    return text;
}

TZLoginResult TZLoginService::Login(const QString &user, const QString &password, const TAskRestart &askRestart,
                                    const QVariantList &clientInfo)
{
    // Cleared before anything is sent, so a failed or refused login leaves nothing of an earlier
    // one; ClientVer is reloaded because ApplyRefusals quotes it.
    FSession.ClearLogin();
    FSession.ClientVer.LoadFromString(VelmoraVerInfo().ClientFileVersion());
    const QVariantList info = clientInfo.isEmpty() ? ZLoginClientInfo() : clientInfo;
    {
        // Its code and text are not checked.
        QVariantList args{QVariant(info)};
        IVmServer6JDDisp(&FServer).Invoke(ZDisp::SetClientInfo, args);
    }
    TZLoginResult result;
    QVariant reply;
    // The first round sends restart 0 and every later one 1; the loop ends at the first code other
    // than lcAlreadyRunning, or when there is no callback or it answers false, and that code then
    // reaches the caller.
    for (qint32 restart = 0;; restart = 1) {
        LoginRound(user, password, restart, info, result, reply);
        if (result.Code != lcAlreadyRunning || !askRestart || !askRestart(RestartQuestion(user)))
            break;
    }
    // A message result skips reply decoding and the refusals and is returned as the server sent
    // it, with the session still cleared.
    if (result.Code == lcMessage)
        return result;

    if (result.Code == lcOk) {
        // With a null reply, Reply keeps its defaults, so IsBackup is false and UpdateNeed is
        // unNone and no refusal applies.
        if (!reply.isNull()) {
            result.Reply = TZLoginReply::FromVariant(reply);
            LoadReply(result.Reply);
        }
        // Set before the refusals, so it stays set even when the login is turned into an error.
        FSession.IsPopRatesAvailable = TZFileVer::CompareVer(FSession.DBVer, PopRatesDBVer(), true) >= 0;
        ApplyRefusals(result);
        if (result.Reply.IsBackup) {
            result.Code = lcError;
            // The warning follows the server's text and any refusal text already in result.Text.
            result.Text += CRLF + CRLF + BackupWarning();
        }
    }
    // Checked again because the refusals or the backup check may have changed the code.
    if (result.Code == lcOk) {
        FSession.WorkUserCD = result.WorkUserCD;
        FSession.IsUserArea = result.IsUserArea;
        FSession.IsDataEncryption = result.IsDataEncryption;
        FSession.IsAdminLogin = result.IsAdmin;
        FSession.IsLoggedIn = true;
    }
    return result;
}

// One round: a fresh key, prefix and session key, then the login call.
void TZLoginService::LoginRound(const QString &user, const QString &password, qint32 restart,
                                const QVariantList &clientInfo, TZLoginResult &result, QVariant &reply)
{
    QVariantList keys;
    // Each round asks for new keys, so a restart round reuses neither the previous key, prefix nor
    // session cipher key.
    IVmServer6JDDisp(&FServer).Invoke(ZDisp::GetLoginKeys, keys);
    FSession.RsaKeys.SetPublicKey(ZCheckedServerKey(ZDecodeServerText(ZDispOut(keys, ZArg::GetLoginKeys::KeyText))));
    const QString prefix = ZDecodeServerText(ZDispOut(keys, ZArg::GetLoginKeys::Prefix));
    FSession.Cipher.GenKey();
    QString mac;
    ZGetMacAddress(mac);
    // Every secret is enciphered with the public key and prefix of this round; the restart flag
    // and the client information are sent as they are.
    QVariantList args{ZEncryptSecret(FSession.RsaKeys, prefix, user),
                      ZEncryptSecret(FSession.RsaKeys, prefix, password),
                      ZEncryptSecret(FSession.RsaKeys, prefix, FSession.Cipher.KeyAsStr()),
                      ZEncryptSecret(FSession.RsaKeys, prefix, mac),
                      restart,
                      QVariant(clientInfo)};
    IVmServer6JDDisp(&FServer).Invoke(ZDisp::Login, args);
    // The out values are read whatever the code, so each round overwrites the fields of the
    // previous one in result.
    result.WorkUserCD = ZDispOut(args, ZArg::Login::UserCode).toInt();
    result.IsUserArea = ZDispOut(args, ZArg::Login::UserArea).toBool();
    result.IsDataEncryption = ZDispOut(args, ZArg::Login::DataEncryption).toBool();
    result.IsAdmin = ZDispOut(args, ZArg::Login::Admin).toBool();
    reply = ZDispOut(args, ZArg::Login::Reply);
    result.Code = ZDispOut(args, ZArg::Login::Code).toInt();
    result.Text = ZDispOut(args, ZArg::Login::Text).toString();
}

void TZLoginService::LoadReply(const TZLoginReply &reply)
{
    // Only versions and levels go to the session here; Login copies the user and rights after the
    // refusals.
    FSession.ServerVer.LoadFromString(reply.ServerVer);
    FSession.DBVer.LoadFromString(reply.DBVer);
    FSession.DBLevel_ZRef = reply.DBLevel_ZRef;
    FSession.DBLevel_ZVmRn = reply.DBLevel_ZVmRn;
    FSession.DBLevel_ZIgx = reply.DBLevel_ZIgx;
    FSession.DBLevel_ZDoc = reply.DBLevel_ZDoc;
    FSession.DBLevel_ZAdd1 = reply.DBLevel_ZAdd1;
}

// An update the user may not install, or a server older than the client.
void TZLoginService::ApplyRefusals(TZLoginResult &result) const
{
    const TZLoginReply &reply = result.Reply;
    const QString clientVer = FSession.ClientVer.FileVersion();
    const QString serverVer = FSession.ServerVer.FileVersion();
    // A required update refuses the login only without the auto-update option; unError_More always
    // refuses. Both keep the server's text inside the mismatch text.
    if ((reply.UpdateNeed == unYes || reply.UpdateNeed == unYes_AdminRequest) && !reply.UserOpt_AvtoUpdate) {
        result.Code = lcError;
        result.Text = VersionMismatchText(clientVer, serverVer, result.Text) + CRLF
                      + QStringLiteral("Установите обновление приложения Velmora") + VerNumTp();
    } else if (reply.UpdateNeed == unError_More) {
        result.Code = lcError;
        result.Text = VersionMismatchText(clientVer, serverVer, result.Text) + CRLF
                      + QStringLiteral("Клиент обращается к старой версии сервера!");
    }
}
