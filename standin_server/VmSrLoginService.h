#pragma once
// The login side of the stand-in server: its own RSA key pair, one-time
// prefixes for every secret-bearing call, the login with the four
// enciphered secrets checked against salted password hashes, and the
// session cipher keyed with the session key the client sends.
#include "standin_server/VmSrLimits.h"
#include <QByteArray>
#include <QString>
#include <memory>

class TVmSrDispatcher;
class TVmSrSession;
class TZRsaApi;

void ZVmSrRegisterLoginService(TVmSrDispatcher &dispatcher);

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes, as the user table keeps it.
QByteArray ZVmSrPasswordHash(const QString &password, const QByteArray &salt);

// The secrets of one call. Every secret a client sends carries the prefix it
// fetched last (GetLoginKeys or GetKeyPrefix); taking the secrets of a call
// uses that prefix up, so a replayed call finds none, and a prefix older
// than five minutes counts as none.
class TVmSrSecrets
{
public:
    explicit TVmSrSecrets(TVmSrSession &session, int maxBytes = TVmSrLimits().MaxSecretBytes);

    // The value behind the prefix. Anything that is not a secret enciphered
    // with the server's key and carrying the prefix raises EZRuntimeError
    // "Ошибка расшифровки данных"; so does a secret longer than maxBytes on
    // the wire, before any key work.
    QString Decipher(const QByteArray &wire) const;

private:
    int FMaxBytes;
    QString FPrefix;
    std::shared_ptr<const TZRsaApi> FKeys;
};
