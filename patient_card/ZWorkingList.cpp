/*
 * Keeps the card model's working list, the dataset FPI->CDSI_WL, whose rows the server prepares in
 * one of three ways: by a load kind, by portions of patient codes, or by an SQL text. After that
 * the list is opened in family, name and patronymic order. The loaders close the list and disable
 * its controls through UnLoad_WL, then re-enable the controls at their end, also after a failure,
 * which is logged on the server and refused. Rows from other datasets are copied in by column
 * position through RowValues. They are either appended, or written over the row with the same DBCD
 * and CD. Load_DBCD_Cd_From_WL and IsAccess read the list's current row.
 */
#include "patient_card/ZWorkingList.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispSignatures.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZGlobExHandler.h"
#include "session/ZGlobProc.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include <QtEndian>

namespace {

// Index field names of the list, so rows sort by family, then name, then patronymic; Load_WL_Codes
// sets it only after all portions are appended.
const QString WLIndex = QStringLiteral("Family;Name;Patronymic");
// A row's key for Locate: the database code and the patient code, always passed as a two-value
// list in that order.
const QString WLKey = QStringLiteral("DBCD;CD");

// A one-dimensional Integer array with lower bound 0; null when empty.
QVariant CodeArray(const QList<qint32> &ACodes)
{
    // With no codes the server gets a null variant instead of an empty array.
    if (ACodes.isEmpty())
        return QVariant();
    TZVarArray array;
    array.ElemType = TZVarArray::varInteger;
    // The bounds run from 0 to count-1, e.g. three codes give {0, 2}.
    array.Bounds = {{0, qint32(ACodes.size()) - 1}};
    // Four little-endian bytes per code: three codes fill 12 bytes, code i starting at byte 4*i.
    array.Data.resize(ACodes.size() * 4);
    for (int i = 0; i < ACodes.size(); ++i)
        qToLittleEndian<qint32>(ACodes.at(i), array.Data.data() + i * 4);
    return QVariant::fromValue(array);
}

} // namespace

// The three pointers are only stored; nothing here deletes them.
TZWorkingList::TZWorkingList(TZPatientInfo *APatientInfo, TZUserInfo *AUserInfo, IAppServer *ARemoteServer)
    : FPI(APatientInfo), FUI(AUserInfo), FRemoteServer(ARemoteServer)
{}

// Every member reaches the list through the patient info, so FPI must be set before any call.
TZCDSInfo *TZWorkingList::WL() const
{
    return FPI->CDSI_WL;
}

// Opens in view mode ordered by WLIndex and puts the cursor on the first row.
void TZWorkingList::OpenSorted()
{
    WL()->Open(mdVIEW, WLIndex);
    WL()->CDS()->First();
}

// Closes before disabling; the loaders pair this with ReEnableControls at their end so the
// controls do not stay off.
void TZWorkingList::UnLoad_WL()
{
    WL()->Close();
    WL()->DisableControls();
}

bool TZWorkingList::OpenPrepared()
{
    // The guard re-enables the list's controls when the method leaves, whether OpenSorted returns
    // or throws.
    const auto enable = ZFinally([this] { WL()->ReEnableControls(); });
    OpenSorted();
    return true;
}

// ---------------------------------------------------------------- loading

TZResult TZWorkingList::Load_WL(qint32 AID_WLLOADTP)
{
    // Without a valid session the list is not touched and a default result is returned; with no
    // user info the session is checked for user code 0.
    if (!ZCheckSession(FUI ? FUI->CD : 0, FRemoteServer))
        return {};
    TZResult result;
    try {
        // The list is closed before the server rebuilds its rows.
        UnLoad_WL();
        QVariant codes;
        // Only the recent kind sends codes, taken from the user's history; every other kind sends
        // a null code array.
        if (AID_WLLOADTP == ltRecent) {
            QList<qint32> recent;
            const TZCDArray &hist = FPI->UH()->Codes();
            for (qint32 i = 0; i < hist.Count(); ++i)
                recent.append(qint32(hist.GetValue(i) & 0xFFFFFFFF));
            codes = CodeArray(recent);
        }
        QVariantList args{AID_WLLOADTP, codes};
        const qint32 code = IVmServer6JDDisp(FRemoteServer).InvokeForCode(ZDisp::WL_Prepare, args);
        // The list is reopened before the result code is checked, so after a nonzero code it is
        // open on whatever the server left, and then the error is raised.
        OpenSorted();
        if (code != 0)
            throw EZRuntimeError(IVmServer6JDDisp::ResultText(ZDisp::WL_Prepare, args), code);
    } catch (const std::exception &E) {
        ZPassSessionEnd();
        result = LoggedFailure(&E, QStringLiteral("Ошибка в процедуре Load_WL\r\nAID_WLLOADTP = %1").arg(AID_WLLOADTP));
    }
    // Reached on success and after a caught failure alike.
    WL()->ReEnableControls();
    return result;
}

