#pragma once
// A client over a plain socket from a chosen loopback address, which also
// writes raw bytes: the attacker's side of the attack tests.
#include "StandinLoginClient.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "testing/TestWait.h"
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <poll.h>

class TRawClient
{
public:
    TRawClient(quint16 port, const QString &localAddress = QStringLiteral("127.0.0.1"))
    {
        EXPECT_TRUE(FSocket.bind(QHostAddress(localAddress)));
        FSocket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(FSocket.waitForConnected(5000));
        TZRequest hello;
        hello.Op = TZRequestOp::Hello;
        hello.ServerName = QString::fromLatin1(ZVmSrServerName);
        hello.ServerGUID = QString::fromLatin1(ZVmSrServerGUID);
        FGreeted = Exchange(hello).Status == TZReplyStatus::Ok;
    }

    // The server answered the greeting.
    bool Greeted() const { return FGreeted; }

    // The reply's arguments; empty when the connection went.
    QVariantList Call(qint32 dispId, const QVariantList &args)
    {
        TZRequest call;
        call.Op = TZRequestOp::Call;
        call.DispId = dispId;
        call.Args = args;
        call.Args.resize(ZFindDispSignature(dispId)->Params.size());
        return Exchange(call).Args;
    }

    // The login's code, from the computer of the given address; -1 when the
    // connection went.
    qint32 Login(const QString &user, const QString &password, int restart = 0,
                 const QString &mac = QStringLiteral("00-11-22-33-44-55"))
    {
        const QVariantList keys = Call(ZDisp::GetLoginKeys, {});
        if (keys.isEmpty())
            return -1;
        TZRsaApi rsa;
        rsa.SetPublicKey(FromWire(ZDispOut(keys, ZArg::GetLoginKeys::KeyText)));
        const QString prefix = FromWire(ZDispOut(keys, ZArg::GetLoginKeys::Prefix));
        TZRc6RApi sessionKey;
        sessionKey.GenKey();
        const QVariantList reply =
            Call(ZDisp::Login, {Secret(rsa, prefix + user), Secret(rsa, prefix + password),
                                Secret(rsa, prefix + sessionKey.KeyAsStr()), Secret(rsa, prefix + mac), restart,
                                QVariantList{"6.0.0.1", false, false, true, 4}});
        return reply.isEmpty() ? -1 : ZDispOut(reply, ZArg::Login::Code).toInt();
    }

    // Sends without waiting for a reply.
    void Write(const QByteArray &bytes)
    {
        FSocket.write(bytes);
        FSocket.waitForBytesWritten(1000);
    }
    // Waits until every byte written has left for the server, or the
    // connection went.
    bool AllSent()
    {
        return VmTest::WaitFor(
            [this] { return FSocket.bytesToWrite() == 0 || FSocket.state() != QAbstractSocket::ConnectedState; },
            QStringLiteral("the bytes written sent"));
    }
    bool ClosedWithin(int ms)
    {
        return FSocket.state() != QAbstractSocket::ConnectedState || FSocket.waitForDisconnected(ms);
    }
    // Bytes of a reply wait to be read; nothing is read from the socket, so
    // that the server's unsent bytes stay as they are.
    bool ReplyWaitingWithin(int ms)
    {
        pollfd waiting{int(FSocket.socketDescriptor()), POLLIN, 0};
        return FSocket.bytesAvailable() > 0 || poll(&waiting, 1, ms) > 0;
    }

    // The next reply, to a request of the operation; status ProtocolError
    // with no text when the connection went first.
    TZReply Receive(TZRequestOp op)
    {
        TZReply reply;
        reply.Status = TZReplyStatus::ProtocolError;
        QByteArray payload;
        while (!FReader.Next(payload)) {
            if (FSocket.bytesAvailable() == 0 && !FSocket.waitForReadyRead(20000))
                return reply;
            FReader.ReadFrom(FSocket);
        }
        EXPECT_TRUE(TZReply::Decode(payload, op, reply));
        return reply;
    }

private:
    TZReply Exchange(const TZRequest &request)
    {
        Write(ZFrame(request.Encode()));
        return Receive(request.Op);
    }

    QTcpSocket FSocket;
    TZFrameReader FReader;
    bool FGreeted = false;
};
