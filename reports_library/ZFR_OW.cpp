/*
 * The per-user data-entry report. Memos are found by name in the template and refilled from the
 * report object's current row as each band prints. The Excel load writes the title and the period,
 * then one record per user from the table row on, wrapping long names, and frames the table.
 */
#include "reports_library/ZFR_OW.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZFR.h"

namespace {

// Entry 0 is null so that entry i is the memo of column i, as in FMemo_Value and QRLabel_D_Data.
const char *const ValueMemos[TZQROBJ_OW::ColCount + 1] = {
    nullptr,           "Memo_FIO",         "Memo_Count_Id",   "Memo_Count_Patient", "Memo_Count_Ds",
    "Memo_Count_Oper", "Memo_Count_Ray",   "Memo_Count_Chem", "Memo_Count_Horm",    "Memo_Count_Prep",
    "Memo_Count_Obs",  "Memo_Count_ObsDs", "Memo_Count_Hosp", "Memo_ZInall",
};

// Rows of the workbook template and the longest name kept on one row.
const int FZNum_Title = 1;
const int FZNum_Period = 4;
const int FZNum_Table = 11;
const int FZMaxLength_FIO = 38;

// Lets the report be created by the name "TZFR_OW".
TZFRRegistrar Registrar(QStringLiteral("TZFR_OW"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_OW>(AAppHandle, AReportName);
});

} // namespace

TZFR_OW::TZFR_OW(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_List<TZQROBJ_OW>(AAppHandle, AReportName, QStringLiteral("frxUDS_OW"), 0)
{}

TZFR_OW::~TZFR_OW() = default;

void TZFR_OW::Load(ZRepIntf::TZRep_OW *AZRep)
{
    TZFR_List<TZQROBJ_OW>::Load(AZRep);
    // The name column's memo must already be found, since its font is measured here for wrapping.
    FFont = ZMeasureFont(FMemo_Value[1]->Font);
    FZRep->Load(FQROBJ.get());
    FPreviewCaption = FQROBJ->QRLabel_Form_Caption;
    FDocumentPeriod = FQROBJ->QRLabel_Period_Data;
    FMemo_T_Header->Text = FQROBJ->QRLabel_Title_Caption;
    FMemo_Period_Data->Text = FQROBJ->QRLabel_Period_Data;
}

void TZFR_OW::FindObjects()
{
    FMemo_Period_Data = RequireMemo(QStringLiteral("Memo_Period_Data"));
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i] = RequireMemo(QString::fromLatin1(ValueMemos[i]));
}

void TZFR_OW::BeforePrint(TZBand &)
{
    // Each printed band copies the report object's current values into the memos, column by
    // column.
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i]->Text = FQROBJ->QRLabel_D_Data[i];
}

// --- Excel load -------------------------------------------------------------

void TZFR_OW::LoadToExcel(const QVariant &AExcelApp)
{
    const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(QStringLiteral("OW_"));
    if (!workbook)
        return;
    // Reloading refills the report object, so the rows start from its first record.
    Load(FZRep);
    TZWorksheet &sheet = workbook->WorkSheets(1);
    sheet.SetCell(FZNum_Title, 1, FQROBJ->QRLabel_Title_Caption);
    sheet.SetCell(FZNum_Period, 1, QStringLiteral("Период: ") + FQROBJ->QRLabel_Period_Data);
    // Measured again from the worksheet's first table cell, so names wrap by the font the workbook
    // uses rather than the preview memo's.
    FFont = ZMeasureCellFont(sheet, FZNum_Table, 1);
    // One row above the table, because each record is written below the current row: row 10 puts
    // the first user on row 11.
    int row = FZNum_Table - 1;
    qint32 lineCount = 0;
    for (qintptr k = 1; NextExcelRecord(lineCount); ++k) {
        SendProgress(ZFR_WM_PROGRESS, k);
        WriteUser(sheet, row, lineCount);
    }
    // Frames rows 11 to the last record written; with no records this spans rows 10 to 11.
    ZFrameTable(sheet, FZNum_Table, row, Cols);
    ExcelActivate(AExcelApp, *workbook);
    SendProgress(ZFR_WM_PROGRESSEND, 0);
}

void TZFR_OW::WriteUser(TZWorksheet &ASheet, int &ARow, qint32 ALineCount)
{
    QString &name = FQROBJ->QRLabel_D_Data[1];
    // The name is wrapped in place in the report object's data. For example, one line wrapped into
    // 2 raises the record to 2 rows, and the other columns take their values on the first row.
    if (name.size() > FZMaxLength_FIO) {
        qint32 lines = 1;
        name = ZWrapAtBlanks(name, FFont, qint32(FMemo_Value[1]->Width) - FFont.WrapMargin, lines);
        ALineCount = qMax(ALineCount, lines);
    }
    QStringList texts;
    for (int i = 1; i <= Cols; ++i)
        texts << FQROBJ->QRLabel_D_Data[i];
    // The name, wrapped or not, is a text.
    ZWriteRecordLines(ASheet, ARow, texts, ALineCount, true, {1});
}
