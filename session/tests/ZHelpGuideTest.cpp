// The help routine: every topic leads to a page and section of the built
// guide, F1 opens the topic of the window that has the focus, and a missing
// guide is named rather than opened.
#include "session/ZHelpGuide.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZHelp.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Takes the place of the desktop's browser.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    TUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened << url; }
};

} // namespace

TEST(Help, EveryTopicLeadsToAPageAndSectionOfTheBuiltGuide)
{
    ASSERT_FALSE(ZHelpTopics().isEmpty());
    for (const qint32 topic : ZHelpTopics()) {
        SCOPED_TRACE(topic);
        const QUrl url = ZHelpUrl(topic);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toLocalFile().toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"ru\"")));
        if (url.hasFragment()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())));
        }
    }
    EXPECT_EQ(ZHelpUrl(-7).fileName(), QStringLiteral("index.html"));
    EXPECT_TRUE(ZHelpFolder().endsWith(QStringLiteral("/Help/VmHelp6JD")));
}

TEST(Help, F1OpensTheTopicOfTheFocusedWindowOrTheContents)
{
    TUrlRecorder browser;
    TZHelpRoutine previous = ZSetHelpRoutine([](qint32 topic) { ZOpenHelpPage(topic); });
    TZHelpKey helpKey;
    qApp->installEventFilter(&helpKey);
    // F1 in a field of a window with the topic, or of one without any.
    for (const std::optional<qint32> topic : {std::optional<qint32>(htCard), std::optional<qint32>()}) {
        QDialog window;
        if (topic)
            ZSetHelpContext(&window, *topic);
        auto *edit = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(edit);
        window.show();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
    }
    qApp->removeEventFilter(&helpKey);
    ZSetHelpRoutine(std::move(previous));

    EXPECT_EQ(browser.Opened, (QList<QUrl>{ZHelpUrl(htCard), ZHelpUrl(htContents)}));
}

TEST(Help, AMissingGuideNamesTheFolderItLookedIn)
{
    TUrlRecorder browser;
    TZRecordingMessageSink sink;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("VmHelp6JD"));

    ZOpenHelpPage(htReportDialog, folder);

    EXPECT_TRUE(browser.Opened.isEmpty());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().at(0).Text.contains(folder)) << sink.Shown().at(0).Text.toStdString();
}

#include "ZHelpGuideTest.moc"
