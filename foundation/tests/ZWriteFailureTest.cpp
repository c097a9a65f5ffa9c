// A workbook that cannot be written is refused before anything is written,
// or its failed write is told in the program's words; either way as an
// output error, which the program's handler shows and goes on from.
#include "foundation/ZWriteFailure.h"
#include "codec/ZSystem.h"
#include "testing/SmallDisk.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

const QString Failure = QStringLiteral("Не удалось записать файл");

// The text of the output error that writing a one-cell workbook into the
// file raised, `between` run after the workbook was begun; empty when it
// was written.
QString WriteFailure(const QString &path, const std::function<void()> &between)
{
    try {
        TZWorkbookFile file(path, Failure);
        worksheet_write_string(workbook_add_worksheet(file.Workbook(), nullptr), 0, 0, "1", nullptr);
        between();
        file.Close();
    } catch (const EZOutputError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(ZWriteFailure, AWorkbookThatCannotBeWrittenIsToldWithItsReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Отчеты"));
    {
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    }
    const QString gone = dir.filePath(QStringLiteral("уйдет"));
    ASSERT_TRUE(QDir().mkdir(gone));
    // A link whose file lies in a missing folder: the folder behind it is
    // named.
    const QString link = dir.filePath(QStringLiteral("ссылка.xlsx"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("нет/книга.xlsx")), link));
    const auto nothing = [] {};
    const struct
    {
        const char *Case;
        QString Path;
        std::function<void()> Between;
        QString Reason; // empty: written
    } cases[] = {
        {"a new file", dir.filePath(QStringLiteral("книга.xlsx")), nothing, {}},
        {"a file for the folder", file + QStringLiteral("/книга.xlsx"), nothing,
         QStringLiteral("%1 не является папкой").arg(file)},
        {"the folder removed while the workbook is made", gone + QStringLiteral("/книга.xlsx"),
         [&] { QDir(gone).removeRecursively(); }, QStringLiteral("Папка %1 не найдена").arg(gone)},
        {"a link into a missing folder", link, nothing,
         QStringLiteral("Папка %1 не найдена").arg(dir.filePath(QStringLiteral("нет")))},
    };
    for (const auto &c : cases) {
        const QString told = WriteFailure(c.Path, c.Between);
        EXPECT_EQ(told, c.Reason.isEmpty() ? QString() : Failure + QStringLiteral("\r\n") + c.Reason) << c.Case;
        QFile written(c.Path);
        EXPECT_EQ(written.open(QIODevice::ReadOnly) && written.read(2) == "PK", c.Reason.isEmpty()) << c.Case;
    }
}

// A workbook the disk refuses midway is told with the disk's reason, and the
// book that stood under its name stays whole; nothing is left beside it.
TEST(ZWriteFailure, AWorkbookOnAFullDiskKeepsTheBookThere)
{
    TSmallDisk disk;
    disk.Put(QStringLiteral("keep.xlsx"), "old book");
    disk.Fill(1024);
    const QString path = disk.Path(QStringLiteral("keep.xlsx"));
    EXPECT_EQ(WriteFailure(path, [] {}),
              Failure + QStringLiteral("\r\nОшибка записи на диск: возможно, на нем нет места"));
    EXPECT_EQ(disk.Read(QStringLiteral("keep.xlsx")), "old book");
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("keep.xlsx")});
}
