// The client program: the data modules and resident forms, the start
// check, the start-up loader under the global exception handler (this block
// shows why it failed), and the message loop until the main form closes.
#include "foundation/ZDialogs.h"
#include "foundation/ZQtTranslations.h"
#include "platform/win/WinUtils.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientGroups.h"
#include "programs/client/ZCloseRequest.h"
#include "programs/client/ZHelpTopics.h"
#include "programs/client/ZInstallReport.h"
#include "programs/client/ZLogMessageSink.h"
#include "programs/client/ZVmLoad.h"
#include "session/Main.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "session/ZHelpGuide.h"
#include "session/ZRunParams.h"
#include "session/ZStartCheck.h"
#include "session/ZUserInfo.h"
#include <QtDebug>
#include <memory>

int main(int argc, char **argv)
{
    ZWinEnsureRuntimeDir();
    ZWinUseRussianTimeFormat();
    TZApplication app(argc, argv);
    ZInstallQtTranslations();
    TZApplication::setQuitOnLastWindowClosed(false);
    ZInstallUnattendedSink();
    ZLoadWindowHelpTopics();
    TZHelpKey helpKey;
    app.installEventFilter(&helpKey);
    // The program's session: every module and form is handed it.
    TZSession session;
    std::unique_ptr<TZClient> client;
    std::unique_ptr<TZClientGroups> groups;
    bool isStarted = false;
    const bool noFault = ZGuardStartUp(session, [&] {
        client = std::make_unique<TZClient>(session);
        groups = std::make_unique<TZClientGroups>(*client);
        client->frmMain->SetFormGroups(groups.get());
        isStarted = ZCheckStart(*client->dmCON);
    });
    if (!noFault)
        return ZExitCode() != 0 ? ZExitCode() : 1;
    if (!isStarted)
        return 0;
    if (!session.IsLoggedIn)
        return RunParams().IsParams() ? 1 : 0;

    ZGlobalExHandler.Install(*client->dmCON);
    if (!ZShowResult(ZVmLoad(*client))) {
        ZDisconnectServer(session);
        return 1;
    }
    ZCloseOnTermSignal(client->frmMain.get());
    ZCloseOnFatalError(client->frmMain.get());
    client->frmMain->show();
    // The user logged in, from the command line or through the dialog.
    qInfo().noquote()
        << QStringLiteral("Velmora6JD: главная форма показана, пользователь %1").arg(session.UserInfo->UName);
    if (!qEnvironmentVariableIsEmpty("VELMORA_UNATTENDED"))
        qInfo().noquote() << ZInstallReport();
    const int code = app.exec();
    client.reset();
    ZDisconnectServer(session);
    return code;
}
