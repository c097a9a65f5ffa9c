// What the prints of the patients window put on paper: the list print's
// columns within its page, its preview opening on the page, and the
// registration card's TNM and pathomorphology, read back from the PDFs.
#include "testing/acceptance/CardRoads.h"
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// One word of a PDF page as pdftotext places it, in points.
struct TPdfWord
{
    // Text is taken as it stands between the word tags, with no unescaping. Left and Right are the
    // word's xMin and xMax.
    QString Text;
    double Left = 0;
    double Right = 0;
};

// The first page's width and words.
struct TPdfPage
{
    // Width stays 0 when the output has no page tag, and the test's ASSERT_GT catches that.
    double Width = 0;
    QList<TPdfWord> Words;

    // Returns every word equal to text, in pdftotext's order. Callers use the first match and
    // treat an empty list as absent.
    QList<TPdfWord> Find(const QString &text) const
    {
        QList<TPdfWord> found;
        for (const TPdfWord &word : Words)
            if (word.Text == text)
                found << word;
        return found;
    }
};

// Runs pdftotext with -bbox on page 1 only, writing to standard output ("-"). It then pulls the
// page width and each word's horizontal bounds out of the HTML with regular expressions; the
// vertical bounds are matched but dropped.
TPdfPage FirstPdfPage(const QString &file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    // Waits up to 30000 ms, and whatever was written by then is read.
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    TPdfPage page;
    page.Width = QRegularExpression(QStringLiteral(R"re(<page width="([\d.]+)")re")).match(html).captured(1).toDouble();
    // Capture 1 is xMin, 2 is xMax and 3 the word's text. The attributes must come in exactly this
    // order and spacing, or no word matches.
    const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" )re"
                                                 R"re(yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        page.Words << TPdfWord{m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return page;
}

// Adds to CardRoads a measure of how white the visible view of the report preview is.
class AcceptancePrints : public CardRoads
{
protected:
    // The share of the report preview's view that a page covers: white
    // pixels of the view as the screen shows it first, before any zoom.
    double PreviewPageShare()
    {
        const QPointer<QWidget> preview = WaitPreview();
        if (!preview)
            return 0;
        return Gui([&] {
            // Pending events are handled first so the preview is painted before its pixels are
            // grabbed.
            QApplication::processEvents();
            const QWidget *view = preview->findChild<QScrollArea *>()->viewport();
            // The viewport's top-left in the preview's coordinates, since grabWindow takes its
            // rectangle relative to the window it grabs.
            const QPoint at = view->mapTo(preview, QPoint(0, 0));
            const QImage image = preview->screen()
                                     ->grabWindow(preview->winId(), at.x(), at.y(), view->width(), view->height())
                                     .toImage();
            qint64 white = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    white += image.pixel(x, y) == qRgb(255, 255, 255);
            // The cast makes the pixel count 64-bit before the product and the division. For
            // example, a 400×300 view with 60000 white pixels gives 0.5.
            return double(white) / (qint64(image.width()) * image.height());
        });
    }
};

// Prints the list of one found patient under a typed title, measures the preview's first view, and
// exports it to PDF. The PDF's first page is then checked for where the column headings, the
// rightmost word and the title lie.
TEST_F(AcceptancePrints, ListPrintHoldsEveryColumnOnItsPageAndItsPreviewOpensOnThePage)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const auto [family, birth] = PatientOf(cd);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString file = out.filePath(QStringLiteral("list.pdf"));
    double pageShare = 0;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        FindPatient(patients, family, birth);
        PressTool(patients, QStringLiteral("Печать списка"));
        const QPointer<QWidget> title = WaitWindow(QStringLiteral("Введите название отчета"));
        ASSERT_TRUE(title);
        TypeInto(title, QStringLiteral("Название отчета:"), QStringLiteral("Список для сверки"));
        Press(title, QStringLiteral("Отчет"));
        // Measured as soon as the preview opens, before ExportPreviewToPdf acts on it, so the
        // share is that of the first view.
        pageShare = PreviewPageShare();
        ExportPreviewToPdf(file);
        Press(title, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Введите название отчета"));
    });

    // The first view must be over 30% pure white; a view showing little of the page fails.
    EXPECT_GT(pageShare, 0.3) << "the preview opens on its first page";
    const TPdfPage page = FirstPdfPage(file);
    ASSERT_GT(page.Width, 0) << file.toStdString();
    // The first word of every column's heading, left to right.
    const QStringList headings = {"Ф.И.О.", "рождения", "Пол",     "учет", "Вид",   "Диагноз",
                                  "Стадия", "снятия",   "Причина", "Рег.", "Район", "Адрес"};
    // Only the first occurrence of each heading word is checked to end left of the page's width.
    for (const QString &heading : headings) {
        const QList<TPdfWord> words = page.Find(heading);
        ASSERT_FALSE(words.isEmpty()) << heading.toStdString();
        EXPECT_LT(words.first().Right, page.Width) << heading.toStdString() << " lies off the page";
    }
    // The rightmost edge of any word on the page, heading or cell, must end more than 14 points
    // short of the width.
    double right = 0;
    for (const TPdfWord &word : page.Words)
        right = qMax(right, word.Right);
    EXPECT_LT(right, page.Width - 14) << "the table keeps the page's right margin";
    const QList<TPdfWord> titleFirst = page.Find(QStringLiteral("Список"));
    const QList<TPdfWord> titleLast = page.Find(QStringLiteral("сверки"));
    ASSERT_FALSE(titleFirst.isEmpty() || titleLast.isEmpty());
    // The title's centre is the midpoint from its first word's left to its last word's right. It
    // may stray by a twentieth of the width, for example 30 points on a 600-point page.
    EXPECT_NEAR((titleFirst.first().Left + titleLast.first().Right) / 2, page.Width / 2, page.Width / 20)
        << "the title stands in the middle of the page";
}

