/*
 * Reads and writes the per-user INI file through QSettings. ZReadIniInfo clears the record, makes
 * sure the file exists, and reuses or replaces the QSettings the caller holds. It then reads the
 * Connection group and, when a default backup folder is given, the Backup group. Missing keys, and
 * backup folders that no longer exist, are written with their defaults, and a single flag collects
 * whether anything changed. The file is synced only when the flag is set. ZWriteIniConnection
 * writes the same three Connection keys and always syncs.
 */
#include "session/ZIniInfo.h"
#include "codec/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include <QFileInfo>
#include <QSettings>

namespace {

const QString SectionConnection = QStringLiteral("Connection");
const QString SectionBackup = QStringLiteral("Backup");

// Reads a key; a missing one is written with its default first.
QString ReadOrDefault(QSettings &ini, const QString &key, const QString &defaultValue, bool &written)
{
    if (!ini.contains(key)) {
        // The default is stored in the file as well as returned, so after a read the file lists
        // every key.
        ini.setValue(key, defaultValue);
        written = true;
    }
    return ini.value(key).toString();
}

// A backup folder that does not exist is replaced by the default.
QString ReadFolder(QSettings &ini, const QString &key, const QString &defaultValue, bool &written)
{
    const QString value = ReadOrDefault(ini, key, defaultValue, written);
    // A stored folder that no longer exists, such as a removed drive path, is replaced by the
    // default and the default is written back. The default itself is not checked.
    if (QFileInfo(value).isDir())
        return value;
    ini.setValue(key, defaultValue);
    written = true;
    return defaultValue;
}

} // namespace

void TZIniInfo::Clear()
{
    Connection.clear();
    HostName.clear();
    UserName.clear();
    NBackupPath.clear();
    GBakupPath.clear();
}

void ZReadIniInfo(const QString &fileName, std::unique_ptr<QSettings> &iniFile, bool allowCreate, TZIniInfo &iniInfo,
                  const QString &defaultBackupPath)
{
    // The record is cleared first, so fields that are not read (the backup paths when no default
    // is given) come out empty rather than holding old values.
    iniInfo.Clear();
    if (!QFileInfo::exists(fileName)) {
        if (!allowCreate)
            throw EZRuntimeError(QStringLiteral("Не найден файл ") + fileName);
        ZCreateFileWithDir(fileName, true);
    }
    // A QSettings already open on this file is kept; one on another file, or none at all, is
    // replaced.
    if (!iniFile || iniFile->fileName() != fileName)
        iniFile = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    QSettings &ini = *iniFile;

    bool written = false;
    ini.beginGroup(SectionConnection);
    iniInfo.Connection = ReadOrDefault(ini, QStringLiteral("connection"), QStringLiteral("TCP/IP"), written);
    iniInfo.HostName = ReadOrDefault(ini, QStringLiteral("HostName"), QString(), written);
    iniInfo.UserName = ReadOrDefault(ini, QStringLiteral("UserName"), QString(), written);
    ini.endGroup();

    // With an empty default, the Backup group is neither read nor written, and both backup paths
    // stay empty.
    if (!defaultBackupPath.isEmpty()) {
        ini.beginGroup(SectionBackup);
        iniInfo.NBackupPath = ReadFolder(ini, QStringLiteral("nbackupPath"), defaultBackupPath, written);
        iniInfo.GBakupPath = ReadFolder(ini, QStringLiteral("gbakPath"), defaultBackupPath, written);
        ini.endGroup();
    }
    // The file is saved only when a default was written, so a plain read does not rewrite it.
    if (written)
        ini.sync();
}

void ZWriteIniConnection(QSettings &iniFile, const QString &connection, const QString &hostName,
                         const QString &userName)
{
    iniFile.beginGroup(SectionConnection);
    iniFile.setValue(QStringLiteral("connection"), connection);
    iniFile.setValue(QStringLiteral("HostName"), hostName);
    iniFile.setValue(QStringLiteral("UserName"), userName);
    iniFile.endGroup();
    iniFile.sync();
}
