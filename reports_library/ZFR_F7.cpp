/*
 * Prints and exports form No. 7: table 2000 line by line, plus table 2010 (2100 in the older
 * form). Load binds the print hook and data set, reads the options, finds the per-line memos and
 * bands, has the client fill FQROBJ and writes the titles. When printing, NeedData calls NextBlock
 * for each block of up to Lines lines, and FillBlock copies the block before band 1 prints.
 * LoadToExcel creates the workbook, and SetExcelLayout fills the row tables that the title
 * writers, WriteTable2000 and CleanUpWorkbook then read, in that order. In the combined load the
 * workbook is kept in FWB for form No. 35.
 */
#include "reports_library/ZFR_F7.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZMedStat.h"

namespace {

// Both the first line's band and the name of the bound data set.
const QString MasterBand = QStringLiteral("MasterData_D_1");
// Indexed by caption column; the memo name is the prefix plus the line, for example "Memo_Sex_3".
const QString CaptionMemos[TZQROBJ_F7::CaptionCount] = {QStringLiteral("Memo_Top_"), QStringLiteral("Memo_Sex_"),
                                                        QStringLiteral("Memo_Number_"), QStringLiteral("Memo_MKB_10_")};
const QString BandNames[TZQROBJ_F7::LineCount + 1] = {QString(), MasterBand, QStringLiteral("Child_D_2"),
                                                      QStringLiteral("Child_D_3"), QStringLiteral("Child_D_4")};
const int SpareRow = 82;
const QString FormTitle = QStringLiteral("Сведения о заболеваниях злокачественными новообразованиями");

TZFRRegistrar Registrar(QStringLiteral("TZFR_F7"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_F7>(AAppHandle, AReportName);
});

// Writes the list into AField from index 1. Index 0 and entries past the list keep their values;
// for example, {5, 6} sets [1] to 5 and [2] to 6.
template <size_t N>
void SetRows(int (&AField)[N], std::initializer_list<int> ARows)
{
    int index = 1;
    for (int row : ARows)
        AField[index++] = row;
}

} // namespace

TZFR_F7::TZFR_F7(QWidget *AAppHandle, const QString &AReportName, TZReport *AReport, bool AIsLoad)
    : TZFR_Of<ZRepIntf::TZRep_F7>(AAppHandle, AReportName, QStringLiteral("frxUDS"), AReport, AIsLoad)
{
    // FQROBJ stays null when no template was found.
    if (IsTemplateFound())
        FQROBJ = std::make_unique<TZQROBJ_F7>();
}

TZFR_F7::~TZFR_F7() = default;

void TZFR_F7::Load(ZRepIntf::TZRep_F7 *AZRep)
{
    TZFR_Of<ZRepIntf::TZRep_F7>::Load(AZRep);
    FMoreData = true;
    FLineCount = 0;
    // Print hook and data set binding only for printing, not for the combined export.
    if (!FIsExportToExcel_F7_And_F35) {
        Report()->OnBeforePrint = [this](TZBand &band) {
            // Only band 1 triggers filling; FillBlock fills the whole block and shows or hides the
            // child bands.
            if (&band == FBands[1])
                FillBlock();
        };
        BindUserDataSet(MasterBand);
    }
    // ReadOptions must come first, because FindObjects reads FIsForm_2016. FillTitle reads FQROBJ,
    // so it comes after the client has filled it.
    ReadOptions();
    FindObjects();
    FZRep->Load(FQROBJ.get());
    FillTitle();
}

void TZFR_F7::ReadOptions()
{
    FIsForm_2012 = FZRep->IsForm_2012();
    FIsForm_2016 = FZRep->Get_IsForm_2016();
    FIsForm_2012_2016 = FIsForm_2012 || FIsForm_2016;
    FZRep->Get_Params(FRepOptSet, FYearAsStr, FBegDateAsStr, FEndDateAsStr);
    FIsPageNum = FRepOptSet.testFlag(rosPageNum);
    FIsLandScape = FRepOptSet.testFlag(rosLandscape);
    FNotSplitTable2000 = FRepOptSet.testFlag(rosNotSplitTable2000);
    // With offset 1, table 2000 sums start in Excel column 5.
    FColOffset = 1;
}