// Prints one patient's registration card both as the table and as the text document, exports each
// to PDF and checks both for the same TNM and pathomorphology content.
TEST_F(AcceptancePrints, RegistrationCardPrintsTheTNMAndThePathomorphology)
{
    // A patient with a pathomorphology examination of a staged tumour whom
    // the search by family and birth date finds alone.
    const QList<QVariantList> found =
        Sql("SELECT X.PatientCD, X.TestId, D.TNM_T, D.TNM_N, D.TNM_M FROM ZIGX X "
            "JOIN Ds D ON D.DBCD = X.DBCD AND D.PatientCD = X.PatientCD AND D.DsCD = X.DsCD "
            "JOIN Id I ON I.CD = X.PatientCD "
            "WHERE D.TNM_T > 0 AND D.TNM_N >= 0 AND D.TNM_M >= 0 AND (SELECT COUNT(*) FROM Id J "
            "WHERE J.Family = I.Family AND J.BirthSDate = I.BirthSDate) = 1 ORDER BY X.PatientCD LIMIT 1");
    ASSERT_EQ(found.size(), 1) << "the demo registry has pathomorphology";
    const auto [family, birth] = PatientOf(found[0][0].toLongLong());
    const QString testId = found[0][1].toString();
    // The demo's TNM codes 0 to 4 are the digits of their categories.
    const QString tnm =
        QStringLiteral("T%1 N%2 M%3").arg(found[0][2].toInt()).arg(found[0][3].toInt()).arg(found[0][4].toInt());
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QString table, text;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        FindPatient(patients, family, birth);

        Press(patients, QStringLiteral("РК"));
        QPointer<QWidget> format = WaitWindow(QStringLiteral("Формат РК"));
        ASSERT_TRUE(format);
        Key(Qt::Key_Down); // from the text document to the table
        Press(format, QStringLiteral("Выполнить"));
        table = ExportPreviewToPdf(out.filePath(QStringLiteral("table.pdf")));

        Press(patients, QStringLiteral("РК"));
        format = WaitWindow(QStringLiteral("Формат РК"));
        ASSERT_TRUE(format);
        // This time the text document is chosen; it opens the card window, whose "Печать" gives
        // the preview exported below.
        Press(format, QStringLiteral("Текстовый документ"));
        Press(format, QStringLiteral("Выполнить"));
        const QPointer<QWidget> card = WaitWindow(QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА"));
        ASSERT_TRUE(card);
        Press(card, QStringLiteral("Печать"));
        text = ExportPreviewToPdf(out.filePath(QStringLiteral("text.pdf")));
        Press(card, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА"));
    });

    // Both PDFs must carry the same TNM text, with no "TT", "NN" or "MM" anywhere. They must also
    // show the pathomorphology heading with the examination's TestId and both receptor lines, but
    // not "Химотерапия".
    for (const auto &[format, pdf] : {std::pair{"table", table}, std::pair{"text", text}}) {
        SCOPED_TRACE(format);
        EXPECT_TRUE(pdf.contains(tnm)) << tnm.toStdString() << " not in:\n" << pdf.toStdString();
        EXPECT_FALSE(pdf.contains(QRegularExpression(QStringLiteral("TT|NN|MM"))));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Патоморфологические исследования")));
        EXPECT_TRUE(pdf.contains(testId)) << testId.toStdString();
        // The demo's receptor results.
        EXPECT_TRUE(pdf.contains(QStringLiteral("Рецепторы эстрогена")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Рецепторы прогестерона")));
        EXPECT_FALSE(pdf.contains(QStringLiteral("Химотерапия")));
    }
}

} // namespace
