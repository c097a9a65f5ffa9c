// The updater program: no window of its own, only message boxes.
#include "foundation/ZQtTranslations.h"
#include "platform/win/WinUtils.h"
#include "session/ZRunParams.h"
#include "updater/ZVmUpdater.h"
#include <QApplication>

int main(int argc, char **argv)
{
    ZWinEnsureRuntimeDir();
    QApplication app(argc, argv);
    ZInstallQtTranslations();
    return ZVmUpdaterMain(RunParams());
}
