/*
 * Tests use these helpers to log in and call the server over a TSocketConnection opened to the
 * loopback address. Strings cross the wire as byte arrays holding UTF-16 code units low byte
 * first: FromWire reads them after Base64, and Secret writes an RSA-enciphered text that way. A
 * login needs GetKeys first, so that Keys holds the server's public key and the prefix put before
 * each secret is the one just issued.
 */
#pragma once
// A client of the stand-in that logs in as the real client does: the
// server's key and prefix, the four enciphered secrets, its session key.
#include "codec/TZRc6RApi.h"
#include "codec/TZRsaApi.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include <gtest/gtest.h>

inline QString FromWire(const QVariant &wire)
{
    const QByteArray bytes = QByteArray::fromBase64(wire.toByteArray());
    QString text;
    // Pairs two bytes into one UTF-16 unit, low byte first; an odd last byte is dropped, e.g.
    // bytes 41 00 42 give "A".
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return text;
}

inline QByteArray Secret(const TZRsaApi &keys, const QString &text)
{
    const QString packed = ZRSAEncryptToBase64(keys, text, true);
    QByteArray wire;
    // Splits each character of the Base64 text into its low byte, then its high byte, so "AB"
    // becomes 41 00 42 00.
    for (const QChar c : packed) {
        wire.append(char(c.unicode() & 0xFF));
        wire.append(char(c.unicode() >> 8));
    }
    return wire;
}

// The secrets of one account call (17, 36, 18), behind the prefix of the
// login keys the server gave the caller's session (GetLoginKeys' answer).
inline QVariantList AccountSecrets(const QVariantList &loginKeys, const QStringList &texts)
{
    TZRsaApi rsa;
    rsa.SetPublicKey(FromWire(ZDispOut(loginKeys, ZArg::GetLoginKeys::KeyText)));
    const QString prefix = FromWire(ZDispOut(loginKeys, ZArg::GetLoginKeys::Prefix));
    QVariantList secrets;
    for (const QString &text : texts)
        secrets << Secret(rsa, prefix + text);
    return secrets;
}

struct TLoginResult
{
    qint32 Code = -1;
    QString Text;
    qint32 UserCode = 0;
    bool Admin = false;
    bool DataEncryption = false;
    QVariantList Reply;
    QVariantList Sent; // the in-arguments as sent
};

// A client that logs in over its own connection.
class TLoginClient
{
public:
    explicit TLoginClient(quint16 port)
    {
        FConnection.SetHost(QStringLiteral("127.0.0.1"));
        FConnection.SetPort(port);
        FConnection.SetConnectTimeout(5000);
        FConnection.SetCallTimeout(20000);
        FConnection.Open();
    }

    IAppServer &Server() { return *FConnection.AppServer(); }

    // The prefix and key from 314, loaded into Keys.
    QString GetKeys()
    {
        QVariantList keys;
        Server().Call(ZDisp::GetLoginKeys, keys);
        Keys.SetPublicKey(FromWire(ZDispOut(keys, ZArg::GetLoginKeys::KeyText)));
        return FromWire(ZDispOut(keys, ZArg::GetLoginKeys::Prefix));
    }

    TLoginResult Send(QVariantList args)
    {
        Server().Call(ZDisp::Login, args);
        TLoginResult r;
        // Takes the first six entries, the in-arguments, before the out-values below are read from
        // the same list.
        r.Sent = args.mid(0, 6);
        r.UserCode = ZDispOut(args, ZArg::Login::UserCode).toInt();
        r.DataEncryption = ZDispOut(args, ZArg::Login::DataEncryption).toBool();
        r.Admin = ZDispOut(args, ZArg::Login::Admin).toBool();
        r.Reply = ZDispOut(args, ZArg::Login::Reply).toList();
        r.Code = ZDispOut(args, ZArg::Login::Code).toInt();
        r.Text = ZDispOut(args, ZArg::Login::Text).toString();
        return r;
    }

    TLoginResult Login(const QString &user, const QString &password, const QString &mac = "00-11-22-33-44-55",
                       int restart = 0, const QString &prefixOverride = QString())
    {
        const QString issued = GetKeys();
        // Only a null override keeps the issued prefix; an empty but non-null one sends the
        // secrets with no prefix at all.
        const QString prefix = prefixOverride.isNull() ? issued : prefixOverride;
        // Generates a fresh session key on each login, so two logins on one client never share it.
        SessionKey.GenKey();
        // Sends user, password, session key and MAC, each behind the prefix, then the restart flag
        // and the client's version and options.
        return Send({Secret(Keys, prefix + user), Secret(Keys, prefix + password),
                     Secret(Keys, prefix + SessionKey.KeyAsStr()), Secret(Keys, prefix + mac), restart,
                     QVariantList{"6.0.0.1", false, false, true, 4}});
    }

    qint32 State()
    {
        QVariantList args;
        Server().Call(ZDisp::CheckClientState, args);
        return ZDispOut(args, ZArg::CheckClientState::Code).toInt();
    }

    TZRsaApi Keys;
    TZRc6RApi SessionKey;

private:
    TSocketConnection FConnection;
};
