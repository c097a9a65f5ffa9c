#pragma once
// Font records and the routines that give every editor the same fonts.
#include <QColor>
#include <QList>
#include <QString>

class QWidget;
struct QMetaObject;

enum TZFontPitch : quint8 { fpDefault = 0, fpFixed = 1, fpVariable = 2 };
enum TZFontStyleBit : quint8 { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };

struct TZFontInfo
{
    quint8 CharSet = 1; // the default character set
    QColor Color = QColor(Qt::black);
    QString Name; // empty: the record was never loaded
    quint8 Pitch = fpDefault;
    qint32 Size = 0;  // points, scaled to a 96-dpi screen
    quint8 Style = 0; // TZFontStyleBit
};

// Fills a record; the size is stored scaled so that fonts keep their pixel
// size on screens that are not 96 dpi.
void ZLoadFontInfo(TZFontInfo &info, quint8 charSet, const QColor &color, const QString &name, quint8 pitch,
                   qint32 size, quint8 style);
// Gives a widget the record's font and colour; an unloaded record changes nothing.
void ZSetFont(QWidget *widget, const TZFontInfo &info);
// Labels, edits, combo boxes, buttons, panels, memos and grids get the font;
// a page control gives it to each page; other controls are left alone.
void ZSetFontOfControl(QWidget *control, const TZFontInfo &info);
// No caller in this program; these are kept as part of the unit's named interface.
void ZSetFontOfControls(const QList<QWidget *> &controls, const TZFontInfo &info);
void ZSetFontOfMemos(const TZFontInfo &info, const QList<QWidget *> &memos);
// Every child of the form whose class is exactly one of the classes.
void ZSetFontOfComponentsOfClass(QWidget *form, const TZFontInfo &info, const QList<const QMetaObject *> &classes);
void ZSetFontOfDateEdits(QWidget *form, const TZFontInfo &info);

// The program's fonts: unloaded records, so forms keep the style's own fonts.
extern const TZFontInfo ZFontInfo_Control;
extern const TZFontInfo ZFontInfo_Label;
extern const TZFontInfo ZFontInfo_DateEdit;
