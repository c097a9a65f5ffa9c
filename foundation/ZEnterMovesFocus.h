#pragma once
// "Enter moves the focus": Return or the keypad's Enter that no control took
// moves the focus on as Tab does. Installed on a window it sees the keys its
// controls leave to it; Watch adds a control whose Enter it takes first.
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// A combo box whose list is dropped down: Enter and Esc belong to the list.
bool ZIsComboListOpen(const QWidget *AControl);

struct TZEnterOptions
{
    // Controls in which Enter stays theirs (grids, lists, multi-line editors):
    // the key goes on to the window's own handling.
    QList<const QWidget *> Keep = {};
    // Controls in which Enter does something else than moving on (presses a
    // button, ends the dialog).
    QHash<const QWidget *, std::function<void()>> Actions = {};
    // Enter with any of these held is left alone.
    Qt::KeyboardModifiers Refused = {};
};

class TZEnterMovesFocus : public QObject
{
public:
    TZEnterMovesFocus(QWidget *AWindow, TZEnterOptions AOptions);

    // Takes Enter in the control before the control itself does.
    void Watch(QWidget *AControl);
    // Takes Enter meant for AControl, for a window whose own key handling
    // sees the keys before its controls do; true when the key was taken.
    bool Take(const QWidget *AControl, const QKeyEvent *AKey);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    TZEnterOptions FOptions;
};

// Installs the filter on the window; the window owns it. Enter on the
// window's push buttons moves on too: no button takes it for a press.
TZEnterMovesFocus *ZEnterMovesFocus(QWidget *AWindow, TZEnterOptions AOptions = {});
