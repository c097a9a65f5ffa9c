#include "standin_server/VmSrLoginService.h"
#include "codec/TZRc6RApi.h"
#include "codec/TZRsaApi.h"
#include "codec/ZSystem.h"
#include "platform/core/TZVarArray.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrLoginThrottle.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrUpdateService.h"
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <crypto++/pwdbased.h>
#include <crypto++/sha.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int PrefixLength = 16;
constexpr qint64 PrefixLifetimeMs = 5 * 60 * 1000;
constexpr unsigned PasswordIterations = 100000;
constexpr quint32 UserOptEncryption = 1u << 2;
constexpr quint32 UserOptDisabled = 1u << 28;
constexpr qint16 AdminUType = 30;
constexpr qint32 CodeWrongUser = 1;
constexpr qint32 CodeActiveElsewhere = 6;
const QString ServerVersion = QStringLiteral("6.4.1.1");
const QString DBVersion = QStringLiteral("6.4.1.1");

// The update need of the reply: offered (2) while the server has an update
// file, else none.
qint32 UpdateNeed()
{
    return ZVmSrIsUpdateOffered() ? 2 : 0;
}

// The session cipher keyed with the client's session key.
class TRc6SessionCipher : public IVmSrSessionCipher
{
public:
    explicit TRc6SessionCipher(const QString &key) { FCipher.SetKeyAsStr(key); }
    void Encipher(QByteArray &data) override
    {
        FCipher.Restart();
        FCipher.Encrypt(data);
    }
    void Decipher(QByteArray &data) override
    {
        FCipher.Restart();
        FCipher.Decrypt(data);
    }

private:
    TZRc6RApi FCipher;
};

const QString DecipherError = QStringLiteral("Ошибка расшифровки данных");

// About the memory a value of the client holds.
qint64 VariantBytes(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<TZVarArray>())
        return 16 + value.value<TZVarArray>().Data.size();
    switch (value.typeId()) {
    case QMetaType::QString:
        return 16 + value.toString().size() * 2;
    case QMetaType::QByteArray:
        return 16 + value.toByteArray().size();
    case QMetaType::QVariantList: {
        qint64 total = 16;
        for (const QVariant &item : value.toList())
            total += VariantBytes(item);
        return total;
    }
    default:
        return 16;
    }
}

} // namespace

// What the login keeps per session.
struct TVmSrLoginState : TVmSrSessionState
{
    QString Prefix; // the one-time prefix handed out, empty once used
    QDateTime PrefixTime;
    std::shared_ptr<const TZRsaApi> Keys; // the key pair the prefix goes with
    QVariant ClientInfo;
    QString Login;
    QString Mac;
};

namespace {

class TLoginService
{
public:
    explicit TLoginService(const TVmSrLimits &limits) : FThrottle(limits), FDummySalt(16, '\x5a')
    {
        auto keys = std::make_shared<TZRsaApi>();
        keys->Start();
        FPublicKey = keys->PublicKey();
        FKeys = std::move(keys);
    }

    // The handlers share the service, which lives as long as they do.
    static void Register(TVmSrDispatcher &dispatcher, const std::shared_ptr<TLoginService> &service)
    {
        dispatcher.RegisterMethod(
            ZDisp::SetClientInfo, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->SetClientInfo(c); },
            TVmSrShares::Sessions);
        dispatcher.RegisterMethod(
            ZDisp::GetLoginKeys, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->GetLoginKeys(c); },
            TVmSrShares::Sessions);
        dispatcher.RegisterMethod(
            ZDisp::Login, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->Login(c); },
            TVmSrShares::Sessions, TVmSrLane::PasswordCheck);
        dispatcher.RegisterMethod(
            ZDisp::GetKeyPrefix, TVmSrAccess::LoggedIn, [service](TVmSrCall &c) { return service->GetKeyPrefix(c); },
            TVmSrShares::Sessions);
        dispatcher.RegisterSessionEnd([service](TVmSrSession &s) { service->Forget(s); });
    }

