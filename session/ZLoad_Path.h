#pragma once
// The names and installation folders of this build (version 6, edition JD).
#include "session/ZVelmoraVerInfo.h"
#include <QString>

class TZVmClientPath
{
public:
    void Load(const QString &versionNumber);

    // No caller in this program; kept as part of the unit's named interface.
    QString VersionNumber() const { return FVersionNumber; }
    QString AppName() const { return FAppName; }
    QString AppTitle() const { return FAppTitle; }
    QString Path_Root() const { return FPath_Root; }
    // No caller in this program; kept as part of the unit's named interface.
    QString Path_Bin() const { return FPath_Bin; }
    QString Path_RTmp() const { return FPath_RTmp; }
    // No caller in this program; kept as part of the unit's named interface.
    QString Path_Schema() const { return FPath_Schema; }
    QString Path_Help() const { return FPath_Help; }
    QString HelpFileName() const { return FHelpFileName; }

private:
    QString FVersionNumber;
    QString FAppName;
    QString FAppTitle;
    QString FPath_Root;
    QString FPath_Bin;
    QString FPath_RTmp;
    QString FPath_Schema;
    QString FPath_Help;
    QString FHelpFileName;
};

// The build's naming object, created on first use.
TZVelmoraVerInfo &VelmoraVerInfo();
// The build's installation folders, created on first use.
TZVmClientPath &VmClientPath();
// The version and edition text ("6JD") used in captions and messages.
QString VerNumTp();
// The main window's caption: "ВЕЛМОРА 6JD".
QString ZMainCaption();
