/*
 * Prints the working list one patient per record and fetches the supporting data in portions.
 * LoadPortion collects the codes of up to MaxPortion list records from the cursor on, asks the
 * server to prepare them and reopens the three print datasets. FillRecord and DiagnosisTexts then
 * search those datasets by key. QuickRepNeedData advances the list and loads the next portion once
 * the current one is used up. When the list runs out it reports the end to the progress handler
 * and closes the print datasets.
 */
#include "queries_reports/TZRep_QL.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "patient_card/RefUser.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "reports_library/TZQROBJ_QL.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"

namespace {

const char *const RegTpTexts[] = {"при жизни, впервые", "при жизни, повторно", "посмертно, ранее нигде не состоял",
                                  "посмертно, ранее состоял на учете"};
const char *const UnRegTpTexts[] = {"выехал",
                                    "диагноз не подтвержден",
                                    "состоял по базалиоме",
                                    "умер от причин, связанных с основным заболеванием",
                                    "умер от осложнений лечения",
                                    "умер от другого заболевания"};

TField *F(TClientDataSet *ACDS, const char *AName)
{
    return ACDS->FieldByName(QLatin1String(AName));
}

// A null date gives an empty text rather than a formatted default date.
QString DateText(const TField *AField, const char *AFormat)
{
    return AField->IsNull() ? QString() : ZSDateToText(QLatin1String(AFormat), ZFieldAsSDate(AField));
}

// The identifier of a code of a small vocabulary when the code is one of
// the named ones.
QString IdOf(const TZSession &ASession, const char *AVoc, qint32 ACode, const QList<qint32> &ANamed)
{
    const TZSVoc *voc = ASession.SVoc(AVoc);
    // A code outside ANamed, or a missing vocabulary, gives an empty text, so only the listed
    // types are ever printed.
    return voc && ANamed.contains(ACode) ? voc->GetItemID_(ACode) : QString();
}

template <size_t N>
QList<qint32> CodesOf(const TZSession &ASession, const char *AVoc, const char *const (&ATexts)[N])
{
    QList<qint32> codes;
    for (const char *text : ATexts) {
        // A text the vocabulary does not know gives -1 and is dropped, so the list can be shorter
        // than ATexts.
        const qint32 code = ZSVocCodeOfText(ASession, AVoc, QString::fromUtf8(text));
        if (code != -1)
            codes << code;
    }
    return codes;
}

// An address fit for one table cell: control characters and "=" become "?".
QString CleanAddress(QString AText)
{
    for (QChar &c : AText)
        if (c.unicode() < 32 || c == QLatin1Char('='))
            c = QLatin1Char('?');
    return AText;
}

} // namespace

TZRep_QL::TZRep_QL(const TZSession &ASession, const QString &AZHeader, TClientDataSet *AZCDS_WL,
                   TClientDataSet *AZCDS_PrintWL_SuppInfo, TClientDataSet *AZCDS_PrintWL_Patient,
                   TClientDataSet *AZCDS_PrintWL_Ds, IAppServer *ARemoteServer, THandleForInfo AHandleForInfo,
                   const TZVocTree *AZVocSick, const TZVocTree *AZVocSubArea, const TZSVoc *AZSVocArea)
    : FSession(ASession),
      FZHeader(AZHeader),
      FZCDS_WL(AZCDS_WL),
      FZCDS_PrintWL_SuppInfo(AZCDS_PrintWL_SuppInfo),
      FZCDS_PrintWL_Patient(AZCDS_PrintWL_Patient),
      FZCDS_PrintWL_Ds(AZCDS_PrintWL_Ds),
      FRemoteServer(ARemoteServer),
      FHandleForInfo(std::move(AHandleForInfo)),
      FZVocSick(AZVocSick),
      FZVocSubArea(AZVocSubArea),
      FZSVocArea(AZSVocArea)
{
    const struct
    {
        TClientDataSet *CDS;
        const char *Provider;
        const char *Index;
    } prints[] = {{FZCDS_PrintWL_SuppInfo, "Provider_PrintWL_SuppInfo", "DBCD;CD"},
                  {FZCDS_PrintWL_Patient, "Provider_PrintWL_Patient", "DBCD;CD"},
                  {FZCDS_PrintWL_Ds, "Provider_PrintWL_Ds", "DBCD;PatientCD;DsCD"}};
    // Each print dataset gets the same server and its own provider. Its index matches the keys
    // used by Locate. The Ds index orders by DBCD and PatientCD, so a patient's diagnoses sit next
    // to each other, and DiagnosisTexts relies on that when it reads them in a run.
    for (const auto &p : prints) {
        p.CDS->SetRemoteServer(ARemoteServer);
        p.CDS->SetProviderName(QLatin1String(p.Provider));
        p.CDS->SetIndexFieldNames(QLatin1String(p.Index));
    }
    // The codes are looked up once from fixed texts, so a type whose vocabulary text differs is
    // not in the list and prints empty.
    FRegTps = CodesOf(FSession, "01/19", RegTpTexts);
    FUnRegTps = CodesOf(FSession, "01/20", UnRegTpTexts);
}

