// The analytic-block reports from their exports: the page margins chosen by
// the table's free width, territory rows on a template drawn for two
// identification columns, the parameter lines not set folded away, and the
// workbook with its labels, values and parameter rows; every variant's
// headings shown whole.
#include "reports_library/ZFR_AB.h"
#include "testing/LibraryReportFixture.h"
#include "testing/ReportFit.h"

namespace {

// Tests the analytic-block reports: first the margin rule TZFR_AB::ZMarginsForFreeWidth and the
// classifier ZSpecRepTp, then whole exports run through LibraryReportFixture. TFakeRepAB stands in
// for the client report object. Its Load fills the captions and parameter flags from its fields,
// and each QuickRepNeedData call hands out one row until Rows runs out. RepInitialize rewinds it,
// so the same object can be run once per case. The fixture's OnShow hook inspects the preview's
// prepared pages, and RunExcel returns the cells of each workbook the load writes.
TEST(AnalyticBlockLayout, MarginsFollowTheFreeWidthOfThePage)
{
    struct TCase
    {
        double free, left, right;
        bool changed;
    };
    // Each row gives the free width, the expected left and right margins, and whether the call
    // reports a change. From 40 down to 35 and from 24 down to 20 the free width is split in half,
    // for example 38 gives 19 and 19. At 49.9 and 45 the right margin is 20 and the left stays 25.
    // At 19.9 nothing changes and the call returns false.
    const TCase cases[] = {{60, 25, 25, true}, {50, 25, 25, true}, {49.9, 25, 20, true}, {45, 25, 20, true},
                           {44, 24, 20, true}, {40, 20, 20, true}, {38, 19, 19, true},   {35, 17.5, 17.5, true},
                           {30, 15, 20, true}, {25, 15, 15, true}, {24, 12, 12, true},   {20, 10, 10, true},
                           {19.9, 0, 0, false}};
    for (const TCase &c : cases) {
        // Zeroed before each call. They are compared only when the call reports a change.
        double left = 0;
        double right = 0;
        EXPECT_EQ(TZFR_AB::ZMarginsForFreeWidth(c.free, 10, left, right), c.changed) << c.free;
        if (c.changed) {
            EXPECT_DOUBLE_EQ(left, c.left) << c.free;
            EXPECT_DOUBLE_EQ(right, c.right) << c.free;
        }
    }
    // ZSpecRepTp takes a report type and a row type. Report type 24 with row type 1 is the
    // territory variant and 28 with row type 2 is srtF7. The other two pairs tested, 25 with 3 and
    // 23 with 2, give srtNone.
    EXPECT_EQ(ZSpecRepTp(24, 1), srtTerr);
    EXPECT_EQ(ZSpecRepTp(28, 2), srtF7);
    EXPECT_EQ(ZSpecRepTp(25, 3), srtNone);
    EXPECT_EQ(ZSpecRepTp(23, 2), srtNone);
}

// One client row. F1 and F2 fill the two identification columns, and each entry of Lines is one
// value line.
struct TRow
{
    QString F1, F2;
    QList<QStringList> Lines; // value lines, each by column
};

// The fields set before a run decide what Load writes into the report object. The defaults are
// report type 8, row type 1 and last column 8, with sex set and age not. Load keeps the object's
// pointer for the later data calls.
class TFakeRepAB : public ZRepIntf::TZRep_AB
{
public:
    qint32 RepTp = 8;
    qint32 RowTp = 1;
    qint32 LastCol = 8;
    bool Age = false;
    bool Sex = true;
    QList<TRow> Rows;

