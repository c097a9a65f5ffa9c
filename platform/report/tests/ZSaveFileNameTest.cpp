// The save dialog's name: a name typed without the kind's extension takes
// it, and no file is replaced unasked for it.
#include "platform/report/ZSaveFileName.h"
#include "testing/TestWait.h"
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A name typed without the kind's extension in the save dialog takes it,
// one with another extension as well; one with the extension keeps it.
TEST(ZAskSaveFileName, ANameTypedWithoutTheExtensionTakesIt)
{
    QTemporaryDir dir;
    struct TCase
    {
        QString typed;
        QString saved;
    };
    const TCase cases[] = {
        {QStringLiteral("f7"), QStringLiteral("f7.xlsx")},
        {QStringLiteral("f7.xlsx"), QStringLiteral("f7.xlsx")},
        {QStringLiteral("f7.XLSX"), QStringLiteral("f7.XLSX")},
        {QStringLiteral("report 2025.12"), QStringLiteral("report 2025.12.xlsx")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString proposed;
        VmTest::WhenModal<QFileDialog>([&](QFileDialog &dialog) {
            proposed = dialog.selectedFiles().value(0);
            VmTest::TypeFileName(dialog, c.typed);
        });
        const QString saved =
            ZAskSaveFileName(nullptr, QStringLiteral("Экспорт таблицы"), dir.filePath(QStringLiteral("Таблица.xlsx")),
                             QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("xlsx"));
        EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Таблица.xlsx")));
        EXPECT_EQ(saved, dir.filePath(c.saved));
    }
}

// The extension added names a file that exists: the dialog comes back with
// that name, to be confirmed there or changed.
TEST(ZAskSaveFileName, AFileTheAddedExtensionNamesIsNotReplacedUnasked)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("f7.2025.xlsx"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString again;
    VmTest::WhenModal<QFileDialog>([&](QFileDialog &dialog) {
        VmTest::WhenModal<QFileDialog>([&](QFileDialog &second) {
            again = second.selectedFiles().value(0);
            second.reject();
        });
        dialog.selectFile(dir.filePath(QStringLiteral("f7.2025")));
        static_cast<QDialog &>(dialog).accept();
    });
    const QString saved = ZAskSaveFileName(nullptr, QStringLiteral("Сохранить как"), dir.path(),
                                           QStringLiteral("Файлы XLSX (*.xlsx)"), QStringLiteral("xlsx"));
    EXPECT_EQ(again, existing);
    EXPECT_EQ(saved, QString());
}

} // namespace