private:
    QVariant SetClientInfo(TVmSrCall &call)
    {
        if (VariantBytes(call.Arg(ZArg::SetClientInfo::ClientInfo)) > call.Limits().MaxClientInfoBytes) {
            call.SetCode(ZVmSr_Error, QStringLiteral("Сведения о клиенте превышают допустимый размер"));
            return QVariant();
        }
        call.Session.State<TVmSrLoginState>().ClientInfo = call.Arg(ZArg::SetClientInfo::ClientInfo);
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    }

    QVariant GetLoginKeys(TVmSrCall &call)
    {
        call.Set(ZArg::GetLoginKeys::KeyText, ToWire(FPublicKey));
        call.Set(ZArg::GetLoginKeys::Prefix, ToWire(NewPrefix(call.Session)));
        return QVariant();
    }

    QVariant GetKeyPrefix(TVmSrCall &call) { return ToWire(NewPrefix(call.Session)); }

    QVariant Login(TVmSrCall &call)
    {
        QStringList secrets;
        try {
            // Key work on the caller's own secrets: other sessions go on meanwhile.
            secrets = call.Unlocked([&call] {
                namespace A = ZArg::Login;
                return DecipherAll(call, {A::User, A::Password, A::SessionKey, A::Mac});
            });
        } catch (const std::exception &) {
            EndPreviousLogin(call);
            call.SetCode(ZVmSr_Error, DecipherError);
            return QVariant();
        }
        // A second login on one connection starts from a clean session.
        EndPreviousLogin(call);
        const QString login = secrets.at(0).toUpper(), password = secrets.at(1);
        const QString sessionKey = secrets.at(2), mac = secrets.at(3);
        if (sessionKey.isEmpty()) {
            call.SetCode(ZVmSr_Error, DecipherError);
            return QVariant();
        }

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString peer = PeerAddress(call.Session);
        if (const qint64 wait = FThrottle.WaitSeconds(login, peer, now)) {
            LogFailure(login, peer, QStringLiteral("attempt while locked"));
            call.SetCode(ZVmSr_Message, QStringLiteral("Слишком много неудачных попыток входа. "
                                                       "Повторите попытку через %1 с.")
                                            .arg(wait));
            return QVariant();
        }
        const TAccount account = ReadAccount(call.Db, login);
        // An unknown login costs the same hash work as a known one, done
        // while other sessions go on.
        const QByteArray salt = account.Known ? account.Salt : FDummySalt;
        const bool matches = call.Unlocked([&] { return PasswordMatches(password, salt, account.Hash); });
        if (!account.Known || !matches) {
            FThrottle.Failed(login, peer, now);
            LogFailure(login, peer, QStringLiteral("wrong login or password"));
            call.SetCode(CodeWrongUser);
            return QVariant();
        }
        // An administrator may have deleted the account, or given it a new
        // password, while the password was checked: the login stands on the
        // account as it is now, read under the lock the administrator's
        // changes take, or is refused.
        const TAccount current = ReadAccount(call.Db, login);
        if (!current.SamePassword(account)) {
            LogFailure(login, peer, QStringLiteral("account changed while its password was checked"));
            call.SetCode(CodeWrongUser);
            return QVariant();
        }
        FThrottle.Succeeded(login, peer);
        const qint16 userCd = current.UserCd;
        const qint16 uType = current.UType;
        const quint32 userOpt = current.UserOpt;
        if (userOpt & UserOptDisabled) {
            call.SetCode(ZVmSr_Message, QStringLiteral("Доступ к регистру закрыт"));
            return QVariant();
        }

        const QList<TVmSrSession *> working = WorkingSessions(userCd, call.Session);
        if (!working.isEmpty() && call.Int(ZArg::Login::Restart) != 1) {
            const bool sameComputer = std::any_of(working.cbegin(), working.cend(), [&mac](TVmSrSession *other) {
                return other->State<TVmSrLoginState>().Mac == mac;
            });
            call.SetCode(sameComputer ? ZVmSr_AlreadyExists : CodeActiveElsewhere);
            return QVariant();
        }
        // The account's connections count as they stand, the working ones a
        // restart would end included: a login the limit refuses ends nothing.
        if (FSessions.keys(userCd).size() >= call.Limits().MaxConnectionsPerUser) {
            call.SetCode(ZVmSr_Message, QStringLiteral("Слишком много подключений пользователя %1. Повторите вход "
                                                       "позже.")
                                            .arg(login));
            return QVariant();
        }
        // The old session stays logged in so that its next poll hears that
        // it was ended; then its connection closes. What it held is freed now.
        for (TVmSrSession *other : working)
            call.EndByServer(*other, TVmSrSession::TEndReason::Restarted,
                             QStringLiteral("Пользователь с логином ") + login + QStringLiteral(" был перезапущен!"));

        TVmSrLoginState &state = call.Session.State<TVmSrLoginState>();
        state.Login = login;
        state.Mac = mac;
        call.Session.SetCipher(std::make_unique<TRc6SessionCipher>(sessionKey));
        call.Session.LogIn(userCd, TVmSrRights::Load(call.Db, userCd));
        ZVmSrNoteRefsAtLogin(call.Session, call.Db);
        // Users with the encryption right get their data packets enciphered.
        call.Session.SetDataEncryption((userOpt & UserOptEncryption) != 0);
        FSessions.insert(&call.Session, userCd);

        call.Set(ZArg::Login::UserCode, qint32(userCd));
        call.Set(ZArg::Login::UserArea, call.Session.Rights().IsUserArea());
        call.Set(ZArg::Login::DataEncryption, call.Session.DataEncryption());
        call.Set(ZArg::Login::Admin, uType >= AdminUType);
        call.Set(ZArg::Login::Reply,
                 QVariantList{false, ServerVersion, DBVersion, 0, 0, qint32(userOpt), 0, 0, UpdateNeed(), 0, 0});
        call.SetCode(ZVmSr_Ok);
        return QVariant();
    }

    // An account as the login reads it; each read is a statement of its
    // own, so that the next one sees what was written since.
    struct TAccount
    {
        bool Known = false;
        qint16 UserCd = 0;
        qint16 UType = 0;
        quint32 UserOpt = 0;
        QByteArray Salt;
        QByteArray Hash;

        // The same account with the same password: every password written
        // takes a fresh salt, and so does an account made again.
        bool SamePassword(const TAccount &other) const
        {
            return Known && other.Known && UserCd == other.UserCd && Salt == other.Salt && Hash == other.Hash;
        }
    };

    static TAccount ReadAccount(TVmSrDatabase &db, const QString &login)
    {
        TVmSrQuery query(db.Handle(),
                         QStringLiteral("SELECT CD, UType, USysOpt, PwdSalt, PwdHash FROM USERINFO WHERE UName = ?"));
        query.Bind(1, login);
        TAccount account;
        if (!query.Step())
            return account;
        account.Known = true;
        account.UserCd = qint16(query.Value(0).toInt());
        account.UType = qint16(query.Value(1).toInt());
        account.UserOpt = quint32(query.Value(2).toLongLong());
        account.Salt = query.Value(3).toByteArray();
        account.Hash = query.Value(4).toByteArray();
        return account;
    }

    // The secrets in the given arguments.
    static QStringList DecipherAll(TVmSrCall &call, const QList<TZDispInArg> &args)
    {
        const TVmSrSecrets secrets(call.Session, call.Limits().MaxSecretBytes);
        QStringList texts;
        for (const TZDispInArg arg : args)
            texts.append(secrets.Decipher(call.Bytes(arg)));
        return texts;
    }

    static void EndPreviousLogin(TVmSrCall &call)
    {
        if (call.Session.LoggedIn())
            call.EndLogin();
    }

    static QString PeerAddress(const TVmSrSession &session)
    {
        const QString peer = session.Peer();
        const qsizetype colon = peer.lastIndexOf(QLatin1Char(':'));
        return colon > 0 ? peer.left(colon) : peer;
    }

    // The login as the client sent it, cut and stripped of control
    // characters; never the password.
    static void LogFailure(const QString &login, const QString &peer, const QString &what)
    {
        QString shown = login.left(31);
        for (QChar &c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('?');
        std::fprintf(stderr, "vmsr_standin: login %s from %s: %s\n",
                     qPrintable(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(peer), qPrintable(what));
    }

    QString NewPrefix(TVmSrSession &session)
    {
        static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QString prefix;
        for (int i = 0; i < PrefixLength; ++i)
            prefix.append(QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof Alphabet) - 1)]));
        TVmSrLoginState &state = session.State<TVmSrLoginState>();
        state.Prefix = prefix;
        state.PrefixTime = QDateTime::currentDateTimeUtc();
        state.Keys = FKeys;
        return prefix;
    }

    static bool PasswordMatches(const QString &password, const QByteArray &salt, const QByteArray &hash)
    {
        if (salt.isEmpty())
            return false;
        const QByteArray computed = ZVmSrPasswordHash(password, salt);
        if (computed.size() != hash.size())
            return false;
        quint8 diff = 0;
        for (qsizetype i = 0; i < hash.size(); ++i)
            diff |= quint8(computed[i] ^ hash[i]);
        return diff == 0;
    }

    // Base64 of the text's UTF-16LE bytes: how keys and prefixes travel.
    static QByteArray ToWire(const QString &text)
    {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes.toBase64();
    }

    // The sessions of other connections that work under the user's code. A
    // session the server ended is none, though its connection stays a while
    // for its program to hear of the end: it refuses no login, and a restart
    // leaves its end as it is.
    QList<TVmSrSession *> WorkingSessions(qint16 userCd, const TVmSrSession &caller) const
    {
        QList<TVmSrSession *> working;
        for (auto it = FSessions.cbegin(); it != FSessions.cend(); ++it)
            if (it.value() == userCd && it.key() != &caller && it.key()->EndReason() == TVmSrSession::TEndReason::None)
                working.append(it.key());
        return working;
    }

    void Forget(TVmSrSession &session) { FSessions.remove(&session); }

    std::shared_ptr<const TZRsaApi> FKeys;
    QString FPublicKey;
    QHash<TVmSrSession *, qint16> FSessions; // every logged-in session, ended ones too, and its user
    TVmSrLoginThrottle FThrottle;
    QByteArray FDummySalt;
};

} // namespace

