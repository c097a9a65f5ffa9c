// The export unit's module state and helpers: the templates folder and the
// lookup in it, column letters, character widths and wrapping by them, the
// preview's status panels, and the names the library exports.
#include "reports_library/DLLF_EXP.h"
#include "codec/ZSystem.h"
#include "platform/core/AnsiText.h"
#include "platform/report/ReportObjects.h"
#include "reports_library/ZFR.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Opening for writing creates the file empty, and the QFile closes it when it leaves scope. The
// ASSERT returns only from this helper, so a failed create shows up later as a missing file.
void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Each case expects the last folder of the program path to be swapped for "RTMP/". For example
// "/work/build/programs/" gives "/work/build/RTMP/", and "/opt/velmora/Bin" without a trailing
// slash still drops "Bin". A path with no separator, or an empty one, leaves only the relative
// "RTMP/". ZProgramPath returns the given path unchanged.
TEST(DLLF_EXP, TemplatesFolderIsTheSiblingOfTheProgramFolder)
{
    struct TCase
    {
        QString program;
        QString templates;
    };
    const TCase cases[] = {
        {QStringLiteral("C:\\Prog\\Bin\\"), QStringLiteral("C:\\Prog\\RTMP\\")},
        {QStringLiteral("/opt/velmora/Bin/"), QStringLiteral("/opt/velmora/RTMP/")},
        // The build tree keeps the program in a folder of another length.
        {QStringLiteral("/work/build/programs/"), QStringLiteral("/work/build/RTMP/")},
        {QStringLiteral("/opt/velmora/Bin"), QStringLiteral("/opt/velmora/RTMP/")},
        {QStringLiteral("abc"), QStringLiteral("RTMP/")},
        {QString(), QStringLiteral("RTMP/")},
    };
    for (const TCase &c : cases) {
        Load_VelmoraPath(c.program);
        EXPECT_EQ(ZProgramPath(), c.program);
        EXPECT_EQ(ZTemplatesPath(), c.templates) << c.program.toStdString();
    }

    // An installation may spell the sibling in another case.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("RTmp")));
    Load_VelmoraPath(root.filePath(QStringLiteral("Bin/")));
    EXPECT_EQ(ZTemplatesPath(), root.filePath(QStringLiteral("RTmp/")));
    // The program path is module state that outlives this test, and the temporary folder is
    // deleted at scope end, so the path is reset here.
    Load_VelmoraPath(QString());
}

TEST(DLLF_EXP, TemplateLookupIgnoresCaseAndLooksOnlyInTheTemplatesFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Bin")));
    // This is a folder named like a template, so the lookup must skip entries that are not files.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("RTMP/F35.fr3")));
    const QString rtmp = root.filePath(QStringLiteral("RTMP/"));
    Touch(rtmp + QStringLiteral("AB_56_1.fr3"));
    Touch(rtmp + QStringLiteral("f7_new.FR3"));
    // Lives only beside the program, which shows that the program folder itself is never searched.
    Touch(root.filePath(QStringLiteral("Bin/RT.fr3")));

    Load_VelmoraPath(QString());
    // With no program folder the templates folder is the relative "RTMP/", and the lookup is
    // expected to find nothing there.
    EXPECT_EQ(ZFindTemplateFile(QStringLiteral("AB_56_1.fr3")), QString()) << "no program folder given";

    Load_VelmoraPath(root.filePath(QStringLiteral("Bin/")));
    struct TCase
    {
        const char *name;
        QString found;
    };
    const TCase cases[] = {
        {"AB_56_1.fr3", rtmp + QStringLiteral("AB_56_1.fr3")},
        {"F7_NEW.fr3", rtmp + QStringLiteral("f7_new.FR3")},
        {"F7.fr3", QString()},
        {"RT.fr3", QString()},  // in the program folder only
        {"F35.fr3", QString()}, // a folder, not a file
        {"", QString()},
    };
    // cleanPath on both sides hides doubled or trailing separators in the returned path; an empty
    // result stays empty.
    for (const TCase &c : cases)
        EXPECT_EQ(QDir::cleanPath(ZFindTemplateFile(QString::fromLatin1(c.name))), QDir::cleanPath(c.found)) << c.name;
}

// Presetting "before" shows that a successful check clears the out argument rather than leaving it
// untouched.
TEST(DLLF_EXP, CheckTemplateFilesListsTheMissingOnes)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("F7_2016_TITLE.fr3"));
    Touch(present);
    const QString missing1 = dir.filePath(QStringLiteral("F7_2016_F7.fr3"));
    const QString missing2 = dir.filePath(QStringLiteral("F7_2016_F35_1.fr3"));

    QString text = QStringLiteral("before");
    EXPECT_TRUE(ZCheckTemplateFiles({present}, text));
    EXPECT_EQ(text, QString());
    EXPECT_FALSE(ZCheckTemplateFiles({missing1, present, missing2}, text));
    // Missing names keep their input order, the present one is skipped, and ", \r\n" sits only
    // between names, not after the last.
    EXPECT_EQ(text, missing1 + QStringLiteral(", \r\n") + missing2);
}

