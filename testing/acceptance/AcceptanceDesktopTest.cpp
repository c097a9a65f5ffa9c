// The program on a desktop without an office suite or a browser: an export
// is kept, the user told where it lies and offered to save it elsewhere;
// the user guide shows in the program's own help window, from the menu, by
// F1 and by a dialog's help button, its links followed there.
#include "testing/TestBrowser.h"
#include "testing/acceptance/CardRoads.h"
#include "testing/acceptance/NoPrograms.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using AcceptanceDesktop = CardRoads;

TEST_F(AcceptanceDesktop, AnExportWithNoProgramForItsTypeIsKeptItsPlaceSaidAndSavedAs)
{
    // The extract is printed for a patient with two diagnoses, found in the list by family and
    // birth date.
    const qint64 cd = PatientWithTwoDiagnoses();
    const auto [family, birth] = PatientOf(cd);
    // With this in scope, the test expects the program to ask for a handler only for the ODT type,
    // as checked after the run.
    TNoPrograms desktop;
    QTemporaryDir out;
    const QString copy = out.filePath(QStringLiteral("выписка.odt"));
    QString written;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        FindPatient(patients, family, birth);
        Press(patients, QStringLiteral("Выписка"));
        const QPointer<QWidget> extract = WaitWindow(QStringLiteral("ВЫПИСКА"));
        ASSERT_TRUE(extract);
        Press(extract, QStringLiteral("Печать"));
        QPointer<QWidget> preview;
        // The preview is taken as the modal window once it has a PDF button; each try reassigns
        // it, so a modal window without that button is passed over.
        ASSERT_TRUE(WaitFor(
            [&] {
                preview = ModalWindow();
                return preview && Button(preview, QStringLiteral("PDF"));
            },
            QStringLiteral("the extract's preview")));
        PressTool(preview, QStringLiteral("Выгрузить в документ ODT"));

        const TMessageText told = WaitMessage();
        ASSERT_TRUE(told.Text.startsWith(kSavedPrefix)) << told.Text.toStdString();
        // The saved path is the text after the prefix up to the first line break, trimmed: a
        // message "prefix /home/u/x.odt\nmore" gives "/home/u/x.odt".
        written = told.Text.mid(kSavedPrefix.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
        EXPECT_FALSE(told.Text.contains(QStringLiteral("MS "))) << told.Text.toStdString();
        // The offer lists no office program, and its two buttons are in this order.
        EXPECT_EQ(told.Buttons, QStringList({QStringLiteral("Сохранить как..."), QStringLiteral("OK")}));

        AnswerMessage(QStringLiteral("Сохранить как..."));
        const QString dialog = QStringLiteral("Сохранить как");
        ASSERT_TRUE(WaitWindow(dialog));
        Type(copy);
        Key(Qt::Key_Return);
        // A completion list open under the name takes the first Enter.
        if (!WaitClosed(dialog, 2000))
            Key(Qt::Key_Return);
        // The second message names the copy's path exactly, so the save went to the typed name and
        // not to a completion.
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, kSavedPrefix + copy);
        CloseBox(preview);
        // The preview counts as closed whether it was deleted or only hidden.
        WaitFor([&] { return preview.isNull() || !preview->isVisible(); }, QStringLiteral("the preview to close"));
        Press(extract, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("ВЫПИСКА"));
    });

    // One lookup, for the ODT type and nothing else, after which the program kept the file itself.
    EXPECT_EQ(desktop.Asked(), QStringList{QStringLiteral("application/vnd.oasis.opendocument.text")});
    // Both the kept export and its copy must open and start with "PK", the zip signature every ODF
    // package begins with.
    for (const QString &file : {written, copy}) {
        QFile document(file);
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_TRUE(document.read(2) == "PK") << file.toStdString() << " is not an ODF document";
    }
    // Only the kept export needs removing here; the copy goes with the temporary directory.
    QFile::remove(written);
}

TEST_F(AcceptanceDesktop, HelpShowsInTheProgramsOwnWindowFromTheMenuF1AndAHelpButton)
{
    // Any link handed to the outside browser lands in Opened, so an empty list at the end means
    // every page showed in the program's own window.
    TTestBrowser browser;
    const QString contents = QStringLiteral("Помощь: Руководство пользователя — Велмора 6JD");
    const QString patientsPage = QStringLiteral("Помощь: Список пациентов — Велмора 6JD");
    const QString reportsPage = QStringLiteral("Помощь: Отчеты — Велмора 6JD");

    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Помощь"), QStringLiteral("Содержание")});
        QPointer<QWidget> help = WaitWindow(contents);
        ASSERT_TRUE(help);
        // A link of the contents leads to its page in the same window.
        const QPointer<QTextBrowser> page =
            Gui([&] { return QPointer<QTextBrowser>(help->findChild<QTextBrowser *>()); });
        ASSERT_TRUE(page);
        const QPoint link = Gui([&] {
            QTextCursor at = page->document()->find(QStringLiteral("Список пациентов"));
            // Three characters into the found text puts the cursor inside the link, so the centre
            // of its rectangle falls on the link and not on its edge.
            at.setPosition(at.selectionStart() + 3);
            return page->cursorRect(at).center();
        });
        // cursorRect gives viewport coordinates, hence the click goes to the viewport and not to
        // the browser widget.
        Click(Gui([&] { return QPointer<QWidget>(page->viewport()); }), link);
        EXPECT_TRUE(WaitWindow(patientsPage));
        // "Назад" returns to the contents, so the link's page joined the window's history.
        Press(help, QStringLiteral("Назад"));
        EXPECT_TRUE(WaitWindow(contents));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(WaitClosed(contents));

        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        // F1 over the patients list opens the help at that list's page, not at the contents.
        Key(Qt::Key_F1);
        help = WaitWindow(patientsPage);
        ASSERT_TRUE(help);
        Press(help, QStringLiteral("Закрыть"));
        EXPECT_TRUE(WaitClosed(patientsPage));
        CloseBox(patients);
        WaitClosed(kPatients);

        // Over a modal dialog the help window answers too.
        OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Форма №7")});
        const QPointer<QWidget> dialog = WaitWindow(QStringLiteral("Форма №7"));
        ASSERT_TRUE(dialog);
        Press(dialog, QStringLiteral("Помощь"));
        help = WaitWindow(reportsPage);
        ASSERT_TRUE(help);
        // From a page reached by a dialog's button, "Содержание" still leads to the contents in
        // the same window.
        Press(help, QStringLiteral("Содержание"));
        EXPECT_TRUE(WaitWindow(contents));
        Press(help, QStringLiteral("Закрыть"));
        EXPECT_TRUE(WaitClosed(contents));
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Форма №7"));
    });

    EXPECT_TRUE(browser.Opened.isEmpty()) << browser.Opened.value(0).toString().toStdString();
}

} // namespace
