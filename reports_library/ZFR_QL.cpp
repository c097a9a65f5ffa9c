#include "reports_library/ZFR_QL.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZFR.h"
#include <QRegularExpression>

namespace {

const QString MasterBand = QStringLiteral("MasterData_D");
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

TZFRRegistrar Registrar(QStringLiteral("TZFR_QL"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_QL>(AAppHandle, AReportName);
});

} // namespace

TZFR_QL::TZFR_QL(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_Of<ZRepIntf::TZRep_QL>(AAppHandle, AReportName, QStringLiteral("frxUDS_QL"))
{
    if (IsTemplateFound())
        FQROBJ = std::make_unique<TZQROBJ_QL>();
}

TZFR_QL::~TZFR_QL() = default;

void TZFR_QL::Load(ZRepIntf::TZRep_QL *AZRep)
{
    TZFR_Of<ZRepIntf::TZRep_QL>::Load(AZRep);
    FMoreData = true;
    FLineCount = 0;
    FindObjects();
    Report()->OnBeforePrint = [this](TZBand &band) {
        if (&band == FBand_D)
            FillRecord();
    };
    BindUserDataSet(MasterBand);
    FChildBand_D_Bottom->Height = 1;
    FLine_D_BottomLine->Width = FBandWidth;
    for (int i = 1; i <= Cols; ++i) {
        QFont &font = FMemo_Value[i]->Font;
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
    }
    FZRep->Load(FQROBJ.get());
    FPreviewCaption = FQROBJ->QRLabel_T_Header_Caption;
    FMemo_T_Header->Text = FQROBJ->QRLabel_T_Header_Caption;
}

void TZFR_QL::FindObjects()
{
    FBand_PH = RequireBand(QStringLiteral("PageHeader"));
    FBand_D = RequireBand(MasterBand);
    FChildBand_D_Bottom = RequireBand(QStringLiteral("Child_D_Bottom"));
    FMemo_PH_Rect = RequireMemo(QStringLiteral("Memo_PH_Rect"));
    FBandWidth = FMemo_PH_Rect->Width;
    FBandHeight = FMemo_PH_Rect->Height;
    FMemo_T_Header = RequireMemo(QStringLiteral("Memo_T_Header"));
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i] = RequireMemo(ValueMemos[i]);
    FLine_D_BottomLine = RequireLine(QStringLiteral("Line_D_Bottom"));
}

void TZFR_QL::NeedData()
{
    bool bandT = false;
    bool bandS = false;
    FIsLastItem = false;
    FZRep->QuickRepNeedData(FMoreData, bandT, bandS, FIsLastItem, FLineCount);
}

void TZFR_QL::FillRecord()
{
    for (int i = 1; i <= Cols; ++i)
        FMemo_Value[i]->Text = FQROBJ->QRLabel_Value_Caption[i];
}

// --- Excel load -------------------------------------------------------------

void TZFR_QL::LoadToExcel(const QVariant &AExcelApp)
{
    const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(QStringLiteral("QL_"));
    if (!workbook)
        return;
    Load(FZRep);
    TZWorksheet &sheet = workbook->WorkSheets(1);
    sheet.SetCell(FZNum_Title, 1, FQROBJ->QRLabel_T_Header_Caption);
    int row = FZNum_Table - 1;
    for (qintptr k = 1;; ++k) {
        bool moreData = false;
        bool bandT = false;
        bool bandS = false;
        bool isLastItem = false;
        qint32 lineCount = 0;
        FZRep->QuickRepNeedData(moreData, bandT, bandS, isLastItem, lineCount);
        if (!moreData)
            break;
        SendProgress(ZFR_WM_PROGRESS, k);
        WriteRecord(sheet, row, lineCount);
    }
    // The range as the spreadsheet takes it: an empty list gives rows 5 to 6.
    const TZCellRange table{qMin(FZNum_Table, row), 1, qMax(FZNum_Table, row), Cols};
    sheet.SetBorder(table, xlEdgeLeft, true);
    sheet.SetBorder(table, xlEdgeRight, true);
    sheet.SetBorder(table, xlInsideVertical, true);
    ExcelActivate(AExcelApp, *workbook);
    SendProgress(ZFR_WM_PROGRESSEND, 0);
}

void TZFR_QL::WriteRecord(TZWorksheet &ASheet, int &ARow, qint32 ALineCount)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const TZQROBJ_QL &q = *FQROBJ;
    if (ALineCount > 1)
        for (int i = 1; i <= Cols; ++i)
            FValues[i] = q.QRLabel_Value_Caption[i].split(lineBreak);
    for (int line = 1; line <= ALineCount; ++line) {
        ++ARow;
        for (int i = 1; i <= Cols; ++i)
            ASheet.SetCell(ARow, i, ALineCount == 1 ? q.QRLabel_Value_Caption[i] : FValues[i].value(line - 1));
        const TZCellRange range{ARow, 1, ARow, Cols};
        ASheet.SetWrapText(range, false);
        // The lines of one record carry no separators; the record ends with one.
        ASheet.SetBorder(range, xlEdgeBottom, line == ALineCount);
    }
}
