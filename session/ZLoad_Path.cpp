/*
 * Builds this build's names and installation folders from the version text. The root is the parent
 * of the executable's folder, and the other folders are built from it. VelmoraVerInfo and
 * VmClientPath are function-local statics created on first call. VmClientPath loads itself with
 * VerNumTp, so its first use also creates VelmoraVerInfo.
 */
#include "session/ZLoad_Path.h"
#include "foundation/ZWinUtils.h"
#include <QCoreApplication>
#include <QDir>

void TZVmClientPath::Load(const QString &versionNumber)
{
    FVersionNumber = versionNumber;
    FAppName = QStringLiteral("Velmora") + versionNumber;
    FAppTitle = QStringLiteral("Велмора ") + versionNumber;
    QDir root(QCoreApplication::applicationDirPath());
    // The executable is expected one level below the root, so the root is its folder's parent.
    root.cdUp();
    FPath_Root = root.absolutePath();
    FPath_Bin = root.filePath(QStringLiteral("Bin"));
    FPath_RTmp = root.filePath(ZChildDirNameIgnoringCase(FPath_Root, QStringLiteral("RTmp")));
    FPath_Schema = root.filePath(QStringLiteral("Bin/Schema"));
    FPath_Help = root.filePath(QStringLiteral("Help"));
    // With version text "6JD", the help file is Help/VmHelp6JD.chm under the root.
    FHelpFileName = QDir(FPath_Help).filePath(QStringLiteral("VmHelp") + versionNumber + QStringLiteral(".chm"));
}

TZVelmoraVerInfo &VelmoraVerInfo()
{
    static TZVelmoraVerInfo instance(6, TZVerTp::vtJD);
    return instance;
}

TZVmClientPath &VmClientPath()
{
    static TZVmClientPath instance = [] {
        TZVmClientPath path;
        path.Load(VerNumTp());
        return path;
    }();
    return instance;
}

QString VerNumTp()
{
    return VelmoraVerInfo().VerNumTp();
}

QString ZMainCaption()
{
    return QStringLiteral("ВЕЛМОРА ") + VerNumTp();
}