// Letters form a base 26 with no zero digit. 27 gives "AA", since (27-1)/26 = 1 gives A and the
// remainder 0 gives A again. 702 = 26·26 + 26 gives "ZZ", and 16384 is the last column, "XFD".
TEST(DLLF_EXP, ExcelColumnLetters)
{
    struct TCase
    {
        qint32 number;
        const char *letters;
    };
    const TCase cases[] = {
        {1, "A"},
        {22, "V"},
        {23, "W"},
        {26, "Z"},
        {27, "AA"},
        {52, "AZ"},
        {53, "BA"},
        {702, "ZZ"},
        {703, "AAA"},
        {16384, "XFD"},
        // Outside the sheet the text stays as it was.
        {0, "keep"},
        {-1, "keep"},
        {16385, "keep"},
    };
    for (const TCase &c : cases) {
        // The preset shows that numbers outside 1..16384 leave the text as it was.
        QString letters = QStringLiteral("keep");
        ZGetExcelColLetter(c.number, letters);
        EXPECT_EQ(letters, QString::fromLatin1(c.letters)) << c.number;
    }
}

TEST(DLLF_EXP, MemoRightIsLeftPlusWidth)
{
    TZMemo memo;
    memo.Left = 37.5;
    memo.Width = 120.25;
    // 37.5 + 120.25 = 157.75. EXPECT_DOUBLE_EQ allows a few units of rounding in the last place.
    EXPECT_DOUBLE_EQ(ZGetMemoRight(&memo), 157.75);
}

// With every code one unit wide, a line's width is just its character count.
TZCharWidths UnitWidths()
{
    TZCharWidths widths;
    widths.fill(1);
    return widths;
}

