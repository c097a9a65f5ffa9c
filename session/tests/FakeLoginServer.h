#pragma once
// A scripted application server for the login tests: hands out its own RSA
// key and a new prefix for each handshake, records every call and answers
// the login with the next scripted answer.
#include "codec/TZRsaApi.h"
#include "platform/core/SysUtils.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include <QList>
#include <QStringList>

struct TLoginAnswer
{
    qint32 Code = 0;
    QString Text;
    QVariant Reply = QVariantList{false, "6.4.1.1", "6.4.1.1"};
    bool Admin = false;
    bool UserArea = false;
    bool DataEncryption = false;
    qint32 UserCode = 7;
};

inline const TZRsaApi &TestServerKeys()
{
    static const TZRsaApi keys = [] {
        TZRsaApi k;
        k.SetProtectionClass(64); // a key as long as a real server's
        k.Start();
        return k;
    }();
    return keys;
}

// Base64 of the text's UTF-16LE bytes, as the server sends keys and prefixes.
inline QByteArray ToWireText(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes.toBase64();
}

// A secret as the client sent it, deciphered with the server's key.
inline QString DecryptWireSecret(const QVariant &wire)
{
    const QByteArray bytes = wire.toByteArray();
    QString packed;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        packed.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return ZRSADecryptFromBase64(TestServerKeys(), packed);
}

class TFakeLoginServer : public IAppServer
{
public:
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        DispIds.append(dispId);
        switch (dispId) {
        case ZDisp::SetClientInfo:
            args = {args.value(0), 0, QString()};
            break;
        case ZDisp::GetLoginKeys: {
            Prefixes.append(QStringLiteral("PFX%1-").arg(Prefixes.size()));
            args = {ToWireText(TestServerKeys().PublicKey()), ToWireText(Prefixes.last())};
            break;
        }
        case ZDisp::Login: {
            LoginCalls.append(args);
            const TLoginAnswer a = Answers.size() > 1 ? Answers.takeFirst() : Answers.value(0);
            args = args.mid(0, 6);
            args << a.UserCode << a.UserArea << a.DataEncryption << a.Admin << a.Reply << a.Code << a.Text;
            break;
        }
        case ZDisp::CheckSession:
            args = {args.value(0), SessionCode, QStringLiteral("session text")};
            return SessionCode == 0;
        case ZDisp::GetServerNow:
            args = {ServerNow};
            break;
        case ZDisp::CheckClientState:
            if (StateThrows)
                throw ESocketError("lost");
            args = {StateCode};
            break;
        default:
            break;
        }
        return {};
    }
    QByteArray GetRecords(const QString &, qint32, bool) override { return {}; }

    QList<TLoginAnswer> Answers{TLoginAnswer{}};
    QList<qint32> DispIds;
    QStringList Prefixes;
    QList<QVariantList> LoginCalls;
    qint32 StateCode = 0;
    bool StateThrows = false;
    qint32 SessionCode = 0;
    double ServerNow = 0;
};

// The dialog with its connection replaced by the fake server.
class TTestPW : public TfrmPW
{
public:
    TTestPW(T_dmCON &connection, IAppServer *server)
        : TfrmPW(connection), FSession(connection.Session()), FServer(server)
    {}

    int Opens = 0;
    QString OpenedHost;
    quint16 OpenedPort = 0;

protected:
    void ZOpenConnection(TDispatchConnection &connection) override
    {
        ++Opens;
        if (auto *socket = dynamic_cast<TSocketConnection *>(&connection)) {
            OpenedHost = socket->Host();
            OpenedPort = socket->Port();
        }
        FSession.AppServer = FServer;
    }
    void ZCloseConnection(TDispatchConnection &) override {}

private:
    TZSession &FSession;
    IAppServer *FServer;
};
