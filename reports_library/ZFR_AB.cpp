/*
 * Registers the thirteen analytic-block report classes, each as a factory bound to its own
 * TZAB_Variant, and implements TZFR_AB, which previews a report on its template and loads it into
 * a workbook. The first Load finds the template objects, hooks row filling to the master band's
 * before-print event and lays the page out. Every Load has the client fill FQROBJ, whose title,
 * parameter and row fields the rest of the class reads. In preview the engine pulls records
 * through NeedData and LoadRow copies each into the band's memos; LoadToExcel reloads, then pulls
 * the same records itself and writes each as one or more sheet rows while sending progress
 * messages.
 */
#include "reports_library/ZFR_AB.h"
#include "platform/remote/ReportTypes.h"
#include "reports_library/TZWorkbook.h"
#include "reports_library/ZFR.h"
#include <QRegularExpression>

namespace {

// The master data band: found in the template, bound to the user data set, and matched in the
// before-print hook.
const QString MasterBand = QStringLiteral("MasterData_D");

// Base variant: two value lines, two labels per row and a second identification column come from
// the struct's defaults; only the column range, the digit format and the date line vary. E.g.
// Grid(12, true) names cells Memo_D_00_1 to Memo_D_12_2.
TZAB_Variant Grid(int ALastCol, bool ATwoDigit = false, bool ADateLine = false)
{
    TZAB_Variant v;
    v.LastCol = ALastCol;
    v.TwoDigit = ATwoDigit;
    v.HasDateLine = ADateLine;
    return v;
}

// Age-group variant: columns 00..18 on three value lines, each row exported with the three labels.
TZAB_Variant ByAgeGroups()
{
    TZAB_Variant v = Grid(18, true, true);
    v.Lines = 3;
    v.RowStep = TZAB_Variant::rsLabels3;
    return v;
}

// The variants of the incidence and mortality without sex and
// standardised: one value line, cells named by column alone.
TZAB_Variant OneLine(int ALastCol, bool AWrapLines, double ABottomChildHeight)
{
    TZAB_Variant v = Grid(ALastCol, false, true);
    v.Lines = 1;
    v.ColumnOnlyNames = true;
    // Only the wrapping variants have the second identification column and the child bands for
    // continued names.
    v.HasSecondColumn = AWrapLines;
    v.WrapLines = AWrapLines;
    v.BottomChildHeight = ABottomChildHeight;
    v.RowStep = TZAB_Variant::rsNoLabels;
    return v;
}

// Each factory captures its own copy of the variant, so every report built under one class name
// gets the same layout description.
void Register(const char *AClassName, const TZAB_Variant &AVariant)
{
    ZRegisterReportClass(QString::fromLatin1(AClassName), [AVariant](QWidget *AAppHandle, const QString &AReportName) {
        return std::make_unique<TZFR_AB>(AAppHandle, AReportName, AVariant);
    });
}

// A namespace-scope object, so its constructor registers every class during static initialisation,
// before any report can be asked for by name.
const struct TRegistrar
{
    TRegistrar()
    {
        Register("TZFR_AB_1_1", Grid(8));
        Register("TZFR_AB_1_2", Grid(6));
        Register("TZFR_AB_1_3", Grid(7));
        Register("TZFR_AB_1_4", Grid(7));
        Register("TZFR_AB_1_5", Grid(12, true));
        Register("TZFR_AB_1_6", Grid(12, true));
        Register("TZFR_AB_3_1", Grid(6, false, true));
        Register("TZFR_AB_3_2", Grid(7, false, true));
        Register("TZFR_AB_3_3", Grid(5, false, true));
        Register("TZFR_AB_56_1", ByAgeGroups());
        Register("TZFR_AB_56_2_T", OneLine(8, false, 0));
        Register("TZFR_AB_56_2_L", OneLine(8, true, 0));
        Register("TZFR_AB_56_3_L", OneLine(11, true, 1));
    }
} Registrar;

// Titles of the workbooks of the incidence and mortality reports.
QString ExcelReportTitle(qint32 ARepTp)
{
    switch (ARepTp) {
    case rtAB_5_1:
        return QStringLiteral("Заболеваемость ЗНО различных возрастно-половых групп населения");
    case rtAB_5_2:
        return QStringLiteral("Заболеваемость злокачественными новообразованиями");
    case rtAB_5_3:
        return QStringLiteral("Стандартизованные показатели заболеваемости злокачественными новообразованиями");
    case rtAB_6_1:
        return QStringLiteral("Смертность от ЗНО различных возрастно-половых групп населения");
    case rtAB_6_2:
        return QStringLiteral("Смертность от злокачественных новообразований");
    case rtAB_6_3:
        return QStringLiteral("Стандартизованные показатели смертности от злокачественных новообразований");
    // Any other report type gets an empty title.
    default:
        return QString();
    }
}

// Compiled once on first use; \r\n is tried before its single characters, so a Windows line break
// gives one split and no empty line.
const QRegularExpression &LineBreak()
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return lineBreak;
}

} // namespace