// Trace of "aaaa bbbb cccc": "aaaa bbbb " is 10 units and fits, adding "cccc" would pass 10, so
// the break follows that blank, which stays on the first line. A word longer than the limit is
// never split. Quoted passages move whole to their own line. A last single character may overrun
// to stay on the line.
TEST(DLLF_EXP, WrapTextByCharWidths)
{
    struct TCase
    {
        const char *name;
        QByteArray text;
        QByteArray wrapped;
        qint32 lines;
    };
    // Every character one unit wide, lines of at most 10 units, broken at
    // blanks and commas, joined by CR LF.
    const TCase cases[] = {
        {"fits", "aaaa bbbb", "aaaa bbbb", 1},
        {"wraps at the last blank", "aaaa bbbb cccc", "aaaa bbbb \r\ncccc", 2},
        {"wraps at a comma", "aaaa,bbbb,cccc", "aaaa,bbbb,\r\ncccc", 2},
        {"a long word is not split", "abcdefghijklmnop qr", "abcdefghijklmnop \r\nqr", 2},
        {"a quoted passage stays whole", "x \"aaa bbb ccc ddd\" yy", "x \r\n\"aaa bbb ccc ddd\" \r\nyy", 3},
        {"single quotes too", "x 'aaa bbb ccc ddd' yy", "x \r\n'aaa bbb ccc ddd' \r\nyy", 3},
        {"a separator in the text ends the line", "ab\r\ncd", "ab\r\ncd", 2},
        {"separators plus inserted breaks", "aaaa bbbb cccc\r\ndd\r\nee", "aaaa bbbb \r\ncccc\r\ndd\r\nee", 4},
        {"a last single character joins the line", "aaaa bbbb c", "aaaa bbbb c", 1},
        {"empty", "", "", 1},
    };
    for (const TCase &c : cases) {
        // The garbage text and the -1 show that both outputs are always overwritten, even for
        // empty text, which counts as one line.
        QByteArray wrapped = "garbage";
        qint32 lines = -1;
        ZWrapText_ByCharWidths(c.text, "\r\n", " ,", UnitWidths(), 10, wrapped, lines);
        EXPECT_EQ(wrapped, c.wrapped) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Assumes the font is installed. ZLoad_CharWidths fills a width per 8-bit code, the largest width
// and the pixels per inch.
TEST(DLLF_EXP, CharWidthsOfAFontAtNinetySixDpi)
{
    TZCharWidths plain{};
    TZCharWidths bold{};
    qint32 maxPlain = 0;
    qint32 maxBold = 0;
    qint32 ppi = 0;
    ZLoad_CharWidths(QStringLiteral("Liberation Serif"), 9, false, false, plain, maxPlain, ppi);
    EXPECT_EQ(ppi, 96);
    ZLoad_CharWidths(QStringLiteral("Liberation Serif"), 9, true, false, bold, maxBold, ppi);

    // Maps a one-character string to its code-page byte. The quint8 cast keeps upper-half codes
    // usable as positive indices.
    const auto code = [](const QString &ch) { return quint8(AnsiFromUnicode(ch).at(0)); };
    // Cyrillic letters sit in the upper half of the code page.
    EXPECT_GT(plain[code(QStringLiteral("Ш"))], plain[code(QStringLiteral("."))]);
    EXPECT_GT(plain[code(QStringLiteral("ж"))], 0);
    EXPECT_GE(bold[code(QStringLiteral("Ж"))], plain[code(QStringLiteral("Ж"))]);
    EXPECT_EQ(maxPlain, *std::max_element(plain.begin(), plain.end()));

    // A size of 0 must raise Exception with the procedure's error message.
    try {
        ZLoad_CharWidths(QStringLiteral("Liberation Serif"), 0, false, false, plain, maxPlain, ppi);
        FAIL() << "a font of size 0 has no widths";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при выполнении процедуры ZLoad_CharWidths!"));
    }
}

TEST(DLLF_EXP, WrapsCyrillicTextByMeasuredWidths)
{
    TZCharWidths widths{};
    qint32 maxWidth = 0;
    qint32 ppi = 0;
    ZLoad_CharWidths(QStringLiteral("Liberation Serif"), 10, false, false, widths, maxWidth, ppi);
    const auto width = [&](const QByteArray &text) {
        qint32 sum = 0;
        for (const char c : text)
            sum += widths[quint8(c)];
        return sum;
    };

    const QByteArray text =
        AnsiFromUnicode(QStringLiteral("Злокачественные новообразования губы, полости рта и глотки"));
    // The limit is the measured width of exactly the first two words, so the break must fall after
    // them.
    const qint32 limit = width(AnsiFromUnicode(QStringLiteral("Злокачественные новообразования")));
    QByteArray wrapped;
    qint32 lines = 0;
    ZWrapText_ByCharWidths(text, "\r\n", " ", widths, limit, wrapped, lines);

    EXPECT_EQ(UnicodeFromAnsi(wrapped),
              QStringLiteral("Злокачественные новообразования \r\nгубы, полости рта и глотки"));
    EXPECT_EQ(lines, 2);
    // Lines are trimmed before measuring, since the first keeps its trailing blank and its CR.
    for (const QByteArray &line : wrapped.split('\n'))
        EXPECT_LE(width(line.trimmed()), limit) << UnicodeFromAnsi(line).toStdString();
}

// show() lays the panels out so their widths are real. Panel 0 then gets joint·4/5 by integer
// division, so 901 gives 720, and panel 1 is right-aligned.
TEST(DLLF_EXP, StatusBarGivesPanelZeroFourFifths)
{
    TZfrxPreviewForm preview;
    preview.resize(900, 500);
    preview.show();
    QLabel *first = preview.StatusPanel(0);
    QLabel *second = preview.StatusPanel(1);
    const int joint = first->width() + second->width();
    ASSERT_GT(joint, 0);

    ZAdjustPreviewStatusBar(&preview);
    EXPECT_EQ(first->width(), joint * 4 / 5);
    EXPECT_EQ(second->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(DLLF_EXP, TheLibraryExportsEveryEntryByName)
{
    Dl_info info{};
    // dladdr names the shared object that holds Load_VelmoraPath, so the very library this test
    // links with is loaded by path.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Load_VelmoraPath), &info), 0);
    QLibrary library(QString::fromLocal8Bit(info.dli_fname));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const char *names[] = {
        "Load_VelmoraPath",          "Load_ClientServices",       "ShowModal_Rep_FR_F7",
        "ShowModal_Rep_FR_F35",      "ShowModal_Rep_FR_F7_2016",  "ShowModal_Rep_FR_EI",
        "ShowModal_Rep_FR_RT",       "ShowModal_Rep_FR_QL",       "ShowModal_Rep_FR_AB_1_1",
        "ShowModal_Rep_FR_AB_1_2",   "ShowModal_Rep_FR_AB_1_3",   "ShowModal_Rep_FR_AB_1_4",
        "ShowModal_Rep_FR_AB_1_5",   "ShowModal_Rep_FR_AB_1_6",   "ShowModal_Rep_FR_AB_3_1",
        "ShowModal_Rep_FR_AB_3_2",   "ShowModal_Rep_FR_AB_3_3",   "ShowModal_Rep_FR_AB_5_1",
        "ShowModal_Rep_FR_AB_6_1",   "ShowModal_Rep_FR_AB_5_2_T", "ShowModal_Rep_FR_AB_6_2_T",
        "ShowModal_Rep_FR_AB_5_2_L", "ShowModal_Rep_FR_AB_6_2_L", "ShowModal_Rep_FR_AB_5_3_L",
        "ShowModal_Rep_FR_AB_6_3_L", "ShowModal_Rep_FR_PREP_1",   "ShowModal_Rep_FR_PREP_2",
        "ShowModal_Rep_FR_OW",       "ShowModal_Rep_FR_RK",
    };
    // resolve finds only unmangled C names, so each entry must be exported under exactly this
    // name.
    for (const char *name : names)
        EXPECT_NE(library.resolve(name), nullptr) << name;
    // The analytic block has no entry for 5_3 and 6_3 with territory rows.
    EXPECT_EQ(library.resolve("ShowModal_Rep_FR_AB_5_3_T"), nullptr);
    EXPECT_EQ(library.resolve("ShowModal_Rep_FR_AB_6_3_T"), nullptr);
}

} // namespace
