#include "session/ZUserHist_FB.h"
#include "codec/ZSystem.h"
#include "foundation/ZEncryptComp.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/IAppServer.h"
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

// The row read stays in the dataset for the save of a session the server
// has ended (the administrator closed it, or a restart), which is served
// that save alone, not a read, as its program closes.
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
        ReadRowToWrite();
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

// The row as stored now: the user's program on another computer, or his
// session the server ended, may have stored its own list since the load,
// and the save is then no conflict with it. An ended session is refused
// the read and writes over the row it kept.
void TZUserHist::ReadRowToWrite()
{
    if (!FCDS->Active()) {
        FCDS->Open();
        return;
    }
    QByteArray packet;
    try {
        packet = FRemoteServer->GetRecords(FCDS->ProviderName(), -1, FCDS->PacketsEnciphered());
    } catch (const EZRuntimeError_VmSrTerminate &) {
        return;
    } catch (const EAppServerError &e) {
        if (e.Status() != TZReplyStatus::NotLoggedIn)
            throw;
        return;
    }
    FCDS->Close();
    FCDS->OpenReceived(packet);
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
