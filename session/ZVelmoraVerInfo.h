#pragma once
// The names of this build, derived from its version number and edition, and
// the check of the installation data.
//
// The installation data live in a system-wide settings file that stands in
// for the installation's registry key: group "CurrentVersion" of
// /etc/xdg/KVERN/<program name>.ini, with the values FileVersion,
// ProductVersion and RootDirectory. The environment variable
// VELMORA_INSTALL_INFO names another file (used by tests and by
// installations outside /etc).
#include <QString>
#include <QtGlobal>

// Scoped: the value bags have a vtNone of their own.
enum class TZVerTp : quint8 {
    vtNone = 0,
    vtJA = 1,
    vtJB = 2,
    vtJC = 3,
    vtJD = 4,
    vtJD_UXA = 5,
    vtJD_UXB = 6,
    vtJD_UXC = 7,
    vtJD_UXD = 8,
    vtJD_UXE = 9,
    vtJD_WS = 10,
    vtJA_WS = 11,
};

class TZVelmoraVerInfo
{
public:
    TZVelmoraVerInfo(qint32 verNum, TZVerTp verTp);

    void Load(qint32 verNum, TZVerTp verTp);
    // False when the installation data do not match the running program;
    // with isException set a mismatch raises EZRuntimeError_NoSave.
    bool Check_SetupInfo(bool isException);

    // The running program's file version as four numbers joined by points,
    // empty when it has none.
    QString ClientFileVersion() const { return FClientFileVersion; }
    // Replaces the running program's version as read at creation.
    void SetClientFileVersion(const QString &fileVersion);

    // The settings file that stands in for the installation's registry key.
    QString SetupInfoFileName() const;

    TZVerTp VerTp() const { return FVerTp; }

    // No caller in this program; these are kept as part of the unit's named interface.
    qint32 VerNum() const { return FVerNum; }
    QString VerNumAsString() const { return FVerNumAsString; }
    QString VerLetter() const { return FVerLetter; }

    QString VerNumTp() const { return FVerNumTp; }
    // No caller in this program; kept as part of the unit's named interface.
    QString VerId() const { return FVerNumTp; }
    QString VerNumTp_VmSr() const { return FVerNumTp_VmSr; }
    QString VmSysDBName() const { return FVmSysDBName; }
    // No caller in this program; kept as part of the unit's named interface.
    QString VmSysFileName() const { return FVmSysFileName; }
    QString VelmoraName() const { return FVelmoraName; }
    // No caller in this program; kept as part of the unit's named interface.
    QString VelmoraExeName() const { return FVelmoraExeName; }
    QString VelmoraIniName() const { return FVelmoraIniName; }
    QString VelmoraRegKey() const { return FVelmoraRegKey; }

    // No caller in this program; these are kept as part of the unit's named interface.
    QString Path_Velmora_AppData() const { return FPath_Velmora_AppData; }
    QString Path_Velmora_ProgramData() const { return FPath_Velmora_ProgramData; }

    QString FullVelmoraUserIniName() const { return FFullVelmoraUserIniName; }
    QString VelmoraName_JA() const { return FVelmoraName_JA; }

    // No caller in this program; these are kept as part of the unit's named interface.
    QString VelmoraName_JB() const { return FVelmoraName_JB; }
    QString VelmoraName_JD() const { return FVelmoraName_JD; }

    QString ProgramTitle() const { return FProgramTitle; }
    QString VelmoraTitle() const { return FVelmoraTitle; }
    QString HelpFile() const { return FHelpFile; }
    QString VmRepName() const { return FVmRepName; }

    static QString VerLetterOf(TZVerTp verTp);

private:
    bool CheckInstallFolder(const QString &rootDirectory) const;

    TZVerTp FVerTp = TZVerTp::vtNone;
    qint32 FVerNum = 0;
    QString FVerNumAsString;
    QString FVerLetter;
    QString FVerNumTp;
    QString FVerNumTp_VmSr;
    QString FVmSysDBName;
    QString FVmSysFileName;
    QString FVelmoraName;
    QString FVelmoraExeName;
    QString FVelmoraIniName;
    QString FVelmoraRegKey;
    QString FPath_Velmora_AppData;
    QString FPath_Velmora_ProgramData;
    QString FFullVelmoraUserIniName;
    QString FVelmoraName_JA;
    QString FVelmoraName_JB;
    QString FVelmoraName_JD;
    QString FProgramTitle;
    QString FVelmoraTitle;
    QString FHelpFile;
    QString FVmRepName;
    QString FClientFileVersion;
};