TZSpecRepTp ZSpecRepTp(qint32 ARepTp, qint32 ARowTp)
{
    // Only rtAB_5_2, rtAB_5_3, rtAB_6_2 and rtAB_6_3 get a special kind; for them RowTp 1 gives
    // srtTerr, 2 gives srtF7, any other srtNone.
    if (ARepTp != rtAB_5_2 && ARepTp != rtAB_5_3 && ARepTp != rtAB_6_2 && ARepTp != rtAB_6_3)
        return srtNone;
    return ARowTp == 1 ? srtTerr : ARowTp == 2 ? srtF7 : srtNone;
}

TZFR_AB::TZFR_AB(QWidget *AAppHandle, const QString &AReportName, const TZAB_Variant &AVariant)
    : TZFR_Of<ZRepIntf::TZRep_AB>(AAppHandle, AReportName, QStringLiteral("frxUDS_AB")), FVariant(AVariant)
{
    // Without a template no query object is made.
    if (IsTemplateFound())
        FQROBJ = std::make_unique<TZQROBJ_AB>();
}

TZFR_AB::~TZFR_AB() = default;

void TZFR_AB::Load(ZRepIntf::TZRep_AB *AZRep)
{
    // The layout moves template objects: it runs once per template, and a
    // later Load (the Excel load) only restarts the rows and the texts.
    const bool laidOut = FZRep != nullptr;
    TZFR_Of<ZRepIntf::TZRep_AB>::Load(AZRep);
    // Rearms the record loop so the engine asks for data again from the start.
    FMoreData = true;
    if (!laidOut) {
        FindObjects();
        // Row texts are copied into the memos just before the master band prints, from the record
        // the client last put into FQROBJ.
        Report()->OnBeforePrint = [this](TZBand &band) {
            if (&band == FBand_D)
                LoadRow();
        };
        BindUserDataSet(MasterBand);
    }
    // The client fills FQROBJ here; the special row kind and every later step read it, so this
    // comes before them.
    FZRep->Load(FQROBJ.get());
    FZSpecRepTp = ZSpecRepTp(FQROBJ->RepTp, FQROBJ->RowTp);
    LoadTitle();
    if (laidOut)
        return;
    // Order matters: DropSecondColumn narrows FBandWidth, which LayoutPage then uses for the
    // frame, lines and margins, and LayoutParams reads the page margins LayoutPage has set.
    DropSecondColumn();
    LayoutPage();
    LayoutParams();
    PrepareWrap();
}

