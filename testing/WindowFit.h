#pragma once
// Whether a window fits a 1280 x 800 screen as it first opens: its size, its
// buttons inside it (not cut by the panels around them; buttons in a
// scrolling area are reached by scrolling) and its combo boxes wide enough
// for their longest item.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QWidget>

inline const QSize ZFitScreen(1280, 800);

inline bool ZInScrollingArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(w->parentWidget())
            && w == static_cast<const QAbstractScrollArea *>(w->parentWidget())->viewport())
            return true;
    return false;
}

// The part of a widget that its window shows, in the window's coordinates.
inline QRect ZShownRect(const QWidget *widget, const QWidget *window)
{
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return shown & window->rect();
}

// What does not fit, one line each; empty when the window fits.
inline QStringList ZWindowFitProblems(QWidget *window)
{
    QStringList problems;
    if (window->width() > ZFitScreen.width() || window->height() > ZFitScreen.height())
        problems << QStringLiteral("window %1 x %2").arg(window->width()).arg(window->height());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || ZInScrollingArea(button, window))
            continue;
        if (ZShownRect(button, window).size() != button->size())
            problems << QStringLiteral("button cut: ")
                            + (button->text().isEmpty() ? button->objectName() : button->text());
    }
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (combo->isVisibleTo(window) && !combo->isEditable() && combo->count() > 0
            && combo->width() < combo->sizeHint().width())
            problems << QStringLiteral("combo box cut: %1 (%2 of %3 px)")
                            .arg(combo->currentText())
                            .arg(combo->width())
                            .arg(combo->sizeHint().width());
    }
    return problems;
}

// Whether a label shows less than its text: one line wider than the label,
// wrapped lines taller than it, or the label cut by the panels around it.
inline bool ZIsLabelCut(const QLabel &label)
{
    const bool cut = label.wordWrap()
                         ? label.heightForWidth(label.width()) > label.height()
                         : label.fontMetrics().horizontalAdvance(label.text()) > label.contentsRect().width();
    return cut || ZShownRect(&label, label.window()).size() != label.size();
}

// Whether a one-line field shows less than its text: the text wider than
// the room its frame and inner margins leave, or the field cut by the
// panels around it.
inline bool ZIsEditCut(const QLineEdit &edit)
{
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    const QMargins margins = edit.textMargins();
    const int room = edit.width() - 2 * frame - 5 - margins.left() - margins.right();
    return edit.fontMetrics().horizontalAdvance(edit.text()) > room
           || ZShownRect(&edit, edit.window()).size() != edit.size();
}
