#pragma once
// Closes every modal window as soon as its loop runs and remembers the
// class of each, so that a test can open a function's windows from the
// menu without anyone answering them.
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

class TModalCloser
{
public:
    TModalCloser()
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { CloseActive(); });
        FTimer.start();
    }

    QStringList Shown;

private:
    void CloseActive()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        Shown << QString::fromLatin1(dialog->metaObject()->className());
        dialog->reject();
    }

    QTimer FTimer;
};