void TZFR_AB::FindObjects()
{
    // Require* calls are for objects every template must have; Find* calls may give null, and the
    // code that uses those objects tests for it.
    const auto optionalLine = [this](const QString &name) { return Report()->FindLine(name); };
    const auto paramLine = [this](const QString &name) {
        return TParamLine{RequireMemo(QStringLiteral("Memo_") + name),
                          RequireMemo(QStringLiteral("Memo_") + name + QStringLiteral("_Data"))};
    };
    // Bands and the table's frame.
    RequireBand(QStringLiteral("ReportTitle_T_1"));
    FBand_T_2 = RequireBand(QStringLiteral("Child_T_2"));
    FBand_PH = RequireBand(QStringLiteral("Child_PH"));
    FBand_D = RequireBand(MasterBand);
    FMemo_PH_Rect = RequireMemo(QStringLiteral("Memo_PH_Rect"));
    // The table's size as drawn, kept apart from the frame memo so that LayoutPage can reset the
    // frame from it.
    FBandWidth = FMemo_PH_Rect->Width;
    FBandHeight = FMemo_PH_Rect->Height;
    // Lines.
    const QString lineSuffix = FVariant.WrapLines ? QStringLiteral("_1") : QString();
    FLine_PH_02 = RequireLine(QStringLiteral("Line_PH_02"));
    FLine_D_LeftLine = RequireLine(QStringLiteral("Line_D_Left") + lineSuffix);
    FLine_D_RightLine = RequireLine(QStringLiteral("Line_D_Right") + lineSuffix);
    FLine_D_BottomLine = optionalLine(QStringLiteral("Line_D_Bottom"));
    if (FVariant.HasSecondColumn) {
        FLine_PH_01 = optionalLine(QStringLiteral("Line_PH_01"));
        FLine_D_01 = optionalLine(FVariant.WrapLines ? QStringLiteral("Line_D_1_01") : QStringLiteral("Line_D_01"));
    }
    // Title and parameter lines.
    FMemo_Title = RequireMemo(QStringLiteral("Memo_T_Title"));
    FMemo_PageNumber = Report()->FindMemo(QStringLiteral("SysMemo_PageNumber"));
    FTerr_Or_F7 = paramLine(QStringLiteral("Terr_Or_F7"));
    FPeriod = paramLine(QStringLiteral("Period"));
    FAge = paramLine(QStringLiteral("Age"));
    FSex = paramLine(QStringLiteral("Sex"));
    FAreaTp = paramLine(QStringLiteral("AreaTp"));
    FStage = paramLine(QStringLiteral("Stage"));
    // Without a date line FCalcSDate stays null, which LoadTitle, LayoutParams and CollapseParams
    // test.
    if (FVariant.HasDateLine)
        FCalcSDate = paramLine(QStringLiteral("CalcSDate"));
    // Identification headers and cells.
    FMemo_PH[1] = RequireMemo(QStringLiteral("Memo_PH_01"));
    FMemo_F[1] = RequireMemo(QStringLiteral("Memo_F_1"));
    if (FVariant.HasSecondColumn) {
        FMemo_PH[2] = RequireMemo(QStringLiteral("Memo_PH_02"));
        FMemo_F[2] = RequireMemo(QStringLiteral("Memo_F_2"));
    }
    if (FVariant.WrapLines) {
        FMemo_F_Supp[1] = RequireMemo(QStringLiteral("Memo_F_Supp_1"));
        FMemo_F_Supp[2] = RequireMemo(QStringLiteral("Memo_F_Supp_2"));
        FChild_D = RequireBand(QStringLiteral("Child_D_1"));
        FChildBand_D_Bottom = RequireBand(QStringLiteral("Child_D_Bottom"));
    }
    // Value cells.
    for (int line = 1; line <= FVariant.Lines; ++line)
        for (int col = 0; col <= FVariant.LastCol; ++col) {
            const QString column =
                FVariant.TwoDigit ? QStringLiteral("%1").arg(col, 2, 10, QLatin1Char('0')) : QString::number(col);
            const QString name = FVariant.ColumnOnlyNames ? QStringLiteral("Memo_D_") + column
                                                          : QStringLiteral("Memo_D_%1_%2").arg(column).arg(line);
            FMemo_D[line][col] = Report()->FindMemo(name);
        }
}

void TZFR_AB::NeedData()
{
    bool bandT = false;
    FIsLastItem = false;
    // FMoreData tells the engine whether another record follows; the band flag the client returns
    // is dropped.
    FZRep->QuickRepNeedData(FMoreData, bandT, FIsLastItem);
}

