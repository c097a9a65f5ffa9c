// Preparing pages from templates: band chains driven by a data source, page
// breaks with the repeated header, appended parts, stretching, rich text
// split over pages, text fitted to its memo, and templates that cannot be
// read.
#include "platform/report/ReportLayout.h"
#include "platform/report/TZReport.h"
#include "testing/ReportFit.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A data band with three children and a bottom band, under a page header
// that shows the page number.
const QByteArray BlockTemplate = R"(<report>
  <page name="ReportPage" paper-width="210" paper-height="297" orientation="%ORIENTATION%">
    <band kind="PageHeader" name="PageHeader" height="30">
      <memo name="SysMemo_PageNumber" left="0" top="0" width="300" height="20">Страница [Page#] из [TotalPages#]</memo>
    </band>
    <band kind="MasterData" name="MasterData_D_1" height="20" child="Child_D_2">
      <memo name="Memo_Top_1" left="0" top="0" width="200" height="20"/>
    </band>
    <band kind="Child" name="Child_D_2" height="20" child="Child_D_3">
      <memo name="Memo_Top_2" left="0" top="0" width="200" height="20"/>
    </band>
    <band kind="Child" name="Child_D_3" height="20" child="Child_D_4">
      <memo name="Memo_Top_3" left="0" top="0" width="200" height="20"/>
    </band>
    <band kind="Child" name="Child_D_4" height="20" child="Child_D_Bottom">
      <memo name="Memo_Top_4" left="0" top="0" width="200" height="20"/>
    </band>
    <band kind="Child" name="Child_D_Bottom" height="5"/>
  </page>
</report>)";

// The template's orientation placeholder is replaced, so the same blocks can be prepared as
// portrait or landscape.
QByteArray Template(const char *orientation = "portrait")
{
    return QByteArray(BlockTemplate).replace("%ORIENTATION%", orientation);
}

// Delivers blocks of lines the way the client's report objects do: each
// record is one block; the before-print hook fills the memos and shows as
// many child bands as the block has lines.
class TBlockSource
{
public:
    // Record n is block n; OnCheckEOF ends the data once FIndex reaches the block count.
    TBlockSource(TZReport &report, QList<int> blocks) : FBlocks(std::move(blocks))
    {
        FDataSet.OnFirst = [this] { FIndex = 0; };
        FDataSet.OnNext = [this] { ++FIndex; };
        FDataSet.OnCheckEOF = [this] { return FIndex >= FBlocks.size(); };
        // Registers a data set the report does not own and replaces the report's hook, so this
        // object must outlive each PrepareReport that uses it.
        report.SetDataSet(report.FindBand("MasterData_D_1"), &FDataSet);
        // The data band prints before its children, so setting the children's Visible here already
        // decides the chain. Example: a block of 1 line hides Child_D_2 to Child_D_4, leaving
        // MasterData_D_1 then Child_D_Bottom.
        report.OnBeforePrint = [this, &report](TZBand &band) {
            if (band.Name != QLatin1String("MasterData_D_1"))
                return;
            const int lines = FBlocks.at(FIndex);
            for (int line = 1; line <= 4; ++line) {
                report.FindMemo(QStringLiteral("Memo_Top_%1").arg(line))->Text =
                    QStringLiteral("Блок %1 строка %2").arg(FIndex + 1).arg(line);
                if (line > 1)
                    report.FindBand(QStringLiteral("Child_D_%1").arg(line))->Visible = line <= lines;
            }
        };
    }

private:
    QList<int> FBlocks;
    int FIndex = 0;
    TZUserDataSet FDataSet;
};

// Band names of all pages in order, for counting bands across page breaks.
QStringList AllBandNames(const TZPreparedPages &pages)
{
    QStringList names;
    for (int i = 0; i < pages.Count(); ++i)
        names << pages.Page(i).BandNames();
    return names;
}

// The first item with that name, or null; the pointer points into the page's item list.
const TZPreparedItem *FindItem(const TZPreparedPage &page, const QString &name)
{
    for (const TZPreparedItem &item : page.Items)
        if (item.Name == name)
            return &item;
    return nullptr;
}

