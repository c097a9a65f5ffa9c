/*
 * Derives the names of one build from its version number and edition, and checks that the
 * installation data match the running program. These cover the database and data files, the
 * program, its settings file and key, the per-user and shared folders, the titles, and the help
 * and report files. Load sets every field in one pass, so calling it again replaces all the
 * derived names; the constructor only calls Load. VerLetterOf supplies the edition letter, mapping
 * several editions to one letter and some to none. Check_SetupInfo reads the file that
 * SetupInfoFileName names and compares its FileVersion with the running program's. When the file
 * has no version values, it falls back to CheckInstallFolder.
 */
#include "session/ZVelmoraVerInfo.h"
#include "codec/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Joins the two lines of the load-error message.
const QString CRLF = QStringLiteral("\r\n");

// Returns the environment variable's value, or fallback when the variable is unset or empty.
QString EnvFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

TZVelmoraVerInfo::TZVelmoraVerInfo(qint32 verNum, TZVerTp verTp)
{
    Load(verNum, verTp);
}

QString TZVelmoraVerInfo::VerLetterOf(TZVerTp verTp)
{
    // Editions with no letter of their own (vtNone, vtJD_UXC, vtJD_UXD) give an empty letter, so
    // their derived names end with the number alone.
    switch (verTp) {
    case TZVerTp::vtJA:
        return QStringLiteral("JA");
    case TZVerTp::vtJB:
        return QStringLiteral("JB");
    case TZVerTp::vtJC:
        return QStringLiteral("JC");
    case TZVerTp::vtJD:
    case TZVerTp::vtJD_UXA:
    case TZVerTp::vtJD_UXB:
        return QStringLiteral("JD");
    case TZVerTp::vtJD_UXE:
        return QStringLiteral("JE");
    case TZVerTp::vtJD_WS:
    case TZVerTp::vtJA_WS:
        return QStringLiteral("JF");
    case TZVerTp::vtNone:
    case TZVerTp::vtJD_UXC:
    case TZVerTp::vtJD_UXD:
        break;
    }
    return {};
}