void TZFR_AB::LoadTitle()
{
    const TZQROBJ_AB &q = *FQROBJ;
    // Caption and period go to the preview window and the document, not to template memos.
    FPreviewCaption = q.QRLabel_Form_Caption;
    FDocumentPeriod = q.QRLabel_Period_Data;
    FMemo_Title->Text = q.QRLabel_Title_Caption;
    FTerr_Or_F7.Caption->Text = q.QRLabel_Terr_Or_F7_Caption;
    FTerr_Or_F7.Data->Text = q.QRLabel_Terr_Or_F7_Data;
    FPeriod.Data->Text = q.QRLabel_Period_Data;
    FSex.Data->Text = q.QRLabel_Sex_Data;
    FAge.Data->Text = q.QRLabel_Age_Data;
    FAreaTp.Data->Text = q.QRLabel_AreaTp_Data;
    FStage.Data->Text = q.QRLabel_Stage_Data;
    // Only variants with a date line have these memos.
    if (FCalcSDate.Data)
        FCalcSDate.Data->Text = q.QRLabel_CalcSDate_Data;
    FMemo_PH[1]->Text = q.QRLabel_PH_01_Caption;
}

void TZFR_AB::LoadRow()
{
    const TZQROBJ_AB &q = *FQROBJ;
    FMemo_F[1]->Text = q.F_Data[1];
    // Territory-only templates leave the second identification cell alone; other templates fill it
    // when they have it.
    if (FZSpecRepTp != srtTerr && FMemo_F[2])
        FMemo_F[2]->Text = q.F_Data[2];
    // Client column counts beyond the memo array are cut to MaxCol; every line up to LineCount is
    // tried, the lines a variant lacks being null cells.
    const int lastCol = qMin(q.LastCol, TZQROBJ_AB::MaxCol);
    for (int line = 1; line <= TZQROBJ_AB::LineCount; ++line)
        for (int col = 0; col <= lastCol; ++col)
            if (FMemo_D[line][col])
                FMemo_D[line][col]->Text = q.D_Data[line][col];
    // Wrapping runs after the identification texts are set, since it splits what LoadRow has just
    // written.
    if (FVariant.WrapLines)
        LoadWrapLines();
}

void TZFR_AB::DropSecondColumn()
{
    // Only territory rows (RowTp 1) on a template drawn with both identification columns;
    // territory-only templates keep their layout.
    if (FQROBJ->RowTp != 1 || FZSpecRepTp == srtTerr || !FLine_PH_01)
        return;
    for (TZReportObject *view : {static_cast<TZReportObject *>(FLine_PH_01), static_cast<TZReportObject *>(FLine_D_01),
                                 static_cast<TZReportObject *>(FMemo_PH[2]), static_cast<TZReportObject *>(FMemo_F[2])})
        if (view)
            view->Visible = false;
    // E.g. Line_PH_01 at 120 and Line_PH_02 at 200: d is 80, so every object right of 120,
    // Line_PH_02 among them, moves 80 to the left and the gap closes.
    const double x = FLine_PH_01->Left;
    const double d = FLine_PH_02->Left - x;
    for (TZBand *band : {FBand_PH, FBand_D})
        for (const std::unique_ptr<TZReportObject> &view : band->Objects)
            if (view->Left > x)
                view->Left -= d;
    // Frame, bottom line and stored band width shrink by the same d, so LayoutPage, which resets
    // them from FBandWidth, keeps the narrower table.
    FMemo_PH_Rect->Width -= d;
    if (FLine_D_BottomLine)
        FLine_D_BottomLine->Width -= d;
    FBandWidth -= d;
}