// Counts commas and cuts the text at the comma that completes AMaxCodes codes, dropping that
// comma. For example, "1,2,3,4,5" with 2 gives "1,2", "3,4" and "5". An empty text gives no
// portion. An AMaxCodes of 1 or less cuts at every comma.
QStringList TZWorkingList::CodePortions(const QString &ACodes, int AMaxCodes)
{
    QStringList portions;
    int start = 0, commas = 0;
    for (int i = 0; i < ACodes.size(); ++i) {
        // Non-comma characters skip without counting; a comma is counted and skipped until the
        // count reaches AMaxCodes.
        if (ACodes.at(i) != QLatin1Char(',') || ++commas < AMaxCodes)
            continue;
        portions << ACodes.mid(start, i - start);
        start = i + 1;
        commas = 0;
    }
    // The tail after the last cut; a trailing comma that ended a portion leaves no empty tail.
    if (start < ACodes.size())
        portions << ACodes.mid(start);
    return portions;
}

// Hands the server one comma-separated portion; whatever Invoke raises goes to the caller.
void TZWorkingList::PrepareCodes(const QString &ACodes)
{
    QVariantList args{ACodes};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::WL_PrepareCodes, args);
}

TZResult TZWorkingList::Load_WL_Codes(const QString &ACodes, const TZStatusPanel &AStatusBar)
{
    // The status panel starts at "0" rows before the first portion is asked for.
    UnLoad_WL();
    if (AStatusBar)
        AStatusBar(QStringLiteral("0"));
    TZResult result;
    try {
        // The list itself is opened once, after the server is handed "-1". Each portion then
        // arrives in the receiver dataset and is appended to the list.
        PrepareCodes(QStringLiteral("-1"));
        WL()->Open(mdVIEW, QString());
        TZCDSInfo *receiver = FPI->CDSI_WL_Receiver;
        // Per portion: the server prepares it, the receiver is opened, its rows are appended, the
        // receiver is closed again, and the status shows the running count.
        for (const QString &portion : CodePortions(ACodes)) {
            PrepareCodes(portion);
            receiver->Open(mdVIEW, QString());
            AddToWL_All(receiver->CDS());
            receiver->Close();
            if (AStatusBar)
                AStatusBar(QString::number(WL()->GetCount()));
        }
    } catch (const std::exception &E) {
        ZPassSessionEnd();
        // The receiver may still be open when a portion failed between its open and close.
        FPI->CDSI_WL_Receiver->Close();
        const QString message = ZExceptionMessage(E);
        const QString text = QStringLiteral("Непредвиденная ошибка при загрузке данных!");
        // The fixed message, followed by the exception's own text on a new line when it has one.
        result = LoggedFailure(nullptr, message.isEmpty() ? text : text + QStringLiteral("\r\n") + message);
    }
    // Rows were appended in the server's order, so the index is set only now. On failure the list
    // is closed, so a partial load is never shown.
    if (result) {
        WL()->CDS()->SetIndexFieldNames(WLIndex);
        WL()->CDS()->First();
    } else {
        WL()->Close();
    }
    WL()->ReEnableControls();
    return result;
}

