/*
 * Prints and exports form No. 35 in three parts and registers both classes with the report
 * factory. Load reads the edition flags and options from the client report object and has it fill
 * FQROBJ. When printing, PrepareParts loads each part's template in turn and Load_Init_Part binds
 * that part's bands and memos. NeedData then asks the client for each block of up to Lines lines,
 * and the before-print hook FillBlock copies the block into the memos. LoadToExcel and
 * LoadToMedStat walk the same rows with WalkParts instead. The part number, line count and
 * more-data flags are shared state moved on by QuickRepNeedData and Load_NextPart, so those calls
 * must keep their order.
 */
#include "reports_library/ZFR_F35.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZMedStat.h"

namespace {

// The older name builds the base class; "TZFR_F35_NEW" builds the subclass, which adds the MedStat
// load.
TZFRRegistrar RegistrarOld(QStringLiteral("TZFR_F35"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_F35>(AAppHandle, AReportName);
});
TZFRRegistrar RegistrarNew(QStringLiteral("TZFR_F35_NEW"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_F35_NEW>(AAppHandle, AReportName);
});

// The elements of table 2120 in the order of its columns; the 2016
// edition's six columns leave out the fourth element.
QList<int> Elements2120(bool AIs2016)
{
    // Columns are numbered in list order, so in the six-column list column 4 takes element 5 and
    // column 6 takes element 7.
    return AIs2016 ? QList<int>{1, 2, 3, 5, 6, 7} : QList<int>{1, 2, 3, 4, 5, 6, 7};
}

// Fills %1 of a Latin-1 name pattern; for example, ("PageHeader_%1", 2) gives "PageHeader_2".
QString PartName(const char *APattern, qint32 APart)
{
    return QString::fromLatin1(APattern).arg(APart);
}

// Fills %1 with the part and %2 with the line; for example, ("Child_%1_D_%2", 2, 3) gives
// "Child_2_D_3".
QString PartName(const char *APattern, qint32 APart, int ALine)
{
    return QString::fromLatin1(APattern).arg(APart).arg(ALine);
}

// The section titles of the 2016 worksheets w (1 to 7, without the
// worksheet of table 2101): row 6, and row 7 where the title runs on.
struct TSectionTitle
{
    // Worksheet number w before the combined load's offset o is added.
    int Sheet;
    const char *Row6;
    // nullptr when the title fits on row 6; WriteSectionTitle then returns false and LoadToExcel
    // deletes row 7.
    const char *Row7;
};
// There is no entry for worksheet 4, because LoadToExcel deletes that worksheet in the 2016
// layout.
const TSectionTitle SectionTitles[] = {
    {1, "Сведения о движении контингента пациентов со злокачественными новообразованиями", nullptr},
    {2, "Сведения о диспансерном наблюдении за пациентами со злокачественными новообразованиями", nullptr},
    {3, "Сведения о смертельных исходах у пациентов со злокачественными новообразованиями", nullptr},
    {5, "Сведения о морфологическом подтверждении и распределении по стадиям",
     "злокачественных новообразований, выявленных в отчетном году"},
    {6, "Сведения о впервые в жизни выявленных злокачественных новообразованиях,", "подлежащих радикальному лечению"},
    {7, "Сведения о лечении злокачественных новообразований", nullptr},
};

// Writes the section title of worksheet AW; true when it takes row 7.
bool WriteSectionTitle(TZWorksheet &ASheet, int AW)
{
    // This is a linear search by worksheet number. A worksheet with no entry gets no title and
    // counts as not using row 7.
    for (const TSectionTitle &title : SectionTitles) {
        if (title.Sheet != AW)
            continue;
        ASheet.SetCell(6, 1, QString::fromUtf8(title.Row6));
        if (!title.Row7)
            return false;
        ASheet.SetCell(7, 1, QString::fromUtf8(title.Row7));
        return true;
    }
    return false;
}

} // namespace

// No part templates are passed to the base, because PartTemplate picks each part's file from the
// flags that Load reads. FQROBJ is always created here.
TZFR_F35::TZFR_F35(QWidget *AAppHandle, const QString &AReportName, TZReport *AReport)
    : TZFR_Of<ZRepIntf::TZRep_F35>(AAppHandle, AReportName, QStringLiteral("frxUDS"), AReport, TZPartTemplates{}),
      FQROBJ(std::make_unique<TZQROBJ_F35>())
{}

