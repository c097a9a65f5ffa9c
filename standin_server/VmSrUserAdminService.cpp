/*
 * Serves the account administration calls: adding, changing and deleting accounts, listing and
 * closing logged-in sessions, choosing whose districts are shown, and saving a user's own options.
 * The account calls share one path. RequireAdmin runs first, then DecipherAccount for the
 * enciphered full name, login and password, then CheckAccountValues and ZNormaliseAccount on type
 * and rights. The writes then run in one TVmSrTransaction, which WriteAreas can end early by
 * refusing. Calls that look at other sessions get the dispatcher through a captured pointer, and
 * they mark or end those sessions through TVmSrUserState or EndByServer.
 */
#include "standin_server/VmSrUserAdminService.h"
#include "codec/ZAccountRights.h"
#include "codec/ZSystem.h"
#include "codec/ZTypedStream.h"
#include "platform/core/TZVarArray.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrLoginService.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrSessionService.h"
#include "standin_server/VmSrUserService.h"
#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

constexpr qint16 AdminUType = 30;
constexpr qint16 SysdbaUserCd = 1; // the main administrator: never closed from the list
constexpr int MaxFIO = 38;
constexpr int MaxLogin = 31;
constexpr int MaxPassword = 32;
// Answer codes besides ZVmSr_Ok and ZVmSr_Error: CodeBusy for a session that may not be closed,
// CodeActive for an account in use.
constexpr qint32 CodeBusy = 1;
constexpr qint32 CodeActive = 4;
// Salt length in bytes. WritePassword fills it as SaltSize / 4 = 4 random 32-bit words, so it must
// stay a multiple of 4.
constexpr int SaltSize = 16;

const QString NoRightsText = QStringLiteral("Недостаточно прав для администрирования пользователей");

struct TAccount
{
    bool Exists = false;
    qint16 UType = 0;
    QString UName;
};

// Exists stays false and UType 0 when no row has the code, so a missing caller counts as no
// administrator.
TAccount ReadAccount(TVmSrDatabase &db, qint32 userCd)
{
    TAccount account;
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT UType, UName FROM USERINFO WHERE CD = ?"));
    query.Bind(1, userCd);
    if (query.Step()) {
        account.Exists = true;
        account.UType = qint16(query.Value(0).toInt());
        account.UName = query.Value(1).toString();
    }
    return account;
}

// The caller's own type; administrators have 30 and above.
qint16 CallerUType(TVmSrCall &call)
{
    // Read from the database on every call, so a type changed during a session takes effect at
    // once.
    return ReadAccount(call.Db, call.Session.UserCd()).UType;
}

// False, with the refusal as the call's answer, unless the caller is an
// administrator.
bool RequireAdmin(TVmSrCall &call)
{
    if (CallerUType(call) >= AdminUType)
        return true;
    call.SetCode(ZVmSr_Error, NoRightsText);
    return false;
}

// Whether another session than the caller's works under the user's code. A
// session the server ended, whose connection stays a while for its program
// to hear of the end, is no active user.
bool IsActiveElsewhere(const TVmSrDispatcher &dispatcher, const TVmSrSession &caller, qint32 userCd)
{
    // The caller's own session is skipped, so a user may edit their own account while logged in.
    for (const TVmSrSession *session : dispatcher.Sessions())
        if (session != &caller && session->LoggedIn() && session->UserCd() == userCd
            && session->EndReason() == TVmSrSession::TEndReason::None)
            return true;
    return false;
}

bool IsValidLogin(const QString &login)
{
    // Matched after DecipherAccount upper-cases the login. "ivanov_2" becomes "IVANOV_2" and
    // passes, while letters outside A–Z, spaces or 32 characters fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9_]{1,%1}$").arg(MaxLogin));
    return pattern.match(login).hasMatch();
}

bool IsValidFIO(const QString &fio)
{
    // The blank test uses the trimmed text, the length limit the untrimmed one.
    return !fio.trimmed().isEmpty() && fio.size() <= MaxFIO;
}

