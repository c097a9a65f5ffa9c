// The data-entry and the preparation reports driven from their exports by
// report objects that deliver known lines: the preview's memos and the
// workbook rows, with the long user names and the long last column
// wrapped over several rows.
#include "reports_library/ZFR_OW.h"
#include "reports_library/ZFR_PREP.h"
#include "testing/LibraryReportFixture.h"
#include "testing/ReportFit.h"

namespace {

// Feeds the data-entry report from Users. Load fills the captions and resets the cursor, and each
// later QuickRepNeedData call copies the next user's texts into the column labels, until the list
// runs out.
class TFakeRepOW : public ZRepIntf::TZRep_OW
{
public:
    // QuickRepNeedData copies entry i-1 into label i for every column up to ColCount, so each list
    // must hold that many texts. Lists built by User hold thirteen: the name, eleven counts and
    // their total.
    QList<QStringList> Users; // the thirteen texts of each line

    void Load(TZQROBJ_OW *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        FQROBJ->LastCol = 10;
        FQROBJ->QRLabel_Form_Caption = QStringLiteral("Ввод данных");
        FQROBJ->QRLabel_Title_Caption = QStringLiteral("ВВОД ДАННЫХ");
        FQROBJ->QRLabel_Period_Data = QStringLiteral("01.03.24 - 31.03.24");
        // Resetting the cursor here makes every load start again from the first user. The workbook
        // test relies on this when it loads twice and expects two equal workbooks.
        RepInitialize();
    }
    void RepInitialize() override { FCursor = 0; }
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &LineCount) override
    {
        // Once the cursor passes the last user, MoreData goes false and the early return leaves
        // LineCount and the labels untouched.
        MoreData = FCursor < Users.size();
        if (!MoreData)
            return;
        // Every user takes exactly one line, so only the workbook's wrapping of long names can
        // spread a user over several rows.
        LineCount = 1;
        const QStringList &u = Users[FCursor++];
        for (int i = 1; i <= TZQROBJ_OW::ColCount; ++i)
            FQROBJ->QRLabel_D_Data[i] = u[i - 1];
    }

private:
    TZQROBJ_OW *FQROBJ = nullptr;
    int FCursor = 0;
};

// Builds a user's line from the name, eleven counts running first, first+1, ... first+10, and
// their sum. For example, first 1 gives 1..11 with total 66, first 0 gives 0..10 with 55, first 2
// gives 77, and first 3 gives 88.
QStringList User(const QString &name, int first)
{
    QStringList u{name};
    int total = 0;
    for (int i = 0; i < 11; ++i) {
        u << QString::number(first + i);
        total += first + i;
    }
    return u << QString::number(total);
}

class DataEntryReport : public LibraryReportFixture
{
protected:
    // Both template files of the data-entry report are put in place before each test.
    void SetUp() override { UseTemplates({QStringLiteral("OW.fr3"), QStringLiteral("OW_.vmd")}); }
    void Run() { ShowModal_Rep_FR_OW(&Window, &Rep); }
    TFakeRepOW Rep;
};

