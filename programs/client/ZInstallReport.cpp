/*
 * Builds the one-line installation report: the installation root, the report template folder, the
 * user guide's local file and the setup data file, each as a native path. The template folder
 * counts as found when it holds at least one ".fr3" file, and the guide when its file exists. The
 * setup data are checked against this build.
 */
#include "programs/client/ZInstallReport.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZVelmoraVerInfo.h"
#include <QDir>
#include <QFileInfo>

namespace {

// Appends a "not found" marker to the native path when found is false.
QString Found(const QString &path, bool found)
{
    return QDir::toNativeSeparators(path) + (found ? QString() : QStringLiteral(" (нет)"));
}

} // namespace

QString ZInstallReport()
{
    const TZVmClientPath &paths = VmClientPath();
    const QDir templates(paths.Path_RTmp());
    const QString guide = ZHelpUrl(htContents).toLocalFile();
    TZVelmoraVerInfo &ver = VelmoraVerInfo();
    return QStringLiteral("Velmora6JD: установка %1; шаблоны отчетов: %2; руководство: %3; установочные данные %4: %5")
        .arg(QDir::toNativeSeparators(paths.Path_Root()),
             Found(templates.path(), !templates.entryList({QStringLiteral("*.fr3")}, QDir::Files).isEmpty()),
             Found(guide, QFileInfo::exists(guide)), QDir::toNativeSeparators(ver.SetupInfoFileName()),
             ver.Check_SetupInfo(false) ? QStringLiteral("верны") : QStringLiteral("не подходят"));
}
