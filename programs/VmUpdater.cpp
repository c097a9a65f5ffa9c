// The updater program: no window of its own, only the message boxes this
// block shows for each step of the run when the step ends.
#include "foundation/ZDialogs.h"
#include "foundation/ZQtTranslations.h"
#include "platform/win/WinUtils.h"
#include "session/ZRunParams.h"
#include "updater/ZVmUpdater.h"
#include <QApplication>

int main(int argc, char **argv)
{
    ZWinEnsureRuntimeDir();
    ZWinUseRussianTimeFormat();
    QApplication app(argc, argv);
    ZInstallQtTranslations();
    TZRunParams &params = RunParams();
    if (ZShowResult(ZRunSetup(params)))
        ZShowResult(ZRestartClient(params));
    return ZExitCode();
}
