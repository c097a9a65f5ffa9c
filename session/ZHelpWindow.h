#pragma once
// The program's own help window: the user guide's pages (plain HTML with
// links and pictures) shown in a text browser, so that help needs no
// browser on the desktop. One window at a time; it is kept over the modal
// window the user asked from, so that it answers while that window is open.
#include "session/ZHelpGuide.h"
#include <QUrl>
#include <QWidget>

class QTextBrowser;

class TZHelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TZHelpWindow(QWidget *AOwner = nullptr);

    // Shows the page (and the section its fragment names); the contents
    // button leads to the index page of the page's folder.
    void ShowPage(const QUrl &APage);
    QUrl Page() const;
    QTextBrowser *Browser() const { return FBrowser; }

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    // The page's width changed: its pictures are fitted again.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowTitle();
    // Each picture of the page in a centred paragraph of its own, scaled
    // down to the width the page shows.
    void FitPictures();

    QTextBrowser *FBrowser = nullptr;
};

// Shows the page in the help window: the open one when it belongs to the
// window on top, else a new one over it (and the other one closes).
TZHelpWindow *ZShowHelpWindow(const QUrl &APage);
// Shows the topic's page of the guide in the help window; when the guide is
// missing, an information box names the folder it was looked for in.
void ZOpenHelpPage(qint32 ATopic, const QString &AFolder = ZHelpFolder());