bool TZFR_AB::ZMarginsForFreeWidth(double AFreeWidth, double ATemplateLeft, double &ALeft, double &ARight)
{
    // Bands are checked from the widest down: W 42 gives 22 and 20, W 37 gives 18.5 each side, W
    // 30 gives 15 and 30 less the template's left margin, and W below 20 keeps the template
    // margins.
    const double w = AFreeWidth;
    if (w >= 50) {
        ALeft = 25;
        ARight = 25;
    } else if (w >= 45) {
        ALeft = 25;
        ARight = 20;
    } else if (w >= 40) {
        ALeft = w - 20;
        ARight = 20;
    } else if (w >= 35) {
        ALeft = w / 2;
        ARight = w / 2;
    } else if (w >= 25) {
        ALeft = 15;
        ARight = w - ATemplateLeft;
    } else if (w >= 20) {
        ALeft = w / 2;
        ARight = w / 2;
    } else {
        return false;
    }
    return true;
}

void TZFR_AB::LayoutPage()
{
    // Frame and side lines are reset from the stored table size, so the table edges agree after
    // DropSecondColumn.
    FMemo_PH_Rect->Width = FBandWidth;
    FMemo_PH_Rect->Height = FBandHeight;
    FLine_D_LeftLine->Left = 0;
    FLine_D_RightLine->Left = FBandWidth;
    if (FLine_D_BottomLine) {
        // With a bottom child band the line sits at its top; otherwise one unit above the master
        // band's foot.
        FLine_D_BottomLine->Top = FChildBand_D_Bottom ? 0 : FBand_D->Height - 1;
        FLine_D_BottomLine->Left = 0;
        FLine_D_BottomLine->Width = FBandWidth;
    }
    TZReportPage *page = Report()->FindPage(QStringLiteral("ReportPage"));
    if (!page)
        throw Exception(QStringLiteral("Не задана лриентация страницы!"));
    const bool portrait = page->Orientation == QPageLayout::Portrait;
    const double paper = portrait ? 210 : 297;
    // Converts the table width to millimetres: portrait, a 600-wide table is about 158.8 mm,
    // leaving about 51.2 mm of free width and so 25 mm on each side.
    const double mmPerPixel = portrait ? 210 / 793.7 : 297 / 1122.52;
    const double freeWidth = paper - FMemo_PH_Rect->Width * mmPerPixel;
    double left = 0;
    double right = 0;
    if (ZMarginsForFreeWidth(freeWidth, page->LeftMargin, left, right)) {
        page->LeftMargin = left;
        page->RightMargin = right;
    }
    // The title spans the paper less twice the right margin, converted back to report units; the
    // page number is right-aligned to that width.
    const double titleWidth = (paper - 2 * page->RightMargin) / mmPerPixel;
    FMemo_Title->Left = 0;
    FMemo_Title->Width = titleWidth;
    if (FMemo_PageNumber)
        FMemo_PageNumber->Left = titleWidth - FMemo_PageNumber->Width;
}

void TZFR_AB::LayoutParams()
{
    const qint32 rowTp = FQROBJ->RowTp;
    // Caption width by row kind, then each data memo starts at its caption's right edge; a date
    // line the template lacks has a null caption and is skipped.
    FTerr_Or_F7.Caption->Width = rowTp == 1 ? 86 : 81;
    for (const TParamLine *line : {&FTerr_Or_F7, &FPeriod, &FAge, &FSex, &FAreaTp, &FStage, &FCalcSDate})
        if (line->Caption)
            line->Data->Left = ZGetMemoRight(line->Caption);
    // Collapsing comes after the data memos are placed, since it only moves lines vertically.
    CollapseParams();

    double right = FMemo_PH_Rect->Left + FMemo_PH_Rect->Width;
    // For territory rows the second identification column's width is taken off, the same amount
    // DropSecondColumn shifts by.
    if (rowTp == 1 && FLine_PH_01)
        right -= FLine_PH_02->Left - FLine_PH_01->Left;
    const TZReportPage *page = FBand_D->Page;
    const double bandWidth = ZMmToPixels(page->LayoutWidth() - page->LeftMargin - page->RightMargin);
    TZMemo *data = FTerr_Or_F7.Data;
    // The territory or form text gets the mean of the room to the printable width and to the
    // table's right edge; e.g. left 100, band 700, right 500 gives (600 + 400) / 2 = 500.
    data->Width = ((bandWidth - data->Left) + (right - data->Left)) / 2;
    // The first header cell's top and height depend on the row kind; any other kind keeps the
    // template's.
    if (rowTp == 1) {
        FMemo_PH[1]->Top = 21;
        FMemo_PH[1]->Height = 18;
    } else if (rowTp == 2) {
        FMemo_PH[1]->Top = 5;
        FMemo_PH[1]->Height = 50;
    }
}

