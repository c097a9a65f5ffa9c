// The help routine: every topic leads to a page and section of the built
// guide, F1 shows the topic of the window that has the focus in the
// program's own help window, and a missing guide is named rather than
// opened.
#include "session/ZHelpGuide.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZHelp.h"
#include "session/ZHelpWindow.h"
#include "testing/TestBrowser.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

TEST(Help, EveryTopicLeadsToAPageAndSectionOfTheBuiltGuide)
{
    ASSERT_FALSE(ZHelpTopics().isEmpty());
    for (const qint32 topic : ZHelpTopics()) {
        SCOPED_TRACE(topic);
        // Each topic's URL points to a local page that must exist and be marked Russian. When the
        // URL has a fragment, the page must hold an element with that id.
        const QUrl url = ZHelpUrl(topic);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toLocalFile().toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"ru\"")));
        if (url.hasFragment()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())));
        }
    }
    // An unknown topic falls back to the guide's index page.
    EXPECT_EQ(ZHelpUrl(-7).fileName(), QStringLiteral("index.html"));
    EXPECT_TRUE(ZHelpFolder().endsWith(QStringLiteral("/Help/VmHelp6JD")));
}

// Every picture a page of the built guide names lies beside it and is an
// image, so the help window shows no broken picture.
TEST(Help, EveryPictureThePagesNameLiesBesideThem)
{
    const QDir guide(ZHelpFolder());
    const QStringList pages = guide.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty()) << guide.path().toStdString();
    // Matches only double-quoted src attributes directly after <img; the capture is the path
    // relative to the guide folder.
    const QRegularExpression picture(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    for (const QString &name : pages) {
        QFile page(guide.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        for (const QRegularExpressionMatch &match : picture.globalMatch(html)) {
            ++pictures;
            // QImage is null when the file is missing or is not a readable image.
            EXPECT_FALSE(QImage(guide.filePath(match.captured(1))).isNull())
                << name.toStdString() << ": " << match.captured(1).toStdString();
        }
    }
    // Fails when no picture is found at all, so an empty guide or a pattern that no longer matches
    // cannot pass silently.
    EXPECT_GT(pictures, 0);
}

namespace {

// The help windows open now.
QList<TZHelpWindow *> HelpWindows()
{
    // Only visible top-level help windows count, so closed ones still awaiting deletion are left
    // out.
    QList<TZHelpWindow *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<TZHelpWindow *>(w); help && help->isVisible())
            windows << help;
    return windows;
}

void CloseHelpWindows()
{
    for (TZHelpWindow *w : HelpWindows())
        w->close();
    // Delivers the pending deferred deletions, so closed windows are gone before the next count.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes a minimal UTF-8 page in the guide's own form, lang ru and a title; the help window shows
// that title in its caption.
void WritePage(const QString &AFile, const QString &ATitle, const QString &ABody)
{
    QFile page(AFile);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body>%2</body></html>")
            .arg(ATitle, ABody)
            .toUtf8());
}

} // namespace

TEST(Help, F1ShowsTheTopicOfTheFocusedWindowOrTheContentsInTheProgramsOwnWindow)
{
    TTestBrowser browser;
    // Routes help requests to the program's own window. The browser records any page handed
    // outside, and that list must stay empty.
    TZHelpRoutine previous = ZSetHelpRoutine([](qint32 topic) { ZOpenHelpPage(topic); });
    TZHelpKey helpKey;
    // Installed on the whole application, so F1 pressed in any widget reaches the filter.
    qApp->installEventFilter(&helpKey);
    // F1 in a field of a window with the topic, or of one without any.
    QList<QUrl> shown;
    // First with a topic set on the window, then with none, which must lead to the contents page.
    for (const std::optional<qint32> topic : {std::optional<qint32>(htDiagnosis), std::optional<qint32>()}) {
        QDialog window;
        if (topic)
            ZSetHelpContext(&window, *topic);
        auto *edit = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(edit);
        window.show();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        // Still one window after the second F1, so the help window is reused or replaced rather
        // than joined by another.
        ASSERT_EQ(HelpWindows().size(), 1);
        shown << HelpWindows().first()->Page();
    }
    qApp->removeEventFilter(&helpKey);
    ZSetHelpRoutine(std::move(previous));
    CloseHelpWindows();

    EXPECT_EQ(shown, (QList<QUrl>{ZHelpUrl(htDiagnosis), ZHelpUrl(htContents)}));
    EXPECT_TRUE(browser.Opened.isEmpty());
}

