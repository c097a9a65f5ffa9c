/*
 * Fills font records and applies them to widgets. ZSetFont sets family, size, pitch, style flags
 * and the text colour roles on one widget. The other routines choose which widgets get that
 * treatment: by widget kind, by exact class among a form's children, or from a given list.
 */
#include "foundation/ZFontProc.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include <QAbstractItemView>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>

// These are default-constructed, with an empty name and size 0, so ZSetFont returns at once for
// each of them.
const TZFontInfo ZFontInfo_Control{};
const TZFontInfo ZFontInfo_Label{};
const TZFontInfo ZFontInfo_DateEdit{};

void ZLoadFontInfo(TZFontInfo &info, quint8 charSet, const QColor &color, const QString &name, quint8 pitch,
                   qint32 size, quint8 style)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, 96 dpi is assumed, which leaves the size unchanged.
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    info.CharSet = charSet;
    info.Color = color;
    info.Name = name;
    info.Pitch = pitch;
    // At 120 dpi a 10-point size is stored as qRound(10 * 96 / 120) = 8; the dpi check keeps the
    // division away from zero.
    info.Size = dpi > 0 ? qRound(double(size) * 96 / dpi) : size;
    info.Style = style;
}

void ZSetFont(QWidget *widget, const TZFontInfo &info)
{
    // Only a record with neither name nor size counts as unloaded; either one alone applies the
    // whole record, colour and style included.
    if (!widget || (info.Name.isEmpty() && info.Size <= 0))
        return;
    QFont font = widget->font();
    if (!info.Name.isEmpty())
        font.setFamily(info.Name);
    if (info.Size > 0)
        font.setPointSize(info.Size);
    // Pitch and style replace the widget's own, so a loaded record with Style 0 clears any bold or
    // italic the widget had.
    font.setFixedPitch(info.Pitch == fpFixed);
    font.setBold(info.Style & fsBold);
    font.setItalic(info.Style & fsItalic);
    font.setUnderline(info.Style & fsUnderline);
    font.setStrikeOut(info.Style & fsStrikeOut);
    widget->setFont(font);
    // The colour goes to the roles that labels, editors and buttons draw their text with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, info.Color);
    palette.setColor(QPalette::Text, info.Color);
    palette.setColor(QPalette::ButtonText, info.Color);
    widget->setPalette(palette);
}

void ZSetFontOfControl(QWidget *control, const TZFontInfo &info)
{
    if (!control)
        return;
    // Only the pages get the font, through ZSetFont; the tab widget itself is not changed.
    if (auto *pages = qobject_cast<QTabWidget *>(control)) {
        for (int i = 0; i < pages->count(); ++i)
            ZSetFont(pages->widget(i), info);
        return;
    }
    // This is an exact class match, so a plain QFrame counts as a panel but a QFrame subclass does
    // not; the qobject_cast tests below also accept subclasses.
    const bool panel = control->metaObject() == &QFrame::staticMetaObject;
    if (panel || qobject_cast<QLabel *>(control) || qobject_cast<QLineEdit *>(control)
        || qobject_cast<TZComboBox *>(control) || qobject_cast<QPushButton *>(control)
        || qobject_cast<QAbstractItemView *>(control) || qobject_cast<QPlainTextEdit *>(control)
        || qobject_cast<QTextEdit *>(control))
        ZSetFont(control, info);
}

void ZSetFontOfControls(const QList<QWidget *> &controls, const TZFontInfo &info)
{
    for (QWidget *control : controls)
        ZSetFontOfControl(control, info);
}

void ZSetFontOfMemos(const TZFontInfo &info, const QList<QWidget *> &memos)
{
    for (QWidget *memo : memos)
        ZSetFont(memo, info);
}

void ZSetFontOfComponentsOfClass(QWidget *form, const TZFontInfo &info, const QList<const QMetaObject *> &classes)
{
    if (!form)
        return;
    // findChildren searches recursively, so nested children count too; the class match is exact,
    // so subclasses of a listed class are skipped.
    for (QWidget *child : form->findChildren<QWidget *>())
        if (classes.contains(child->metaObject()))
            ZSetFontOfControl(child, info);
}

void ZSetFontOfDateEdits(QWidget *form, const TZFontInfo &info)
{
    if (!form)
        return;
    // Exact class match; ZSetFont is called directly, so no widget-kind filter applies.
    for (QWidget *child : form->findChildren<QWidget *>())
        if (child->metaObject() == &TZMaskEditSDate::staticMetaObject)
            ZSetFont(child, info);
}
