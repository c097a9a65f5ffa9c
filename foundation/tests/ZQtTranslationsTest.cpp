// Qt's own dialogs speak Russian once the program has installed Qt's
// translations, whatever language the system is set to.
#include "foundation/ZQtTranslations.h"
#include "foundation/ZWinUtils.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtTranslations, TheProgramsOpenFileDialogSpeaksRussian)
{
    ASSERT_TRUE(ZInstallQtTranslations()) << "qtbase_ru.qm is missing (package qt6-translations-l10n)";
    QStringList texts;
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
        poll.stop();
        dialog->reject();
    });
    poll.start(20);
    QString name;
    EXPECT_FALSE(
        ZOpenFileDialog(QStringLiteral("Открыть файл"), QStringLiteral("Все файлы (*)"), QDir::tempPath(), name));
    ASSERT_FALSE(texts.isEmpty()) << "no file dialog was shown";
    EXPECT_TRUE(texts.contains(QStringLiteral("Открыть"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
}