TZFR_F35::~TZFR_F35() = default;

void TZFR_F35::Load(ZRepIntf::TZRep_F35 *AZRep)
{
    // The base Load runs before anything here reads FZRep.
    TZFR_Of<ZRepIntf::TZRep_F35>::Load(AZRep);
    FMoreData = FMoreData_Part = true;
    // The combined export needs no print hook; the client is loaded from its prepared data with
    // argument 2 instead.
    if (FIsExportToExcel_F7_And_F35)
        FZRep->Load_RTmp_From_Prepare(2);
    else
        Report()->OnBeforePrint = [this](TZBand &band) {
            if (&band == FBand_D[1])
                FillBlock();
        };
    FIsForm_2012 = FZRep->IsForm_2012();
    FIsForm_2016 = FZRep->Get_IsForm_2016();
    FIsForm_2012_2016 = FIsForm_2012 || FIsForm_2016;
    // Set on FQROBJ before the client fills it below.
    FQROBJ->IsForm_2012 = FIsForm_2012;
    FZRep->Get_Params(FRepOptSet, FYearAsStr, FBegDateAsStr, FEndDateAsStr);
    FIsPageNum = FRepOptSet.testFlag(rosPageNum);
    FIsLandScape = FRepOptSet.testFlag(rosLandscape);
    FZRep->Load(FQROBJ.get());
}

QString TZFR_F35::PartTemplate(qint32 APartNumber) const
{
    // Examples for part 2: FIsForm_2016 alone in landscape gives "F7_2016_F35_2_LS.fr3". Any case
    // with FIsForm_2012 set gives "F35_2_NEW.fr3". Neither flag gives "F35_2.fr3".
    if (FIsForm_2016 && !FIsForm_2012)
        return QStringLiteral("F7_2016_F35_%1%2.fr3")
            .arg(APartNumber)
            .arg(FIsLandScape ? QStringLiteral("_LS") : QString());
    if (FIsForm_2012_2016)
        return QStringLiteral("F35_%1_NEW.fr3").arg(APartNumber);
    return QStringLiteral("F35_%1.fr3").arg(APartNumber);
}

TZResult TZFR_F35::LoadParts()
{
    // All three names are checked before any part is loaded; the first missing one is reported by
    // name.
    for (qint32 part = 1; part <= 3; ++part)
        if (ZFindTemplateFile(PartTemplate(part)).isEmpty())
            return ZTemplateNotFound(PartTemplate(part));
    return {};
}

void TZFR_F35::PrepareReport()
{
    PrepareParts(false);
}

void TZFR_F35::PrepareParts(bool AAppend)
{
    for (qint32 part = 1; part <= 3; ++part) {
        // Each part reloads the same report object from its own template before preparing.
        Report()->LoadFromFile(ZFindTemplateFile(PartTemplate(part)));
        // Part 1 uses the client's position after Load; parts 2 and 3 first move the client on.
        if (part > 1)
            FZRep->Load_NextPart();
        Load_Init_Part(part);
        // Only part 1 of a fresh prepare passes true; every later part, and part 1 when AAppend,
        // passes false, which keeps the pages already prepared.
        Report()->PrepareReport(part == 1 && !AAppend);
    }
}

