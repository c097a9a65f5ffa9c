// The query-list report driven from its export by a report object that
// delivers patients whose texts may run over several lines: the preview's
// memos and growing band, and the load into the workbook, one row per text
// line with a border under each record, the progress going to the preview.
#include "reports_library/ZFR_QL.h"
#include "testing/LibraryReportFixture.h"
#include <QLabel>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct TPatient
{
    // Copied in order into the labels 1..ColCount by QuickRepNeedData.
    QStringList Values; // the thirteen column texts
    // Passed as LineCount. The value 0 is used for a record that should write nothing to the
    // workbook.
    int Lines = 1;
};

// Builds a patient with fixed texts, except the name in the first column and the address in the
// last.
TPatient Patient(const QString &name, int lines = 1, const QString &address = QStringLiteral("ул. Мира, 1"))
{
    TPatient p;
    p.Lines = lines;
    p.Values = {name, "01.02.1950", "М",    "03.04.2020", "активно", "C18.7 Сигмовидная кишка", "05.03.2020", "II",
                "",   "",           "1234", "Заречный",   address};
    return p;
}

// Feeds the query-list report from Patients. It logs each Load and QuickRepNeedData call in Calls
// so tests can check which calls were made, and OnNeedData runs first in each data request so a
// test can read the preview's state between records.
class TFakeRepQL : public ZRepIntf::TZRep_QL
{
public:
    QList<TPatient> Patients;
    QStringList Calls;
    std::function<void()> OnNeedData;

    void Load(TZQROBJ_QL *AQROBJ) override
    {
        Calls << QStringLiteral("Load");
        FQROBJ = AQROBJ;
        FQROBJ->QRLabel_T_Header_Caption = QStringLiteral("Список пациентов: рак толстой кишки");
        RepInitialize();
    }
    void RepInitialize() override { FCursor = 0; }
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &IsLastItem, qint32 &LineCount) override
    {
        Calls << QStringLiteral("QuickRepNeedData");
        if (OnNeedData)
            OnNeedData();
        // The report must reset IsLastItem before every request. Only this object sets it, on the
        // final patient.
        EXPECT_FALSE(IsLastItem) << "cleared before each call";
        MoreData = FCursor < Patients.size();
        if (!MoreData)
            return;
        const TPatient &p = Patients[FCursor++];
        IsLastItem = FCursor == Patients.size();
        LineCount = p.Lines;
        for (int i = 1; i <= TZQROBJ_QL::ColCount; ++i)
            FQROBJ->QRLabel_Value_Caption[i] = p.Values[i - 1];
    }

private:
    TZQROBJ_QL *FQROBJ = nullptr;
    int FCursor = 0;
};

// A cell of the first worksheet read back: its text, its edges ("lrb") and
// whether it is stored as a text.
struct TXlsxCell
{
    QString Text;
    QString Borders;
    bool IsText = false;
};