void TZRep_QL::LoadTitle()
{
    FQROBJ->QRLabel_T_Header_Caption = FZHeader;
}

void TZRep_QL::RepInitialize()
{
    FZCDS_WL->First();
    FCurrRecNo = 1;
    LoadPortion();
}

void TZRep_QL::ClosePrintDataSets()
{
    for (TClientDataSet *cds : {FZCDS_PrintWL_SuppInfo, FZCDS_PrintWL_Patient, FZCDS_PrintWL_Ds})
        cds->Close();
}

void TZRep_QL::LoadPortion()
{
    // The counters are reset first, so a finished list leaves FWLCodesCount at 0.
    FWLCodesCount = 0;
    FWLCodesIndex = 0;
    if (FZCDS_WL->Eof())
        return;
    // The cursor goes back to this bookmark after the look-ahead, so delivery continues from the
    // same record.
    const TBookmark position = FZCDS_WL->GetBookmark();
    QStringList codes;
    // With 2500 list records, for example, the successive portions take 1000, 1000 and 500 codes.
    for (; !FZCDS_WL->Eof() && codes.size() < MaxPortion; FZCDS_WL->Next())
        codes << QString::number(F(FZCDS_WL, "CD")->AsInteger());
    FZCDS_WL->GotoBookmark(position);
    FWLCodesCount = qint32(codes.size());
    // The datasets are closed before the server call, so the Open calls below fetch the new
    // portion's rows.
    ClosePrintDataSets();
    QVariantList args{codes.join(QLatin1Char(','))};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::PrintWL_Prepare, args);
    const auto close = ZOnFailure([this] { ClosePrintDataSets(); });
    for (TClientDataSet *cds : {FZCDS_PrintWL_SuppInfo, FZCDS_PrintWL_Patient, FZCDS_PrintWL_Ds})
        cds->Open();
}

void TZRep_QL::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &,
                                qint32 &LineCount)
{
    MoreData = !FZCDS_WL->Eof();
    if (!MoreData) {
        if (FHandleForInfo)
            FHandleForInfo(WM_ProgressEnd, 0);
        ClosePrintDataSets();
        return;
    }
    QRBand_T_Enabled = FCurrRecNo == 1;
    ++FCurrRecNo;
    if (FHandleForInfo)
        FHandleForInfo(WM_Progress, FCurrRecNo);
    // FillRecord reads the list's current record, so it must run before Next.
    FillRecord(LineCount);
    FZCDS_WL->Next();
    // After the portion's last record has been delivered, the next portion is loaded with the
    // cursor already on its first record; for example, with MaxPortion 1000 the 1000th record
    // triggers loading records 1001 to 2000.
    if (++FWLCodesIndex >= FWLCodesCount)
        LoadPortion();
    // This is set after a possible reload, so the summary band comes with the list's last record.
    QRBand_S_Enabled = FZCDS_WL->Eof();
}

QString TZRep_QL::DiagnosisTexts(qint32 ADBCD, qint32 ACD, qint32 &ACount) const
{
    ACount = 0;
    QString tops, dates, stages;
    TClientDataSet *ds = FZCDS_PrintWL_Ds;
    // Locate puts the cursor on the patient's first diagnosis, and the loop reads on until DBCD or
    // PatientCD changes.
    if (!ds->Active() || !ds->Locate(QStringLiteral("DBCD;PatientCD"), QVariantList{ADBCD, ACD}))
        return QString();
    const TZSVoc *stageVoc = FSession.SVoc("02/10");
    TZID_Sick sick(nullptr, QString(), QString());
    sick.ErrorMessageOff = true;
    for (; !ds->Eof() && F(ds, "DBCD")->AsInteger() == ADBCD && F(ds, "PatientCD")->AsInteger() == ACD; ds->Next()) {
        const TZVocNode *node = FZVocSick ? FZVocSick->GetNodeOfCd(F(ds, "Top")->AsInteger()) : nullptr;
        // Only topographies accepted by GetNode_C00_C96 or GetNode_D00_D09 are shown and counted;
        // any others are skipped.
        if (!node || !(sick.GetNode_C00_C96(node) || sick.GetNode_D00_D09(node)))
            continue;
        const QString stage = stageVoc ? stageVoc->GetItemCaption_(F(ds, "Stage")->AsInteger()) : QString();
        // Each kept diagnosis adds one line to all three texts, separated by CR LF, so the columns
        // stay aligned line by line.
        const QString sep = ACount == 0 ? QString() : QStringLiteral("\r\n");
        tops += sep + UnicodeFromAnsi(TZVocTree::GetNodeId(node));
        dates += sep + DateText(F(ds, "DsSDate"), "dd.mm.yy");
        // The stage "неприменимо" is blanked only for the first kept diagnosis; for example, two
        // such diagnoses give an empty line followed by "неприменимо".
        stages += sep + (ACount == 0 && stage == QStringLiteral("неприменимо") ? QString() : stage);
        ++ACount;
    }
    // The three texts are joined by tabs, and FillRecord splits them apart again.
    return tops + QLatin1Char('\t') + dates + QLatin1Char('\t') + stages;
}

