/*
 * Prints the rates report and writes it to a workbook. Load resolves the bands and memos of up to
 * four lines per record, hooks FillRecord to the printing of the master band and fills the titles.
 * NeedData then pulls records through NextRecord, which also feeds WriteTable in LoadToExcel. The
 * workbook gets the titles in each of its four blocks and the lines in the table rows, jumping
 * from one block's last table row to the next block's first.
 */
#include "reports_library/ZFR_RT.h"
#include "reports_library/TZWorkbook.h"

namespace {

const QString MasterBand = QStringLiteral("MasterData_D_1");
const QString BandNames[TZQROBJ_RT::LineCount + 1] = {QString(), MasterBand, QStringLiteral("Child_D_2"),
                                                      QStringLiteral("Child_D_3"), QStringLiteral("Child_D_4")};
// Each name is suffixed with the line number, as in Memo_Top_1. The order matches the caption
// columns of the report object, the fourth and fifth being the standardised rate and its error.
const QString CaptionMemos[TZQROBJ_RT::CaptionCount] = {QStringLiteral("Memo_Top_"), QStringLiteral("Memo_MKB_10_"),
                                                        QStringLiteral("Memo_Sex_"), QStringLiteral("Memo_Stand_"),
                                                        QStringLiteral("Memo_StandError_")};

// Rows of the workbook template's four blocks.
const int FZNum_Title[] = {1, 42, 84, 126};
const int FZNum_Terr[] = {4, 45, 87, 129};
const int FZNum_Area[] = {5, 46, 88, 130};
// First and last table row of each block; the fourth block runs on past its
// last row when the records need it.
const int FZNum_Table[] = {11, 37, 51, 80, 93, 123, 135, 162};
// Columns A to C name the line: topography, codes, sex.
const int NameCols = 3;
const int FirstColStand = 4;
const int FirstColSum = 6;

TZFRRegistrar Registrar(QStringLiteral("TZFR_RT"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_RT>(AAppHandle, AReportName);
});

} // namespace

