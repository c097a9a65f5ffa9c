#pragma once
// The system data of the registry database: its region, organisation,
// current year, card-number rule, database and local-registry codes and the
// form-7 title data. One instance, loaded by the start-up loader and again
// after the system settings change.
#include "platform/core/TZResult.h"
#include "session/ZCommProc.h"
#include <QString>
#include <memory>

class IAppServer;
class TClientDataSet;

class TZSysInfo
{
public:
    // Binds the dataset (not owned) to the server's provider.
    TZSysInfo(TClientDataSet *clientDataSet, IAppServer *remoteServer, const QString &providerName);
    ~TZSysInfo();
    TZSysInfo(const TZSysInfo &) = delete;
    TZSysInfo &operator=(const TZSysInfo &) = delete;

    // Reads the one row of system data.
    void Load();
    // Sends the change of the system data (null when there is none) with the
    // region and whether it is set for the first time. ACode: the server's
    // result code; a refusal carries the server's error text, or a text with
    // the code.
    TZResult Save(const QVariant &ADelta, qint32 ARegionCD, bool AFirstTimeRegion, qint32 &ACode) const;
    // No caller in this program; kept as part of the unit's named interface.
    void Load_Path() {}

    TClientDataSet *CDS() const { return FCDS; }
    qint16 RegionCD() const { return FRegionCD; }
    qint32 DBCD() const { return FDBCD; }
    QString DBCD_As_String() const { return FDBCD_As_String; }
    qint32 RegionCD_As_HighPart() const { return FRegionCD_As_HighPart; }
    QString OrgName() const { return FOrgName; }
    qint16 CurrYear() const { return FCurrYear; }
    qint16 MapNumberTP() const { return FMapNumberTP; }
    qint32 BoolValues() const { return FBoolValues; }
    bool CloseId() const { return FCloseId; }
    bool DeleteVapidObs() const { return FDeleteVapidObs; }
    bool Generators_Initialized() const { return FGenerators_Initialized; }
    qint32 DBVerInfo() const { return FDBVerInfo; }
    qint16 LocDBCD() const { return FLocDBCD; }
    bool BasicLocDB() const { return FBasicLocDB; }
    TZSuppInfo_SysInfo &SuppInfo() { return *FSuppInfo; }
    const TZSuppInfo_SysInfo &SuppInfo() const { return *FSuppInfo; }
    // No caller in this program; these are kept as part of the unit's named interface.
    QString ZAppName() const { return FZAppName; }
    QString ZTempDir() const { return FZTempDir; }

    // No caller in this program; kept as part of the unit's named interface.
    static constexpr qint32 MaxCD_Step() { return 2; }
    bool IsRegionCD() const { return FRegionCD > 0; }
    QString F7_2016_OrgName() const { return FSuppInfo->F7_OrgName(); }
    QString F7_2016_Address() const { return FSuppInfo->F7_Address(); }
    QString F7_2016_KodOKPO() const { return FSuppInfo->F7_KodOKPO(); }

    bool IsBasicLocDB() const { return FBasicLocDB && FLocDBCD == 1; }
    bool IsLocDBCD() const { return FLocDBCD > 0; }
    // IsLocDBCD, refused with the reason when it is not set.
    TZResult CheckIsLocDBCD() const;
    // No caller in this program; kept as part of the unit's named interface.
    void Set_LocDBCD(qint16 locDBCD) { FLocDBCD = locDBCD; }

    bool IsRegionCD_UXA() const { return FRegionCD == 1; }
    bool IsRegionCD_UXF() const { return FRegionCD == 2; }
    bool IsRegionCD_UXE() const { return FRegionCD == 83; }
    bool IsExtCD() const;
    bool IsVisibleLocDB() const { return IsExtCD(); }
    // No caller in this program; kept as part of the unit's named interface.
    bool IsEnabledMapNumberAuto() const { return !IsExtCD(); }

private:
    TClientDataSet *FCDS;
    qint16 FRegionCD = 0;
    qint32 FDBCD = 0;
    QString FDBCD_As_String;
    qint32 FRegionCD_As_HighPart = 0;
    QString FOrgName;
    qint16 FCurrYear = 0;
    qint16 FMapNumberTP = 0;
    qint32 FBoolValues = 0;
    bool FCloseId = false;
    bool FDeleteVapidObs = false;
    bool FGenerators_Initialized = false;
    qint32 FDBVerInfo = 0;
    qint16 FLocDBCD = 0;
    bool FBasicLocDB = false;
    std::unique_ptr<TZSuppInfo_SysInfo> FSuppInfo;
    QString FZAppName;
    QString FZTempDir;
};