// The outputs are reset first, so a caller sees 0, 0 and an empty message unless something below
// sets them.
void TZWorkingList::Load_QL(const QString &ASQLText, qint32 &AZCalcResult, qint32 &AZResult, QString &AZErrorMessage)
{
    AZCalcResult = 0;
    AZResult = 0;
    AZErrorMessage.clear();
    // A failed session check gives AZResult 1 with no message. The list is neither closed nor
    // re-enabled.
    if (!ZCheckSession(FUI ? FUI->CD : 0, FRemoteServer)) {
        AZResult = 1;
        return;
    }
    try {
        QVariantList args{ASQLText};
        // The server runs the text before the list is closed. If this call fails, the catch closes
        // the list.
        IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::WL_PrepareSQL, args);
        UnLoad_WL();
        OpenSorted();
        AZCalcResult = WL()->GetCount();
    } catch (const std::exception &E) {
        ZPassSessionEnd();
        WL()->Close();
        AZResult = 1;
        AZErrorMessage = ZExceptionMessage(E);
    }
    WL()->ReEnableControls();
}

// Walks rows by record number, 1 to RecordCount, without moving the cursor. Rows with CDs 5, 9 and
// 12 give "5,9,12". DBCD is left out.
QString TZWorkingList::RowCodesText() const
{
    QStringList codes;
    TClientDataSet *wl = WL()->CDS();
    TField *cd = wl->FieldByName(QStringLiteral("CD"));
    for (int row = 1; row <= wl->RecordCount(); ++row)
        codes << QString::number(wl->RecordValue(row, cd).toInt());
    return codes.join(QLatin1Char(','));
}

TZResult TZWorkingList::RefreshWL(const TZStatusPanel &AStatusBar)
{
    TClientDataSet *wl = WL()->CDS();
    // A closed, missing or empty list has nothing to refresh; a default result is returned.
    if (!wl || !wl->Active() || wl->IsEmpty())
        return {};
    WL()->DisableControls();
    // The current row's key is kept before the reload so the cursor can return to it.
    const QVariantList current{wl->FieldByName(QStringLiteral("DBCD"))->Value(),
                               wl->FieldByName(QStringLiteral("CD"))->Value()};
    TZResult result;
    try {
        // Above MaxCodesPerCall rows the codes go through Load_WL_Codes in portions. That call
        // re-enables the controls at its end, so they are disabled again for the relocation.
        if (wl->RecordCount() > MaxCodesPerCall) {
            result = Load_WL_Codes(RowCodesText(), AStatusBar);
            WL()->DisableControls();
        } else {
            // Otherwise the list's own CDs are sent as an array with the recent load kind, the
            // same server call that Load_WL makes.
            QList<qint32> codes;
            for (const QString &code : RowCodesText().split(QLatin1Char(',')))
                codes.append(code.toInt());
            QVariantList args{ltRecent, CodeArray(codes)};
            const qint32 code = IVmServer6JDDisp(FRemoteServer).InvokeForCode(ZDisp::WL_Prepare, args);
            // The list is closed before the code is checked, so a nonzero code leaves it closed
            // when the error is raised.
            WL()->Close();
            if (code != 0)
                throw EZRuntimeError(IVmServer6JDDisp::ResultText(ZDisp::WL_Prepare, args), code);
            OpenSorted();
        }
        // Back to the patient the user was on; the first row when it is gone.
        if (wl->Active() && !wl->Locate(WLKey, current))
            wl->First();
    } catch (const std::exception &E) {
        ZPassSessionEnd();
        result.Then(LoggedFailure(&E, QStringLiteral("Ошибка в процедуре RefreshWL")));
    }
    WL()->ReEnableControls();
    return result;
}

// Refused as an error, carrying the text that ZLogHandledError returns for the logged failure.
TZResult TZWorkingList::LoggedFailure(const std::exception *E, const QString &AText) const
{
    return TZResult::Refused(ZLogHandledError(FRemoteServer, E, AText, 0), TZNote::nkError);
}

// ---------------------------------------------------------------- row copies