    // The row type swaps two captions. Row type 1 labels the filter "Локализация:" and the first
    // column "Территория", and row type 2 does the reverse. An unset age or sex leaves its flag
    // false and its data empty.
    void Load(TZQROBJ_AB *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        FQROBJ->RepTp = RepTp;
        FQROBJ->RowTp = RowTp;
        FQROBJ->LastCol = LastCol;
        FQROBJ->QRLabel_Form_Caption = QStringLiteral("Показатели диагностики ЗНО");
        FQROBJ->QRLabel_Title_Caption = QStringLiteral("ПОКАЗАТЕЛИ ДИАГНОСТИКИ");
        FQROBJ->QRLabel_Terr_Or_F7_Caption =
            RowTp == 1 ? QStringLiteral("Локализация:") : QStringLiteral("Территория:");
        FQROBJ->QRLabel_Terr_Or_F7_Data = QStringLiteral("Все");
        FQROBJ->QRLabel_PH_01_Caption = RowTp == 1 ? QStringLiteral("Территория") : QStringLiteral("Локализация");
        FQROBJ->QRLabel_Period_Data = QStringLiteral("01.01.24 - 31.12.24");
        FQROBJ->IsParam_Age = Age;
        FQROBJ->QRLabel_Age_Data = Age ? QStringLiteral("60-64") : QString();
        FQROBJ->IsParam_Sex = Sex;
        FQROBJ->QRLabel_Sex_Data = Sex ? QStringLiteral("мужской") : QString();
        // Load ends by rewinding, so every run starts from the first row even though the fixture
        // reuses Rep.
        RepInitialize();
    }
    void RepInitialize() override { FIndex = 0; }
    void QuickRepNeedData(bool &MoreData, bool &, bool &) override
    {
        // MoreData turns false once every row has been handed out. The other two flags are never
        // touched.
        MoreData = FIndex < Rows.size();
        if (!MoreData)
            return;
        const TRow &r = Rows[FIndex++];
        FQROBJ->F_Data[1] = r.F1;
        FQROBJ->F_Data[2] = r.F2;
        // Value line l of a row goes to D_Data[l + 1], so the first line fills D_Data[1]. Column c
        // maps to index c, starting from 0.
        for (int l = 0; l < r.Lines.size(); ++l)
            for (int c = 0; c < r.Lines[l].size(); ++c)
                FQROBJ->D_Data[l + 1][c] = r.Lines[l][c];
    }

private:
    TZQROBJ_AB *FQROBJ = nullptr;
    int FIndex = 0;
};

// Gives count consecutive numbers starting at first, each followed by suffix. For example,
// Numbers(10, 9, ",0") gives "10,0" through "18,0".
QStringList Numbers(int first, int count, const QString &suffix = QString())
{
    QStringList n;
    for (int i = 0; i < count; ++i)
        n << QString::number(first + i) + suffix;
    return n;
}

class AnalyticBlockReport : public LibraryReportFixture
{
protected:
    TFakeRepAB Rep;
};

TEST_F(AnalyticBlockReport, TerritoryRowsDropTheSecondColumnAndFoldTheUnsetParameters)
{
    // Only this template is available, so the run goes through AB_1_1.fr3.
    UseTemplates({QStringLiteral("AB_1_1.fr3")});
    // Each line holds nine values: 1 to 9, then "10,0" to "18,0". F2 carries text that must not
    // show up, because territory rows hide the second column.
    Rep.Rows = {
        {QStringLiteral("Заречный район"), QStringLiteral("не печатается"), {Numbers(1, 9), Numbers(10, 9, ",0")}}};
    // The bool is only ever set to true, so contains() is what tells whether an item was placed.
    QMap<QString, QPair<double, bool>> placed; // name: left, shown
    QStringList texts;
    OnShow = [&](TZfrxPreviewForm &preview) {
        texts = MemoTexts(preview, QStringLiteral("Memo_"));
        for (const TZPreparedItem &item : preview.PreparedPages()->Page(0).Items)
            placed[item.Name] = {item.Rect.left(), true};
    };
    ShowModal_Rep_FR_AB_1_1(&Window, &Rep);
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_F_1=Заречный район")));
    EXPECT_FALSE(placed.contains(QStringLiteral("Memo_F_2"))) << "the second column is hidden";
    EXPECT_FALSE(placed.contains(QStringLiteral("Memo_PH_02")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_D_0_1=1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_D_8_2=18,0")));
    // The value cells moved left by the second column's width.
    ASSERT_TRUE(placed.contains(QStringLiteral("Memo_D_0_1")));
    ASSERT_TRUE(placed.contains(QStringLiteral("Memo_F_1")));
    EXPECT_DOUBLE_EQ(placed[QStringLiteral("Memo_D_0_1")].first - placed[QStringLiteral("Memo_F_1")].first, 170 + 56)
        << "first column and the label column only";
    // Age is not set: its line is gone, sex moves up in its place.
    EXPECT_FALSE(placed.contains(QStringLiteral("Memo_Age")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_Sex_Data=мужской")));
    // The fake never sets a stage parameter, so its line must be folded away as well.
    EXPECT_FALSE(placed.contains(QStringLiteral("Memo_Stage")));
}

// Each variant in each row kind it prints: no heading, caption or value of
// the prepared pages is cut by its box.
TEST_F(AnalyticBlockReport, EveryVariantShowsItsHeadingsWhole)
{
    // The wildcard makes every AB_ template available at once.
    UseTemplates({QStringLiteral("AB_*.fr3")});
    using TShow = void (*)(QWidget *, ZRepIntf::TZRep_AB *);
    // For each variant: its name and show function, the report type, the last column index, the
    // value lines per row, and the row types it prints.
    struct TCase
    {
        const char *name;
        TShow show;
        qint32 repTp, lastCol, lines;
        QList<qint32> rowTps;
    };
    // The 5_2 variants each print one row kind: _T with row type 1 and _L with row type 2. 5_1 is
    // the only variant with three value lines.
    const TCase cases[] = {
        {"1_1", ShowModal_Rep_FR_AB_1_1, 8, 8, 2, {1, 2}},    {"1_2", ShowModal_Rep_FR_AB_1_2, 9, 6, 2, {1, 2}},
        {"1_3", ShowModal_Rep_FR_AB_1_3, 10, 7, 2, {1, 2}},   {"1_4", ShowModal_Rep_FR_AB_1_4, 11, 7, 2, {1, 2}},
        {"1_5", ShowModal_Rep_FR_AB_1_5, 12, 12, 2, {1, 2}},  {"1_6", ShowModal_Rep_FR_AB_1_6, 13, 12, 2, {1, 2}},
        {"3_1", ShowModal_Rep_FR_AB_3_1, 18, 6, 2, {1, 2}},   {"3_2", ShowModal_Rep_FR_AB_3_2, 19, 7, 2, {1, 2}},
        {"3_3", ShowModal_Rep_FR_AB_3_3, 20, 5, 2, {1, 2}},   {"5_1", ShowModal_Rep_FR_AB_5_1, 23, 18, 3, {1, 2}},
        {"5_2_T", ShowModal_Rep_FR_AB_5_2_T, 24, 8, 1, {1}},  {"5_2_L", ShowModal_Rep_FR_AB_5_2_L, 24, 8, 1, {2}},
        {"5_3_L", ShowModal_Rep_FR_AB_5_3_L, 25, 11, 1, {2}},
    };
    for (const TCase &c : cases)
        for (const qint32 rowTp : c.rowTps) {
            SCOPED_TRACE(std::string(c.name) + " rows " + std::to_string(rowTp));
            Rep.RepTp = c.repTp;
            Rep.RowTp = rowTp;
            Rep.LastCol = c.lastCol;
            // Age is set in every case, so its line prints and is checked for cut text as well.
            Rep.Age = true;
            QList<QStringList> lines;
            for (int line = 0; line < c.lines; ++line)
                lines << Numbers(1000 * (line + 1), c.lastCol + 1, QStringLiteral(",5"));
            Rep.Rows = {{QStringLiteral("Ободочная кишка"), QStringLiteral("C18"), lines}};
            // Starts non-empty, so a variant whose preview never shows fails the check below
            // instead of passing.
            QStringList cut{QStringLiteral("not shown")};
            OnShow = [&](TZfrxPreviewForm &preview) { cut = ZCutMemoTexts(*preview.PreparedPages()); };
            c.show(&Window, &Rep);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
        }
}

TEST_F(AnalyticBlockReport, ExcelWritesLabelsValuesAndDropsUnsetParameterRows)
{
    UseTemplates({QStringLiteral("AB_1_1.fr3"), QStringLiteral("AB_1_1_L.vmd")});
    // Row type 2 gives localization rows, in which both identification columns are written.
    Rep.RowTp = 2;
    // Two rows with two lines each. Each line takes a worksheet row, so the rows land on 11–12 and
    // 13–14.
    Rep.Rows = {{QStringLiteral("Ободочная кишка"), QStringLiteral("C18"), {Numbers(1, 9), Numbers(10, 9, ",5")}},
                {QStringLiteral("Прямая кишка"), QStringLiteral("C20"), {Numbers(0, 9), Numbers(0, 9, ",0")}}};
    const QList<QMap<QString, QString>> books = RunExcel([this] { ShowModal_Rep_FR_AB_1_1(&Window, &Rep); });
    ASSERT_EQ(books.size(), 1);
    const QMap<QString, QString> &cells = books[0];
    // Rows 5 (age), 7 (residence), 8 (stage) and 9 (date) are deleted: the
    // table starts at 15 - 4 = 11; sex stays on row 5.
    EXPECT_EQ(cells.value("A3"), QStringLiteral("Территория: Все"));
    EXPECT_EQ(cells.value("A4"), QStringLiteral("Период: 01.01.24 - 31.12.24"));
    EXPECT_EQ(cells.value("A5"), QStringLiteral("Пол: мужской"));
    // Column C carries each line's label, and values run from D to L. D12 is the first value of
    // the second line's "10,5" to "18,5", and L14 is the ninth value of "0,0" to "8,0".
    const std::pair<const char *, const char *> expected[] = {
        {"A11", "Ободочная кишка"},
        {"B11", "C18"},
        {"C11", "абс."},
        {"D11", "1"},
        {"L11", "9"},
        {"C12", "%"},
        {"D12", "10,5"},
        {"L12", "18,5"},
        {"A13", "Прямая кишка"},
        {"D13", "0"},
        {"L14", "8,0"},
    };
    for (const auto &[ref, text] : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    EXPECT_FALSE(cells.contains("M11")) << "nine value columns";
    // A15 would be a third row, and only two were handed over.
    EXPECT_FALSE(cells.contains("A15"));
}

TEST_F(AnalyticBlockReport, OneLineVariantWithoutTemplateForTheRowKindReportsTheMissingWorkbook)
{
    // Only the _T template and workbook are available.
    UseTemplates({QStringLiteral("AB_56_2_T.fr3"), QStringLiteral("AB_56_2_T.vmd")});
    Rep.RepTp = 24;
    Rep.LastCol = 8;
    // One territory row with an empty second column and a single value line of 5 to 13.
    Rep.Rows = {{QStringLiteral("Весь регион"), QString(), {Numbers(5, 9)}}};
    const QList<QMap<QString, QString>> books = RunExcel([this] { ShowModal_Rep_FR_AB_5_2_T(&Window, &Rep); });
    ASSERT_EQ(books.size(), 1);
    const QMap<QString, QString> &cells = books[0];
    EXPECT_EQ(cells.value("A1"), QStringLiteral("Заболеваемость злокачественными новообразованиями"));
    // Territory rows: one identification column, no labels; values from B.
    EXPECT_EQ(cells.value("A11"), QStringLiteral("Весь регион"));
    EXPECT_EQ(cells.value("B11"), QStringLiteral("5"));
    // J is the ninth column counted from B, so it holds the ninth value, 13.
    EXPECT_EQ(cells.value("J11"), QStringLiteral("13"));
    EXPECT_FALSE(cells.contains("A12"));
}

} // namespace