// Blocks of 1, 3 and 4 lines take 30 + 25 + 65 + 85 px with the header, which fits one page.
TEST(ReportEngine, BlocksPrintTheirVisibleChildChainAndHiddenBandsTakeNoSpace)
{
    TZReport report;
    report.LoadFromXml(Template(), "blocks");
    TBlockSource source(report, {1, 3, 4});
    report.PrepareReport();

    ASSERT_EQ(report.PreparedPages().Count(), 1);
    const TZPreparedPage &page = report.PreparedPages().Page(0);
    // Hidden children appear nowhere in the list, yet Child_D_Bottom follows each record because
    // the chain goes on past them.
    EXPECT_EQ(page.BandNames(), QStringList({"PageHeader", "MasterData_D_1", "Child_D_Bottom", "MasterData_D_1",
                                             "Child_D_2", "Child_D_3", "Child_D_Bottom", "MasterData_D_1", "Child_D_2",
                                             "Child_D_3", "Child_D_4", "Child_D_Bottom"}));
    // Bands follow one another without gaps: hidden children left no room.
    for (int i = 1; i < page.Bands.size(); ++i)
        EXPECT_DOUBLE_EQ(page.Bands[i].Top, page.Bands[i - 1].Top + page.Bands[i - 1].Height) << i;
    // The first band starts at the template's top margin, 10 mm here.
    EXPECT_DOUBLE_EQ(page.Bands[0].Top, ZMmToPixels(10));
    // Each block shows the texts of its own record.
    EXPECT_EQ(page.Texts().mid(1, 4),
              QStringList({"Блок 1 строка 1", "Блок 2 строка 1", "Блок 2 строка 2", "Блок 2 строка 3"}));
    // The header memo is the first text on the page; the memos of hidden bands add no texts.
    EXPECT_EQ(page.Texts().first(), "Страница 1 из 1");
}

// Forty four-line records of 85 px each need several pages; the breaks fall between single bands,
// not between whole records.
TEST(ReportEngine, BandThatDoesNotFitStartsANewPageUnderTheRepeatedHeader)
{
    TZReport report;
    report.LoadFromXml(Template(), "blocks");
    TBlockSource source(report, QList<int>(40, 4));
    report.PrepareReport();

    const TZPreparedPages &pages = report.PreparedPages();
    ASSERT_GE(pages.Count(), 3);
    const double bottom = ZMmToPixels(297 - 10);
    for (int i = 0; i < pages.Count(); ++i) {
        const TZPreparedPage &page = pages.Page(i);
        EXPECT_EQ(page.Bands.first().Name, "PageHeader") << i;
        // Each header shows its own page number and the final total.
        EXPECT_EQ(FindItem(page, "SysMemo_PageNumber")->Text,
                  QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages.Count()));
        // A 1e-9 tolerance covers rounding in the pixel conversion of the bottom margin.
        EXPECT_LE(page.Bands.last().Top + page.Bands.last().Height, bottom + 1e-9) << i;
    }
    // Nothing lost or doubled across the breaks.
    EXPECT_EQ(AllBandNames(pages).count("MasterData_D_1"), 40);
    EXPECT_EQ(AllBandNames(pages).count("Child_D_4"), 40);
    EXPECT_EQ(AllBandNames(pages).count("PageHeader"), pages.Count());
}

// Two templates prepared into one set: the page count and total run on, and each part keeps its
// own paper.
TEST(ReportEngine, AppendedPartContinuesPageNumbersAndKeepsItsOwnOrientation)
{
    TZReport report;
    report.LoadFromXml(Template("portrait"), "part 1");
    {
        TBlockSource source(report, QList<int>(40, 4));
        report.PrepareReport();
    }
    const int firstPart = report.PreparedPages().Count();
    report.LoadFromXml(Template("landscape"), "part 2");
    TBlockSource source(report, {2});
    report.PrepareReport(false);

    const TZPreparedPages &pages = report.PreparedPages();
    ASSERT_EQ(pages.Count(), firstPart + 1);
    const QString total = QString::number(firstPart + 1);
    EXPECT_EQ(FindItem(pages.Page(0), "SysMemo_PageNumber")->Text, "Страница 1 из " + total);
    // The appended page is the last page, so its number equals the total.
    EXPECT_EQ(FindItem(pages.Page(firstPart), "SysMemo_PageNumber")->Text,
              QStringLiteral("Страница %1 из %1").arg(total));
    EXPECT_EQ(pages.Page(0).Orientation, QPageLayout::Portrait);
    EXPECT_EQ(pages.Page(firstPart).Orientation, QPageLayout::Landscape);
    // Landscape A4 has the 297 mm side across.
    EXPECT_DOUBLE_EQ(pages.Page(firstPart).PaperWidth, 297);

    // The second source is still registered and has one block, so a fresh preparation gives one
    // page.
    report.PrepareReport(); // a new set of pages starts over
    EXPECT_EQ(report.PreparedPages().Count(), 1);
}