QVariantList TZWorkingList::RowValues(TClientDataSet *ACDS) const
{
    // A source with fewer than 18 fields cannot fill a row; the error names the dataset.
    if (ACDS->FieldCount() < DataColumnCount)
        throw EZRuntimeError(
            QStringLiteral("Набор данных \"%1\" не содержит колонок строки списка пациентов").arg(ACDS->objectName()));
    QVariantList values;
    // The first 17 values are taken by position, not by name, so a source must keep the list's
    // column order.
    for (int i = 0; i < DataColumnCount - 1; ++i)
        values << ACDS->Fields(i)->Value();
    // The last column is the insurance number; sources that hold something
    // else at that position (the policy date of the identification, a
    // calculated text) give their own insurance number, or none.
    const TField *insurance = ACDS->FindField(QStringLiteral("InsuranceNum"));
    // Only a stored InsuranceNum field counts. A source without one, such as the duplicate check's
    // 17-column list, gives null. CDS_Id holds a policy date at position 17 but its own
    // InsuranceNum further on, so its number is used.
    values << (insurance && insurance->FieldKind() == fkData ? insurance->Value() : QVariant());
    return values;
}

bool TZWorkingList::AddToWL(TClientDataSet *ACDS)
{
    // The key comes from the source's first two columns, read as DBCD and CD.
    return AddToWL(ACDS, ACDS->Fields(0)->AsInteger(), ACDS->Fields(1)->AsInteger());
}

bool TZWorkingList::AddToWL(TClientDataSet *ACDS, qint32 ADBCD, qint32 ACD)
{
    // Locate leaves the cursor on the matching row, which is the row EditToWL then writes over.
    if (WL()->CDS()->Locate(WLKey, QVariantList{ADBCD, ACD})) {
        EditToWL(ACDS);
        return false;
    }
    WL()->InsertRecord(RowValues(ACDS));
    return true;
}

// Writes the current row of the list, so the caller must position it first, as AddToWL does
// through Locate. All 18 columns are overwritten.
void TZWorkingList::EditToWL(TClientDataSet *ACDS)
{
    const QVariantList values = RowValues(ACDS);
    TClientDataSet *wl = WL()->CDS();
    wl->Edit();
    for (int i = 0; i < DataColumnCount; ++i)
        wl->Fields(i)->SetValue(values.at(i));
    wl->Post();
}

// Rows are appended, so that an unsorted list keeps the source's order.
void TZWorkingList::AddToWL_All(TClientDataSet *ACDS)
{
    // Every source row found by FindFirst and FindNext is appended. No key check is made, so a
    // patient already in the list is added a second time.
    TClientDataSet *wl = WL()->CDS();
    for (bool found = ACDS->FindFirst(); found; found = ACDS->FindNext()) {
        const QVariantList values = RowValues(ACDS);
        wl->Append();
        for (int i = 0; i < DataColumnCount; ++i)
            wl->Fields(i)->SetValue(values.at(i));
        wl->Post();
    }
}

// Deletes the current row; does nothing when the list is closed, missing or empty.
void TZWorkingList::RemoveFromWL()
{
    TClientDataSet *wl = WL()->CDS();
    if (wl && wl->Active() && !wl->IsEmpty())
        wl->Delete();
}

// ---------------------------------------------------------------- current row

void TZWorkingList::Load_DBCD_Cd_From_WL()
{
    // With no current row the patient info is loaded with DBCD 0 and patient CD -1.
    TClientDataSet *wl = WL()->CDS();
    if (wl && wl->Active() && !wl->IsEmpty())
        FPI->Load_DBCD_And_PatientCD(wl->FieldByName(QStringLiteral("DBCD"))->AsInteger(),
                                     wl->FieldByName(QStringLiteral("CD"))->AsInteger());
    else
        FPI->Load_DBCD_And_PatientCD(0, -1);
}

// Reads GAccess of the current row, so the list must be open on a row and FUI must be set.
TZResult TZWorkingList::IsAccess() const
{
    TClientDataSet *wl = WL()->CDS();
    const qint32 access = wl->FieldByName(QStringLiteral("GAccess"))->AsInteger();
    // Access is allowed when the user's type is at least the row's level. A type of 2 against a
    // GAccess of 3 is refused as information.
    if (FUI->UType >= access)
        return {};
    return TZResult::Refused(QStringLiteral("Недостаточно прав для доступа к информации!"), TZNote::nkInfo);
}