// The districts argument: null or an empty array means none.
bool ReadAreas(const QVariant &value, QList<qint32> &areas)
{
    areas.clear();
    if (value.isNull())
        return true;
    // A value that is not an array, or that ToIntegers cannot convert, is refused rather than read
    // as empty.
    if (!value.canConvert<TZVarArray>())
        return false;
    const TZVarArray array = value.value<TZVarArray>();
    if (array.ElemCount() == 0)
        return true;
    if (!array.ToIntegers(areas))
        return false;
    for (const qint32 area : areas)
        if (area < 0 || area > SHRT_MAX)
            return false;
    return true;
}

// The code 0 ("все районы") stands for every district, which an account
// holds by having no rows; any other is a stored district. False with the
// refusal set when one is not (the caller's transaction then undoes it).
bool WriteAreas(TVmSrCall &call, qint32 userCd, const QList<qint32> &areas)
{
    // Old rows go first, so the stored list is replaced, not merged.
    TVmSrQuery clear(call.Db.Handle(), QStringLiteral("DELETE FROM USERAREA WHERE UserCd = ?"));
    clear.Bind(1, userCd);
    clear.Exec();
    // With 0 anywhere in the list, for example {3, 0, 7}, no rows are written and the account
    // holds every district.
    if (areas.contains(0))
        return true;
    for (const qint32 area : areas) {
        TVmSrQuery insert(call.Db.Handle(),
                          QStringLiteral("INSERT OR IGNORE INTO USERAREA (UserCd, AreaCd) VALUES (?, ?)"));
        insert.Bind(1, userCd).Bind(2, area);
        insert.Exec();
    }
    // The check's EDatabaseError becomes the call's refusal instead of leaving this function.
    try {
        ZVmSrCheckReferredRowsStand(call.Db, QStringLiteral("USERAREA"), QStringLiteral("UserCd = ?"), {userCd});
    } catch (const EDatabaseError &e) {
        call.SetCode(ZVmSr_Error, e.Message());
        return false;
    }
    return true;
}

void WritePassword(TVmSrDatabase &db, qint32 userCd, const QString &password)
{
    // A fresh salt on every write, so setting the same password again stores a different hash.
    QByteArray salt(SaltSize, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltSize / 4);
    TVmSrQuery update(db.Handle(), QStringLiteral("UPDATE USERINFO SET PwdSalt = ?, PwdHash = ? WHERE CD = ?"));
    update.Bind(1, salt).Bind(2, ZVmSrPasswordHash(password, salt)).Bind(3, userCd);
    update.Exec();
}

// The secrets of an account call: full name, login and password, all behind
// the prefix fetched for this call.
struct TAccountSecrets
{
    QString FIO;
    QString Login;
    QString Password;
};

bool DecipherAccount(TVmSrCall &call, TAccountSecrets &secrets)
{
    const TVmSrSecrets wire(call.Session);
    try {
        // One TVmSrSecrets deciphers all three values; a failure in any of them refuses the whole
        // call.
        secrets.FIO = wire.Decipher(call.Bytes(ZArgAny::FIO));
        secrets.Login = wire.Decipher(call.Bytes(ZArgAny::Login)).toUpper();
        secrets.Password = wire.Decipher(call.Bytes(ZArgAny::Password));
    } catch (const std::exception &) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка расшифровки данных"));
        return false;
    }
    return true;
}

// Checks what every account call sends; false with the refusal set.
bool CheckAccountValues(TVmSrCall &call, qint16 uType, const TAccountSecrets &secrets, const QVariant &areasArg,
                        QList<qint32> &areas)
{
    QString error;
    // The checks run in this order, and only the first failure is reported.
    if (!IsValidFIO(secrets.FIO))
        error = QStringLiteral("Неверно заполнено поле \"Фамилия, Имя, Отчество\"");
    else if (!IsValidLogin(secrets.Login))
        error = QStringLiteral("Неверно заполнено поле \"Имя пользователя (логин)\"");
    else if (secrets.Password.size() > MaxPassword)
        error = QStringLiteral("Пароль длиннее %1 символов").arg(MaxPassword);
    else if (uType <= 0)
        error = QStringLiteral("Не задан тип пользователя");
    else if (uType > CallerUType(call))
        error = QStringLiteral("Нельзя дать пользователю тип выше своего");
    else if (!ReadAreas(areasArg, areas))
        error = QStringLiteral("Неверный список районов");
    if (error.isEmpty())
        return true;
    call.SetCode(ZVmSr_Error, error);
    return false;
}

