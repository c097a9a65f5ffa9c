// What leaves the engine: PDF files and printed pages (read back with the
// poppler tools), and the preview's paging, zoom and search.
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/TZReport.h"
#include "testing/SmallDisk.h"
#include "testing/TestWait.h"
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs an external tool and returns its standard output. It returns an empty string when the tool
// does not finish within 30 seconds or exits with a nonzero code, so a missing poppler tool makes
// the comparisons below fail instead of hanging the run.
QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page sizes in points as pdfinfo reports them, rounded.
QList<QSize> PdfPageSizes(const QString &file)
{
    // The -f 1 -l 100 range makes pdfinfo print one size line per page, for up to 100 pages,
    // instead of only the first page's size.
    const QString info = RunTool("pdfinfo", {"-f", "1", "-l", "100", file});
    QList<QSize> sizes;
    // A line such as "Page    1 size: 595.276 x 841.89 pts (A4)" gives 595.276 and 841.89, which
    // round to QSize(595, 842), the A4Portrait constant below.
    const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        sizes.append(QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())));
    }
    return sizes;
}

// A part of `rows` records, one memo each, on paper of the given orientation.
void PreparePart(TZReport &report, int rows, const char *orientation, bool append)
{
    // Fills %O% and %N% in the template text before loading it. The page header prints "Лист" and
    // the page number on every sheet, which later tests read back to tell pages apart. Every data
    // row prints the same framed 12 pt memo.
    report.LoadFromXml(QByteArray(R"(<report><page orientation="%O%">
        <band kind="PageHeader" name="PageHeader" height="24">
          <memo name="SysMemo_PageNumber" left="0" top="0" width="300" height="20">Лист [Page#]</memo>
        </band>
        <band kind="MasterData" name="D" height="40" rows="%N%">
          <memo name="Memo_D" left="0" top="0" width="500" height="40" frame="all" font-size="12">Злокачественные новообразования</memo>
        </band>
      </page></report>)")
                           .replace("%O%", orientation)
                           .replace("%N%", QByteArray::number(rows)),
                       "part");
    // With append set, the earlier prepared pages are kept and this part's pages follow them. The
    // mixed-orientation tests depend on that, since they expect the pages of both parts in one
    // document.
    report.PrepareReport(!append);
}

// A4 in points as pdfinfo rounds it, 595 x 842, with the sides swapped for landscape.
const QSize A4Portrait(595, 842);
const QSize A4Landscape(842, 595);

TEST(ReportOutput, PdfHasEveryPageWithItsOrientationAndSearchableCyrillicText)
{
    TZReport report;
    PreparePart(report, 30, "portrait", false);
    const int portraitPages = report.PreparedPages().Count();
    ASSERT_GE(portraitPages, 2);
    // Three rows fit on one landscape page, so exactly one landscape page follows the portrait
    // ones. The expected list below relies on that.
    PreparePart(report, 3, "landscape", true);

    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    ZExportToPdf(report.PreparedPages(), file);

    QList<QSize> expected(portraitPages, A4Portrait);
    expected << A4Landscape;
    EXPECT_EQ(PdfPageSizes(file), expected);
    const QString text = RunTool("pdftotext", {"-layout", file, "-"});
    // 30 portrait rows plus 3 landscape rows give 33 copies of the memo text. The count shows that
    // the Cyrillic text is stored as searchable text.
    EXPECT_EQ(text.count("Злокачественные новообразования"), 33);
    // The last page is the landscape one, so its header must read "Лист" followed by portraitPages
    // + 1. This shows the page numbering carries across both parts.
    EXPECT_TRUE(text.contains(QStringLiteral("Лист %1").arg(portraitPages + 1)));
    // The 12 pt memo font keeps its size on the 300 dpi writer.
    const QString boxes = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", file, "-"});
    const auto word =
        QRegularExpression(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Злокачественные<)re").match(boxes);
    ASSERT_TRUE(word.hasMatch());
    // The word's box height, yMax minus yMin, must lie within 2 pt of 13.5. A font scaled wrongly
    // by the writer's resolution would fall far outside that window.
    EXPECT_NEAR(word.captured(2).toDouble() - word.captured(1).toDouble(), 13.5, 2.0);

    // A folder typed wrong, or a folder where the file should be, is named
    // as the reason.
    const QString missing = dir.filePath("missing/folder/x.pdf");
    const QString folder = dir.filePath("folder.pdf");
    // Each 'ж' takes two bytes in UTF-8, so the name is 280 bytes plus ".pdf". That exceeds the
    // 255-byte file name limit common to file systems.
    const QString longName = dir.filePath(QString(140, u'ж') + QStringLiteral(".pdf"));
    // Makes a directory that occupies the target name, for the "is a folder" case.
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct
    {
        QString Path, Reason;
    } failures[] = {
        {missing, QStringLiteral("Папка %1 не найдена").arg(dir.filePath("missing/folder"))},
        {folder, QStringLiteral("%1 является папкой").arg(folder)},
        {longName, QStringLiteral("Имя файла слишком длинное")},
    };
    // Each path must throw EReportError instead of writing. The message is the fixed first line,
    // then CRLF, then the specific reason.
    for (const auto &f : failures)
        try {
            ZExportToPdf(report.PreparedPages(), f.Path);
            ADD_FAILURE() << "written into " << f.Path.toStdString();
        } catch (const EReportError &e) {
            EXPECT_EQ(e.Message().toStdString(),
                      QStringLiteral("Не удалось создать файл PDF %1\r\n%2").arg(f.Path, f.Reason).toStdString());
        }
    // The failed export must not create the missing directories along the way.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Exporting a set with no prepared pages is an error, not an empty PDF.
    EXPECT_THROW(ZExportToPdf(TZPreparedPages(), dir.filePath("empty.pdf")), EReportError);
}

// A disk that refuses the write midway: the PDF and the print into a file
// each tell the disk's reason, and the file that stood under the name stays
// as it was, with nothing half-written beside it.
TEST(ReportOutput, AFullDiskKeepsTheFileThereAndTellsWhy)
{
    TZReport report;
    PreparePart(report, 60, "portrait", false);
    // The file is written before Fill, so it exists when the disk has no room left. Both writers
    // below then target that same name.
    TSmallDisk disk;
    disk.Put(QStringLiteral("keep.pdf"), "%PDF kept");
    disk.Fill();
    const QString keep = disk.Path(QStringLiteral("keep.pdf"));
    // Returns the error message, or an empty string when the write succeeded. An unexpected
    // success then shows as a mismatch against the expected message.
    const auto failure = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const EReportError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(failure([&] { ZExportToPdf(report.PreparedPages(), keep); }),
              QStringLiteral("Не удалось создать файл PDF %1\r\n%2").arg(keep, disk.FullReason()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(keep);
    // The first and last page indices are zero-based here, so 0 to Count() - 1 prints every page.
    EXPECT_EQ(failure([&] { ZPrintPages(printer, report.PreparedPages(), 0, report.PreparedPages().Count() - 1); }),
              QStringLiteral("Не удалось начать печать отчета в файл %1\r\n%2").arg(keep, disk.FullReason()));
    EXPECT_EQ(disk.Read(QStringLiteral("keep.pdf")), "%PDF kept");
    // The disk holds only the original file, so no temporary or partial output was left behind.
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("keep.pdf")});
}

// Templates give the paper's sides as for portrait or as laid out; the
// orientation decides the page either way.
TEST(ReportOutput, PaperSidesInEitherOrderGiveThePageOfTheOrientation)
{
    struct TCase
    {
        const char *width;
        const char *height;
        const char *orientation;
        QSize page;
    };
    // Either order of the paper sides yields the page of the stated orientation. For example, 210
    // x 297 with "landscape" gives 842 x 595.
    const TCase cases[] = {
        {"210", "297", "landscape", A4Landscape},
        {"297", "210", "landscape", A4Landscape},
        {"297", "210", "portrait", A4Portrait},
        {"210", "297", "portrait", A4Portrait},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("sides.pdf");
    // Every case writes over the same file, so PdfPageSizes reads only the case just exported.
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + " " + c.orientation);
        TZReport report;
        report.LoadFromXml(QByteArray(R"(<report><page paper-width="%W%" paper-height="%H%" orientation="%O%">
            <band kind="MasterData" name="D" height="40" rows="1">
              <memo name="Memo_D" left="0" top="0" width="300" height="40">Адрес</memo>
            </band></page></report>)")
                               .replace("%W%", c.width)
                               .replace("%H%", c.height)
                               .replace("%O%", c.orientation),
                           "sides");
        report.PrepareReport();
        ZExportToPdf(report.PreparedPages(), file);
        EXPECT_EQ(PdfPageSizes(file), QList<QSize>{c.page});
    }
}

