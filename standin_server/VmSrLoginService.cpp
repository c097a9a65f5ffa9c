#include "standin_server/VmSrLoginService.h"
#include "standin_server/VmSrUpdateService.h"
#include "foundation/TZRc6RApi.h"
#include "foundation/TZRsaApi.h"
#include "foundation/ZSystem.h"
#include "standin_server/VmSrDispatcher.h"
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <crypto++/pwdbased.h>
#include <crypto++/sha.h>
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
    TLoginService()
    {
        auto keys = std::make_shared<TZRsaApi>();
        keys->Start();
        FPublicKey = keys->PublicKey();
        FKeys = std::move(keys);
    }

    // The handlers share the service, which lives as long as they do.
    static void Register(TVmSrDispatcher &dispatcher, const std::shared_ptr<TLoginService> &service)
    {
        dispatcher.RegisterMethod(345, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->SetClientInfo(c); });
        dispatcher.RegisterMethod(314, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->GetLoginKeys(c); });
        dispatcher.RegisterMethod(337, TVmSrAccess::Anyone, [service](TVmSrCall &c) { return service->Login(c); });
        dispatcher.RegisterMethod(322, TVmSrAccess::LoggedIn, [service](TVmSrCall &c) { return service->GetKeyPrefix(c); });
        dispatcher.RegisterSessionEnd([service](TVmSrSession &s) { service->Forget(s); });
    }

private:
    QVariant SetClientInfo(TVmSrCall &call)
    {
        call.Session.State<TVmSrLoginState>().ClientInfo = call.Arg(0);
        call.SetCode(VmSr_Ok);
        return QVariant();
    }

    QVariant GetLoginKeys(TVmSrCall &call)
    {
        call.Set(QStringLiteral("KeyText"), ToWire(FPublicKey));
        call.Set(QStringLiteral("Prefix"), ToWire(NewPrefix(call.Session)));
        return QVariant();
    }

    QVariant GetKeyPrefix(TVmSrCall &call) { return ToWire(NewPrefix(call.Session)); }

    QVariant Login(TVmSrCall &call)
    {
        TVmSrLoginState &state = call.Session.State<TVmSrLoginState>();
        const TVmSrSecrets secrets(call.Session);
        QString login, password, sessionKey, mac;
        try {
            login = secrets.Decipher(call.Bytes(0));
            password = secrets.Decipher(call.Bytes(1));
            sessionKey = secrets.Decipher(call.Bytes(2));
            mac = secrets.Decipher(call.Bytes(3));
        } catch (const std::exception &) {
            call.SetCode(VmSr_Error, DecipherError);
            return QVariant();
        }
        if (sessionKey.isEmpty()) {
            call.SetCode(VmSr_Error, DecipherError);
            return QVariant();
        }

        TVmSrQuery user(call.Db.Handle(),
                        QStringLiteral("SELECT CD, UType, USysOpt, PwdSalt, PwdHash FROM USERINFO WHERE UName = ?"));
        user.Bind(1, login.toUpper());
        if (!user.Step() || !PasswordMatches(password, user.Value(3).toByteArray(), user.Value(4).toByteArray())) {
            call.SetCode(CodeWrongUser);
            return QVariant();
        }
        const qint16 userCd = qint16(user.Value(0).toInt());
        const qint16 uType = qint16(user.Value(1).toInt());
        const quint32 userOpt = quint32(user.Value(2).toLongLong());
        if (userOpt & UserOptDisabled) {
            call.SetCode(VmSr_Message, QStringLiteral("Доступ к регистру закрыт"));
            return QVariant();
        }

        if (TVmSrSession *other = FActive.value(userCd); other && other != &call.Session) {
            if (call.Int(4) != 1) {
                const bool sameComputer = other->State<TVmSrLoginState>().Mac == mac;
                call.SetCode(sameComputer ? VmSr_AlreadyExists : CodeActiveElsewhere);
                return QVariant();
            }
            // The old session stays logged in so that its next poll hears
            // that it was ended.
            other->End(TVmSrSession::TEndReason::Restarted,
                       QStringLiteral("Пользователь с логином ") + login.toUpper() + QStringLiteral(" был перезапущен!"));
        }

        Forget(call.Session);
        state.Login = login.toUpper();
        state.Mac = mac;
        call.Session.SetCipher(std::make_unique<TRc6SessionCipher>(sessionKey));
        call.Session.LogIn(userCd);
        // Users with the encryption right get their data packets enciphered.
        call.Session.SetDataEncryption((userOpt & UserOptEncryption) != 0);
        FActive.insert(userCd, &call.Session);

        call.Set(QStringLiteral("UserCode"), qint32(userCd));
        call.Set(QStringLiteral("UserArea"), false);
        call.Set(QStringLiteral("DataEncryption"), call.Session.DataEncryption());
        call.Set(QStringLiteral("Admin"), uType >= AdminUType);
        call.Set(QStringLiteral("Reply"), QVariantList{false, ServerVersion, DBVersion, 0, 0, qint32(userOpt), 0, 0,
                                                       UpdateNeed(), 0, 0});
        call.SetCode(VmSr_Ok);
        return QVariant();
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
        if (salt.isEmpty() || hash.isEmpty())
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

    void Forget(TVmSrSession &session)
    {
        for (auto it = FActive.begin(); it != FActive.end();) {
            if (it.value() == &session)
                it = FActive.erase(it);
            else
                ++it;
        }
    }

    std::shared_ptr<const TZRsaApi> FKeys;
    QString FPublicKey;
    QHash<qint16, TVmSrSession *> FActive; // logged-in sessions by user code
};

} // namespace

TVmSrSecrets::TVmSrSecrets(TVmSrSession &session)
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
    if (FPrefix.isEmpty() || !FKeys || wire.isEmpty() || wire.size() % 2 != 0)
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
    TLoginService::Register(dispatcher, std::make_shared<TLoginService>());
}