// 17: a new account with its options and districts.
QVariant User_Add(TVmSrCall &call)
{
    if (!RequireAdmin(call))
        return QVariant();
    TAccountSecrets secrets;
    if (!DecipherAccount(call, secrets))
        return QVariant();
    qint16 uType = call.Small(ZArg::User_Add::UType);
    QList<qint32> areas;
    if (!CheckAccountValues(call, uType, secrets, call.Arg(ZArg::User_Add::Areas), areas))
        return QVariant();
    quint32 rights = quint32(call.Int(ZArg::User_Add::Rights));
    // Type and rights are normalised after the checks, so the stored pair is the normalised one.
    ZNormaliseAccount(uType, rights);
    // An empty password is refused only here; User_Save reads it as keeping the old one.
    if (secrets.Password.isEmpty()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Не задан пароль"));
        return QVariant();
    }
    // This server keeps one list of logins: an existing one is not taken over.
    TVmSrQuery existing(call.Db.Handle(), QStringLiteral("SELECT CD FROM USERINFO WHERE UName = ?"));
    existing.Bind(1, secrets.Login);
    if (existing.Step()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Пользователь с логином %1 уже есть в программе").arg(secrets.Login));
        return QVariant();
    }

    TVmSrTransaction transaction(call.Db);
    // The new code is one past the highest: 13 when codes go up to 12, and 1 with no accounts. A
    // freed code below the highest is not reused.
    TVmSrQuery next(call.Db.Handle(), QStringLiteral("SELECT COALESCE(MAX(CD), 0) + 1 FROM USERINFO"));
    next.Step();
    const qint32 newCd = next.Value(0).toInt();
    // Returning before Commit leaves the transaction to undo. User codes are held as qint16 in
    // UserOpt_Save and UserArea_Begin, so 32768 and above are refused.
    if (newCd > SHRT_MAX) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Нет свободного кода пользователя"));
        return QVariant();
    }
    TVmSrQuery insert(call.Db.Handle(), QStringLiteral("INSERT INTO USERINFO (CD, UType, USysOpt, UFIO, UName) "
                                                       "VALUES (?, ?, ?, ?, ?)"));
    insert.Bind(1, newCd).Bind(2, uType).Bind(3, qint32(rights)).Bind(4, secrets.FIO);
    insert.Bind(5, secrets.Login);
    insert.Exec();
    WritePassword(call.Db, newCd, secrets.Password);
    TVmSrQuery options(call.Db.Handle(), QStringLiteral("INSERT INTO USEROPT (CD, URegion, UDefaultMode, UUserOpt) "
                                                        "VALUES (?, ?, ?, 0)"));
    // The options row takes region and default mode from the call; UUserOpt starts at 0.
    options.Bind(1, newCd).Bind(2, call.Int(ZArg::User_Add::Region)).Bind(3, call.Small(ZArg::User_Add::DefaultMode));
    options.Exec();
    if (!WriteAreas(call, newCd, areas))
        return QVariant();
    transaction.Commit();

    call.Set(ZArg::User_Add::NewCode, newCd);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 36: changes an account; the login stays what it is, an empty password