void TZFR_AB::CollapseParams()
{
    const TZQROBJ_AB &q = *FQROBJ;
    struct TLine
    {
        TParamLine Memos;
        bool Shown;
    };
    // The territory or form line and the period are never hidden; the date line joins only when
    // the template has it. The copies hold pointers, so changes reach the template memos.
    std::vector<TLine> lines = {
        {FAge, q.IsParam_Age}, {FSex, q.IsParam_Sex}, {FAreaTp, q.IsParam_AreaTp}, {FStage, q.IsParam_Stage}};
    if (FCalcSDate.Caption)
        lines.push_back({FCalcSDate, q.IsParam_CalcSDate});
    // The space below the last line's caption, kept so the band ends the same distance below the
    // last shown line.
    const double tail = FBand_T_2->Height - lines.back().Memos.Caption->Top;
    double lastShownTop = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        TParamLine &line = lines[i].Memos;
        if (lines[i].Shown) {
            lastShownTop = line.Caption->Top;
            continue;
        }
        // A hidden line moves every line below it up by the gap to the next one; e.g. tops 10, 25,
        // 40, 55 with the second hidden become 10, 25, 40 and the band height 40 plus the tail.
        // With no line shown the band keeps only the tail.
        if (i + 1 < lines.size()) {
            const double d = lines[i + 1].Memos.Caption->Top - line.Caption->Top;
            for (size_t k = i + 1; k < lines.size(); ++k) {
                lines[k].Memos.Caption->Top -= d;
                lines[k].Memos.Data->Top -= d;
            }
        }
        line.Caption->Visible = false;
        line.Data->Visible = false;
    }
    FBand_T_2->Height = lastShownTop + tail;
}

void TZFR_AB::PrepareWrap()
{
    if (!FVariant.WrapLines)
        return;
    FChildBand_D_Bottom->Height = FVariant.BottomChildHeight;
    // Territory rows never wrap, so their continuation band stays hidden; LoadWrapLines never
    // shows it for them.
    if (FQROBJ->RowTp == 1)
        FChild_D->Visible = false;
}

QStringList TZFR_AB::WrapToMemo(const TZMemo *AMemo, const QString &AText) const
{
    // Wraps at blanks to the memo's inner width, its width less the gap on both sides; the line
    // count the helper returns is not used.
    const TZFontWidths font = ZMeasureFont(AMemo->Font);
    qint32 lines = 1;
    const QString wrapped = ZWrapAtBlanks(AText, font, qint32(AMemo->Width - 2 * AMemo->GapX), lines);
    return wrapped.split(LineBreak());
}

void TZFR_AB::LoadWrapLines()
{
    // Territory rows keep their texts unbroken.
    if (FQROBJ->RowTp == 1)
        return;
    QStringList wrapped[3];
    int count = 0;
    for (int i = 1; i <= 2; ++i) {
        wrapped[i] = WrapToMemo(FMemo_F[i], FMemo_F[i]->Text);
        // The longer of the two names decides whether the continuation band shows.
        count = qMax(count, int(wrapped[i].size()));
    }
    // The cells show the first line, the child band the second; further
    // lines are not shown.
    for (int i = 1; i <= 2; ++i) {
        FMemo_F[i]->Text = wrapped[i].value(0);
        FMemo_F_Supp[i]->Text = count > 1 ? wrapped[i].value(1) : QString();
    }
    // Shown only when either name needs a second line, so single-line rows print without the child
    // band.
    FChild_D->Visible = count > 1;
}

