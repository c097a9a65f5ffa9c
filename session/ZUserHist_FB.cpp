#include "session/ZUserHist_FB.h"
#include "foundation/ZEncryptComp.h"
#include "platform/remote/ResultCodes.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"

namespace {

constexpr int CountColumn = 1;
constexpr int FirstCodeColumn = 2;

// Closes the dataset when the scope ends, also on errors.
struct TCloser
{
    TZClientDataSet *CDS;
    ~TCloser() { CDS->Close(); }
};

} // namespace

TZUserHist::TZUserHist(qint16 userCd, qint32 maxCount, TZClientDataSet *cds, IAppServer *remoteServer,
                       const QString &providerName)
    : FUserCd(userCd), FMaxCount(maxCount), FCodes(maxCount), FCDS(cds), FRemoteServer(remoteServer)
{
    FCDS->SetRemoteServer(remoteServer);
    FCDS->SetProviderName(providerName);
}

void TZUserHist::Clear()
{
    FCodes.Clear();
}

// The row read stays in the dataset for the save: a session the server has
// ended (the administrator closed it) is served that save alone, not a read,
// as its program closes.
void TZUserHist::Load()
{
    Clear();
    FCDS->Close();
    FCDS->Open();
    FCDS->First();
    if (!FCDS->IsEmpty()) {
        // Never more codes than the row holds or the list keeps.
        const int stored = FCDS->Fields(CountColumn)->AsInteger();
        const int count = qBound(0, stored, qMin(FCDS->FieldCount() - FirstCodeColumn, FMaxCount));
        for (int i = 0; i < count; ++i)
            FCodes.Add(FCDS->Fields(FirstCodeColumn + i)->AsLargeInt());
    }
    FChanged = false;
}

void TZUserHist::Add(qint32 patientCD, qint32 dbcd)
{
    if (FCodes.Add(Code(patientCD, dbcd)))
        FChanged = true;
}

TZResult TZUserHist::Save()
{
    if (!FChanged)
        return {};
    QVariantList args;
    {
        const TCloser closer{FCDS};
        FCDS->Open();
        WriteRow();
        args = {ZGetEncryptedDelta_CDS(FCDS)};
        IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::UserHist_Save, args);
    }
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::UserHist_Save, args);
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::UserHist_Save, args);
    if (code != 0)
        return code == ZVmSr_Error ? TZResult::Refused(text, TZNote::nkInfo) : TZResult{false, {}};
    FChanged = false;
    return {};
}

void TZUserHist::WriteRow()
{
    FCDS->First();
    if (FCDS->IsEmpty()) {
        FCDS->Append();
        FCDS->Fields(0)->SetValue(FUserCd);
    } else {
        FCDS->Edit();
    }
    const int columns = qMin(FCDS->FieldCount() - FirstCodeColumn, FMaxCount);
    for (int i = 0; i < columns; ++i)
        FCDS->Fields(FirstCodeColumn + i)->SetAsLargeInt(i < FCodes.Count() ? FCodes.GetValue(i) : 0);
    FCDS->Fields(CountColumn)->SetAsInteger(FCodes.Count());
    FCDS->Post();
}