void TZRep_QL::FillRecord(qint32 &ALineCount)
{
    // v[0] is element 1 of the array, so v[k] lands in column k + 1.
    QString *v = FQROBJ->QRLabel_Value_Caption + 1; // V[0] is column 1
    ALineCount = 1;
    const qint32 dbcd = F(FZCDS_WL, "DBCD")->AsInteger();
    const qint32 cd = F(FZCDS_WL, "CD")->AsInteger();
    const QVariantList key{dbcd, cd};
    // Both lookups need an open dataset; a patient missing from the portion leaves every column
    // taken from it empty.
    const bool hasPatient =
        FZCDS_PrintWL_Patient->Active() && FZCDS_PrintWL_Patient->Locate(QStringLiteral("DBCD;CD"), key);
    const bool hasSupp =
        FZCDS_PrintWL_SuppInfo->Active() && FZCDS_PrintWL_SuppInfo->Locate(QStringLiteral("DBCD;CD"), key);
    TClientDataSet *p = FZCDS_PrintWL_Patient;

    v[0] = F(FZCDS_WL, "Family")->AsString() + QLatin1Char(' ') + F(FZCDS_WL, "Name")->AsString() + QLatin1Char(' ')
           + F(FZCDS_WL, "Patronymic")->AsString();
    v[1] = DateText(F(FZCDS_WL, "BirthSDate"), "dd.mm.yyyy");
    const qint32 sex = F(FZCDS_WL, "Sex")->AsInteger();
    // Only codes 1 and 2 get a letter; any other value prints nothing.
    v[2] = sex == 1 ? QStringLiteral("М") : sex == 2 ? QStringLiteral("Ж") : QString();
    v[3] = hasPatient ? DateText(F(p, "RegSDate"), "dd.mm.yy") : QString();
    v[4] = hasPatient ? IdOf(FSession, "01/19", F(p, "RegTp")->AsInteger(), FRegTps) : QString();
    qint32 count = 0;
    const QStringList ds = DiagnosisTexts(dbcd, cd, count).split(QLatin1Char('\t'));
    // Columns 6 to 8 take the three tab-separated parts, and only when at least one diagnosis was
    // counted.
    for (int i = 0; i < 3; ++i)
        v[5 + i] = count > 0 ? ds.value(i) : QString();
    // A record takes one line per counted diagnosis and at least one line, so three diagnoses make
    // a three-line record.
    ALineCount = qMax(1, count);
    v[8] = hasPatient ? DateText(F(p, "UnRegSDate"), "dd.mm.yy") : QString();
    v[9] = hasPatient ? IdOf(FSession, "01/20", F(p, "UnRegTp")->AsInteger(), FUnRegTps) : QString();
    ZRegNumberToStr(cd, v[10]);
    v[11] = hasPatient && FZSVocArea ? FZSVocArea->GetItemID_(F(p, "AreaCD")->AsInteger()) : QString();
    const qint32 subArea = hasPatient ? F(p, "SubAreaCD")->AsInteger() : 0;
    v[12] = subArea != 0 && FZVocSubArea ? FZVocSubArea->GetNodeTextOfCD(subArea, tvEnd) : QString();
    if (hasSupp) {
        const QString address = CleanAddress(
            UnicodeFromAnsi(TZPatientSuppInfo::GetAddress(F(FZCDS_PrintWL_SuppInfo, "SuppInfo")->AsBytes())));
        if (!address.isEmpty())
            v[12] = v[12].isEmpty() ? address : v[12] + QStringLiteral(", ") + address;
    }
}
