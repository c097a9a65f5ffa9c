/*
 * Runs the start of a session. With command-line parameters it logs in from them without a dialog;
 * otherwise it shows the login dialog and offers an update when the server needs one. Installing
 * downloads the package, disconnects, and starts the updater with the connection switches, while
 * the password goes through the environment. The dialog and the updater start are replaceable
 * procedures, and each setter returns the procedure it replaced.
 */
#include "session/ZStartCheck.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/Controls.h"
#include "platform/win/WinApi.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZCommProc.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "session/ZUpdateLoader.h"
#include <QFileInfo>
#include <memory>
#include <utility>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString UpdaterName = QStringLiteral("VmUpdater");

TZLoginDialogProc &LoginDialogProc()
{
    static TZLoginDialogProc proc = [](TfrmPW &form) { return form.exec(); };
    return proc;
}

TZUpdaterStartProc &UpdaterStartProc()
{
    static TZUpdaterStartProc proc = [](const QString &path, const QStringList &args) {
        ZRunProgram(path, args, SW_SHOWNORMAL, false);
    };
    return proc;
}

// Downloads the package and starts the updater: done when the program is to
// end (the updater runs), else refused with what the user is told.
TZResult InstallUpdate(const TZSession &session, TfrmPW &form)
{
    TZRunParams &params = RunParams();
    // Loading with the real update name sets the updater and package paths, and the form then
    // reads them.
    params.Load(UpdaterName, ZGetUpdateFileName(session));
    form.Load_ZRunParams();
    if (!QFileInfo::exists(params.FullUpdaterName()))
        return TZResult::Refused(QStringLiteral("Ошибка при установке обновления!") + LineBreak
                                     + QStringLiteral("Не найдено приложение ") + params.FullUpdaterName(),
                                 TZNote::nkInfo, TZNote::nfBox);
    TZResult loaded;
    {
        TZProgressBar *bar = nullptr;
        ZCreateProgressWindow(bar,
                              QStringLiteral("Загружается обновление программы ") + VelmoraVerInfo().VelmoraName()
                                  + QStringLiteral(" (версия ") + session.ServerVer.FileVersion() + QStringLiteral(")"),
                              520, true);
        // The progress window is destroyed as soon as the download ends, before disconnecting.
        const std::unique_ptr<TZProgressBar> owned(bar);
        loaded = ZLoadUpdate(session.AppServer, params.AppName(), params.FullUpdateName(), bar);
    }
    // A failed download is passed on with its note, and nothing is disconnected.
    if (!loaded)
        return loaded;
    form.ZDoDisconnection();
    // The hand-over lives until the function returns, so the started updater inherits the password
    // while ZUpdaterArgs leaves it out.
    const TZPasswordHandOver handOver(params.Password());
    UpdaterStartProc()(params.FullUpdaterName(), ZUpdaterArgs(params.HostName(), params.UserName(),
                                                              params.FullUpdateName(), params.FullAppName()));
    return {};
}

} // namespace

TZUpdateOffer ZUpdateOfferOf(TZUpdateNeed ANeed, bool AIsAvtoUpdate)
{
    // Without automatic update nothing is offered; unYes_Offer makes the update optional, unYes
    // and unYes_AdminRequest make it required, and any other need offers none.
    if (!AIsAvtoUpdate)
        return uoNone;
    switch (ANeed) {
    case unYes_Offer:
        return uoOptional;
    case unYes:
    case unYes_AdminRequest:
        return uoRequired;
    default:
        return uoNone;
    }
}

bool ZCheckStart(T_dmCON &AConnection)
{
    TZSession &session = AConnection.Session();
    // An empty update name leaves no updater path until InstallUpdate loads again.
    RunParams().Load(UpdaterName, QString());
    const auto form = std::make_unique<TfrmPW>(AConnection);
    if (RunParams().IsParams()) {
        RunParams().Load_Params();
        form->Load_Params();
        session.IsLoggedIn = form->ZCheckData();
        // A start with parameters never offers an update and returns true whether or not the login
        // succeeded.
        return true;
    }
    form->Load();
    session.IsLoggedIn = LoginDialogProc()(*form) == mrOk;
    // A cancelled login still returns true; the outcome is held in IsLoggedIn.
    if (!session.IsLoggedIn)
        return true;
    const TZUpdateOffer offer = ZUpdateOfferOf(form->NeedUpdate(), form->IsAvtoUpdate());
    // With an offer, the result is that of ZOfferUpdate, which is given InstallUpdate to call.
    return offer == uoNone || form->ZOfferUpdate(offer == uoRequired, [&] { return InstallUpdate(session, *form); });
}

QString ZGetUpdateFileName(const TZSession &ASession)
{
    return QStringLiteral("Update_") + VelmoraVerInfo().VelmoraName() + QLatin1Char('_')
           + ASession.ServerVer.UpdateVersion() + QStringLiteral("_rn");
}

TZLoginDialogProc ZSetLoginDialogProc(TZLoginDialogProc AProc)
{
    return std::exchange(LoginDialogProc(), std::move(AProc));
}

TZUpdaterStartProc ZSetUpdaterStartProc(TZUpdaterStartProc AProc)
{
    return std::exchange(UpdaterStartProc(), std::move(AProc));
}

QStringList ZUpdaterArgs(const QString &AHostName, const QString &AUserName, const QString &AFullUpdateName,
                         const QString &AFullAppName)
{
    return {QStringLiteral("-h"), AHostName,       QStringLiteral("-l"), AUserName,
            QStringLiteral("-u"), AFullUpdateName, QStringLiteral("-a"), AFullAppName};
}