TEST_F(DataEntryReport, PreviewShowsOneLinePerUserUnderTheTitleAndPeriodWithEveryHeadingWhole)
{
    Rep.Users = {User(QStringLiteral("Иванова А.П."), 1), User(QStringLiteral("Петров С.С."), 0)};
    QStringList texts;
    // Starting non-empty makes the final isEmpty check fail if OnShow never runs, instead of
    // passing with nothing checked.
    QStringList cut{QStringLiteral("not shown")};
    OnShow = [&](TZfrxPreviewForm &preview) {
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Ввод данных"));
        texts = MemoTexts(preview, QStringLiteral("Memo_"));
        cut = ZCutMemoTexts(*preview.PreparedPages());
    };
    Run();
    ASSERT_EQ(Shown, 1);
    ASSERT_FALSE(texts.isEmpty());
    // The first two memos must be the title and then the period, ahead of any user line.
    EXPECT_EQ(texts[0], QStringLiteral("Memo_T_Header=ВВОД ДАННЫХ"));
    EXPECT_EQ(texts[1], QStringLiteral("Memo_Period_Data=01.03.24 - 31.03.24"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_FIO=Петров С.С.")));
    // Made by User with first 1.
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_ZInall=66"))) << "1 + 2 + ... + 11";
    // Made by User with first 0: 0 + 1 + ... + 10.
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_ZInall=55")));
    EXPECT_EQ(texts.filter(QStringLiteral("Memo_FIO=")).size(), 2);
    // "Идентификация", "Химиотерапия", "Госпитализации" are wider than
    // their columns at the template's size.
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DataEntryReport, ExcelWrapsNamesLongerThan38CharactersAndRestartsEachLoad)
{
    const QString exactly38 = QStringLiteral("Александрова-Константинопольская Е. А.");
    // A name of exactly 38 characters is the boundary case: it must stay whole, while the next
    // name is longer and must wrap.
    ASSERT_EQ(exactly38.size(), 38);
    const QString long39 = QStringLiteral("Константинопольская-Александрова Ева Аркадьевна Мария");
    Rep.Users = {User(exactly38, 1), User(long39, 2), User(QStringLiteral("Орлов О.О."), 3)};
    // Runs the report and loads the workbook twice, returning the cells of both workbooks.
    const QList<QMap<QString, QString>> books = RunExcel([this] { Run(); }, 2);
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0], books[1]) << "each load starts from the first user again";
    const QMap<QString, QString> &cells = books[0];
    EXPECT_EQ(cells.value("A1"), QStringLiteral("ВВОД ДАННЫХ"));
    EXPECT_EQ(cells.value("A4"), QStringLiteral("Период: 01.03.24 - 31.03.24"));
    EXPECT_EQ(cells.value("A11"), exactly38) << "38 characters stay on one row";
    EXPECT_EQ(cells.value("M11"), QStringLiteral("66"));
    // The long name runs over rows 12.. with every count on its first row.
    int row = 12;
    QStringList nameLines;
    // Walks down from row 12 until the next user's name appears. The cap of row 20 turns a missing
    // or unwrapped name into a failure rather than an endless loop.
    for (; cells.value(QStringLiteral("A%1").arg(row)) != QStringLiteral("Орлов О.О."); ++row) {
        ASSERT_LT(row, 20);
        nameLines << cells.value(QStringLiteral("A%1").arg(row)).trimmed();
        // Column B holds the long-name user's first count, 2 since User was given first 2. It must
        // appear only on the first of the wrapped rows.
        EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(row)), row == 12 ? QStringLiteral("2") : QString());
    }
    EXPECT_GE(nameLines.size(), 2);
    // Joining the trimmed pieces with single spaces must give back the name, so the wrap may only
    // break at spaces.
    EXPECT_EQ(nameLines.join(QLatin1Char(' ')), long39);
    // The row that stopped the loop belongs to the user made with first 3, whose total is 3 + ...
    // + 13 = 88.
    EXPECT_EQ(cells.value(QStringLiteral("M%1").arg(row)), QStringLiteral("88"));
}

// Feeds the preparation reports from Records, setting the chosen RepTp on the report object at
// load. RepTp 29 sets LastCol to 3 and any other value sets it to 9.
class TFakeRepPrep : public ZRepIntf::TZRep_Prep
{
public:
    qint32 RepTp = 29;
    // The int becomes LineCount. Texts with "\r\n" in them spread a record over that many lines.
    QList<QPair<QStringList, int>> Records; // texts and the line count