void TZFR_F7::FindObjects()
{
    // Per-line objects are looked up with RequireMemo and RequireBand. The child page header and
    // the bottom band are optional and use FindBand.
    for (int line = 1; line <= Lines; ++line) {
        for (int c = 0; c < TZQROBJ_F7::CaptionCount; ++c)
            FMV_Caption[line][c] = RequireMemo(CaptionMemos[c] + QString::number(line));
        for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
            FMV_Sum[line][c] = RequireMemo(QStringLiteral("Memo_Sum_%1_%2").arg(c).arg(line));
        FBands[line] = RequireBand(BandNames[line]);
    }
    FBand_PH = RequireBand(QStringLiteral("PageHeader"));
    FBand_PH_Child = FIsForm_2016 ? Report()->FindBand(QStringLiteral("Child_PageHeader")) : nullptr;
    // The bottom band, when present, gets zero height.
    if (TZBand *bottom = Report()->FindBand(QStringLiteral("Child_D_Bottom")))
        bottom->Height = 0;
}

// Title objects differ between the editions' templates; those a template
// lacks are skipped.
void TZFR_F7::SetBandVisible(const QString &AName, bool AVisible) const
{
    if (TZBand *band = Report()->FindBand(AName))
        band->Visible = AVisible;
}

void TZFR_F7::SetMemoText(const QString &AName, const QString &AText) const
{
    if (TZMemo *memo = Report()->FindMemo(AName))
        memo->Text = AText;
}

void TZFR_F7::FillTitle()
{
    const TZQROBJ_F7 &q = *FQROBJ;
    // The 2016 title bands follow FillTitle2016; the memos below are set for every edition.
    if (FIsForm_2016) {
        FillTitle2016();
    } else {
        SetBandVisible(QStringLiteral("Child_T_1"), !q.IsPeriod);
        SetBandVisible(QStringLiteral("Child_T_1_Period"), q.IsPeriod);
        SetBandVisible(QStringLiteral("Child_T_Area"), !q.QRLabel_T_Area_Caption.isEmpty());
        SetBandVisible(QStringLiteral("Child_T_ObsOrg"), q.ObsOrgCount > 0);
    }
    SetMemoText(QStringLiteral("Memo_T_Region"), q.QRLabel_T_Region_Caption);
    SetMemoText(QStringLiteral("Memo_T_Area"), q.QRLabel_T_Area_Caption);
    if (q.IsPeriod) {
        SetMemoText(QStringLiteral("Memo_Period_Beg"), q.QRLabel_Period_Beg_Caption);
        SetMemoText(QStringLiteral("Memo_Period_End"), q.QRLabel_Period_End_Caption);
    } else {
        SetMemoText(QStringLiteral("Memo_Year"), q.QRLabel_Year_Caption);
    }
    if (q.ObsOrgCount > 0)
        SetMemoText(QStringLiteral("Memo_T_ObsOrg"), q.QRLabel_T_ObsOrg_Caption);
    // Table 2010 for the 2012 and 2016 editions, the two table 2100 values for the older one.
    if (FIsForm_2012_2016) {
        for (int i = 1; i <= TZQROBJ_F7::Table2010Count; ++i)
            SetMemoText(QStringLiteral("Memo_2010_%1").arg(i), q.QRLabel_2010_Caption[i]);
    } else {
        SetMemoText(QStringLiteral("Memo_2100_1"), q.QRLabel_2100_1_Caption);
        SetMemoText(QStringLiteral("Memo_2100_2"), q.QRLabel_2100_2_Caption);
    }
}