// Reads back the first worksheet in two passes over the archive. The styles pass maps each cell
// format to a border and each border to its edge letters. The sheet pass then fills each cell's
// text and edges.
QMap<QString, TXlsxCell> SheetCells(const QString &archive)
{
    const QStringList strings = XlsxSharedStrings(archive);

    // Styles: each cell format names a border; a border lists its edges.
    QStringList borders;
    QList<int> formatBorders;
    QXmlStreamReader styles(Unzip(archive, QStringLiteral("xl/styles.xml")));
    // Only xf elements inside cellXfs are the formats that cells refer to by their s attribute; xf
    // elements elsewhere must not shift that numbering.
    bool inCellXfs = false;
    // Stops at the end of the document or at the first parse error.
    while (styles.readNext() != QXmlStreamReader::Invalid && !styles.atEnd()) {
        // The end of cellXfs is checked before non-start elements are skipped, because end
        // elements would otherwise never reach this test.
        if (styles.isEndElement() && styles.name() == u"cellXfs")
            inCellXfs = false;
        if (!styles.isStartElement())
            continue;
        const auto name = styles.name();
        if (name == u"cellXfs")
            inCellXfs = true;
        else if (name == u"xf" && inCellXfs)
            formatBorders << styles.attributes().value(QLatin1String("borderId")).toInt();
        else if (name == u"border")
            borders << QString();
        else if ((name == u"left" || name == u"right" || name == u"top" || name == u"bottom")
                 && styles.attributes().hasAttribute(QLatin1String("style")))
            borders.last() += name.at(0);
    }

    QMap<QString, TXlsxCell> cells;
    QXmlStreamReader xml(Unzip(archive, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    bool isShared = false;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            // t="s" marks the value as an index into the shared strings; other values are taken as
            // written.
            isShared = xml.attributes().value(QLatin1String("t")) == u"s";
            const int format = xml.attributes().value(QLatin1String("s")).toInt();
            // A missing s attribute reads as format 0. Indexing creates the entry even when the
            // cell has no value, so empty cells still carry their borders.
            cells[ref].Borders = borders.value(formatBorders.value(format));
            cells[ref].IsText = isShared;
        } else if (xml.name() == u"v") {
            const QString value = xml.readElementText();
            cells[ref].Text = isShared ? strings.value(value.toInt()) : value;
        }
    }
    return cells;
}

class QueryListReport : public LibraryReportFixture
{
protected:
    void SetUp() override { UseTemplates({QStringLiteral("QL.fr3"), QStringLiteral("QL_.vmd")}); }

    void Run() { ShowModal_Rep_FR_QL(&Window, &Rep); }

    // Runs the export and loads the list twice from the preview; returns the
    // cells of both workbooks and the progress the preview showed.
    QList<QMap<QString, TXlsxCell>> RunExcel(QStringList &AProgress)
    {
        // LoadToExcel(2, ...) loads the workbook twice, and its callback records the status
        // panel's second section after each load.
        const QStringList files = RunExcelFiles([this] { Run(); }, LoadToExcel(2, [&](TZfrxPreviewForm &preview) {
                                                    AProgress << preview.StatusPanel(1)->text();
                                                }));
        QList<QMap<QString, TXlsxCell>> books;
        for (const QString &file : files) {
            books << SheetCells(file);
            QFile::remove(file);
        }
        return books;
    }

    TFakeRepQL Rep;
};

// Memo names in column order, paired with each patient's Values to build the expected preview
// texts.
const char *const ValueMemos[] = {"Memo_FIO",    "Memo_BirthDate", "Memo_Sex",      "Memo_Reg_Date",   "Memo_Reg_Tp",
                                  "Memo_Ds_Top", "Memo_Ds_Date",   "Memo_Ds_Stage", "Memo_UnReg_Date", "Memo_UnReg_Tp",
                                  "Memo_CD",     "Memo_Area_Id",   "Memo_Address"};

