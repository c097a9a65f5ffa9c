#include "session/ZSysInfo.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/ZRunParams.h"
#include <QCoreApplication>
#include <QFileInfo>

TZSysInfo::TZSysInfo(TClientDataSet *clientDataSet, IAppServer *remoteServer, const QString &providerName)
    : FCDS(clientDataSet), FSuppInfo(std::make_unique<TZSuppInfo_SysInfo>())
{
    FCDS->SetRemoteServer(remoteServer);
    FCDS->SetProviderName(providerName);
}

TZSysInfo::~TZSysInfo() = default;

void TZSysInfo::Load()
{
    struct TCloser
    {
        TClientDataSet *CDS;
        ~TCloser() { CDS->Close(); }
    } closer{FCDS};
    FCDS->Open();
    FCDS->First();
    const auto field = [this](const char *name) { return FCDS->FieldByName(QString::fromLatin1(name)); };

    FRegionCD = qint16(field("RegionCD")->AsInteger());
    FOrgName = field("OrgName")->AsString();
    FCurrYear = qint16(field("CurrYear")->AsInteger());
    FMapNumberTP = qint16(field("MapNumberTP")->AsInteger());
    FBoolValues = field("BoolValues")->AsInteger();
    FCloseId = FBoolValues & 0x1;
    FDeleteVapidObs = FBoolValues & 0x2;
    FGenerators_Initialized = FBoolValues & 0x4;
    try {
        FSuppInfo->LoadFromString(field("SuppInfo")->AsBytes(), 1);
    } catch (const std::exception &) {
        // Unreadable title data leave the defaults; the rest still loads.
    }
    FDBCD = field("DBCD")->AsInteger();
    FDBCD_As_String = QString::number(FDBCD);
    const TField *locDBCD = field("LocDBCD");
    FLocDBCD = locDBCD->IsNull() ? 1 : qint16(locDBCD->AsInteger());
    const TField *basicLocDB = field("BasicLocDB");
    FBasicLocDB = basicLocDB->IsNull() || basicLocDB->AsBoolean();
    FDBVerInfo = field("DBVERINFO")->AsInteger();
    FRegionCD_As_HighPart = qint32(quint32(quint16(FRegionCD)) << 24);

    FZAppName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    FZTempDir = ZUpdateDownloadDir(FZAppName);
}

bool TZSysInfo::CheckIsLocDBCD() const
{
    if (IsLocDBCD())
        return true;
    ZShowErrorBox(QStringLiteral("В системных данных не задан код локальной велморы!"));
    return false;
}

bool TZSysInfo::IsExtCD() const
{
    return IsRegionCD_UXA() || ZIsExtCD;
}
