#include "session/ZStartCheck.h"
#include "foundation/CommDX.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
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

QString ServerVersion(const TZSession &session)
{
    return session.ServerVer.FileVersion();
}

bool AskForUpdate(const TZSession &session)
{
    const QString text = QStringLiteral("На сервере выложено новое обновление программы ") + LineBreak
                         + VelmoraVerInfo().VelmoraName() + QStringLiteral("( версия ") + ServerVersion(session)
                         + QStringLiteral(").") + LineBreak
                         + QStringLiteral("Для установки обновления требуются права администратора!") + LineBreak
                         + QStringLiteral("Устанавливать?");
    return ZMessageBox(text, QStringLiteral("Подтвердите"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Downloads the package and starts the updater; False when the program is
// to end (the updater runs), True when the session goes on.
bool InstallUpdate(const TZSession &session, TfrmPW &form)
{
    TZRunParams &params = RunParams();
    params.Load(UpdaterName, ZGetUpdateFileName(session));
    form.Load_ZRunParams();
    if (!QFileInfo::exists(params.FullUpdaterName())) {
        ZMessageBoxInfo(nullptr, QStringLiteral("Ошибка при установке обновления!") + LineBreak
                                     + QStringLiteral("Не найдено приложение ") + params.FullUpdaterName());
        return true;
    }
    QString errorText;
    qint32 errorFlag = 0;
    {
        TZProgressBar *bar = nullptr;
        ZCreateProgressWindow(bar,
                              QStringLiteral("Загружается обновление программы ") + VelmoraVerInfo().VelmoraName()
                                  + QStringLiteral(" (версия ") + ServerVersion(session) + QStringLiteral(")"),
                              520, true);
        const std::unique_ptr<TZProgressBar> owned(bar);
        ZLoadUpdate(session.AppServer, params.AppName(), params.FullUpdateName(), bar, errorText, errorFlag);
    }
    if (errorFlag != 0) {
        ZMessageBoxError(nullptr, errorText);
        return true;
    }
    form.ZDoDisconnection();
    const TZPasswordHandOver handOver(params.Password());
    UpdaterStartProc()(params.FullUpdaterName(), ZUpdaterArgs(params.HostName(), params.UserName(),
                                                              params.FullUpdateName(), params.FullAppName()));
    return false;
}

bool RunUpdateOffer(const TZSession &session, TfrmPW &form)
{
    const TZUpdateOffer offer = ZUpdateOfferOf(form.NeedUpdate(), form.IsAvtoUpdate());
    if (offer == uoNone)
        return true;
    if (AskForUpdate(session))
        return InstallUpdate(session, form);
    if (offer == uoOptional)
        return true;
    ZMessageBoxInfo(nullptr, QStringLiteral("Требуется установить обновление, так как несоответствие") + LineBreak
                                 + QStringLiteral("версий клиента и сервера может привести к ошибкам!"));
    return false;
}

} // namespace

TZUpdateOffer ZUpdateOfferOf(TZUpdateNeed ANeed, bool AIsAvtoUpdate)
{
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
    RunParams().Load(UpdaterName, QString());
    const auto form = std::make_unique<TfrmPW>(AConnection);
    if (RunParams().IsParams()) {
        RunParams().Load_Params();
        form->Load_Params();
        session.IsLoggedIn = form->ZCheckData();
        return true;
    }
    form->Load();
    session.IsLoggedIn = LoginDialogProc()(*form) == mrOk;
    if (!session.IsLoggedIn)
        return true;
    return RunUpdateOffer(session, *form);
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