// In the 2016 edition the title goes into the form itself (no title page)
// when the report is printed without a title or as form No. 7 alone.
void TZFR_F7::FillTitle2016()
{
    const TZQROBJ_F7 &q = *FQROBJ;
    // For example, rosOnlyF7 without rosNoTitle still prints the title in the form, and the title
    // memo keeps its template text.
    const bool inForm = FRepOptSet.testFlag(rosNoTitle) || FRepOptSet.testFlag(rosOnlyF7);
    // The separate report title shows only with page numbers and when the title is not in the
    // form.
    SetBandVisible(QStringLiteral("ReportTitle"), FIsPageNum && !inForm);
    SetBandVisible(QStringLiteral("Child_ReportTitle"), inForm);
    SetBandVisible(QStringLiteral("Child_T_Region"), inForm);
    SetBandVisible(QStringLiteral("Child_T_Year"), inForm && !q.IsPeriod);
    SetBandVisible(QStringLiteral("Child_T_Period"), inForm && q.IsPeriod);
    SetBandVisible(QStringLiteral("Child_T_Area"), inForm && !q.QRLabel_T_Area_Caption.isEmpty());
    SetBandVisible(QStringLiteral("Child_T_ObsOrg"), inForm && q.ObsOrgCount > 0);
    FBand_PH->Visible = FIsPageNum;
    if (FRepOptSet.testFlag(rosNoTitle))
        SetMemoText(QStringLiteral("Memo_T_Title"), FRepOptSet.testFlag(rosOnlyF7)
                                                        ? QStringLiteral("Форма №7 (таблицы 2000, 2010)")
                                                        : QStringLiteral("Форма №7"));
}

void TZFR_F7::NextBlock()
{
    // One client call per block, clamped to 0 to Lines so FillBlock stays within its arrays.
    FZRep->QuickRepNeedData(FMoreData, FQRBand_T_Enabled, FQRBand_S_Enabled, FIsLastItem, FLineCount);
    FLineCount = qBound(0, FLineCount, Lines);
}

void TZFR_F7::NeedData()
{
    NextBlock();
    if (FMoreData)
        return;
    // At the end of the data, the 2016 page header follows the page-number option and its child
    // band is hidden; the older layouts hide the page header.
    if (FIsForm_2016) {
        FBand_PH->Visible = FIsPageNum;
        if (FBand_PH_Child)
            FBand_PH_Child->Visible = false;
    } else {
        FBand_PH->Visible = false;
    }
}

void TZFR_F7::FillBlock()
{
    const TZQROBJ_F7 &q = *FQROBJ;
    for (int line = 1; line <= FLineCount; ++line) {
        for (int c = 0; c < TZQROBJ_F7::CaptionCount; ++c)
            FMV_Caption[line][c]->Text = q.QRLabel_Caption_Caption[line][c];
        for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
            FMV_Sum[line][c]->Text = q.QRLabel_Sum_Caption[line][c];
    }
    for (int line = 2; line <= Lines; ++line)
        FBands[line]->Visible = FLineCount >= line;
}

// --- Excel load -------------------------------------------------------------

QString TZFR_F7::WorkbookBase() const
{
    // FIsForm_2016 is tested first, so it wins over FIsForm_2012 here. "NST" bases belong to
    // rosNotSplitTable2000.
    if (FIsForm_2016) {
        if (FIsExportToExcel_F7_And_F35)
            return FNotSplitTable2000 ? QStringLiteral("F7_2016_F7_AND_F35_NST_")
                                      : QStringLiteral("F7_2016_F7_AND_F35_");
        return FNotSplitTable2000 ? QStringLiteral("F7_2016_F7_NST_") : QStringLiteral("F7_2016_F7_");
    }
    return FIsForm_2012 ? QStringLiteral("F7_New_") : QStringLiteral("F7_");
}