void TZFR_F35::Load_Init_Part(qint32 APartNumber)
{
    // A part number outside 1 to 3 leaves all state unchanged.
    if (APartNumber < 1 || APartNumber > 3)
        return;
    FPartNumber = APartNumber;
    FLineCount = 0;
    // Reset for each part, so NeedData starts the part with an empty block.
    FMoreData = FMoreData_Part = true;
    BindUserDataSet(PartName("MasterData_%1_D_1", APartNumber));
    FBand_PH = Report()->FindBand(PartName("PageHeader_%1", APartNumber));
    FBand_PH_Child = FIsForm_2016 ? Report()->FindBand(PartName("Child_PageHeader_%1", APartNumber)) : nullptr;
    // In the 2016 layout the page header shows only when page numbers are chosen.
    if (FBand_PH && FIsForm_2016)
        FBand_PH->Visible = FIsPageNum;
    // Index 0 of every per-line array is never set, and lines run from 1 to Lines.
    for (int l = 1; l <= Lines; ++l) {
        FBand_D[l] = Report()->FindBand(l == 1 ? PartName("MasterData_%1_D_1", APartNumber)
                                               : PartName("Child_%1_D_%2", APartNumber, l));
        // Child bands stay hidden until FillBlock gets a block with that many lines.
        if (FBand_D[l] && l > 1)
            FBand_D[l]->Visible = false;
        FMV_Caption[0][l] = Report()->FindMemo(PartName("Memo_%1_D_Top_%2", APartNumber, l));
        FMV_Caption[1][l] = Report()->FindMemo(PartName("Memo_%1_D_N_%2", APartNumber, l));
        FMV_Caption[2][l] = Report()->FindMemo(PartName("Memo_%1_MKB_10_%2", APartNumber, l));
        // Named Memo_<part>_Sum_<c>_<line>. A name the template lacks leaves a null pointer, which
        // FillBlock turns into an exception.
        for (int c = TZQROBJ_F35::FirstSum; c <= TZQROBJ_F35::LastSum; ++c)
            FMV_Sum[c][l] = Report()->FindMemo(QStringLiteral("Memo_%1_Sum_%2_%3").arg(APartNumber).arg(c).arg(l));
    }
    ZLoadPartTitle(APartNumber);
}

void TZFR_F35::SetBandVisible(const QString &AName, bool AVisible) const
{
    if (TZBand *band = Report()->FindBand(AName))
        band->Visible = AVisible;
}

void TZFR_F35::SetMemoText(const QString &AName, const QString &AText) const
{
    if (TZMemo *memo = Report()->FindMemo(AName))
        memo->Text = AText;
}

void TZFR_F35::ZLoadPartTitle(qint32 APartNumber)
{
    const TZQROBJ_F35 &q = *FQROBJ;
    const QString period = q.QRLabel_Period_Beg_Caption + QLatin1Char('-') + q.QRLabel_Period_End_Caption;
    // Memo k gets AValues[AFirstValue + k - AFrom]; with AFrom 1 and AFirstValue 1,
    // Memo_1_RS_Sum_2110_3 gets QRLabel_1_S_Sum_2110[3].
    const auto fillSum = [&](const char *APattern, const QString *AValues, int AFrom, int ATo, int AFirstValue) {
        for (int k = AFrom; k <= ATo; ++k)
            SetMemoText(QString::fromLatin1(APattern).arg(k), AValues[AFirstValue + k - AFrom]);
    };
    if (APartNumber == 1) {
        SetMemoText(QStringLiteral("Memo_1_T_Region"), q.QRLabel_1_T_Region_Caption);
        SetMemoText(QStringLiteral("Memo_1_T_Area"), q.QRLabel_1_T_Area_Caption);
        SetMemoText(QStringLiteral("Memo_1_T_ObsOrg"), q.QRLabel_1_T_ObsOrg_Caption);
        // The area band shows only with area text, and the observing-organisation band only with a
        // positive count. Exactly one of the year and period bands shows.
        SetBandVisible(QStringLiteral("Child_T_Area"), !q.QRLabel_1_T_Area_Caption.isEmpty());
        SetBandVisible(QStringLiteral("Child_T_ObsOrg"), q.ObsOrgCount > 0);
        SetBandVisible(QStringLiteral("Child_T_1"), !q.IsPeriod);
        SetBandVisible(QStringLiteral("Child_T_1_Period"), q.IsPeriod);
        SetMemoText(QStringLiteral("Memo_1_T_Period_Beg"), q.QRLabel_Period_Beg_Caption);
        SetMemoText(QStringLiteral("Memo_1_T_Period_End"), q.QRLabel_Period_End_Caption);
        SetMemoText(QStringLiteral("Memo_1_T_Year"), q.QRLabel_1_T_Year_Caption);
        // Eight memos are filled in the 2012 and 2016 layouts and four in the older one.
        fillSum("Memo_1_RS_Sum_2110_%1", q.QRLabel_1_S_Sum_2110, 1, FIsForm_2012_2016 ? 8 : 4, 1);
        int column = 1;
        // Memo columns run 1, 2, 3 and so on while the elements may skip, so in the 2016 layout
        // Memo_1_RS_Sum_2120_4 gets element 5.
        for (int k : Elements2120(FIsForm_2016 && !FIsForm_2012))
            SetMemoText(QStringLiteral("Memo_1_RS_Sum_2120_%1").arg(column++), q.QRLabel_1_S_Sum_2120[k]);
        // Table 2101 belongs to the 2012 edition alone.
        if (FIsForm_2012)
            fillSum("Memo_1_RS_Sum_2101_%1", q.QRLabel_1_S_Sum_2101, 1, 6, 1);
    } else if (APartNumber == 2) {
        SetBandVisible(QStringLiteral("ReportTitle_2"), !q.IsPeriod);
        SetBandVisible(QStringLiteral("ReportTitle_2_Period"), q.IsPeriod);
        SetMemoText(QStringLiteral("Memo_2_T_Period"), period);
        SetMemoText(QStringLiteral("Memo_2_T_Year"), q.QRLabel_2_T_Year_Caption);
        // Table 2210 is filled only in the older form.
        if (!FIsForm_2012_2016)
            fillSum("Memo_2_RS_Sum_2210_%1", q.QRLabel_2_S_Sum_2210, 1, 6, 1);
    } else {
        SetMemoText(QStringLiteral("Memo_3_T_Period"), period);
        SetMemoText(QStringLiteral("Memo_3_T_Year"), q.QRLabel_3_T_Year_Caption);
        SetBandVisible(QStringLiteral("ReportTitle_3"), !q.IsPeriod);
        SetBandVisible(QStringLiteral("ReportTitle_3_Period"), q.IsPeriod);
        // Nine columns in the older form, eight otherwise.
        fillSum("Memo_3_RS_Sum_2310_%1", q.QRLabel_3_S_Sum_2310, 1, FIsForm_2012_2016 ? 8 : 9, 1);
    }
}