TZFR_RT::TZFR_RT(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_Of<ZRepIntf::TZRep_RT>(AAppHandle, AReportName, QStringLiteral("frxUDS"))
{
    if (IsTemplateFound())
        FQROBJ = std::make_unique<TZQROBJ_RT>();
}

TZFR_RT::~TZFR_RT() = default;

void TZFR_RT::Load(ZRepIntf::TZRep_RT *AZRep)
{
    TZFR_Of<ZRepIntf::TZRep_RT>::Load(AZRep);
    FMoreData = true;
    FLineCount = 0;
    FindObjects();
    // Only the master band triggers filling, once per record; the child bands show the texts it
    // set.
    Report()->OnBeforePrint = [this](TZBand &band) {
        if (&band == FBands[1])
            FillRecord();
    };
    BindUserDataSet(MasterBand);
    // FindObjects must run first, because it sets the bottom band, the line and FBandWidth used
    // here.
    FChildBand_D_Bottom->Height = 1;
    FLine_D_BottomLine->Width = FBandWidth;
    FZRep->Load(FQROBJ.get());
    RequireMemo(QStringLiteral("Memo_T_Region"))->Text = FQROBJ->QRLabel_T_Region_Caption;
    RequireMemo(QStringLiteral("Memo_T_Area"))->Text = FQROBJ->QRLabel_T_Area_Caption;
    RequireMemo(QStringLiteral("Memo_Year"))->Text = FQROBJ->QRLabel_Year_Caption;
}

void TZFR_RT::FindObjects()
{
    for (int line = 1; line <= Lines; ++line) {
        FBands[line] = RequireBand(BandNames[line]);
        for (int c = 0; c < TZQROBJ_RT::CaptionCount; ++c)
            FMV_Caption[line][c] = RequireMemo(CaptionMemos[c] + QString::number(line));
        for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
            FMV_Sum[line][c] = RequireMemo(QStringLiteral("Memo_Sum_%1_%2").arg(c).arg(line));
    }
    FChildBand_D_Bottom = RequireBand(QStringLiteral("Child_D_Bottom"));
    FMemo_PH_Rect = RequireMemo(QStringLiteral("Memo_PH_Rect"));
    FBandWidth = FMemo_PH_Rect->Width;
    FBandHeight = FMemo_PH_Rect->Height;
    FLine_D_BottomLine = RequireLine(QStringLiteral("Line_D_Bottom"));
}

void TZFR_RT::NextRecord(bool &AMoreData, qint32 &ALineCount)
{
    FZRep->QuickRepNeedData(AMoreData, FQRBand_T_Enabled, FQRBand_S_Enabled, FIsLastItem, ALineCount);
    // A count of 7 becomes 4 and -1 becomes 0, which keeps every loop within the memo and band
    // arrays.
    ALineCount = qBound(0, ALineCount, Lines);
}

void TZFR_RT::NeedData()
{
    NextRecord(FMoreData, FLineCount);
}

// A record without lines prints nothing: the data band would otherwise
// repeat the texts of the record before.
void TZFR_RT::FillRecord()
{
    const TZQROBJ_RT &q = *FQROBJ;
    for (int line = 1; line <= FLineCount; ++line) {
        for (int c = 0; c < TZQROBJ_RT::CaptionCount; ++c)
            FMV_Caption[line][c]->Text = q.QRLabel_Caption_Caption[line][c];
        for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
            FMV_Sum[line][c]->Text = q.QRLabel_Sum_Caption[line][c];
    }
    // Bands beyond the record's line count are hidden. With 2 lines, bands 1 and 2 print and bands
    // 3 and 4 do not.
    FBands[1]->Visible = FLineCount >= 1;
    for (int line = 2; line <= Lines; ++line)
        FBands[line]->Visible = FLineCount >= line;
}

// --- Excel load -------------------------------------------------------------

int TZFR_RT::NextTableRow(int ARow)
{
    // Example: row 37 ends block 1, so row 51 follows; 80 gives 93 and 123 gives 135. Any other
    // row, 162 included, gives the next row.
    for (int b = 0; b < Blocks - 1; ++b)
        if (ARow == FZNum_Table[2 * b + 1])
            return FZNum_Table[2 * b + 2];
    return ARow + 1;
}

QString TZFR_RT::DocumentTitle() const
{
    return QStringLiteral("Показатели ") + FQROBJ->QRLabel_Year_Caption;
}

void TZFR_RT::LoadToExcel(const QVariant &AExcelApp)
{
    // Load runs first so that the captions used by the titles and the table are filled.
    Load(FZRep);
    const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(QStringLiteral("RT_"));
    if (!workbook)
        return;
    TZWorksheet &sheet = workbook->WorkSheets(1);
    WriteTitles(sheet);
    WriteTable(sheet);
    // Bottom first, so the rows named above stay where they are.
    if (FQROBJ->QRLabel_T_Area_Caption.isEmpty())
        for (int b = Blocks - 1; b >= 0; --b)
            sheet.DeleteRow(FZNum_Area[b]);
    ExcelActivate(AExcelApp, *workbook);
}

void TZFR_RT::WriteTitles(TZWorksheet &ASheet) const
{
    const TZQROBJ_RT &q = *FQROBJ;
    const QString title = QStringLiteral("Заболеваемость различных возрастно-половых групп населения "
                                         "злокачественными новообразованиями за ")
                          + q.QRLabel_Year_Caption + QStringLiteral(" год");
    for (int b = 0; b < Blocks; ++b) {
        ASheet.SetCell(FZNum_Title[b], 1, title);
        ASheet.SetCell(FZNum_Terr[b], 1, QStringLiteral("территория: ") + q.QRLabel_T_Region_Caption);
        if (!q.QRLabel_T_Area_Caption.isEmpty())
            ASheet.SetCell(FZNum_Area[b], 1, QStringLiteral("районы: ") + q.QRLabel_T_Area_Caption);
    }
}

// Each line of figures carries its localisation, codes and sex, as the
// preview's band does.
void TZFR_RT::WriteTable(TZWorksheet &ASheet)
{
    const TZQROBJ_RT &q = *FQROBJ;
    // Starts one row above the first table row, so the first NextTableRow gives 11.
    int row = FZNum_Table[0] - 1;
    bool moreData = true;
    qint32 lineCount = 0;
    for (NextRecord(moreData, lineCount); moreData; NextRecord(moreData, lineCount)) {
        for (int line = 1; line <= lineCount; ++line) {
            row = NextTableRow(row);
            // Topography, codes and sex are written as labels, the rate and its error go into
            // columns 4 and 5, and the sums start at column 6.
            for (int c = 0; c < NameCols; ++c)
                ASheet.SetLabel(row, c + 1, q.QRLabel_Caption_Caption[line][c]);
            ASheet.SetCell(row, FirstColStand, q.QRLabel_Caption_Caption[line][3]);
            ASheet.SetCell(row, FirstColStand + 1, q.QRLabel_Caption_Caption[line][4]);
            for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
                ASheet.SetCell(row, FirstColSum + c, q.QRLabel_Sum_Caption[line][c]);
        }
    }
}