    void Load(TZQROBJ_PREP *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        FQROBJ->RepTp = RepTp;
        FQROBJ->LastCol = RepTp == 29 ? 3 : 9;
        FQROBJ->QRLabel_T_Header_Caption = QStringLiteral("Препараты за 2024 год");
        RepInitialize();
    }
    void RepInitialize() override { FCursor = 0; }
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &LineCount) override
    {
        MoreData = FCursor < Records.size();
        if (!MoreData)
            return;
        const auto &[texts, lines] = Records[FCursor++];
        LineCount = lines;
        // texts.value yields an empty string past the end, so records shorter than MaxColCount,
        // like the four-text records for RepTp 29, leave the remaining labels empty.
        for (int i = 1; i <= TZQROBJ_PREP::MaxColCount; ++i)
            FQROBJ->QRLabel_Value_Caption[i] = texts.value(i - 1);
    }

private:
    TZQROBJ_PREP *FQROBJ = nullptr;
    int FCursor = 0;
};

class PreparationReports : public LibraryReportFixture
{
protected:
    void SetUp() override
    {
        // Each test may run either layout, so the templates of both are put in place.
        UseTemplates({QStringLiteral("PREP_1.fr3"), QStringLiteral("PREP_1_.vmd"), QStringLiteral("PREP_2.fr3"),
                      QStringLiteral("PREP_2_.vmd")});
    }
    TFakeRepPrep Rep;
};

TEST_F(PreparationReports, DrugsWithTotalsPerUnitGoOneRowPerLine)
{
    Rep.Records = {{{"L01BC02", "Фторурацил", "1500\r\n20", "мг\r\nмл"}, 2}, {{"L01XA01", "Цисплатин", "80", "мг"}, 1}};
    QStringList texts;
    OnShow = [&](TZfrxPreviewForm &preview) {
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Препараты, использованные при лечении"));
        texts = MemoTexts(preview, QStringLiteral("Memo_Prep"));
    };
    ShowModal_Rep_FR_PREP_1(&Window, &Rep);
    // The preview keeps each record in one memo per column, with its "\r\n" breaks inside the
    // text.
    EXPECT_EQ(texts, QStringList({"Memo_PrepId=L01BC02", "Memo_PrepName=Фторурацил", "Memo_PrepInall=1500\r\n20",
                                  "Memo_PrepUnitId=мг\r\nмл", "Memo_PrepId=L01XA01", "Memo_PrepName=Цисплатин",
                                  "Memo_PrepInall=80", "Memo_PrepUnitId=мг"}));

    const QList<QMap<QString, QString>> books = RunExcel([this] { ShowModal_Rep_FR_PREP_1(&Window, &Rep); });
    ASSERT_EQ(books.size(), 1);
    const QMap<QString, QString> &cells = books[0];
    EXPECT_EQ(cells.value("A1"), QStringLiteral("Препараты за 2024 год"));
    // The workbook instead gives each line its own row. The two-line record fills rows 8 and 9,
    // with its code only on row 8, and the next record starts at row 10.
    const std::pair<const char *, const char *> expected[] = {
        {"A8", "L01BC02"}, {"B8", "Фторурацил"}, {"C8", "1500"},     {"D8", "мг"},  {"A9", ""},
        {"C9", "20"},      {"D9", "мл"},         {"A10", "L01XA01"}, {"C10", "80"}, {"D10", "мг"},
    };
    for (const auto &[ref, text] : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    // With RepTp 29 the table ends at column D.
    EXPECT_FALSE(cells.contains("E8")) << "four columns";
}

TEST_F(PreparationReports, ALongLastColumnIsWrappedIntoFurtherRows)
{
    // RepTp 30 selects the second layout, whose ten columns run A to J, with the unit in J.
    Rep.RepTp = 30;
    const QString longUnit = QStringLiteral("международных единиц активности на квадратный метр поверхности тела");
    Rep.Records = {
        {{"Иванов Иван Иванович", "01.02.1950", "М", "17", "C18.7", "L01BC02", "Фторурацил", "2", "1500", longUnit}, 1},
        {{"Петрова Анна", "03.04.1960", "Ж", "18", "C50.4", "L02BA01", "Тамоксифен", "0", "20", "мг"}, 1}};
    const QList<QMap<QString, QString>> books = RunExcel([this] { ShowModal_Rep_FR_PREP_2(&Window, &Rep); });
    ASSERT_EQ(books.size(), 1);
    const QMap<QString, QString> &cells = books[0];
    EXPECT_EQ(cells.value("A9"), QStringLiteral("Иванов Иван Иванович"));
    QStringList unitLines;
    int row = 9;
    // Scans from the first record's row to the row where the next record's name appears,
    // collecting column J. The row-20 cap stops a runaway loop.
    for (; cells.value(QStringLiteral("A%1").arg(row)) != QStringLiteral("Петрова Анна"); ++row) {
        ASSERT_LT(row, 20);
        unitLines << cells.value(QStringLiteral("J%1").arg(row)).trimmed();
        if (row > 9) {
            EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(row)), QString()) << "other columns on the first row only";
        }
    }
    EXPECT_GE(unitLines.size(), 2);
    // The long unit is broken only at spaces, so joining the trimmed pieces restores it.
    EXPECT_EQ(unitLines.join(QLatin1Char(' ')), longUnit);
    EXPECT_EQ(cells.value(QStringLiteral("J%1").arg(row)), QStringLiteral("мг")) << "a short text stays whole";
}