void TZFR_F35::NeedData()
{
    // The client sets the flags and the line count of the next block, and FMoreData_Part tells
    // whether the current part has more.
    FZRep->QuickRepNeedData(FMoreData, FQRBand_T_Enabled, FQRBand_S_Enabled, FIsLastItem, FLineCount, FMoreData_Part);
    // Clamped so FillBlock never indexes past the per-line arrays; a negative count becomes 0.
    FLineCount = qBound(0, FLineCount, Lines);
    // Each part is a report of its own: its rows end with the part's lines.
    FMoreData = FMoreData && FMoreData_Part;
    if (FMoreData)
        return;
    // At the end of the data, the 2016 page header follows the page-number option and its child
    // band is hidden; the older layouts hide the page header.
    if (FIsForm_2016) {
        if (FBand_PH)
            FBand_PH->Visible = FIsPageNum;
        if (FBand_PH_Child)
            FBand_PH_Child->Visible = false;
    } else if (FBand_PH) {
        FBand_PH->Visible = false;
    }
}

void TZFR_F35::FillBlock()
{
    const TZQROBJ_F35 &q = *FQROBJ;
    // Maps caption memo row m to a column of QRLabel_Caption_Caption: top gets 0, N gets 1 and
    // MKB_10 gets 3.
    static const int captionColumn[3] = {0, 1, 3};
    for (int l = 1; l <= FLineCount; ++l) {
        for (int m = 0; m < 3; ++m)
            if (FMV_Caption[m][l])
                FMV_Caption[m][l]->Text = q.QRLabel_Caption_Caption[captionColumn[m]][l];
        // Sum columns run from FirstSum to QRLabel_Sum_High, capped at LastSum so they stay within
        // FMV_Sum. A high value below FirstSum writes no sums.
        for (int c = TZQROBJ_F35::FirstSum; c <= qMin(q.QRLabel_Sum_High, TZQROBJ_F35::LastSum); ++c) {
            // A memo missing inside that range raises an Exception naming the column and line.
            if (!FMV_Sum[c][l])
                throw Exception(
                    QStringLiteral("Ошибка в массиве FMV_Sum!\r\nColIndex=%1\r\nLineIndex=%2").arg(c).arg(l));
            FMV_Sum[c][l]->Text = q.QRLabel_Sum_Caption[c][l];
        }
    }
    // For example, with FLineCount 2, band 2 shows and bands 3 up to Lines are hidden.
    for (int l = 2; l <= Lines; ++l)
        if (FBand_D[l])
            FBand_D[l]->Visible = FLineCount >= l;
}