// --- Excel load -------------------------------------------------------------

int TZFR_AB::ExcelFirstRow() const
{
    // The sheet row of the first record in each workbook template; any other type starts at 15.
    switch (FQROBJ->RepTp) {
    case rtAB_1_2:
    case rtAB_1_4:
    case rtAB_5_1:
    case rtAB_6_1:
        return 14;
    case rtAB_3_1:
    case rtAB_3_2:
    case rtAB_3_3:
        return 17;
    default:
        return 15;
    }
}

QString TZFR_AB::ExcelTemplateBase() const
{
    // Single-row-kind reports have one template named after the report; others pick _T for
    // territory rows or _L for form rows, and any other RowTp gives no template.
    if (FZSpecRepTp != srtNone)
        return FReportName;
    switch (FQROBJ->RowTp) {
    case 1:
        return FReportName + QStringLiteral("_T");
    case 2:
        return FReportName + QStringLiteral("_L");
    default:
        return QString();
    }
}

void TZFR_AB::LoadToExcel(const QVariant &AExcelApp)
{
    // Reloads through the client so the title and the record loop start afresh; the layout is not
    // redone.
    Load(FZRep);
    const QString base = ExcelTemplateBase();
    if (base.isEmpty()) {
        // Refused with no template name when the row kind has no template.
        Refuse(ZTemplateNotFound(QString()));
        return;
    }
    const std::unique_ptr<TZWorkbook> workbook = ExcelAddWorkbook(base);
    if (!workbook)
        return;
    const TZQROBJ_AB &q = *FQROBJ;
    TZWorksheet &sheet = workbook->WorkSheets(1);
    const int firstRow = ExcelFirstRow();
    const QString params[] = {q.QRLabel_Terr_Or_F7_Data, q.QRLabel_Period_Data, q.QRLabel_Age_Data,
                              q.QRLabel_Sex_Data,        q.QRLabel_AreaTp_Data, q.QRLabel_Stage_Data,
                              q.QRLabel_CalcSDate_Data};
    // Appends each parameter's value to the caption already in rows 3 to 9 of column 1: territory
    // or form, period, age, sex, area, stage, date.
    for (int i = 0; i < 7; ++i)
        sheet.SetCell(3 + i, 1, sheet.Cell(3 + i, 1) + QLatin1Char(' ') + params[i]);

    // E.g. form rows, LastCol 8, no special kind: 2 + 8 + 2 = 12 columns; srtF7 stops one earlier
    // at 11; territory-only rows give 1 + 8 + 1 = 10.
    FColCount_F = q.RowTp == 1 ? 1 : 2;
    const int colCount = FColCount_F + q.LastCol + (FZSpecRepTp == srtTerr ? 1 : 2);
    FLastCol_Excel = FZSpecRepTp == srtF7 ? colCount - 1 : colCount;
    if (q.RepTp >= 23 && q.RepTp <= 28)
        sheet.SetCell(1, 1, ExcelReportTitle(q.RepTp));
    for (int j = 1; j <= 2; ++j)
        FColWidth_F[j] = j <= FColCount_F ? int(sheet.ColumnWidthPoints(j) * ZReportDpi / 72) : 0;
    // Measured from the first data cell, so wrapping follows the template's data font.
    FFont = ZMeasureCellFont(sheet, firstRow, 1);

    // row is the last row written; ExportRow increments before each write, so the first record
    // lands on firstRow.
    int row = firstRow - 1;
    for (qintptr k = 1;; ++k) {
        bool moreData = false;
        bool bandT = false;
        bool isLastItem = false;
        // The Excel load pulls records itself, with flags of its own, apart from preview's
        // NeedData.
        FZRep->QuickRepNeedData(moreData, bandT, isLastItem);
        if (!moreData)
            break;
        // k is the number of the record about to be written, sent before it is.
        SendProgress(ZFR_WM_PROGRESS, k);
        ExportRow(sheet, row);
    }
    // With no records row stays firstRow - 1, hence qMin and qMax for the font range.
    ZFrameTable(sheet, firstRow, row, FLastCol_Excel);
    sheet.SetFont(TZCellRange{qMin(firstRow, row), 1, qMax(firstRow, row), FLastCol_Excel},
                  QStringLiteral("Times New Roman"), q.RepTp >= 23 && q.RepTp <= 28 ? 9 : 8);
    // Parameter rows that were not set go, from the bottom up.
    const QString *byRow[] = {&q.QRLabel_CalcSDate_Data, &q.QRLabel_Stage_Data, &q.QRLabel_AreaTp_Data,
                              &q.QRLabel_Sex_Data, &q.QRLabel_Age_Data};
    // Rows 9 down to 5 hold date, stage, area, sex and age; deleting from the bottom up keeps the
    // numbers of the rows above valid.
    for (int i = 0; i < 5; ++i)
        if (byRow[i]->isEmpty())
            sheet.DeleteRow(9 - i);
    ExcelActivate(AExcelApp, *workbook);
    // Ends the progress the preview shows in its status panels.
    SendProgress(ZFR_WM_PROGRESSEND, 0);
}

