// The report templates the program ships: every object of every page lies
// within the page's printable width, so nothing is cut off in print.
#include "platform/report/TZReport.h"
#include <QDir>
#include <gtest/gtest.h>

TEST(ReportTemplates, EveryObjectLiesWithinItsPagesPrintableWidth)
{
    const QDir folder(QStringLiteral(VM_REPORT_TEMPLATES));
    const QStringList files = folder.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TZReport report;
        report.LoadFromFile(folder.filePath(file));
        for (const auto &page : report.Pages()) {
            const double printable = ZMmToPixels(page->LayoutWidth() - page->LeftMargin - page->RightMargin);
            for (const auto &band : page->Bands)
                for (const auto &object : band->Objects)
                    EXPECT_LE(object->Right(), printable + 0.5)
                        << band->Name.toStdString() << " " << object->Name.toStdString();
        }
    }
}