// --- loads ------------------------------------------------------------------------

bool TZFR_F35::HasAreaOrObsOrg() const
{
    return !FQROBJ->QRLabel_1_T_Area_Caption.isEmpty() || FQROBJ->ObsOrgCount > 0;
}

// Area text takes precedence over observing organisations; with neither, the text is empty and
// LoadToExcel deletes row 4.
QString TZFR_F35::AreaOrObsOrgText() const
{
    if (!FQROBJ->QRLabel_1_T_Area_Caption.isEmpty())
        return QStringLiteral("районы: ") + FQROBJ->QRLabel_1_T_Area_Caption;
    if (FQROBJ->ObsOrgCount > 0)
        return QStringLiteral("наблюдающие медицинские учреждения: ") + FQROBJ->QRLabel_1_T_ObsOrg_Caption;
    return QString();
}

void TZFR_F35::WalkParts(const std::function<void(qint32 APart, int ALine)> &AOnLine)
{
    // Local flags are used so the print flags FMoreData and FQRBand_T_Enabled are left alone.
    // FLineCount and FMoreData_Part are shared with printing.
    bool more = true;
    bool bottom = false;
    // The walk is bounded at 100000 blocks in case the client never reports the end.
    for (int guard = 0; guard < 100000; ++guard) {
        FZRep->QuickRepNeedData(more, bottom, FQRBand_S_Enabled, FIsLastItem, FLineCount, FMoreData_Part);
        if (!more)
            return;
        // The client's own part number is used, not FPartNumber, since the walk never calls
        // Load_Init_Part.
        const qint32 part = FZRep->GetPartNumber();
        for (int l = 1; l <= qBound(0, FLineCount, Lines); ++l)
            AOnLine(part, l);
        // At the end of a part, the block is emptied and the client is moved to the next part; the
        // walk ends only when the client reports no more data.
        if (!FMoreData_Part) {
            FLineCount = 0;
            FZRep->Load_NextPart();
        }
    }
}

// The workbooks: 2012 titles on worksheets 1 to 7, the parts on worksheets
// 1, 5 and 6 from row 15, the summary tables on worksheets 2, 3, 4 and 7;
// 2016 the same with its own rows, a section title on each worksheet and
// without the worksheet of table 2101, after form No. 7's two worksheets in
// a combined load; the older form on worksheets 1 to 6.
QString TZFR_F35::DocumentTitle() const
{
    const TZQROBJ_F35 &q = *FQROBJ;
    // The 2016 edition's tables belong to form No. 7, alone or after its own.
    const bool is2016 = FIsForm_2016 && !FIsForm_2012;
    return (is2016 ? QStringLiteral("Форма №7 ") : QStringLiteral("Форма №35 "))
           + PeriodTitle(q.IsPeriod, q.QRLabel_1_T_Year_Caption, q.QRLabel_Period_Beg_Caption,
                         q.QRLabel_Period_End_Caption);
}

