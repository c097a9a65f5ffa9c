/*
 * Loads the registry's single row of system data from a client dataset bound to a server provider
 * and decodes its flag bits, optional codes and title data into fields. It also sends changes of
 * the system data to the server through a dispatch call. Load opens the dataset, reads the first
 * row and closes the dataset again on every exit. Save hands back the server's result code and
 * builds the refusal text from it.
 */
#include "session/ZSysInfo.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/IVmServer6JDDisp.h"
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

TZResult TZSysInfo::Save(const QVariant &ADelta, qint32 ARegionCD, bool AFirstTimeRegion, qint32 &ACode) const
{
    QVariantList args{ADelta, ARegionCD, AFirstTimeRegion, QVariant(), QVariant()};
    ACode = IVmServer6JDDisp(FCDS->RemoteServer()).InvokeForCode(ZDisp::SysInfo_Save, args);
    if (ACode == ZVmSr_Ok)
        return {};
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::SysInfo_Save, args);
    // The server's own text is used only when the code is ZVmSr_Error and the text is not empty.
    // Any other code that is not Ok gets the generic message with its number; code 5, for example,
    // ends in "(код 5)".
    return TZResult::Refused(ACode == ZVmSr_Error && !text.isEmpty()
                                 ? text
                                 : QStringLiteral("Ошибка при сохранении системных данных (код %1)!").arg(ACode));
}

void TZSysInfo::Load()
{
    // The guard closes the dataset on every exit, including when a field read throws, so the
    // dataset is never left open.
    const auto closer = ZFinally([cds = FCDS] { cds->Close(); });
    FCDS->Open();
    FCDS->First();
    const auto field = [this](const char *name) { return FCDS->FieldByName(QString::fromLatin1(name)); };

    FRegionCD = qint16(field("RegionCD")->AsInteger());
    FOrgName = field("OrgName")->AsString();
    FCurrYear = qint16(field("CurrYear")->AsInteger());
    FMapNumberTP = qint16(field("MapNumberTP")->AsInteger());
    FBoolValues = field("BoolValues")->AsInteger();
    // Bits 0, 1 and 2 of BoolValues give the three flags. For example, 5 (binary 101) sets CloseId
    // and Generators_Initialized and leaves DeleteVapidObs false.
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
    // A null LocDBCD counts as 1 and a null BasicLocDB counts as true, so a row without them reads
    // as the basic local database and IsLocDBCD holds.
    FLocDBCD = locDBCD->IsNull() ? 1 : qint16(locDBCD->AsInteger());
    const TField *basicLocDB = field("BasicLocDB");
    FBasicLocDB = basicLocDB->IsNull() || basicLocDB->AsBoolean();
    FDBVerInfo = field("DBVERINFO")->AsInteger();
    // The quint16 cast comes first so that a negative region does not sign-extend. Only the low 8
    // bits survive the shift; region 2 gives 0x02000000.
    FRegionCD_As_HighPart = qint32(quint32(quint16(FRegionCD)) << 24);

    // completeBaseName drops only the executable's last suffix. The download directory is derived
    // from that name.
    FZAppName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    FZTempDir = ZUpdateDownloadDir(FZAppName);
}

TZResult TZSysInfo::CheckIsLocDBCD() const
{
    if (IsLocDBCD())
        return {};
    return TZResult::Refused(QStringLiteral("В системных данных не задан код локальной велморы!"));
}

// True for region 1, or whenever the global ZIsExtCD is set, whatever the region.
bool TZSysInfo::IsExtCD() const
{
    return IsRegionCD_UXA() || ZIsExtCD;
}