TEST(ReportOutput, PrintedPagesKeepTheirPaperAndTheChosenRange)
{
    TZReport report;
    // A one-page landscape part comes first, so the printed range 1-2 holds one landscape page and
    // one portrait page.
    PreparePart(report, 3, "landscape", false);
    PreparePart(report, 30, "portrait", true);
    ASSERT_GE(report.PreparedPages().Count(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    TZReportPreview preview;
    preview.SetPreparedPages(&report.PreparedPages());
    // The hook stands in for the print dialog. It fills the printer as a user would and returns
    // true to accept. The previous hook is restored after printing so later code gets the dialog
    // back.
    auto previous = TZReportPreview::SetPrintDialogHook([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        // From and to are one-based page numbers in the dialog's range.
        printer.setFromTo(1, 2);
        return true;
    });
    preview.Print();
    TZReportPreview::SetPrintDialogHook(previous);

    // Each printed page keeps its own paper orientation rather than taking one from the printer.
    EXPECT_EQ(PdfPageSizes(file), QList<QSize>({A4Landscape, A4Portrait}));
}

// Printing pages 2-3 into a file draws the copies and page order the
// print dialog asks for, as a print system would; a file that cannot be
// written is named with the reason.
TEST(ReportOutput, PrintingToAFileKeepsCopiesAndOrderAndNamesAFailedFile)
{
    TZReport report;
    PreparePart(report, 60, "portrait", false);
    ASSERT_GE(report.PreparedPages().Count(), 3);
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    TZReportPreview preview;
    preview.SetPreparedPages(&report.PreparedPages());
    // Collated copies repeat the whole range; uncollated copies repeat each page in turn. For
    // example, 2 copies, uncollated, last page first gives "3 3 2 2".
    const struct
    {
        int Copies;
        bool Collate;
        QPrinter::PageOrder Order;
        const char *Pages; // the sheets' numbers, page by page
    } cases[] = {
        {1, true, QPrinter::FirstPageFirst, "2 3"},
        {2, true, QPrinter::LastPageFirst, "3 2 3 2"},
        {2, false, QPrinter::LastPageFirst, "3 3 2 2"},
        {2, false, QPrinter::FirstPageFirst, "2 2 3 3"},
    };
    // The hook captures these by reference, so each case only sets them before calling Print.
    QString output = file;
    int copies = 1;
    bool collate = true;
    QPrinter::PageOrder order = QPrinter::FirstPageFirst;
    auto previous = TZReportPreview::SetPrintDialogHook([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        printer.setPageOrder(order);
        return true;
    });
    for (const auto &c : cases) {
        copies = c.Copies;
        collate = c.Collate;
        order = c.Order;
        preview.Print();
        QStringList pages;
        const QRegularExpression head(QStringLiteral("Лист (\\d+)"));
        // pdftotext ends each page with a form feed, and SkipEmptyParts drops the empty piece
        // after the last one. Each page's "Лист N" header then yields the number of the prepared
        // page printed on that sheet.
        for (const QString &page : RunTool("pdftotext", {file, "-"}).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
            pages << head.match(page).captured(1);
        EXPECT_EQ(pages.join(' ').toStdString(), c.Pages) << c.Copies << " " << c.Collate << " " << c.Order;
    }

    // The hook reads output by reference, so the next Print targets a directory.
    output = dir.filePath("folder.pdf");
    ASSERT_TRUE(QDir().mkdir(output));
    try {
        preview.Print();
        ADD_FAILURE() << "printed into a folder";
    } catch (const EReportError &e) {
        // The path appears twice: once in the first line and once in the reason.
        EXPECT_EQ(e.Message().toStdString(),
                  QStringLiteral("Не удалось начать печать отчета в файл %1\r\n%1 является папкой")
                      .arg(output)
                      .toStdString());
    }
    TZReportPreview::SetPrintDialogHook(previous);
}

// Printing to a file under a name typed without the extension writes the
// name with ".pdf"; when that file exists, the save dialog asks first.
TEST(ReportOutput, PrintingToAFileWritesAPdfName)
{
    TZReport report;
    PreparePart(report, 1, "portrait", false);
    QTemporaryDir dir;
    TZReportPreview preview;
    preview.SetPreparedPages(&report.PreparedPages());
    QString typed;
    auto previous = TZReportPreview::SetPrintDialogHook([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(typed);
        return true;
    });
    const QString pdf = dir.filePath("f7.pdf");
    // The name is typed without an extension. The file written must be f7.pdf, and nothing is
    // created under the bare name.
    typed = dir.filePath("f7");
    preview.Print();
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_EQ(PdfPageSizes(pdf), QList<QSize>{A4Portrait});

    // Asked again, the user gives up: the file stays as it was.
    QFile::resize(pdf, 0);
    QString proposed;
    // The name is typed again, and f7.pdf now exists, so a save dialog opens, proposing f7.pdf.
    // Rejecting it must leave the file untouched.
    VmTest::WhenModal<QFileDialog>([&](QFileDialog &dialog) {
        proposed = dialog.selectedFiles().value(0);
        dialog.reject();
    });
    preview.Print();
    TZReportPreview::SetPrintDialogHook(previous);
    EXPECT_EQ(proposed, pdf);
    EXPECT_EQ(QFileInfo(pdf).size(), 0);
    EXPECT_FALSE(QFile::exists(typed));
}

TEST(ReportOutput, RenderedMemoInksItsBox)
{
    TZReport report;
    PreparePart(report, 1, "portrait", false);
    const TZPreparedPage &page = report.PreparedPages().Page(0);
    // The image is the page's pixel size and starts white, so only ink drawn by ZRenderPage can be
    // dark.
    QImage image(page.SizePixels().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ZRenderPage(painter, page, 1.0);
    }
    // The test takes the last item on the page as the data memo, since its only row follows the
    // header memo.
    const QRect memo = page.Items.last().Rect.toRect();
    // Counts pixels darker than gray level 200 within the rectangle, edges included.
    auto dark = [&](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) < 200;
        return count;
    };
    // Inset by 3 px to exclude the frame, so the dark pixels found must come from the text.
    EXPECT_GT(dark(memo.adjusted(3, 3, -3, -3)), 100);                  // the text
    // A 2 px wide strip straddling the memo's left edge, 30 px tall starting 5 px below its top,
    // must cross the frame line.
    EXPECT_GT(dark(QRect(memo.left() - 1, memo.top() + 5, 2, 30)), 20); // the left frame line
    // A 50 x 40 area to the right of the memo must stay blank, so neither text nor frame spills
    // past the box.
    EXPECT_EQ(dark(QRect(memo.right() + 5, memo.top(), 50, 40)), 0);
}

TEST(ReportOutput, PreviewPagesZoomsAndFindsTextFromPageToPage)
{
    TZReport report;
    int row = 0;
    // Runs before each band prints. ++row is evaluated before the || test, so rows count 1 to 30.
    // Rows 5 and 29 get the special text: row 5 lands on page 1 and row 29 on page 2.
    report.OnBeforePrint = [&](TZBand &band) {
        if (band.Name == QLatin1String("D"))
            report.FindMemo("Memo_D")->Text = (++row == 5 || row == 29) ? "Особая строка" : "Обычная строка";
    };
    PreparePart(report, 30, "portrait", false);
    const int pages = report.PreparedPages().Count();
    ASSERT_EQ(pages, 2);

    TZReportPreview preview;
    preview.SetPreparedPages(&report.PreparedPages());
    EXPECT_EQ(preview.PageCount(), pages);
    EXPECT_EQ(preview.PageNo(), 1);
    // Moving past either end leaves the page number where it was.
    preview.Prior();
    EXPECT_EQ(preview.PageNo(), 1);
    preview.Last();
    EXPECT_EQ(preview.PageNo(), pages);
    preview.Next();
    EXPECT_EQ(preview.PageNo(), pages);
    preview.First();

    preview.SetZoom(100);
    // A zoom of 100 is clamped to the maximum of 4.0.
    EXPECT_DOUBLE_EQ(preview.Zoom(), 4.0);
    preview.SetZoom(1.0);
    preview.ZoomIn();
    EXPECT_GT(preview.Zoom(), 1.0);

    // The search ignores case, and the first match is on page 1.
    ASSERT_TRUE(preview.Find("особая СТРОКА"));
    EXPECT_EQ(preview.PageNo(), 1);
    // Each Find continues after the previous match, so the second match is found on page 2.
    ASSERT_TRUE(preview.Find("особая строка"));
    EXPECT_EQ(preview.PageNo(), 2);
    ASSERT_TRUE(preview.Find("особая строка")); // from the start again
    EXPECT_EQ(preview.PageNo(), 1);
    // Returns false when no page holds the text.
    EXPECT_FALSE(preview.Find("нет такого текста"));

    QTemporaryDir dir;
    // The hook supplies the file name in place of the dialog. An empty name counts as cancelled,
    // so the second export writes nothing and raises no error.
    auto previous = TZReportPreview::SetPdfFileNameHook([&](QWidget *) { return dir.filePath("preview.pdf"); });
    preview.ExportToPdf();
    TZReportPreview::SetPdfFileNameHook([](QWidget *) { return QString(); }); // cancelled
    preview.ExportToPdf();
    TZReportPreview::SetPdfFileNameHook(previous);
    EXPECT_EQ(PdfPageSizes(dir.filePath("preview.pdf")).size(), pages);
}

// The preview's own export: a name given without ".pdf" takes it, and a PDF
// of that name already there is replaced only when the user says so.
TEST(ReportOutput, PdfExportNamedWithoutItsExtensionReplacesNoFileUnasked)
{
    TZReport report;
    PreparePart(report, 30, "portrait", false);
    TZReportPreview preview;
    preview.SetPreparedPages(&report.PreparedPages());
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("report.pdf"));
    // A file named report.pdf already exists, so saving under the bare name "report" must collide
    // with it.
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    // Handles the next file dialog by selecting the name and accepting it. When a replacement
    // question follows, its handler is registered before the accept so it catches that box. If the
    // question is declined the dialog stays open and is rejected, which ends the export without
    // writing.
    const auto saveAs = [&preview](const QString &name, const std::function<void(QMessageBox &)> &question = {}) {
        VmTest::WhenModal<QFileDialog>([&](QFileDialog &dialog) {
            if (question)
                VmTest::WhenModal<QMessageBox>([&](QMessageBox &box) { question(box); });
            dialog.selectFile(name);
            static_cast<QDialog &>(dialog).accept();
            // The replacement declined, the dialog stays for another name.
            if (dialog.isVisible())
                dialog.reject();
        });
        preview.ExportToPdf();
    };

    QString asked;
    // ".pdf" is added to "report", the file then exists, and the question names it. Escape
    // declines the replacement, so the kept contents remain.
    saveAs(dir.filePath(QStringLiteral("report")), [&asked](QMessageBox &box) {
        asked = box.text();
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_TRUE(asked.contains(QStringLiteral("report.pdf"))) << asked.toStdString();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));

    // No file named fresh.pdf exists, so no question is asked and every prepared page is written.
    saveAs(dir.filePath(QStringLiteral("fresh")));
    EXPECT_EQ(PdfPageSizes(dir.filePath(QStringLiteral("fresh.pdf"))).size(), report.PreparedPages().Count());
}

} // namespace
