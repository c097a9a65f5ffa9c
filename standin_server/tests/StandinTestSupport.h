#pragma once
// The stand-in server in a thread over a fresh registry in a temporary
// folder, and clients logged in to it through a test login.
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrServerThread.h"
#include "standin_server/VmSrServices.h"
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TStandinThread
{
public:
    // extra: registrations a test adds to the real services.
    // onServer: what it sets on the server.
    explicit TStandinThread(std::function<void(TVmSrDispatcher &)> extra = {},
                            std::function<void(TVmSrServer &)> onServer = {})
        : FDbFile(FDir.filePath(QStringLiteral("registry.sqlite")))
    {
        TVmSrDatabase::Create(FDbFile, ZVmSrSeedSql());
        FThread = std::make_unique<TVmSrServerThread>(FDbFile, std::move(extra), std::move(onServer));
        EXPECT_TRUE(FThread->Start()) << FThread->ErrorString().toStdString();
    }

    quint16 Port() const { return FThread->Port(); }
    QString DbFile() const { return FDbFile; }

private:
    QTemporaryDir FDir;
    QString FDbFile;
    std::unique_ptr<TVmSrServerThread> FThread;
};

// A login stand-in for tests: 337 logs the session in as the user code
// given in the Restart argument, noting the references as a login does;
// 376 ends the caller's own session.
inline void ZTestLogin(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(
        ZDisp::Login, TVmSrAccess::Anyone,
        [](TVmSrCall &call) {
            const qint16 user = qint16(call.Int(ZArg::Login::Restart));
            call.Session.LogIn(user, TVmSrRights::Load(call.Db, user));
            ZVmSrNoteRefsAtLogin(call.Session, call.Db);
            call.Set(ZArg::Login::UserCode, qint32(user));
            call.SetCode(ZVmSr_Ok);
            return QVariant();
        },
        TVmSrShares::Sessions);
    dispatcher.RegisterMethod(
        ZDisp::User_Close, TVmSrAccess::LoggedIn,
        [](TVmSrCall &call) {
            call.EndByServer(call.Session, TVmSrSession::TEndReason::Restarted, call.Text(ZArg::User_Close::Message));
            call.SetCode(ZVmSr_Ok);
            return QVariant();
        },
        TVmSrShares::Sessions);
}

// A connection to the stand-in logged in through the test login as the user
// code given; the tests' clients add the calls they make.
struct TTestLoginClient
{
    TTestLoginClient(quint16 port, qint32 userCd)
    {
        conn.SetHost(QStringLiteral("127.0.0.1"));
        conn.SetPort(port);
        conn.SetConnectTimeout(5000);
        conn.SetCallTimeout(10000);
        conn.Open();
        QVariantList args{QByteArray("u"), QByteArray("p"), QByteArray("k"), QByteArray("m"), userCd, QVariant()};
        conn.AppServer()->Call(ZDisp::Login, args);
    }

    TSocketConnection conn;
};