void TZVelmoraVerInfo::Load(qint32 verNum, TZVerTp verTp)
{
    FVerNum = verNum;
    FVerNumAsString = QString::number(verNum);
    FVerTp = verTp;
    FVerLetter = VerLetterOf(verTp);
    // Example: verNum 6 with vtJD_UXA gives "6JD" here, FVelmoraName "Velmora6JD" and
    // FVelmoraIniName "Velmora6JD.ini", while FVmSysDBName becomes "VmSysData6.fdb" from the
    // number alone.
    FVerNumTp = FVerNumAsString + FVerLetter;
    // Fixed whatever the number and edition.
    FVerNumTp_VmSr = QStringLiteral("6JD");

    FVmSysDBName = QStringLiteral("VmSysData") + FVerNumAsString + QStringLiteral(".fdb");
    FVmSysFileName = QStringLiteral("VmSysData") + FVerNumAsString + QStringLiteral(".dat");
    FVelmoraName = QStringLiteral("Velmora") + FVerNumTp;
    FVelmoraExeName = FVelmoraName + QStringLiteral(".exe");
    FVelmoraIniName = FVelmoraName + QStringLiteral(".ini");
    FVelmoraRegKey = QStringLiteral("\\Software\\KVERN\\") + FVelmoraName + QStringLiteral("\\CurrentVersion");

    // APPDATA and ALLUSERSPROFILE win when they are set; otherwise the generic config location and
    // /var/lib are used.
    const QString appData =
        EnvFolder("APPDATA", QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString allUsers = EnvFolder("ALLUSERSPROFILE", QStringLiteral("/var/lib"));
    const QString subFolder = FVelmoraName + QStringLiteral("/Client/Bin");
    FPath_Velmora_AppData = QDir(appData).filePath(subFolder);
    FPath_Velmora_ProgramData = QDir(allUsers).filePath(subFolder);
    FFullVelmoraUserIniName = QDir(FPath_Velmora_AppData).filePath(FVelmoraIniName);

    // These three names pair the number with a fixed letter, whatever this build's own edition is.
    const QString base = QStringLiteral("Velmora") + FVerNumAsString;
    FVelmoraName_JA = base + QStringLiteral("JA");
    FVelmoraName_JB = base + QStringLiteral("JB");
    FVelmoraName_JD = base + QStringLiteral("JD");
    FProgramTitle = QStringLiteral("ВЕЛМОРА ") + FVerNumTp;
    FVelmoraTitle = QStringLiteral("\"Велмора ") + FVerNumTp + QStringLiteral("\"");
    FHelpFile = QStringLiteral("VmHelp") + FVerNumTp;
    FVmRepName = QStringLiteral("VmRep") + FVerNumTp + QStringLiteral(".dll");

    const TZValueResult<TZExeVersionInfo> info = ZGetExeVersionInfo();
    // Without version info the running version stays empty, which makes Check_SetupInfo return
    // false at once.
    FClientFileVersion = info.HasValue() ? info.Value().FileVersion : QString();
}

void TZVelmoraVerInfo::SetClientFileVersion(const QString &fileVersion)
{
    FClientFileVersion = fileVersion;
}

QString TZVelmoraVerInfo::SetupInfoFileName() const
{
    const QString overridden = qEnvironmentVariable("VELMORA_INSTALL_INFO");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral("/etc/xdg/KVERN/") + FVelmoraName + QStringLiteral(".ini");
}

// A program without version values in the installation data is accepted
// when it runs from the folder Bin under the installation root.
bool TZVelmoraVerInfo::CheckInstallFolder(const QString &rootDirectory) const
{
    // An empty root always fails; this is the case when the settings file was missing, unreadable
    // or gave no RootDirectory.
    if (rootDirectory.isEmpty())
        return false;
    const QFileInfo binDir(QDir(rootDirectory).filePath(QStringLiteral("Bin")));
    const QFileInfo programDir(QCoreApplication::applicationDirPath());
    // canonicalFilePath is empty for a path that does not exist, so a missing Bin folder never
    // matches. Links are resolved on both sides before the comparison.
    const QString bin = binDir.canonicalFilePath();
    return !bin.isEmpty() && bin == programDir.canonicalFilePath();
}

bool TZVelmoraVerInfo::Check_SetupInfo(bool isException)
{
    // This early return happens before any file is read, and it returns false without raising,
    // even when isException is set.
    if (FClientFileVersion.isEmpty())
        return false;

    QString text;
    bool present = false;
    bool result = false;
    QString fileVersion;
    QString rootDirectory;
    const QFileInfo setupFile(SetupInfoFileName());
    if (setupFile.isFile() && setupFile.isReadable()) {
        QSettings settings(setupFile.filePath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("CurrentVersion"));
        fileVersion = settings.value(QStringLiteral("FileVersion")).toString();
        const QString productVersion = settings.value(QStringLiteral("ProductVersion")).toString();
        rootDirectory = settings.value(QStringLiteral("RootDirectory")).toString();
        // After a format error present stays false, so the folder check follows, but the format
        // message is kept because text is no longer empty.
        if (settings.status() != QSettings::NoError)
            text = QStringLiteral("Ошибка при загрузке данных об установке клиентского приложения!") + CRLF
                   + QStringLiteral("Неверный формат файла ") + setupFile.filePath();
        else
            present = !fileVersion.isEmpty() && !productVersion.isEmpty();
    }

    if (present) {
        TZFileVer installed;
        TZFileVer running;
        installed.LoadFromString(fileVersion);
        running.LoadFromString(FClientFileVersion);
        // Only versions that compare equal pass; an older or a newer installed version both fail.
        result = TZFileVer::CompareVer(installed, running, false) == 0;
        if (!result)
            text = QStringLiteral("Некорректные установочные данные запущенного клиентского приложения!");
    } else {
        // rootDirectory is empty unless the file could be read, and an empty root makes this check
        // fail.
        result = CheckInstallFolder(rootDirectory);
        if (!result && text.isEmpty())
            text = QStringLiteral("Некорректные установочные данные запущенного клиентского приложения!");
    }

    if (!result && isException)
        throw EZRuntimeError_NoSave(text);
    return result;
}
