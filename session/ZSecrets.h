#pragma once
// Secrets on their way to the server: the prefix the server handed out
// followed by the value, RSA-enciphered with the server's public key and
// Base64-encoded. On the wire such texts (and the key and prefix the
// server sends) travel as the bytes of their Base64 text.
#include <QByteArray>
#include <QString>
#include <QVariant>

class IAppServer;
class TZRsaApi;

// The wire bytes of a text that the server sent Base64-encoded over its
// UTF-16LE bytes, decoded; raises EZRuntimeError on anything else.
QString ZDecodeServerText(const QVariant &wire);

// prefix + value enciphered for the server with its public key, as wire
// bytes.
QByteArray ZEncryptSecret(const TZRsaApi &keys, const QString &prefix, const QString &value);

// A fresh one-time prefix from the server (GetKeyPrefix).
QString ZGetKeyPrefix(IAppServer *server);
