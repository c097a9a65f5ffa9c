#pragma once
// Work that only shows on a widget (a grid's columns, the texts of a row's
// details): done at once while the widget is visible, else once when it
// next shows, so that a page nobody looks at costs nothing at each reload.
#include <QObject>
#include <functional>

class QWidget;

class TZWhenShown : public QObject
{
public:
    // Owned by AWidget.
    TZWhenShown(QWidget *AWidget, std::function<void()> AWork);

    // Does the work now, or when the widget shows.
    void Request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWidget;
    std::function<void()> FWork;
    bool FPending = false;
};