// The page with its pictures; a click on a link leads to the other page's
// section, "Назад" back again; over a modal window the help window belongs
// to it, so that it takes input while the modal window is open.
TEST(Help, TheHelpWindowShowsPicturesFollowsLinksAndAnswersOverAModalWindow)
{
    TTestBrowser browser;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("VmHelp6JD"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/img")));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/img/window.png")));
    // Much wider than the viewport at a ratio of 8:1, which the height check below relies on.
    QImage wide(2400, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(folder + QStringLiteral("/img/wide.png")));
    WritePage(folder + QStringLiteral("/index.html"), QStringLiteral("Содержание"),
              QStringLiteral("<p><a href=\"card.html#diagnosis\">Диагнозы</a></p><img src=\"img/window.png\">"
                             "<figure><img src=\"img/wide.png\"><figcaption>Окно</figcaption></figure>"));
    WritePage(folder + QStringLiteral("/card.html"), QStringLiteral("Регистрационная карта"),
              QStringLiteral("<h2 id=\"diagnosis\">Диагноз</h2>"));

    // Opens the guide in the temporary folder instead of the built one.
    ZOpenHelpPage(htContents, folder);
    ASSERT_EQ(HelpWindows().size(), 1);
    TZHelpWindow *help = HelpWindows().first();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Помощь: Содержание"));
    const QImage shown =
        help->Browser()->document()->resource(QTextDocument::ImageResource, QUrl("img/window.png")).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(40, 30));
    // Each picture stands alone in its centred line, the wide one scaled
    // down to the page's width in its proportions.
    int pictures = 0;
    const int room = help->Browser()->viewport()->width();
    for (QTextBlock block = help->Browser()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            ++pictures;
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            // A picture alone in its block leaves the single object replacement character as the
            // block's text.
            EXPECT_EQ(block.text(), QString(QChar::ObjectReplacementCharacter)) << image.name().toStdString();
            EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            EXPECT_LE(image.width(), room) << image.name().toStdString();
            if (image.name() == QLatin1String("img/wide.png")) {
                EXPECT_GT(image.width(), room / 2);
                // The proportions are kept: a shown width w gives a height of w/8, within one
                // pixel.
                EXPECT_NEAR(image.height(), image.width() / 8, 1);
            }
        }
    }
    EXPECT_EQ(pictures, 2);

    QTextCursor link = help->Browser()->document()->find(QStringLiteral("Диагнозы"));
    ASSERT_FALSE(link.isNull());
    // Moves the cursor three characters into the link, so the centre of its rectangle lies on the
    // link text.
    link.setPosition(link.selectionStart() + 3);
    QTest::mouseClick(help->Browser()->viewport(), Qt::LeftButton, {}, help->Browser()->cursorRect(link).center());
    EXPECT_EQ(help->Page().fileName(), QStringLiteral("card.html"));
    EXPECT_EQ(help->Page().fragment(), QStringLiteral("diagnosis"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Помощь: Регистрационная карта"));
    QPushButton *back = nullptr;
    for (QPushButton *b : help->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Назад"))
            back = b;
    ASSERT_TRUE(back && back->isEnabled());
    back->click();
    EXPECT_EQ(help->Page().fileName(), QStringLiteral("index.html"));

    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    // Opened while a modal dialog is active, the help window is made a child of that dialog, so it
    // still takes input. Sending the deferred deletes clears any earlier window before the count.
    ZOpenHelpPage(htContents, folder);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(HelpWindows().size(), 1);
    EXPECT_EQ(HelpWindows().first()->parentWidget(), &modal);
    CloseHelpWindows();
    EXPECT_TRUE(browser.Opened.isEmpty());
}

TEST(Help, AMissingGuideNamesTheFolderItLookedIn)
{
    TTestBrowser browser;
    TZRecordingMessageSink sink;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("VmHelp6JD"));

    // The folder is never created, so the guide is missing. Nothing goes to the browser, and the
    // one message names the folder.
    ZOpenHelpPage(htReportDialog, folder);

    EXPECT_TRUE(browser.Opened.isEmpty());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().at(0).Text.contains(folder)) << sink.Shown().at(0).Text.toStdString();
}