// keeps the old one.
QVariant User_Save(TVmSrCall &call, const TVmSrDispatcher &dispatcher)
{
    if (!RequireAdmin(call))
        return QVariant();
    TAccountSecrets secrets;
    if (!DecipherAccount(call, secrets))
        return QVariant();
    const qint32 userCd = call.Int(ZArg::User_Save::UserCode);
    const TAccount account = ReadAccount(call.Db, userCd);
    if (!account.Exists) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Пользователь не найден"));
        return QVariant();
    }
    // The stored login is compared with the upper-cased one sent, so the client must send the
    // account's login unchanged.
    if (account.UName != secrets.Login) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Логин пользователя изменить нельзя"));
        return QVariant();
    }
    // A caller may not change an account whose type is higher than their own.
    if (account.UType > CallerUType(call)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Недостаточно прав для доступа к информации!"));
        return QVariant();
    }
    qint16 uType = call.Small(ZArg::User_Save::UType);
    QList<qint32> areas;
    if (!CheckAccountValues(call, uType, secrets, call.Arg(ZArg::User_Save::Areas), areas))
        return QVariant();
    quint32 rights = quint32(call.Int(ZArg::User_Save::Rights));
    ZNormaliseAccount(uType, rights);
    // Refused with CodeActive, before any write, while the account is logged in from another live
    // session.
    if (IsActiveElsewhere(dispatcher, call.Session, userCd)) {
        call.SetCode(CodeActive);
        return QVariant();
    }

    TVmSrTransaction transaction(call.Db);
    TVmSrQuery update(call.Db.Handle(), QStringLiteral("UPDATE USERINFO SET UType = ?, USysOpt = ?, UFIO = ? "
                                                       "WHERE CD = ?"));
    update.Bind(1, uType).Bind(2, qint32(rights));
    update.Bind(3, secrets.FIO).Bind(4, userCd);
    update.Exec();
    // An empty password leaves PwdSalt and PwdHash as they are.
    if (!secrets.Password.isEmpty())
        WritePassword(call.Db, userCd, secrets.Password);
    if (!WriteAreas(call, userCd, areas))
        return QVariant();
    transaction.Commit();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 18: deletes an account with its options, districts and recent patients.
QVariant User_Delete(TVmSrCall &call, const TVmSrDispatcher &dispatcher)
{
    if (!RequireAdmin(call))
        return QVariant();
    QString login;
    try {
        login = TVmSrSecrets(call.Session).Decipher(call.Bytes(ZArg::User_Delete::Login)).toUpper();
    } catch (const std::exception &) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка расшифровки данных"));
        return QVariant();
    }
    const qint32 userCd = call.Int(ZArg::User_Delete::UserCode);
    const TAccount account = ReadAccount(call.Db, userCd);
    // Both code and login must match the stored row, so a code whose login no longer matches is
    // not deleted.
    if (!account.Exists || account.UName != login) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Пользователь не найден"));
        return QVariant();
    }
    // Any account of administrator type is kept, not only the main administrator.
    if (account.UType >= AdminUType) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Пользователя \"администратор\" удалить нельзя"));
        return QVariant();
    }
    // Deleting one's own account also answers CodeActive.
    if (userCd == call.Session.UserCd() || IsActiveElsewhere(dispatcher, call.Session, userCd)) {
        call.SetCode(CodeActive);
        return QVariant();
    }
    TVmSrTransaction transaction(call.Db);
    // Dependent rows go before the USERINFO row itself.
    for (const char *sql : {"DELETE FROM USERAREA WHERE UserCd = ?", "DELETE FROM USEROPT WHERE CD = ?",
                            "DELETE FROM USERHIST WHERE UserCd = ?", "DELETE FROM USERINFO WHERE CD = ?"}) {
        TVmSrQuery remove(call.Db.Handle(), QString::fromLatin1(sql));
        remove.Bind(1, userCd);
        remove.Exec();
    }
    // Its ended sessions save no recent patients after this transaction,
    // which holds the registry's write lock against theirs.
    for (TVmSrSession *session : dispatcher.Sessions())
        if (session->LoggedIn() && session->UserCd() == userCd)
            session->State<TVmSrUserState>().AccountDeleted = true;
    transaction.Commit();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 324: "Provider_UserArea" returns the given user's districts; the
// administrator may ask for any account, others for their own only.
QVariant UserArea_Begin(TVmSrCall &call)
{
    const qint32 userCd = call.Int(ZArg::UserArea_Begin::UserCode);
    // Only an administrator may name another user's code; the refusal is thrown as EZRuntimeError
    // rather than set as the call's code.
    if (userCd != call.Session.UserCd() && CallerUType(call) < AdminUType)
        throw EZRuntimeError(NoRightsText);
    TVmSrUserState &state = call.Session.State<TVmSrUserState>();
    state.AreaPrepared = true;
    // Kept in the session state; UserArea_End clears only the flag, and AreaUserCd stays.
    state.AreaUserCd = qint16(userCd);
    return QVariant();
}