void TZFR_F35::LoadToExcel(const QVariant &AExcelApp)
{
    TZExcelStateGuard<ZRepIntf::TZRep_F35> state(FZRep);
    // Load runs again so the client and FQROBJ start over. In the combined export this also
    // reloads the client from its prepared data.
    Load(FZRep);
    const bool is2016 = FIsForm_2016 && !FIsForm_2012;
    std::unique_ptr<TZWorkbook> own;
    // The combined export writes into the workbook handed over by form No. 7, after its two
    // worksheets; for example, worksheet 3 here is workbook sheet 5.
    TZWorkbook *book = FIsExportToExcel_F7_And_F35 ? FWB : nullptr;
    const int o = book ? 2 : 0;
    if (!book) {
        // The same edition precedence as in PartTemplate: FIsForm_2016 wins only when FIsForm_2012
        // is not set.
        own = ExcelAddWorkbook(is2016              ? QStringLiteral("F7_2016_F35_")
                               : FIsForm_2012_2016 ? QStringLiteral("F35_New_")
                                                   : QStringLiteral("F35_"));
        // Without a workbook nothing is written.
        if (!own)
            return;
        book = own.get();
    }
    const TZQROBJ_F35 &q = *FQROBJ;
    const bool newer = FIsForm_2012_2016;
    QList<int> sheets = newer ? QList<int>{1, 2, 3, 4, 5, 6, 7} : QList<int>{1, 2, 3, 4, 5, 6};
    // Worksheet 4 (table 2101) gets no titles in the 2016 layout and is deleted at the end.
    if (is2016)
        sheets.removeOne(4);
    // Indexed by worksheet number, 1 to 7.
    bool titleRow7[8] = {};
    for (int w : sheets) {
        TZWorksheet &sheet = book->WorkSheets(o + w);
        if (is2016) {
            sheet.SetCell(1, 1, QStringLiteral("Форма №7"));
            sheet.SetCell(2, 1,
                          q.IsPeriod
                              ? QStringLiteral("период: от ") + FBegDateAsStr + QStringLiteral(" до ") + FEndDateAsStr
                              : QStringLiteral("период: за  ") + q.QRLabel_1_T_Year_Caption + QStringLiteral(" год"));
        } else {
            sheet.SetCell(2, 1,
                          q.IsPeriod ? QStringLiteral("Сведения о больных со злокачественными новообразованиями "
                                                      "за период от ")
                                           + FBegDateAsStr + QStringLiteral(" до ") + FEndDateAsStr
                                     : QStringLiteral("Сведения о больных со злокачественными новообразованиями "
                                                      "за  ")
                                           + q.QRLabel_1_T_Year_Caption + QStringLiteral(" год"));
        }
        // Row 3 holds the territory and row 4 the area or observing organisations, which may be
        // empty.
        sheet.SetCell(3, 1, QStringLiteral("территория: ") + q.QRLabel_1_T_Region_Caption);
        sheet.SetCell(4, 1, AreaOrObsOrgText());
        if (is2016)
            titleRow7[w] = WriteSectionTitle(sheet, w);
    }
    // AValues[k] goes into consecutive columns from 1, so the element list decides both which
    // values go and in what order.
    const auto writeRow = [&](int ASheet, int ARow, const QString *AValues, const QList<int> &AElements) {
        int column = 1;
        for (int k : AElements)
            book->WorkSheets(o + ASheet).SetCell(ARow, column++, AValues[k]);
    };
    if (is2016) {
        writeRow(2, 22, q.QRLabel_1_S_Sum_2110, {1, 2, 3, 4, 5, 6, 7, 8});
        writeRow(3, 11, q.QRLabel_1_S_Sum_2120, Elements2120(true));
        writeRow(7, 13, q.QRLabel_3_S_Sum_2310, {1, 2, 3, 4, 5, 6, 7, 8});
    } else if (newer) {
        writeRow(2, 20, q.QRLabel_1_S_Sum_2110, {1, 2, 3, 4, 5, 6, 7, 8});
        writeRow(3, 9, q.QRLabel_1_S_Sum_2120, Elements2120(false));
        writeRow(4, 11, q.QRLabel_1_S_Sum_2101, {1, 2, 3, 4, 5, 6});
        writeRow(7, 12, q.QRLabel_3_S_Sum_2310, {1, 2, 3, 4, 5, 6, 7, 8});
    } else {
        // The older form puts tables 2110 and 2120 on the same worksheet, in rows 13 and 25.
        writeRow(2, 13, q.QRLabel_1_S_Sum_2110, {1, 2, 3, 4});
        writeRow(2, 25, q.QRLabel_1_S_Sum_2120, Elements2120(false));
        writeRow(4, 16, q.QRLabel_2_S_Sum_2210, {1, 2, 3, 4, 5, 6});
        writeRow(6, 18, q.QRLabel_3_S_Sum_2310, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    // Maps part to worksheet: 1, 5 and 6 in the newer layouts, 1, 3 and 5 in the older one.
    const int partSheet[4] = {0, 1, newer ? 5 : 3, newer ? 6 : 5};
    // First data row of each part: 17, 16 and 16 in the 2016 layout, 15 for each part in the 2012
    // layout, and 14, 12 and 14 in the older one. Each row advances by one for every line written.
    int rows[4] = {0, is2016 ? 17 : newer ? 15 : 14, is2016 ? 16 : newer ? 15 : 12, is2016 ? 16 : newer ? 15 : 14};
    WalkParts([&](qint32 APart, int ALine) {
        if (APart < 1 || APart > 3)
            return;
        TZWorksheet &sheet = book->WorkSheets(o + partSheet[APart]);
        // Unlike FillBlock, this runs up to QRLabel_Sum_High without the LastSum cap. The sum
        // index is also the column.
        for (int c = TZQROBJ_F35::FirstSum; c <= q.QRLabel_Sum_High; ++c)
            sheet.SetCell(rows[APart], c, q.QRLabel_Sum_Caption[c][ALine]);
        ++rows[APart];
    });
    // The 2016 section titles take one row or two; the unused row 7 goes,
    // and with it the district row when there is nothing to name.
    for (int w : sheets) {
        TZWorksheet &sheet = book->WorkSheets(o + w);
        if (is2016 && !titleRow7[w])
            sheet.DeleteRow(7);
        if (!HasAreaOrObsOrg())
            sheet.DeleteRow(4);
    }
    // Sheet 4 is deleted after the loop that indexes sheets by number.
    if (is2016)
        book->DeleteSheet(o + 4);
    ExcelActivate(AExcelApp, *book);
}

// Part 1 into table 002100, part 2 into 002200, part 3 into 002300, then
// the summary rows of 002110, 002120, 002101 and 002310.
TZResult TZFR_F35_NEW::LoadToMedStat()
{
    const TZQROBJ_F35 &q = *FQROBJ;
    TZMedStatLoad load;
    load.FormCode = QStringLiteral("0350000");
    load.GetSuppInfo = [this](qint32 &AYear, QString &ATerr) { FZRep->Get_SuppInfo(AYear, ATerr); };
    load.Restart = [this] { Load(FZRep); };
    load.Rows = [this, &q](const TZMedStatRowSink &ARow) {
        // Index 0 is not used; parts 1 to 3 map to their tables.
        static const char *const tables[4] = {"", "002100", "002200", "002300"};
        // After ARow fails, WalkParts still runs to the end, but the callback ignores every later
        // line.
        bool stop = false;
        WalkParts([&](qint32 APart, int ALine) {
            if (stop || APart < 1 || APart > 3)
                return;
            // The row number is taken from caption column 1; lines whose number is blank after
            // trimming are skipped.
            const QString number = q.QRLabel_Caption_Caption[1][ALine].trimmed();
            if (number.isEmpty())
                return;
            QList<TZMedStatValue> values;
            // Part 3 sends columns up to 10, and parts 1 and 2 up to 9.
            for (int c = TZQROBJ_F35::FirstSum; c <= (APart == 3 ? 10 : 9); ++c)
                values.append({c, q.QRLabel_Sum_Caption[c][ALine], true});
            stop = !ARow(QLatin1String(tables[APart]), number, values);
        });
        if (stop)
            return false;
        const auto summary = [&](const char *ATable, const QString *AValues, int ACount) {
            QList<TZMedStatValue> values;
            for (int k = 1; k <= ACount; ++k)
                values.append({k, AValues[k], false});
            // Each summary goes into row "01" of its table with the flag false. Line values carry
            // true.
            return ARow(QLatin1String(ATable), QStringLiteral("01"), values);
        };
        // Short-circuiting means a failed summary row stops the rest.
        return summary("002110", q.QRLabel_1_S_Sum_2110, 8) && summary("002120", q.QRLabel_1_S_Sum_2120, 7)
               && summary("002101", q.QRLabel_1_S_Sum_2101, 6) && summary("002310", q.QRLabel_3_S_Sum_2310, 8);
    };
    return ZLoadToMedStat(load);
}
