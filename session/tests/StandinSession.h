#pragma once
// A test logged in to a real stand-in server process through the login
// dialog, and a server wrapper that records the calls made through it and
// can answer some of them itself.
#include "foundation/ZDialogs.h"
#include "platform/remote/IAppServer.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "session/tests/StandinProcess.h"
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class StandinSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        RunParams().SetCommandLine({});
        standin = std::make_unique<TStandinServer>(dir.path(), ServerArgs(), InitArgs());
    }
    void TearDown() override
    {
        ZDisconnectServer();
        qunsetenv("APPDATA");
        qunsetenv("VELMORA_INSTALL_INFO");
    }
    virtual QStringList ServerArgs() const { return {}; }
    virtual QStringList InitArgs() const { return {}; }

    // Logs in and forgets the boxes the login showed.
    void LogIn(const QString &user, const QString &password)
    {
        TfrmPW form;
        form.Edit_HostName->setText(standin->Host());
        form.Edit_UserName->setText(user);
        form.Edit_Password->setText(password);
        ASSERT_TRUE(form.ZLogin());
        form.ZSaveIniInfo(); // publishes the user code
        ASSERT_NE(ZAppServer, nullptr);
        sink.Clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<TStandinServer> standin;
    T_dmCON dmCON;
    TZRecordingMessageSink sink;
};

class TInterceptServer : public IAppServer
{
public:
    // Answers a call itself when it returns true; the call count of the
    // method (from 1, this call included) tells which call it is.
    using TIntercept = std::function<bool(qint32 dispId, int count, QVariantList &args)>;

    explicit TInterceptServer(IAppServer *target) : FTarget(target) {}

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append(dispId);
        if (Intercept && Intercept(dispId, int(Calls.count(dispId)), args))
            return QVariant();
        return FTarget->Call(dispId, args);
    }
    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override
    {
        return FTarget->GetRecords(providerName, maxRecords, encrypted);
    }

    QList<qint32> Calls;
    TIntercept Intercept;

private:
    IAppServer *FTarget;
};
