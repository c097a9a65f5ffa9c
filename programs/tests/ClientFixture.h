#pragma once
// The client program over a real stand-in server process: the connection
// module, the resident forms and the form groups of one run, logged in
// through the login form and loaded by the start-up loader.
#include "foundation/ZDialogs.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientGroups.h"
#include "programs/client/ZVmLoad.h"
#include "session/Main.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "testing/StandinProcess.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ClientStandin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        RunParams().SetCommandLine({});
        standin = std::make_unique<TStandinProcess>(dir.path(), QStringList{}, InitArgs());
        NewClient();
        ZSetTerminateProc([this] { ++terminated; });
    }
    void TearDown() override
    {
        EndClient();
        ZSetTerminateProc({});
        qunsetenv("APPDATA");
        qunsetenv("VELMORA_INSTALL_INFO");
    }

    // The stand-in's start-up arguments: thirty demo patients.
    virtual QStringList InitArgs() const { return {"--demo-patients", "30"}; }

    // The program's modules and form groups over the session, not logged in.
    void NewClient()
    {
        client = std::make_unique<TZClient>(session);
        groups = std::make_unique<TZClientGroups>(*client);
        client->frmMain->SetFormGroups(groups.get());
    }
    // The program ends: its modules go and the session is disconnected.
    void EndClient()
    {
        // The card group holds the session's vocabularies: it goes first.
        client->frmMain->SetFormGroups(nullptr);
        groups.reset();
        client.reset();
        ZDisconnectServer(session);
        session.IsLoggedIn = false;
    }

    void LogIn(const QString &user, const QString &password)
    {
        TfrmPW form(*client->dmCON);
        form.Edit_HostName->setText(standin->Host());
        form.Edit_UserName->setText(user);
        form.Edit_Password->setText(password);
        ASSERT_TRUE(form.ZLogin());
        form.ZSaveIniInfo();
        session.IsLoggedIn = true;
        sink.Clear();
    }
    void Start(const QString &user = "ADMIN", const QString &password = "velmora-admin")
    {
        ASSERT_NO_FATAL_FAILURE(LogIn(user, password));
        ASSERT_TRUE(ZVmLoad(*client));
        ASSERT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();
    }

    QTemporaryDir dir;
    TZSession session;
    std::unique_ptr<TStandinProcess> standin;
    TZRecordingMessageSink sink;
    std::unique_ptr<TZClient> client;
    std::unique_ptr<TZClientGroups> groups;
    int terminated = 0;
};