// 325
QVariant UserArea_End(TVmSrCall &call)
{
    call.Session.State<TVmSrUserState>().AreaPrepared = false;
    return QVariant();
}

// 306: the session user's own options row and, when one came, a new
// password.
QVariant UserOpt_Save(TVmSrCall &call)
{
    QString password;
    const QByteArray passwordWire = call.Bytes(ZArg::UserOpt_Save::Password);
    if (!passwordWire.isEmpty()) {
        try {
            password = TVmSrSecrets(call.Session).Decipher(passwordWire);
        } catch (const std::exception &) {
            call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка расшифровки данных"));
            return QVariant();
        }
        if (password.size() > MaxPassword) {
            call.SetCode(ZVmSr_Error, QStringLiteral("Пароль длиннее %1 символов").arg(MaxPassword));
            return QVariant();
        }
    }
    // The delta is deciphered with the session cipher only when data encryption is on; the
    // password goes through TVmSrSecrets instead.
    QByteArray delta = call.Bytes(ZArg::UserOpt_Save::Delta);
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Decipher(delta);
    const qint16 userCd = call.Session.UserCd();
    TVmSrDeltaTarget target;
    target.Table = QStringLiteral("USEROPT");
    target.KeyFields = {QStringLiteral("CD")};
    target.Check = [userCd](const TDeltaPacket &packet, const TDeltaChange &change) {
        // Only modifications pass, and both the old and the new CD must be the session's user, so
        // a row can be neither added, deleted nor moved to another account.
        if (change.Kind != dkModify || ZVmSrDeltaValue(packet, change.Orig, QStringLiteral("CD")).toInt() != userCd
            || ZVmSrDeltaValue(packet, change.Cur, QStringLiteral("CD")).toInt() != userCd)
            throw EDatabaseError(QStringLiteral("Можно изменить только свои настройки"));
    };
    try {
        // Options and password are written in one transaction. An exception from either leaves it
        // before Commit and is answered with its message.
        TVmSrTransaction transaction(call.Db);
        if (!delta.isEmpty())
            ZVmSrApplyDelta(call.Db, target, delta);
        if (!password.isEmpty())
            WritePassword(call.Db, userCd, password);
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка при сохранении настроек: ") + e.Message());
    }
    return QVariant();
}