TEST(ReportEngine, MultiLineMemoGrowsItsBandAndStretchToBandObjectsFollow)
{
    TZReport report;
    report.LoadFromXml(R"(<report><page>
      <band kind="MasterData" name="D" height="20" stretch="true" child="After">
        <memo name="Memo_Text" left="10" top="2" width="200" height="16" stretch="true" font-size="10">x</memo>
        <memo name="Memo_Cell" left="210" top="0" width="50" height="20" stretch-to-band="true" frame="all"/>
        <line name="Line_Left" left="0" top="0" width="0" height="20" stretch-to-band="true"/>
      </band>
      <band kind="Child" name="After" height="10"/>
    </page></report>)",
                       "stretch");
    // Returns the prepared page by value, so a later prepare does not change a page the test
    // already holds.
    auto prepare = [&](const QString &text) {
        report.FindMemo("Memo_Text")->Text = text;
        report.PrepareReport();
        return report.PreparedPages().Page(0);
    };
    const TZPreparedPage one = prepare("одна строка");
    // One line fits the 16 px memo, so the band keeps its template height of 20.
    EXPECT_DOUBLE_EQ(one.Bands[0].Height, 20);

    const TZPreparedPage three = prepare("первая\r\nвторая\r\nтретья");
    const double height = three.Bands[0].Height;
    EXPECT_GT(height, 2 + 3 * 13.0); // three lines of a 10 pt font at 96 dpi
    // The memo's top 2 plus its text height set the band's height, so its bottom is the band's
    // bottom.
    EXPECT_DOUBLE_EQ(FindItem(three, "Memo_Text")->Rect.bottom(), three.Bands[0].Top + height);
    // The stretch-to-band cell and line sit at top 0, so they take the band's whole height.
    EXPECT_DOUBLE_EQ(FindItem(three, "Memo_Cell")->Rect.height(), height);
    EXPECT_DOUBLE_EQ(FindItem(three, "Line_Left")->Rect.height(), height);
    EXPECT_DOUBLE_EQ(three.Bands[1].Top, three.Bands[0].Top + height);
}