QStringList TZFR_AB::WrapColumnText(int AColumn) const
{
    qint32 lines = 1;
    // The width is the column's width in report units less the font's wrap margin.
    const QString wrapped =
        ZWrapAtBlanks(FQROBJ->F_Data[AColumn], FFont, FColWidth_F[AColumn] - FFont.WrapMargin, lines);
    return wrapped.split(LineBreak());
}

void TZFR_AB::ExportRow(TZWorksheet &ASheet, int &ARow)
{
    const TZQROBJ_AB &q = *FQROBJ;
    QStringList values[3];
    int n = 0;
    for (int j = 1; j <= FColCount_F; ++j) {
        values[j] = WrapColumnText(j);
        n = qMax(n, int(values[j].size()));
    }
    static const QString labels[] = {QString(), QStringLiteral("абс."), QStringLiteral("на 100 тыс."),
                                     QStringLiteral("уд. вес, %")};
    const bool hasLabels = FVariant.RowStep != TZAB_Variant::rsNoLabels;
    const int valueLines = FVariant.RowStep == TZAB_Variant::rsLabels3 ? 3 : 2;
    // A record takes as many rows as its longest name needs, but at least one per value line: 3
    // with three labels, 2 with two, 1 without.
    n = qMax(n, FVariant.RowStep == TZAB_Variant::rsLabels3 ? 3 : hasLabels ? 2 : 1);
    // Values start right of the names and, when present, the label column; e.g. two names with
    // labels put value column c at 4 + c.
    const int valueCol = FColCount_F + (hasLabels ? 2 : 1);
    const int firstRow = ARow + 1;
    for (int i = 1; i <= n; ++i) {
        ++ARow;
        // The row's names stay texts, pieces of a broken name as well.
        for (int j = 1; j <= FColCount_F; ++j)
            ASheet.SetLabel(ARow, j, values[j].value(i - 1));
        if (hasLabels && i <= valueLines) {
            // Three-label rows take labels[i]; two-label rows take labels[1] on the first line and
            // % on the second.
            const QString label = FVariant.RowStep == TZAB_Variant::rsLabels3 ? labels[i]
                                  : i == 1                                    ? labels[1]
                                                                              : QStringLiteral("%");
            ASheet.SetLabel(ARow, FColCount_F + 1, label);
        }
        // Rows beyond the value lines carry only further pieces of a long name; e.g. a name in
        // three pieces with two value lines leaves the third row without values.
        if (i <= valueLines)
            for (int c = 0; c <= qMin(q.LastCol, TZQROBJ_AB::MaxCol); ++c)
                ASheet.SetCell(ARow, valueCol + c, q.D_Data[i][c]);
    }
    // A bottom border under the whole record separates it from the next.
    ASheet.SetBorder(TZCellRange{firstRow, 1, ARow, FLastCol_Excel}, xlEdgeBottom, true);
}
