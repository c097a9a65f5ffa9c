#pragma once
// Closes every modal window as soon as its loop runs and remembers the
// class of each, so that a test can open a function's windows from the
// menu without anyone answering them.
#include "testing/TestWait.h"
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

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
    // Looks at each window before it is closed.
    std::function<void(QDialog *)> OnShown;

private:
    void CloseActive()
    {
        auto *dialog = static_cast<QDialog *>(VmTest::ActiveModal(QDialog::staticMetaObject));
        if (!dialog)
            return;
        if (dialog == FLast) {
            // A window that refuses to be cancelled (it asks about its
            // changes) ends its modal loop all the same.
            dialog->QDialog::done(QDialog::Rejected);
            return;
        }
        FLast = dialog;
        QObject::connect(
            dialog, &QDialog::finished, dialog, [this] { FLast = nullptr; }, Qt::SingleShotConnection);
        Shown << QString::fromLatin1(dialog->metaObject()->className());
        if (OnShown)
            OnShown(dialog);
        dialog->reject();
    }

    QPointer<QDialog> FLast;

    QTimer FTimer;
};