void TZFR_F7::SetExcelLayout()
{
    // FZNum_Table holds, in order: first row, end of page 1, start of page 2, end of page 2, start
    // of page 3. For example, the split 2016 table runs 13 to 40, 46 to 82, then from 88.
    if (FIsForm_2016) {
        SetRows(FZNum_Title, {5, 6});
        if (FNotSplitTable2000)
            SetRows(FZNum_Table, {13, 100, 0, 0, 0});
        else
            SetRows(FZNum_Table, {13, 40, 46, 82, 88});
        SetRows(FZNum_2100, {13});
    } else if (FIsForm_2012) {
        // The 2012 layout uses title blocks 1 and 4 only, with rows 2, 3 and 4 on worksheets 1 and
        // 2.
        SetRows(FZNum_Title, {2, 0, 0, 2});
        for (int b = 1; b <= 4; ++b) {
            FZNum_Terr[b] = FZNum_Title[b] + 1;
            FZNum_Area[b] = FZNum_Title[b] + 2;
        }
        SetRows(FZNum_Table, {10, 42, 48, 83, 89});
        SetRows(FZNum_2100, {10});
    } else {
        // The older form has three title blocks on worksheet 1, starting at rows 2, 46 and 90.
        SetRows(FZNum_Title, {2, 46, 90});
        SetRows(FZNum_Terr, {3, 47, 91});
        SetRows(FZNum_Area, {4, 48, 92});
        SetRows(FZNum_Table, {10, 44, 54, 88, 98});
        SetRows(FZNum_2100, {120, 121});
    }
}

int TZFR_F7::NextTableRow(int ARow) const
{
    // The unsplit layout has no further page: the table just runs on.
    if (FZNum_Table[3] == 0)
        return ARow + 1;
    // Examples with the split 2016 rows: 40 goes to 46, 82 goes to 88, and 12 goes to 13.
    if (ARow > FZNum_Table[2])
        return ARow == FZNum_Table[4] ? FZNum_Table[5] : ARow + 1;
    return ARow == FZNum_Table[2] ? FZNum_Table[3] : ARow + 1;
}

bool TZFR_F7::HasAreaOrObsOrg() const
{
    return !FQROBJ->QRLabel_T_Area_Caption.isEmpty() || FQROBJ->ObsOrgCount > 0;
}

QString TZFR_F7::AreaOrObsOrgText() const
{
    if (!FQROBJ->QRLabel_T_Area_Caption.isEmpty())
        return QStringLiteral("районы: ") + FQROBJ->QRLabel_T_Area_Caption;
    if (FQROBJ->ObsOrgCount > 0)
        return QStringLiteral("наблюдающие медицинские учреждения: ") + FQROBJ->QRLabel_T_ObsOrg_Caption;
    return QString();
}

QString TZFR_F7::DocumentTitle() const
{
    const TZQROBJ_F7 &q = *FQROBJ;
    return QStringLiteral("Форма №7 ")
           + PeriodTitle(q.IsPeriod, q.QRLabel_Year_Caption, q.QRLabel_Period_Beg_Caption,
                         q.QRLabel_Period_End_Caption);
}

void TZFR_F7::LoadToExcel(const QVariant &AExcelApp)
{
    TZExcelStateGuard<ZRepIntf::TZRep_F7> state(FZRep);
    // Prepares the client directly: data from the prepared set, then FQROBJ, then initialisation.
    // This Load is not called, so no print objects are bound.
    FZRep->Load_RTmp_From_Prepare(1);
    FZRep->Load(FQROBJ.get());
    FZRep->RepInitialize();
    std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(WorkbookBase());
    if (!workbook)
        return;
    // The row tables must be set before the titles and the table read them.
    SetExcelLayout();
    if (FIsForm_2016)
        WriteExcelTitle2016(*workbook);
    else
        WriteExcelTitle(*workbook);
    WriteTable2000(workbook->WorkSheets(1));
    // Cleanup runs after the table, because it reads FLastTableRow.
    CleanUpWorkbook(*workbook);
    // The combined load hands the workbook on to form No. 35.
    if (FIsExportToExcel_F7_And_F35)
        FWB = std::move(workbook);
    else
        ExcelActivate(AExcelApp, *workbook);
}

