#pragma once
// The login side of the stand-in server: its own RSA key pair, one-time
// prefixes for every secret-bearing call, the login with the four
// enciphered secrets checked against salted password hashes, and the
// session cipher keyed with the session key the client sends.
#include <QByteArray>
#include <QString>

class TVmSrDispatcher;

void ZVmSrRegisterLoginService(TVmSrDispatcher &dispatcher);

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes, as the user table keeps it.
QByteArray ZVmSrPasswordHash(const QString &password, const QByteArray &salt);