// A wrapped memo narrower than a word of its text, or lower than its
// wrapped lines, takes a smaller font and shows the whole text; a word too
// wide even at a smaller font is hyphenated. A memo that fits, a single line
// and a memo that does not wrap keep the font.
TEST(ReportEngine, WrappedTextTooWideOrTooTallForItsMemoShrinksOrHyphenatesToShowWhole)
{
    TZReport report;
    report.LoadFromXml(R"(<report><page>
      <band kind="PageHeader" name="PH" height="56">
        <memo name="Memo_Word" left="0" top="0" width="60" height="40" font-size="7" bold="1" halign="center" valign="center">Идентификация</memo>
        <memo name="Memo_Lines" left="60" top="0" width="60" height="16" font-size="7" bold="1" halign="center" valign="center">Наблюдения по диагнозам</memo>
        <memo name="Memo_Fits" left="120" top="0" width="60" height="40" font-size="7" bold="1" halign="center">Всего</memo>
        <memo name="Memo_Line" left="180" top="0" width="60" height="8" font-size="10">Всего</memo>
        <memo name="Memo_Flat" left="240" top="0" width="40" height="40" font-size="7" word-wrap="0">Идентификация</memo>
        <memo name="Memo_Long" left="280" top="0" width="44" height="56" font-size="6" bold="1" halign="center" valign="center">Ошибки рентгенологические</memo>
      </band>
      <band kind="MasterData" name="D" height="14" stretch="1">
        <memo name="Memo_Grows" left="0" top="0" width="60" height="14" font-size="8" stretch="1">Госпитализации пациентов</memo>
      </band>
    </page></report>)",
                       "fit");
    report.PrepareReport();
    const TZPreparedPage &page = report.PreparedPages().Page(0);
    enum TFit { Keeps, Shrinks, Hyphenates };
    struct TCase
    {
        const char *name;
        double templatePoints;
        TFit fit;
    };
    // Hyphenated cases check only the hyphen and the whole text, not the font size.
    const TCase cases[] = {{"Memo_Word", 7, Shrinks},    {"Memo_Lines", 7, Shrinks}, {"Memo_Fits", 7, Keeps},
                           {"Memo_Line", 10, Keeps},     {"Memo_Flat", 7, Keeps},    {"Memo_Long", 6, Hyphenates},
                           {"Memo_Grows", 8, Hyphenates}};
    for (const TCase &c : cases) {
        const TZPreparedItem *item = FindItem(page, c.name);
        ASSERT_TRUE(item) << c.name;
        // Width is the memo minus the gaps on both sides; wrapping follows the memo's flags.
        const QString drawn =
            ZMemoDrawnText(item->Text, item->Font, item->Rect.width() - 2 * item->GapX, item->Flags & Qt::TextWordWrap);
        EXPECT_EQ(drawn.contains(QStringLiteral("-\n")), c.fit == Hyphenates) << c.name << drawn.toStdString();
        // With the hyphen breaks taken out and line breaks turned into spaces, the drawn lines
        // must give back the whole text.
        EXPECT_EQ(QString(drawn).remove(QStringLiteral("-\n")).replace(QLatin1Char('\n'), QLatin1Char(' ')), item->Text)
            << c.name;
        if (c.fit == Shrinks) {
            EXPECT_LT(item->Font.pointSizeF(), c.templatePoints) << c.name;
        } else if (c.fit == Keeps) {
            EXPECT_DOUBLE_EQ(item->Font.pointSizeF(), c.templatePoints) << c.name;
        }
    }
    // Only the memo that does not wrap is still cut.
    EXPECT_EQ(ZCutMemoTexts(report.PreparedPages()), QStringList{QStringLiteral("Идентификация (page 1)")});
    // The growing memo takes the lines its hyphenated words need.
    EXPECT_GT(FindItem(page, "Memo_Grows")->Rect.height(), 14);
}

