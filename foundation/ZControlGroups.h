#pragma once
// Routines that enable, show, clear or focus whole groups of controls.
#include <QList>
#include <functional>
#include <typeinfo>

// Classes are tested exactly, never their subclasses. Panels are plain
// QWidget and QFrame containers, labels QLabel, memos QPlainTextEdit.

class QObject;
class QTabWidget;
class QWidget;

// Whether the object is of the class itself, not of a subclass; false for none.
template <typename T>
bool ZIsExactly(const QObject *object)
{
    return object && typeid(*object) == typeid(T);
}

void ZEnableAndFocus(QWidget *control);
void ZFocusControl(QWidget *control);
void ZFocusGridOrControl(bool toGrid, QWidget *grid, QWidget *control);
void ZSetActivePageAndFocus(QWidget *control, QTabWidget *pageControl, QWidget *tabSheet);
// No caller in this program; kept as part of the unit's named interface.
void ZSetPanelEnabled(QWidget *panel, bool on);
void ZEnableControls(const QList<QWidget *> &controls, bool on);
void ZEnableChildControls(QWidget *container, bool on, bool all);
// Every direct child but the labels, each on or off as enabledOf says.
void ZEnableChildControls(QWidget *container, const std::function<bool(const QWidget *)> &enabledOf);
void ZEnableChildControlsDeep(QWidget *container, bool on);
void ZShowChildControls(QWidget *container, bool visible);
void ZShowChildControlsExcept(QWidget *panel, bool visible, const QList<QWidget *> &except);
void ZClearControl(QWidget *control);
void ZClearControls(const QList<QWidget *> &controls);
void ZClearChildControls(QWidget *container);
// Whether a control holds no value: an edit of blanks, a combo box without
// a current item, an empty memo, an unchecked check box or radio button;
// any other class counts as empty.
bool ZIsControlEmpty(const QWidget *control);
// Whether every direct child of the panel is empty.
bool ZIsPanelEmpty(const QWidget *panel);
