// The updater program: no window of its own, only message boxes.
#include "session/ZRunParams.h"
#include "updater/ZVmUpdater.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return ZVmUpdaterMain(RunParams());
}