// A figure, a date or a code is never broken: a wrapped memo too narrow
// for it shrinks until it fits on a line, and a code's hyphen is no place
// to break either. A Russian word still breaks where a syllable ends.
TEST(ReportEngine, FiguresDatesAndCodesShrinkWholeWhileWordsBreakAtSyllables)
{
    struct TCase
    {
        const char *text;
        int width;
        QStringList cuts; // where the first word may be cut: none for a whole one
    };
    // Each cuts list names every allowed prefix before a hyphen; an empty list means the text must
    // stay unbroken inside its words.
    const TCase cases[] = {
        {"1234567", 30, {}},
        {"-12345,67", 30, {}},
        {"31.12.2025", 36, {}},
        {"C00-C97", 30, {}},
        {"Код C00-C97", 44, {}},
        {"Всего 1234567", 30, {}},
        {"Госпитализации", 30, {"Гос", "Госпи", "Госпита", "Госпитали", "Госпитализа"}},
    };
    QString memos;
    // Each case gets its own memo, 50 px to the right of the one before, at the width the case
    // gives.
    for (int i = 0; i < int(std::size(cases)); ++i)
        memos +=
            QStringLiteral(R"(<memo name="Memo_%1" left="%2" top="0" width="%3" height="60" font-size="8">%4</memo>)")
                .arg(i)
                .arg(i * 50)
                .arg(cases[i].width)
                .arg(QString::fromUtf8(cases[i].text));
    TZReport report;
    report.LoadFromXml(
        QStringLiteral(R"(<report><page><band kind="PageHeader" name="PH" height="60">%1</band></page></report>)")
            .arg(memos)
            .toUtf8(),
        "figures");
    report.PrepareReport();
    const TZPreparedPage &page = report.PreparedPages().Page(0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const TCase &c = cases[i];
        SCOPED_TRACE(c.text);
        const TZPreparedItem *item = FindItem(page, QStringLiteral("Memo_%1").arg(i));
        ASSERT_TRUE(item);
        const double width = item->Rect.width() - 2 * item->GapX;
        const QStringList lines =
            ZMemoDrawnText(item->Text, item->Font, width, item->Flags & Qt::TextWordWrap).split(QLatin1Char('\n'));
        const QFontMetricsF metrics(item->Font, ZReportMeasureDevice());
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        if (c.cuts.isEmpty()) {
            // Broken only between words, each whole on a line, the font
            // smaller than the template's.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), item->Text);
            EXPECT_LT(item->Font.pointSizeF(), 8);
        } else {
            ASSERT_GT(lines.size(), 1);
            QString cut;
            for (int l = 0; l + 1 < lines.size(); ++l) {
                ASSERT_TRUE(lines[l].endsWith(QLatin1Char('-'))) << lines[l].toStdString();
                cut += lines[l].chopped(1);
                // Each growing prefix, built from the lines so far without their hyphens, must end
                // at an allowed syllable break.
                EXPECT_TRUE(c.cuts.contains(cut)) << cut.toStdString();
            }
            EXPECT_EQ(cut + lines.last(), item->Text);
        }
    }
    // Fitting and hyphenation leave no memo cut.
    EXPECT_TRUE(ZCutMemoTexts(report.PreparedPages()).isEmpty());
}

// D fits on page 1. Tall is taller than a page, but the page already has body content, so Tall
// starts page 2 and runs past its bottom. The summary then finds the cursor below the bottom and
// starts page 3.
TEST(ReportEngine, BandTallerThanAPageStartsOnAFreshPage)
{
    TZReport report;
    report.LoadFromXml(R"(<report><page>
      <band kind="PageHeader" name="PH" height="20"/>
      <band kind="MasterData" name="D" height="30" child="Tall"/>
      <band kind="Child" name="Tall" height="2000"/>
      <band kind="ReportSummary" name="S" height="10"/>
    </page></report>)",
                       "tall");
    report.PrepareReport();
    const TZPreparedPages &pages = report.PreparedPages();
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Page(0).BandNames(), QStringList({"PH", "D"}));
    EXPECT_EQ(pages.Page(1).BandNames(), QStringList({"PH", "Tall"}));
    EXPECT_EQ(pages.Page(2).BandNames(), QStringList({"PH", "S"}));
}

// 150 paragraphs are far taller than a page, so the stretching band is split into a rich-text part
// on each page.
TEST(ReportEngine, RichTextRunsOnOverPagesCutBetweenLines)
{
    QString html;
    for (int i = 1; i <= 150; ++i)
        html += QStringLiteral("<p>Абзац выписки номер %1</p>").arg(i);
    TZReport report;
    report.LoadFromXml(R"(<report><page>
      <band kind="PageHeader" name="PH" height="20"/>
      <band kind="MasterData" name="D" height="40" stretch="true">
        <rich name="Rich_EI" left="0" top="10" width="600" height="20"/>
      </band>
    </page></report>)",
                       "rich");
    report.FindRichText("Rich_EI")->Html = html;
    report.PrepareReport();

    const TZPreparedPages &pages = report.PreparedPages();
    ASSERT_GE(pages.Count(), 2);
    double shown = 0;
    for (int i = 0; i < pages.Count(); ++i) {
        const TZPreparedItem *part = FindItem(pages.Page(i), "Rich_EI");
        ASSERT_TRUE(part) << i;
        // RichOffset of each part equals the heights of the parts before it, so no line is skipped
        // or shown twice.
        EXPECT_DOUBLE_EQ(part->RichOffset, shown) << i; // each part starts where the last one ended
        // 287 mm is the page height minus the 10 mm bottom margin.
        EXPECT_LE(part->Rect.bottom(), ZMmToPixels(287) + 1e-9);
        EXPECT_EQ(pages.Page(i).Bands.first().Name, "PH");
        shown += part->Rect.height();
    }
    // At least 12 px per paragraph had to be shown in all.
    EXPECT_GT(shown, 150 * 12.0);
    // The last paragraph must appear on some page.
    EXPECT_TRUE(pages.Find("номер 150").Valid());
}