TVmSrSecrets::TVmSrSecrets(TVmSrSession &session, int maxBytes) : FMaxBytes(maxBytes)
{
    TVmSrLoginState &state = session.State<TVmSrLoginState>();
    if (!state.Prefix.isEmpty() && state.PrefixTime.msecsTo(QDateTime::currentDateTimeUtc()) <= PrefixLifetimeMs) {
        FPrefix = state.Prefix;
        FKeys = state.Keys;
    }
    state.Prefix.clear();
}

QString TVmSrSecrets::Decipher(const QByteArray &wire) const
{
    // A secret longer than a real one is refused before any key work.
    if (FPrefix.isEmpty() || !FKeys || wire.isEmpty() || wire.size() % 2 != 0 || wire.size() > FMaxBytes)
        throw EZRuntimeError(DecipherError);
    QString packed(wire.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < packed.size(); ++i)
        packed[i] = QChar(char16_t(quint8(wire[2 * i]) | (quint8(wire[2 * i + 1]) << 8)));
    QString text;
    try {
        text = ZRSADecryptFromBase64(*FKeys, packed);
    } catch (const std::exception &) {
        throw EZRuntimeError(DecipherError);
    }
    if (!text.startsWith(FPrefix))
        throw EZRuntimeError(DecipherError);
    return text.mid(FPrefix.size());
}

QByteArray ZVmSrPasswordHash(const QString &password, const QByteArray &salt)
{
    const QByteArray secret = password.toUtf8();
    QByteArray derived(CryptoPP::SHA256::DIGESTSIZE, '\0');
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> pbkdf2;
    pbkdf2.DeriveKey(reinterpret_cast<CryptoPP::byte *>(derived.data()), derived.size(), 0,
                     reinterpret_cast<const CryptoPP::byte *>(secret.constData()), secret.size(),
                     reinterpret_cast<const CryptoPP::byte *>(salt.constData()), salt.size(), PasswordIterations);
    return derived;
}

void ZVmSrRegisterLoginService(TVmSrDispatcher &dispatcher)
{
    // One key pair and one table of logged-in users per dispatcher.
    TLoginService::Register(dispatcher, std::make_shared<TLoginService>(dispatcher.Limits()));
}
