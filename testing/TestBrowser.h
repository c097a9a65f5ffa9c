#pragma once
// The desktop's browser replaced for a test: the local files the program
// asks it to open are recorded, and none is opened.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class TTestBrowser : public QObject
{
    Q_OBJECT
public:
    TTestBrowser() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TTestBrowser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    TTestBrowser(const TTestBrowser &) = delete;
    TTestBrowser &operator=(const TTestBrowser &) = delete;

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl &url) { Opened << url; }
};