TEST(ReportEngine, ObjectsAreFoundByNameAndKind)
{
    TZReport report;
    report.LoadFromXml(Template(), "blocks");
    EXPECT_TRUE(report.FindPage("ReportPage"));
    EXPECT_TRUE(report.FindBand("Child_D_3"));
    EXPECT_EQ(report.FindBand("MasterData_D_1")->Child, report.FindBand("Child_D_2"));
    EXPECT_TRUE(report.FindMemo("Memo_Top_4"));
    // The name exists but belongs to a band, so the typed search gives null.
    EXPECT_FALSE(report.FindMemo("Child_D_3")); // a band is no memo
    EXPECT_FALSE(report.FindObject("Memo_Top_5"));
    // An empty name matches nothing, even objects whose name is empty.
    EXPECT_FALSE(report.FindObject(""));
}

TEST(ReportEngine, UnreadableTemplatesRaiseAClearErrorAndKeepTheLoadedOne)
{
    struct TCase
    {
        const char *xml;
        const char *expected;
    };
    // Each case pairs a template that cannot be read with a piece of text the error message must
    // contain.
    const TCase cases[] = {
        {"", "ожидался элемент report"},
        {"<report><page><band kind=\"MasterData\" height=\"20\">", "строка 1"},
        {"<report/>", "нет страниц"},
        {"<report><page><table/></page></report>", "неизвестный элемент table"},
        {"<report><page><band height=\"1\"/></page></report>", "не задан вид"},
        {"<report><page><band kind=\"Footer\"/></page></report>", "kind"},
        {"<report><page><band kind=\"Child\" height=\"x\"/></page></report>", "неверное число в атрибуте height"},
        {"<report><page><band kind=\"Child\" heigth=\"1\"/></page></report>", "неизвестный атрибут heigth"},
        {"<report><page orientation=\"wide\"/></report>", "orientation"},
        {"<report><page left-margin=\"150\" right-margin=\"150\"/></report>", "поля"},
        {"<report><page><band kind=\"MasterData\" name=\"D\" child=\"C\"/></page></report>", "нет дочернего бэнда C"},
        {"<report><page><band kind=\"Child\" name=\"A\" child=\"B\"/><band kind=\"Child\" name=\"B\" child=\"A\"/>"
         "</page></report>",
         "замкнута"},
        {"<report><page><band kind=\"Child\" name=\"A\"><memo name=\"A\"/></band></page></report>", "дважды"},
        {"<report><page><band kind=\"Child\"><memo frame=\"up\"/></band></page></report>", "рамки"},
        {"<report><page><band kind=\"Child\"><memo color=\"nocolor\"/></band></page></report>", "цвет"},
        {"<report><page><band kind=\"Child\"><memo><b>x</b></memo></band></page></report>", "строка 1"},
    };
    TZReport report;
    report.LoadFromXml(Template(), "blocks");
    for (const TCase &c : cases) {
        try {
            // Reaching the next line would mean the bad template was accepted.
            report.LoadFromXml(c.xml, "BAD.fr3");
            ADD_FAILURE() << c.xml;
        } catch (const EReportError &error) {
            EXPECT_TRUE(error.Message().startsWith("Ошибка в шаблоне отчета BAD.fr3")) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.expected))) << error.Message().toStdString();
        }
        // The failed load left the earlier blocks template in place.
        EXPECT_TRUE(report.FindBand("Child_D_4")) << c.xml;
    }

    // The new temporary directory is empty, so the file cannot be opened and LoadFromFile raises
    // the error itself.
    QTemporaryDir dir;
    EXPECT_THROW(report.LoadFromFile(dir.filePath("F7.fr3")), EReportError);
}

} // namespace
