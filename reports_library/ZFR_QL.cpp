/*
 * Places the client's query-list texts into the preview template and into a workbook. Load fills
 * the report object and the header, FindObjects resolves the value memos, and BeforePrint copies
 * the record's texts into them each time the data band prints. LoadToExcel runs Load again, then
 * pulls records one at a time and writes their lines below the header row.
 */
#include "reports_library/ZFR_QL.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZFR.h"
#include "reports_library/ZFR_ListExcel.h"

namespace {

// Index 0 stays empty, so column i of the report object maps to ValueMemos[i] for i from 1 to
// Cols.
const QString ValueMemos[TZQROBJ_QL::ColCount + 1] = {
    QString(),
    QStringLiteral("Memo_FIO"),
    QStringLiteral("Memo_BirthDate"),
    QStringLiteral("Memo_Sex"),
    QStringLiteral("Memo_Reg_Date"),
    QStringLiteral("Memo_Reg_Tp"),
    QStringLiteral("Memo_Ds_Top"),
    QStringLiteral("Memo_Ds_Date"),
    QStringLiteral("Memo_Ds_Stage"),
    QStringLiteral("Memo_UnReg_Date"),
    QStringLiteral("Memo_UnReg_Tp"),
    QStringLiteral("Memo_CD"),
    QStringLiteral("Memo_Area_Id"),
    QStringLiteral("Memo_Address"),
};

// Rows of the workbook template: the header line and the first table row.
const int FZNum_Title = 1;
const int FZNum_Table = 6;

// Registers the factory under the class name, so the report can be created by that name.
TZFRRegistrar Registrar(QStringLiteral("TZFR_QL"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_QL>(AAppHandle, AReportName);
});

} // namespace

TZFR_QL::TZFR_QL(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_List<TZQROBJ_QL>(AAppHandle, AReportName, QStringLiteral("frxUDS_QL"), 1)
{}

TZFR_QL::~TZFR_QL() = default;

void TZFR_QL::Load(ZRepIntf::TZRep_QL *AZRep)
{
    TZFR_List<TZQROBJ_QL>::Load(AZRep);
    for (int i = 1; i <= Cols; ++i)
        SetPlain(FMemo_Value[i]);
    // Fills FQROBJ from the client. The header caption it delivers serves both the preview window
    // and the header memo.
    FZRep->Load(FQROBJ.get());
    FPreviewCaption = FQROBJ->QRLabel_T_Header_Caption;
    FMemo_T_Header->Text = FQROBJ->QRLabel_T_Header_Caption;
}

void TZFR_QL::FindObjects()
{
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i] = RequireMemo(ValueMemos[i]);
}

void TZFR_QL::BeforePrint(TZBand &ABand)
{
    if (&ABand != FBand_D)
        return;
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i]->Text = FQROBJ->QRLabel_Value_Caption[i];
}

// --- Excel load -------------------------------------------------------------

void TZFR_QL::LoadToExcel(const QVariant &AExcelApp)
{
    const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(QStringLiteral("QL_"));
    if (!workbook)
        return;
    // Runs Load again on the stored client object, so the header caption written next is filled.
    Load(FZRep);
    TZWorksheet &sheet = workbook->WorkSheets(1);
    sheet.SetCell(FZNum_Title, 1, FQROBJ->QRLabel_T_Header_Caption);
    // Starts one row above the first table row. The writer takes row by reference, and its final
    // value bounds the frame drawn after the loop.
    int row = FZNum_Table - 1;
    qint32 lineCount = 0;
    // Patients' fields stay as the card shows them, card numbers included.
    QSet<int> typed;
    for (int i = 1; i <= Cols; ++i)
        typed.insert(i);
    // k counts records from 1 for the progress message. The loop ends when NextExcelRecord reports
    // no further record.
    for (qintptr k = 1; NextExcelRecord(lineCount); ++k) {
        SendProgress(ZFR_WM_PROGRESS, k);
        QStringList texts;
        for (int i = 1; i <= Cols; ++i)
            texts << FQROBJ->QRLabel_Value_Caption[i];
        // The client breaks the lines itself; the cells do not wrap again.
        ZWriteRecordLines(sheet, row, texts, lineCount, false, typed);
    }
    ZFrameTable(sheet, FZNum_Table, row, Cols);
    ExcelActivate(AExcelApp, *workbook);
    SendProgress(ZFR_WM_PROGRESSEND, 0);
}
