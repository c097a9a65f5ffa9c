// Every window that the main menu opens fits a 1280 x 800 screen at its
// first opening with all its buttons inside it (taller contents scroll),
// and F1 in it opens its own page of the guide. With VM_HELP_PICTURES
// naming a folder (the guide's img/ in the sources) the run also takes the
// pictures of these windows for the guide there.
#include "programs/client/ZHelpTopics.h"
#include "programs/tests/ClientFixture.h"
#include "programs/tests/ModalCloser.h"
#include "session/ZHelpGuide.h"
#include "testing/WindowFit.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace {

struct TSeen
{
    QString Class;
    QStringList Problems;
    qint32 HelpTopic;
};

void SavePicture(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VM_HELP_PICTURES");
    const QDir pictures(folder);
    if (!folder.isEmpty() && pictures.mkpath(QStringLiteral(".")))
        window->grab().save(pictures.filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST_F(ClientStandin, EveryWindowOfTheMenuFitsTheScreenWithItsButtons)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ZLoadWindowHelpTopics();
    TfrmMain &form = *client->frmMain;
    form.FormActivate();
    form.show();
    SavePicture(&form, QStringLiteral("main"));
    form.hide();

    int opened = 0;
    for (const TZMenuItemInfo &info : ZMenuItems()) {
        const QString name = ZMenuItemName(info.Item);
        QAction *item = form.Item(info.Item);
        if (!groups->ZHasCommand(info.Item) || !item->isEnabled() || !item->isVisible() || name == "NContent"
            || name == "NExit")
            continue;
        SCOPED_TRACE(name.toStdString());
        QList<TSeen> seen;
        TModalCloser closer;
        closer.OnShown = [&](QDialog *dialog) {
            seen.append({QString::fromLatin1(dialog->metaObject()->className()), ZWindowFitProblems(dialog),
                         ZHelpContext(dialog)});
            if (seen.size() == 1)
                SavePicture(dialog, name);
        };
        form.ItemClick(info.Item);
        QCoreApplication::processEvents(); // a report item's dialog comes with its posted message
        ASSERT_FALSE(seen.isEmpty());
        for (const TSeen &window : seen) {
            SCOPED_TRACE(window.Class.toStdString());
            EXPECT_TRUE(window.Problems.isEmpty()) << window.Problems.join("; ").toStdString();
            // F1 there opens a page of its own in the built guide.
            EXPECT_NE(window.HelpTopic, htContents);
            EXPECT_TRUE(QFileInfo::exists(ZHelpUrl(window.HelpTopic).toLocalFile())) << window.HelpTopic;
        }
        sink.Clear();
        ++opened;
    }
    EXPECT_GE(opened, 20);
}