// A card number and a code are as typed, leading zeros and all, as in the
// list of patients' fields; every line's course count, dose and total is a
// figure, on a record of one drug line as on a record of several.
TEST_F(PreparationReports, CardNumbersAndCodesStayTextsAndEveryLinesFiguresAreNumbers)
{
    struct TCase
    {
        qint32 RepTp;
        QList<QPair<QStringList, int>> Records;
        std::vector<std::tuple<const char *, const char *, bool>> Cells; // reference, value, a number
    };
    // In the RepTp 30 case, "00017" must keep its zeros as text, while "10,8" comes back as the
    // number 10.8. The unit "7" on the second line of a two-line record stays text although it is
    // all digits.
    const TCase cases[] = {
        {30,
         {{{"Иванов Иван Иванович", "01.02.1950", "М", "00017", "C18.7", "L01BC02", "Фторурацил", "2", "1500", "мг"},
           1},
          {{"Петрова Анна", "03.04.1960", "Ж", "18", "C50.4", "L02BA01\r\n1234", "Тамоксифен\r\nГозерелин", "1\r\n3",
            "20\r\n10,8", "мг\r\n7"},
           2}},
         {{"D9", "00017", false},
          {"H9", "2", true},
          {"I9", "1500", true},
          {"D10", "18", false},
          {"F10", "L02BA01", false},
          {"H10", "1", true},
          {"I10", "20", true},
          {"F11", "1234", false},
          {"H11", "3", true},
          {"I11", "10.8", true},
          {"J11", "7", false}}},
        {29,
         {{{"1234", "Фторурацил", "1500\r\n20", "мг\r\nмл"}, 2}},
         {{"A8", "1234", false}, {"C8", "1500", true}, {"C9", "20", true}, {"D9", "мл", false}}},
    };
    for (const TCase &c : cases) {
        Rep.RepTp = c.RepTp;
        Rep.Records = c.Records;
        // LoadToExcel() is passed to RunExcelFiles, which returns the paths of the written
        // workbooks. Each file is read into typed cells and then removed.
        const QStringList files = RunExcelFiles(
            [&] {
                if (c.RepTp == 29)
                    ShowModal_Rep_FR_PREP_1(&Window, &Rep);
                else
                    ShowModal_Rep_FR_PREP_2(&Window, &Rep);
            },
            LoadToExcel());
        ASSERT_EQ(files.size(), 1);
        const QMap<QString, TXlsxCell> cells = XlsxTypedCells(files[0], 1);
        QFile::remove(files[0]);
        for (const auto &[ref, value, isNumber] : c.Cells) {
            const TXlsxCell cell = cells.value(QString::fromLatin1(ref));
            EXPECT_EQ(cell.Value, QString::fromUtf8(value)) << c.RepTp << ' ' << ref;
            EXPECT_EQ(cell.IsNumber, isNumber) << c.RepTp << ' ' << ref;
        }
    }
}

} // namespace
