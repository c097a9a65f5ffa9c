/*
 * Checks that a loaded TZFontInfo applies font and text colour only to controls whose class
 * exactly matches a given metaobject, that date edits get it through their own call, and that a
 * default record changes nothing.
 */
#include "foundation/ZFontProc.h"
#include "foundation/ZMask.h"
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ZFontProc, FontsGoToControlsOfExactlyTheNamedClasses)
{
    TZFontInfo info;
    ZLoadFontInfo(info, 1, QColor(Qt::darkBlue), QStringLiteral("DejaVu Sans Mono"), fpFixed, 13, fsBold | fsItalic);
    EXPECT_EQ(info.Size, 13); // the offscreen screen has 96 dpi

    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *masked = new TZMaskEdit(&form);
    auto *date = new TZMaskEditSDate(&form);
    auto *label = new QLabel(&form);
    const QFont before = masked->font();
    // A match is on the exact metaobject, so TZMaskEdit is skipped even though it is a QLineEdit.
    ZSetFontOfComponentsOfClass(&form, info, {&QLineEdit::staticMetaObject});
    EXPECT_EQ(edit->font().pointSize(), 13);
    EXPECT_TRUE(edit->font().bold() && edit->font().italic());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::darkBlue));
    EXPECT_EQ(masked->font(), before); // a subclass is not the class
    EXPECT_NE(label->font().pointSize(), 13);

    // Reaches the date edit although its class was never named, and still skips the plain masked
    // edit.
    ZSetFontOfDateEdits(&form, info);
    EXPECT_EQ(date->font().pointSize(), 13);
    EXPECT_EQ(masked->font(), before);

    const QFont labelFont = label->font();
    ZSetFont(label, TZFontInfo()); // a record never loaded changes nothing
    EXPECT_EQ(label->font(), labelFont);
}