void TZFR_F7::WriteExcelTitle(TZWorkbook &AWorkbook)
{
    const TZQROBJ_F7 &q = *FQROBJ;
    const QString title = FormTitle
                          + (q.IsPeriod ? QStringLiteral(" за период от ") + q.QRLabel_Period_Beg_Caption
                                              + QStringLiteral(" до ") + q.QRLabel_Period_End_Caption
                                        : QStringLiteral(" за  ") + q.QRLabel_Year_Caption + QStringLiteral(" год"));
    // Writes the title, territory and area rows of block b, taken from the row tables.
    auto writeBlock = [&](TZWorksheet &sheet, int b) {
        sheet.SetCell(FZNum_Title[b], 1, title);
        sheet.SetCell(FZNum_Terr[b], 1, QStringLiteral("территория: ") + q.QRLabel_T_Region_Caption);
        sheet.SetCell(FZNum_Area[b], 1, AreaOrObsOrgText());
    };
    TZWorksheet &sheet1 = AWorkbook.WorkSheets(1);
    // The 2012 layout puts block 1 on worksheet 1 and block 4 on worksheet 2, with table 2010 in
    // row 10 of worksheet 2, one value per column.
    if (FIsForm_2012) {
        writeBlock(sheet1, 1);
        TZWorksheet &sheet2 = AWorkbook.WorkSheets(2);
        writeBlock(sheet2, 4);
        for (int i = 1; i <= TZQROBJ_F7::Table2010Count; ++i)
            sheet2.SetCell(FZNum_2100[1], i, q.QRLabel_2010_Caption[i]);
    } else {
        for (int b = 1; b <= 3; ++b)
            writeBlock(sheet1, b);
        // In the older form the two table 2100 values go into column 3 of rows 120 and 121.
        sheet1.SetCell(FZNum_2100[1], 3, q.QRLabel_2100_1_Caption);
        sheet1.SetCell(FZNum_2100[2], 3, q.QRLabel_2100_2_Caption);
    }
}

void TZFR_F7::WriteTitleRow(TZWorksheet &ASheet, int ASheetNo, int ARow, const QString &AText)
{
    ASheet.SetCell(ARow, 1, AText);
    // Records each written title row so that CleanUpWorkbook keeps row 7 only where a title was
    // written.
    FIsTitleNumRow[ASheetNo][ARow] = true;
}

void TZFR_F7::WriteExcelTitle2016(TZWorkbook &AWorkbook)
{
    const TZQROBJ_F7 &q = *FQROBJ;
    const QString period = q.IsPeriod
                               ? QStringLiteral("период: от ") + q.QRLabel_Period_Beg_Caption + QStringLiteral(" до ")
                                     + q.QRLabel_Period_End_Caption
                               : QStringLiteral("период: за  ") + q.QRLabel_Year_Caption + QStringLiteral(" год");
    for (int s = 1; s <= 2; ++s) {
        TZWorksheet &sheet = AWorkbook.WorkSheets(s);
        WriteTitleRow(sheet, s, 1, QStringLiteral("Форма №7"));
        WriteTitleRow(sheet, s, 2, period);
        WriteTitleRow(sheet, s, 3, QStringLiteral("территория: ") + q.QRLabel_T_Region_Caption);
        // Row 4 is written only when there is area or observing-organisation text.
        if (HasAreaOrObsOrg())
            WriteTitleRow(sheet, s, 4, AreaOrObsOrgText());
    }
    TZWorksheet &sheet1 = AWorkbook.WorkSheets(1);
    WriteTitleRow(sheet1, 1, 6, QStringLiteral("Сведения о впервые выявленных злокачественных новообразованиях"));
    // Worksheet 1 has a one-row section title, so its row 7 stays unmarked and is deleted later.
    // Worksheet 2 uses rows 6 and 7.
    sheet1.MergeCells({6, 1, 6, 24});
    TZWorksheet &sheet2 = AWorkbook.WorkSheets(2);
    WriteTitleRow(sheet2, 2, 6,
                  QStringLiteral("Сведения о злокачественных новообразованиях у сельских жителей, из числа впервые в "
                                 "жизни выявленных,"));
    sheet2.MergeCells({6, 1, 6, 7});
    WriteTitleRow(sheet2, 2, 7,
                  QStringLiteral("и о новообразованиях in situ о первично-множественных злокачественных "
                                 "новообразованиях"));
    sheet2.MergeCells({7, 1, 7, 7});
    // Row 13 of worksheet 2 in the 2016 layout.
    for (int i = 1; i <= TZQROBJ_F7::Table2010Count; ++i)
        sheet2.SetCell(FZNum_2100[1], i, q.QRLabel_2010_Caption[i]);
}