TEST_F(QueryListReport, PreviewPlacesTheTextsAndGrowsTheBandForSeveralLines)
{
    Rep.Patients = {Patient(QStringLiteral("Иванов Иван Иванович")),
                    Patient(QStringLiteral("Петрова Анна Сергеевна"), 3,
                            QStringLiteral("пос. Озерный,\nул. Лесная,\nд. 5, кв. 7"))};
    // Column memos drawn bold, italic and underlined still print plain.
    QFile file(FRoot.filePath(QStringLiteral("RTMP/QL.fr3")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Every memo whose valign is "top" gains bold, italic and underline.
    const QByteArray xml =
        file.readAll().replace(R"(valign="top")", R"(valign="top" bold="1" italic="1" underline="1")");
    // Truncating moves the position back to the start, so the edited template replaces the old one
    // instead of being appended.
    ASSERT_TRUE(file.resize(0));
    file.write(xml);
    file.close();

    QStringList texts;
    QList<double> heights;
    int styledMemos = 0;
    OnShow = [&](TZfrxPreviewForm &preview) {
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Список пациентов: рак толстой кишки"));
        const TZPreparedPages &pages = *preview.PreparedPages();
        ASSERT_EQ(pages.Count(), 1);
        for (const TZPreparedBand &band : pages.Page(0).Bands)
            if (band.Name == QLatin1String("MasterData_D"))
                heights << band.Height;
        for (const TZPreparedItem &item : pages.Page(0).Items)
            if (item.Name.startsWith(QLatin1String("Memo_")) && item.Name != QLatin1String("Memo_PH_Rect")) {
                texts << item.Name + QLatin1Char('=') + item.Text;
                styledMemos += item.Font.bold() || item.Font.italic() || item.Font.underline();
            }
    };
    Run();
    ASSERT_EQ(Shown, 1);

    QStringList expected = {"Memo_T_Header=Список пациентов: рак толстой кишки"};
    for (const TPatient &p : Rep.Patients)
        for (int i = 0; i < TZQROBJ_QL::ColCount; ++i)
            expected << QString::fromUtf8(ValueMemos[i]) + QLatin1Char('=') + p.Values[i];
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(styledMemos, 1) << "only the header is bold";
    ASSERT_EQ(heights.size(), 2);
    // Each master band is one patient; the second has three lines against the first's one.
    EXPECT_GT(heights[1], heights[0] * 2) << "the three address lines grow the band";
}

TEST_F(QueryListReport, ExcelLoadWritesOneRowPerLineAndABorderUnderEachRecord)
{
    TPatient twoNames =
        Patient(QStringLiteral("Сидоров Петр\r\nПетрович"), 3, QStringLiteral("ул. Лесная,\nд. 5,\nкв. 7"));
    // Rows: Иванов on 6, the three-line record on 7-9 split at its "\r\n" and "\n" breaks, nothing
    // for the zero-line record, and Орлова on 10 with her address's "\n" kept inside the cell.
    Rep.Patients = {Patient(QStringLiteral("Иванов И.И.")), twoNames, Patient(QStringLiteral("Пустой"), 0),
                    Patient(QStringLiteral("Орлова О.О."), 1, QStringLiteral("ул. Мира,\nд. 2"))};
    QStringList progress;
    const QList<QMap<QString, TXlsxCell>> books = RunExcel(progress);
    ASSERT_EQ(books.size(), 2);
    for (const auto &book : books) {
        EXPECT_EQ(book.size(), books[0].size());
        for (auto it = book.cbegin(); it != book.cend(); ++it)
            EXPECT_EQ(it->Text, books[0].value(it.key()).Text) << "the second load starts from the first patient again";
    }
    EXPECT_EQ(progress, QStringList({"", ""})) << "the end of the load clears the progress";
    const QMap<QString, TXlsxCell> &cells = books[0];

    EXPECT_EQ(cells.value("A1").Text, QStringLiteral("Список пациентов: рак толстой кишки"));
    EXPECT_EQ(cells.value("A5").Text, QStringLiteral("Ф.И.О.")) << "the template's column captions stay";
    // Row 6: one line, whole texts. Rows 7-9: the three-line record split by
    // its texts' lines. The record without lines writes nothing; a record of
    // one line keeps its line breaks in the cell.
    const QString col[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"};
    struct TRow
    {
        int row;
        QStringList texts;  // by column; empty: see below
        const char *bottom; // the cells' bottom edge: "b" or ""
    };
    QStringList first = Rep.Patients[0].Values;
    QStringList line1 = twoNames.Values;
    line1[0] = "Сидоров Петр";
    line1[12] = "ул. Лесная,";
    // Continuation rows start with thirteen empty texts; only the columns whose texts have further
    // lines are filled.
    QStringList line2(13);
    line2[0] = "Петрович";
    line2[12] = "д. 5,";
    QStringList line3(13);
    line3[12] = "кв. 7";
    const TRow rows[] = {
        {6, first, "b"}, {7, line1, ""}, {8, line2, ""}, {9, line3, "b"}, {10, Rep.Patients[3].Values, "b"}};
    for (const TRow &r : rows) {
        for (int c = 0; c < 13; ++c) {
            const TXlsxCell cell = cells.value(col[c] + QString::number(r.row));
            SCOPED_TRACE((col[c] + QString::number(r.row)).toStdString());
            EXPECT_EQ(cell.Text, r.texts[c]);
            EXPECT_TRUE(cell.Text.isEmpty() || cell.IsText) << "a patient's field stays as the card shows it";
            // Only the last row of each record gets a bottom edge.
            EXPECT_EQ(cell.Borders.contains(QLatin1Char('b')), *r.bottom == 'b') << cell.Borders.toStdString();
            // Outer edges and the verticals between the columns.
            EXPECT_TRUE(cell.Borders.contains(QLatin1Char('r')));
            EXPECT_EQ(cell.Borders.contains(QLatin1Char('l')), c == 0);
        }
    }
    EXPECT_FALSE(cells.contains("A11"));
}

TEST_F(QueryListReport, ExcelLoadReportsEachRecordToThePreview)
{
    Rep.Patients = {Patient(QStringLiteral("Иванов И.И.")), Patient(QStringLiteral("Орлова О.О."))};
    TFakeOffice office;
    // The panel shows the number of the record last written whenever the
    // report object is asked for the next one.
    QStringList shownWhenAsked;
    QString shownAtEnd;
    OnShow = [&](TZfrxPreviewForm &preview) {
        QLabel *panel = preview.StatusPanel(1);
        panel->setText(QStringLiteral("-"));
        // The panel is read at each data request: "-" before the first record, then the number of
        // the record just written. The third request finds no more patients.
        Rep.OnNeedData = [&] { shownWhenAsked << panel->text(); };
        ASSERT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        Rep.OnNeedData = nullptr;
        shownAtEnd = panel->text();
    };
    Run();
    EXPECT_EQ(shownWhenAsked, QStringList({"-", "1", "2"}));
    EXPECT_EQ(shownAtEnd, QString());
}

TEST_F(QueryListReport, EmptyListKeepsTheHeaderAndFramesTheTableStart)
{
    QStringList progress;
    const QList<QMap<QString, TXlsxCell>> books = RunExcel(progress);
    ASSERT_EQ(books.size(), 2);
    const QMap<QString, TXlsxCell> &cells = books[0];
    EXPECT_EQ(cells.value("A1").Text, QStringLiteral("Список пациентов: рак толстой кишки"));
    // With no patients, row 6 still has the table's left and right edges but no bottom edge, and
    // nothing is written below it.
    EXPECT_TRUE(cells.value("A6").Borders.contains(QLatin1Char('l')));
    EXPECT_TRUE(cells.value("M6").Borders.contains(QLatin1Char('r')));
    EXPECT_FALSE(cells.value("A6").Borders.contains(QLatin1Char('b')));
    EXPECT_FALSE(cells.contains("A7"));
}

TEST_F(QueryListReport, MissingWorkbookTemplateWritesNothingAndAsksNoPatient)
{
    Rep.Patients = {Patient(QStringLiteral("Иванов И.И."))};
    TFakeOffice office;
    RemoveTemplate(QStringLiteral("QL_.vmd"));
    OnShow = [&](TZfrxPreviewForm &preview) {
        // Calls from preparing the preview are cleared, so only calls made by the load are
        // checked.
        Rep.Calls.clear();
        ASSERT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        EXPECT_TRUE(Rep.Calls.isEmpty());
    };
    Run();
    ASSERT_EQ(Sink.Shown().size(), 1);
    // The missing workbook template is reported by a message, and no document is opened.
    EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
    ASSERT_TRUE(office.App);
    EXPECT_TRUE(office.App->Documents().isEmpty());
}

} // namespace
