/*
 * Acts on a container's direct children, except ZEnableChildControlsDeep, which recurses into
 * plain panels and group boxes. Class tests use ZIsExactly, so a subclass never takes a branch
 * meant for its base. For example, a QComboBox subclass other than TZComboBox is neither cleared
 * nor counted as a combo box.
 */
#include "foundation/ZControlGroups.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

namespace {

bool ZIsPanel(const QObject *object)
{
    // Only exact QWidget or QFrame count as panels. A QLabel derives from QFrame but is not a
    // panel, and neither is a QGroupBox.
    return ZIsExactly<QWidget>(object) || ZIsExactly<QFrame>(object);
}

QList<QWidget *> ZDirectChildren(QWidget *container)
{
    // Controls nested inside child panels are not returned here.
    return container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

} // namespace

void ZEnableAndFocus(QWidget *control)
{
    if (!control)
        return;
    // A disabled widget does not take focus, so it is enabled first.
    if (!control->isEnabled())
        control->setEnabled(true);
    control->setFocus();
}

void ZFocusControl(QWidget *control)
{
    ZEnableAndFocus(control);
}

void ZFocusGridOrControl(bool toGrid, QWidget *grid, QWidget *control)
{
    ZEnableAndFocus(toGrid ? grid : control);
}

void ZSetActivePageAndFocus(QWidget *control, QTabWidget *pageControl, QWidget *tabSheet)
{
    // The page is shown before anything is focused, because a widget on a hidden page cannot take
    // focus. The tab sheet is focused first so that the control ends up with the focus.
    if (pageControl && tabSheet)
        pageControl->setCurrentWidget(tabSheet);
    ZEnableAndFocus(tabSheet);
    ZEnableAndFocus(control);
}

void ZSetPanelEnabled(QWidget *panel, bool on)
{
    if (panel)
        panel->setEnabled(on);
}

void ZEnableControls(const QList<QWidget *> &controls, bool on)
{
    for (QWidget *control : controls)
        if (control)
            control->setEnabled(on);
}

void ZEnableChildControls(QWidget *container, bool on, bool all)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container))
        if (all || !ZIsExactly<QLabel>(child))
            child->setEnabled(on);
}

void ZEnableChildControls(QWidget *container, const std::function<bool(const QWidget *)> &enabledOf)
{
    for (QWidget *child : ZDirectChildren(container))
        if (!ZIsExactly<QLabel>(child))
            child->setEnabled(enabledOf(child));
}

void ZEnableChildControlsDeep(QWidget *container, bool on)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container)) {
        if (ZIsExactly<QLabel>(child))
            continue;
        // Panels and group boxes keep their own state while their contents are switched, and
        // labels at every depth are left alone.
        if (ZIsPanel(child) || ZIsExactly<QGroupBox>(child))
            ZEnableChildControlsDeep(child, on);
        else
            child->setEnabled(on);
    }
}

void ZShowChildControls(QWidget *container, bool visible)
{
    if (!container)
        return;
    for (QWidget *child : ZDirectChildren(container))
        child->setVisible(visible);
}

void ZShowChildControlsExcept(QWidget *panel, bool visible, const QList<QWidget *> &except)
{
    if (!panel)
        return;
    for (QWidget *child : ZDirectChildren(panel))
        if (!except.contains(child))
            child->setVisible(visible);
}

void ZClearControl(QWidget *control)
{
    if (!control)
        return;
    // TZComboBox needs its own branch because the exact QComboBox test does not match it. Its
    // items are also emptied through ZClear before it is deselected.
    if (ZIsExactly<TZComboBox>(control)) {
        auto *combo = static_cast<TZComboBox *>(control);
        combo->ZClear();
        combo->setCurrentIndex(-1);
    } else if (ZIsExactly<QComboBox>(control)) {
        static_cast<QComboBox *>(control)->setCurrentIndex(-1);
    } else if (ZIsExactly<TZMaskEdit>(control) || ZIsExactly<TZMaskEditSDate>(control)) {
        // Both mask edit classes are cleared through their shared TZCustomMaskEdit base.
        static_cast<TZCustomMaskEdit *>(control)->Clear();
    } else if (ZIsExactly<QLineEdit>(control)) {
        static_cast<QLineEdit *>(control)->clear();
    } else if (ZIsExactly<QPlainTextEdit>(control)) {
        static_cast<QPlainTextEdit *>(control)->clear();
    } else if (ZIsExactly<QCheckBox>(control)) {
        static_cast<QCheckBox *>(control)->setCheckState(Qt::Unchecked);
    } else if (ZIsExactly<QRadioButton>(control)) {
        // A radio button of an exclusive group cannot be unchecked directly.
        auto *radio = static_cast<QRadioButton *>(control);
        const bool exclusive = radio->autoExclusive();
        // The earlier exclusivity is restored afterwards, so the button still belongs to its
        // group.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(exclusive);
    }
}

void ZClearControls(const QList<QWidget *> &controls)
{
    for (QWidget *control : controls)
        ZClearControl(control);
}

void ZClearChildControls(QWidget *container)
{
    if (!container)
        return;
    // Classes that ZClearControl does not list, including nested panels, are left unchanged, and
    // nothing is cleared recursively.
    for (QWidget *child : ZDirectChildren(container))
        ZClearControl(child);
}

bool ZIsControlEmpty(const QWidget *control)
{
    if (ZIsExactly<QLineEdit>(control))
        return static_cast<const QLineEdit *>(control)->text().trimmed().isEmpty();
    if (ZIsExactly<TZMaskEdit>(control) || ZIsExactly<TZMaskEditSDate>(control))
        return static_cast<const TZCustomMaskEdit *>(control)->IsEmpty();
    if (ZIsExactly<QComboBox>(control) || ZIsExactly<TZComboBox>(control))
        return static_cast<const QComboBox *>(control)->currentIndex() < 0;
    if (ZIsExactly<QPlainTextEdit>(control))
        return static_cast<const QPlainTextEdit *>(control)->toPlainText().isEmpty();
    if (ZIsExactly<QCheckBox>(control) || ZIsExactly<QRadioButton>(control))
        return !static_cast<const QAbstractButton *>(control)->isChecked();
    // Any other class, including a null control, counts as empty, so labels and nested panels
    // never make a panel non-empty.
    return true;
}

bool ZIsPanelEmpty(const QWidget *panel)
{
    const QList<QWidget *> controls = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // all_of over no children is true, so a panel without children counts as empty.
    return std::all_of(controls.begin(), controls.end(), [](const QWidget *c) { return ZIsControlEmpty(c); });
}