// Only the numbers are written: the workbook template holds the lines' names,
// sexes, row numbers and codes.
void TZFR_F7::WriteTable2000(TZWorksheet &ASheet)
{
    // Starts one row before the first so that the first NextTableRow call gives it; for example,
    // 12 becomes 13.
    int row = FZNum_Table[1] - 1;
    for (NextBlock(); FMoreData; NextBlock()) {
        for (int line = 1; line <= FLineCount; ++line) {
            row = NextTableRow(row);
            for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
                ASheet.SetCell(row, FColOffset + 4 + c, FQROBJ->QRLabel_Sum_Caption[line][c]);
        }
    }
    // Stays one row before the first table row when no line was written.
    FLastTableRow = row;
}

// Rows are deleted bottom first, so the rows named above stay where they are.
void TZFR_F7::CleanUpWorkbook(TZWorkbook &AWorkbook) const
{
    TZWorksheet &sheet1 = AWorkbook.WorkSheets(1);
    // The spare row of the unsplit table goes, but never a row that took a line.
    if (FNotSplitTable2000 && FLastTableRow < SpareRow)
        sheet1.DeleteRow(SpareRow);
    const bool noArea = !HasAreaOrObsOrg();
    // Row 82 has already gone, so deleting row 7 and then row 4 keeps the order bottom first.
    if (FIsForm_2016) {
        if (!FIsTitleNumRow[1][7])
            sheet1.DeleteRow(7);
        if (noArea) {
            sheet1.DeleteRow(4);
            AWorkbook.WorkSheets(2).DeleteRow(4);
        }
    } else if (noArea) {
        if (FIsForm_2012) {
            sheet1.DeleteRow(FZNum_Area[1]);
            AWorkbook.WorkSheets(2).DeleteRow(FZNum_Area[4]);
        } else {
            // Deletes rows 92, 48 and 4 in that order, so each deletion leaves the rows above it
            // unshifted.
            for (int b = 3; b >= 1; --b)
                sheet1.DeleteRow(FZNum_Area[b]);
        }
    }
}

// Table 2000 line by line (a band ends at its first line without a number),
// then table 2010 in row 001 of table 002010.
TZResult TZFR_F7::LoadToMedStat()
{
    TZMedStatLoad load;
    load.FormCode = QStringLiteral("0070000");
    load.GetSuppInfo = [this](qint32 &AYear, QString &ATerr) { FZRep->Get_SuppInfo(AYear, ATerr); };
    load.Restart = [this] { Load(FZRep); };
    load.Rows = [this](const TZMedStatRowSink &ARow) {
        const TZQROBJ_F7 &q = *FQROBJ;
        for (NextBlock(); FMoreData; NextBlock()) {
            for (int line = 1; line <= FLineCount; ++line) {
                // The line number comes from the Number caption column. A blank one ends the
                // block: the rest of its lines are skipped and the next block is fetched.
                const QString number = q.QRLabel_Caption_Caption[line][2].trimmed();
                if (number.isEmpty())
                    break;
                QList<TZMedStatValue> values;
                for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
                    values.append({c + 5, q.QRLabel_Sum_Caption[line][c], true});
                if (!ARow(QStringLiteral("002000"), number, values))
                    return false;
            }
        }
        QList<TZMedStatValue> values;
        for (int k = 1; k <= TZQROBJ_F7::Table2010Count; ++k)
            values.append({k, q.QRLabel_2010_Caption[k], true});
        // Table 2010 goes into row "01" of table 002010 after every block of table 2000.
        return ARow(QStringLiteral("002010"), QStringLiteral("01"), values);
    };
    return ZLoadToMedStat(load);
}

void TZFR_F7::ClearWorkbook()
{
    // Drops the workbook kept for the combined load.
    FWB.reset();
}
