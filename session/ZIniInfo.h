#pragma once
// The per-user settings file: the last connection kind, host and user of the
// login dialog, and the backup folders of the administration tools.
#include <QString>
#include <memory>

class QSettings;

struct TZIniInfo
{
    QString Connection;
    QString HostName;
    QString UserName;
    QString NBackupPath;
    QString GBakupPath;

    void Clear();
};

// Reads the settings file into iniInfo. A missing file is created when
// allowCreate is set (else EZRuntimeError "Не найден файл ..."); a missing key
// is written with its default and the file saved. iniFile is created or
// re-pointed to the file. The backup keys are read only with a default
// backup folder.
void ZReadIniInfo(const QString &fileName, std::unique_ptr<QSettings> &iniFile, bool allowCreate, TZIniInfo &iniInfo,
                  const QString &defaultBackupPath = QString());

// Writes the connection keys and saves the file; a save error is ignored.
void ZWriteIniConnection(QSettings &iniFile, const QString &connection, const QString &hostName,
                         const QString &userName);
