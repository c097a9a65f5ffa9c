// Qt's own dialogs speak Russian once the program has installed Qt's
// translations, whatever language the system is set to: their buttons, the
// kinds of the entries they list and the dates of the files.
#include "foundation/ZQtTranslations.h"
#include "foundation/ZWinUtils.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtTranslations, TheProgramsOpenFileDialogSpeaksRussian)
{
    ASSERT_TRUE(ZInstallQtTranslations()) << "qtbase_ru.qm is missing (package qt6-translations-l10n)";
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Отчеты")));
    QStringList texts;
    QString folderKind, folderDate;
    QTimer poll;
    const QDeadlineTimer deadline(10000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Some other window: closed after a while, so the test ends.
            if (deadline.hasExpired() && QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            texts << button->text().remove(QLatin1Char('&'));
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text().remove(QLatin1Char('&'));
        // The listed folder, once the dialog's model has read it.
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex entry = model ? model->index(folder.filePath(QStringLiteral("Отчеты"))) : QModelIndex();
        folderKind = entry.siblingAtColumn(2).data().toString();
        folderDate = entry.siblingAtColumn(3).data().toString();
        if (folderDate.isEmpty() && !deadline.hasExpired())
            return;
        poll.stop();
        dialog->reject();
    });
    poll.start(20);
    QString name;
    EXPECT_FALSE(ZOpenFileDialog(QStringLiteral("Открыть файл"), QStringLiteral("Все файлы (*)"), folder.path(), name));
    ASSERT_FALSE(texts.isEmpty()) << "no file dialog was shown";
    EXPECT_TRUE(texts.contains(QStringLiteral("Открыть"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
    EXPECT_EQ(folderKind, QStringLiteral("Папка"));
    const QDateTime modified = QFileInfo(folder.filePath(QStringLiteral("Отчеты"))).lastModified();
    EXPECT_EQ(folderDate, QLocale(QLocale::Russian, QLocale::Russia).toString(modified, QLocale::ShortFormat));
}
