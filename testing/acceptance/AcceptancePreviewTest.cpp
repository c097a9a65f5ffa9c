// The preview of a report of the reports library, loaded by the program as
// for every report, when its PDF cannot be written where the clerk typed
// it: the reason is shown, the preview stays open and the program goes on,
// so that the next try into a good folder writes the file.
#include "testing/acceptance/CardRoads.h"
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using AcceptancePreview = CardRoads;

TEST_F(AcceptancePreview, APdfIntoAFolderThatDoesNotExistIsToldAndTheNextTryWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString slip = out.filePath(QStringLiteral("Reprots/form.pdf"));
    const QString good = out.filePath(QStringLiteral("form.pdf"));
    const QString title = QStringLiteral("Форма №7");
    TMessageText told;
    bool openAfterwards = false;
    QString written;

    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Отчеты"), title});
        const QPointer<QWidget> dialog = WaitWindow(title);
        ASSERT_TRUE(dialog);
        TypeInto(dialog, QStringLiteral("Год:"), QStringLiteral("2024"));
        Press(dialog, QStringLiteral("Отчет"));
        const QPointer<QWidget> preview = WaitPreview();
        ASSERT_TRUE(preview);

        ASSERT_TRUE(TypePdfFileOf(preview, slip));
        told = AnswerMessage(QStringLiteral("OK"));
        openAfterwards = Gui([&] { return preview && preview->isVisible(); });

        written = ExportPreviewToPdf(good);
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(title);
    });

    EXPECT_TRUE(told.Text.contains(QStringLiteral("Не удалось создать файл PDF ") + slip)) << told.Text.toStdString();
    EXPECT_TRUE(told.Text.contains(QStringLiteral("Папка %1 не найдена").arg(out.filePath(QStringLiteral("Reprots")))))
        << told.Text.toStdString();
    EXPECT_FALSE(told.Text.contains(QStringLiteral("Фатальная ошибка"))) << told.Text.toStdString();
    EXPECT_TRUE(openAfterwards);
    EXPECT_FALSE(QFileInfo::exists(slip));
    EXPECT_TRUE(written.contains(QStringLiteral("за год:"))) << written.left(400).toStdString();
}

} // namespace
