#pragma once
// A test logged in to a real stand-in server process through the login
// service, as the client's session: no dialog is involved.
#include "foundation/ZDialogs.h"
#include "platform/remote/TSocketConnection.h"
#include "session/TZLoginService.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinProcess.h"
#include <QTemporaryDir>
#include <memory>

// Another client of the same server, with a connection module and a session
// of its own.
struct TStandinClient
{
    TZSession Session;
    T_dmCON Con{Session};

    IAppServer *Server() { return Con.SocketConnection().AppServer(); }
};

class StandinSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        RunParams().SetCommandLine({});
        standin = std::make_unique<TStandinProcess>(dir.path(), ServerArgs(), InitArgs());
    }
    void TearDown() override
    {
        ZDisconnectServer(Session());
        qunsetenv("APPDATA");
        qunsetenv("VELMORA_INSTALL_INFO");
    }
    virtual QStringList ServerArgs() const { return {}; }
    virtual QStringList InitArgs() const { return {}; }

    // Connects the session to the stand-in and logs in; the session then
    // holds the user, and the boxes shown so far are forgotten.
    void LogIn(const QString &user, const QString &password)
    {
        TSocketConnection &socket = dmCON.SocketConnection();
        socket.SetHost(QStringLiteral("127.0.0.1"));
        socket.SetPort(standin->Port());
        ZConnectServer(Session(), socket);
        ASSERT_NE(Session().AppServer, nullptr);
        const TZLoginResult result = TZLoginService(*Session().AppServer, Session()).Login(user, password);
        ASSERT_EQ(result.Code, lcOk) << result.Text.toStdString();
        sink.Clear();
    }

    // Logs another client in; the login's code (0 when logged in).
    qint32 LogInOther(TStandinClient &client, const QString &user, const QString &password)
    {
        TSocketConnection &socket = client.Con.SocketConnection();
        socket.SetHost(QStringLiteral("127.0.0.1"));
        socket.SetPort(standin->Port());
        socket.SetConnected(true);
        return TZLoginService(*socket.AppServer(), client.Session).Login(user, password).Code;
    }

    // The session the test's client logs in to.
    TZSession &Session() { return session; }

    // The first value of a query straight on the server's registry.
    QVariant Stored(const QString &sql, const QVariantList &binds = {}) { return standin->Stored(sql, binds); }

    QTemporaryDir dir;
    std::unique_ptr<TStandinProcess> standin;
    TZSession session;
    T_dmCON dmCON{session};
    TZRecordingMessageSink sink;
};