// Date-time as days since 30.12.1899.
double OleDateTime(const QDateTime &value)
{
    // Whole days from the epoch plus the fraction of the day; 31.12.1899 at noon gives 1 +
    // 43200000 / 86400000 = 1.5.
    return double(QDate(1899, 12, 30).daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

// 346: every logged-in session as a list of connected-user records, always
// enciphered with the caller's session key.
QVariant Users_GetState(TVmSrCall &call, const TVmSrDispatcher &dispatcher)
{
    if (!RequireAdmin(call))
        return QVariant();
    const double serverTime = ZVmSrNow();
    QByteArray list;
    QBuffer buffer(&list);
    buffer.open(QIODevice::WriteOnly);
    TZTypedWriter writer(buffer);
    QList<const TVmSrSession *> sessions;
    // Sessions are collected first so that the count written before the records matches them.
    for (const TVmSrSession *session : dispatcher.Sessions())
        if (session->LoggedIn())
            sessions.append(session);
    writer.WriteInteger(qint32(sessions.size()));
    for (const TVmSrSession *session : sessions) {
        const bool restarted = session->EndReason() == TVmSrSession::TEndReason::Restarted;
        const bool closed = session->EndReason() == TVmSrSession::TEndReason::ClosedByAdmin;
        // The login is read from USERINFO for each session; an account deleted meanwhile gives an
        // empty name.
        writer.WriteString(ReadAccount(call.Db, session->UserCd()).UName);
        writer.WriteInteger(session->UserCd());
        writer.WriteInteger(session->UserIndex());
        // Every record carries the same server time, read once above.
        writer.WriteDate(serverTime);
        writer.WriteDate(OleDateTime(session->StartTime()));
        writer.WriteDate(OleDateTime(session->TimerTime()));
        // The first flag is false only for a session ended as Restarted. The second flag and the
        // text are set only for one closed by an administrator.
        writer.WriteBoolean(!restarted);
        writer.WriteBoolean(closed);
        writer.WriteString(closed ? session->EndText() : QString());
    }
    buffer.close();
    if (!call.Session.Cipher()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Сеанс не имеет ключа шифрования"));
        return QVariant();
    }
    // Enciphered in place; Count is the byte size after enciphering.
    call.Session.Cipher()->Encipher(list);
    call.Set(ZArg::Users_GetState::List, list);
    call.Set(ZArg::Users_GetState::Count, qint32(list.size()));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// Ends a session from the administrator's side: its next calls answer 8,
// and what it held is freed.
void CloseSession(TVmSrCall &call, TVmSrSession &session, const QString &message)
{
    QString text = QStringLiteral("Сеанс закрыт администратором");
    // A blank message adds nothing. Otherwise its trimmed text follows a colon, so "  later "
    // gives the base text plus ": later".
    if (!message.trimmed().isEmpty())
        text += QStringLiteral(": ") + message.trimmed();
    call.EndByServer(session, TVmSrSession::TEndReason::ClosedByAdmin, text);
}

// 376: closes one session by its index, or with -1 every session but the
// main administrator's and the caller's own.
QVariant User_Close(TVmSrCall &call, const TVmSrDispatcher &dispatcher)
{
    if (!RequireAdmin(call))
        return QVariant();
    const qint32 index = call.Int(ZArg::User_Close::UserIndex);
    const QString message = call.Text(ZArg::User_Close::Message);
    // -1 closes every logged-in session except the caller's and any of user code 1, and answers
    // success even when none was closed.
    if (index == -1) {
        for (TVmSrSession *session : dispatcher.Sessions())
            if (session->LoggedIn() && session != &call.Session && session->UserCd() != SysdbaUserCd)
                CloseSession(call, *session, message);
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    }
    for (TVmSrSession *session : dispatcher.Sessions()) {
        // The first logged-in session with this index is the one acted on; sessions not logged in
        // are skipped.
        if (session->UserIndex() != index || !session->LoggedIn())
            continue;
        if (session->UserCd() == SysdbaUserCd || session == &call.Session) {
            call.SetCode(CodeBusy, QStringLiteral("Этот сеанс закрыть нельзя"));
            return QVariant();
        }
        CloseSession(call, *session, message);
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    }
    call.SetCode(ZVmSr_Error, QStringLiteral("Пользователь с индексом %1 не работает").arg(index));
    return QVariant();
}

} // namespace

void ZVmSrRegisterUserAdminService(TVmSrDispatcher &dispatcher)
{
    // Captured by the lambdas that need the session list; the four calls that walk it are
    // registered with TVmSrShares::Sessions.
    const TVmSrDispatcher *sessions = &dispatcher;
    dispatcher.RegisterMethod(ZDisp::User_Add, TVmSrAccess::LoggedIn, User_Add);
    dispatcher.RegisterMethod(
        ZDisp::User_Save, TVmSrAccess::LoggedIn, [sessions](TVmSrCall &c) { return User_Save(c, *sessions); },
        TVmSrShares::Sessions);
    dispatcher.RegisterMethod(
        ZDisp::User_Delete, TVmSrAccess::LoggedIn, [sessions](TVmSrCall &c) { return User_Delete(c, *sessions); },
        TVmSrShares::Sessions);
    dispatcher.RegisterMethod(ZDisp::UserArea_Begin, TVmSrAccess::LoggedIn, UserArea_Begin);
    dispatcher.RegisterMethod(ZDisp::UserArea_End, TVmSrAccess::LoggedIn, UserArea_End);
    dispatcher.RegisterMethod(ZDisp::UserOpt_Save, TVmSrAccess::LoggedIn, UserOpt_Save);
    dispatcher.RegisterMethod(
        ZDisp::Users_GetState, TVmSrAccess::LoggedIn, [sessions](TVmSrCall &c) { return Users_GetState(c, *sessions); },
        TVmSrShares::Sessions);
    dispatcher.RegisterMethod(
        ZDisp::User_Close, TVmSrAccess::LoggedIn, [sessions](TVmSrCall &c) { return User_Close(c, *sessions); },
        TVmSrShares::Sessions);
}
