/*
 * Tests the combo box's type-ahead search, its lookups by item code and its drop-down-only mode,
 * plus the scroll box's vertical-scroll signal. The pure ZTypeAheadStep function is checked first
 * by step tables. Then the same keystrokes are sent as real key events to a TZComboBox, to check
 * that the prefix label and the Change signal follow the selection. Each test builds its own
 * widgets, so no state passes between tests.
 */
#include "foundation/TZComboBox.h"
#include "platform/dataset/ClientDataSet.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Backspace character. TypeChar turns it into a Backspace key press, so the step tables can mix
// deletions and typed letters in one QChar column.
const QChar kBack(8);

// Sends only a press, with no release, and sends it synchronously. The widget has handled it
// before the call returns, so the test can check state straight after.
void Key(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void TypeChar(QWidget *w, QChar c)
{
    // Letters go out with key code 0 and carry only their text, so the box's reaction to them
    // rests on the event text alone.
    Key(w, c == kBack ? Qt::Key_Backspace : 0, QString(c));
}

} // namespace

TEST(TZComboBox, TypeAheadSteps)
{
    // Each row continues from the state the previous row of its group left.
    struct Step
    {
        // The keystroke, and the expected state after it: the selected item index, the prefix
        // shown and whether the key was refused with a beep.
        QChar key;
        int index;
        const char *prefix;
        bool beep;
    };
    struct Group
    {
        // Items searched by the steps, in list order.
        QStringList items;
        QList<Step> steps;
    };
    const QList<Group> groups = {
        {{"Абв", "Агд", "Бвг"},
         {{QChar(u'А'), 0, "А", false},
          {QChar(u'г'), 1, "Аг", false},
          {kBack, 0, "А", false},      // back to the first item of the run
          {QChar(u'я'), 0, "А", true}, // no item continues: beep, nothing changes
          {QChar(u'а'), 0, "А", true}, // case matters
          {kBack, 0, "", false}}},     // one character left: the label is cleared
        {{"Аб", "Ав", "Аа"},
         {{QChar(u'А'), 0, "А", false},
          {QChar(u'в'), 1, "Ав", false},
          {kBack, 0, "А", false},
          {QChar(u'а'), 2, "Аа", false}}}, // the scan runs down from the current item
        {{"Ба", "Бб", "Ав"},
         {{QChar(u'Б'), 0, "Б", false},
          {QChar(u'б'), 1, "Бб", false},
          {QChar(u'x'), 1, "Бб", true},
          {kBack, 0, "Б", false}}},
        {{"Аа", "Бб"},
         {{QChar(u'Б'), 1, "Б", false},
          {QChar(u'б'), 1, "Бб", false},
          {kBack, 1, "Б", false}}}, // the walk stops at the first differing item
    };
    for (const Group &g : groups) {
        // Each group starts from no selection and an empty prefix, as in a box where nothing has
        // been typed.
        int index = -1;
        QString prefix;
        for (const Step &s : g.steps) {
            // ZTypeAheadStep takes the items, the current index, the current prefix and the key,
            // and returns the new state. The loop carries that state from one row to the next.
            const TZTypeAheadStep r = ZTypeAheadStep(g.items, index, prefix, s.key);
            EXPECT_EQ(r.Beep, s.beep) << g.items.join(',').toStdString() << " key " << int(s.key.unicode());
            // A beeping step must leave the state untouched, so its returned index and prefix are
            // dropped. The table therefore repeats the previous row's values on beep rows.
            if (!r.Beep) {
                index = r.ItemIndex;
                prefix = r.Prefix;
            }
            EXPECT_EQ(index, s.index) << g.items.join(',').toStdString() << " key " << int(s.key.unicode());
            EXPECT_EQ(prefix, QString::fromUtf8(s.prefix)) << g.items.join(',').toStdString();
        }
    }
}

TEST(TZComboBox, TypedKeysDriveTheLabelAndTheChangeEvent)
{
    TZComboBox box;
    box.AddItem(QStringLiteral("Абв"), 10);
    box.AddItem(QStringLiteral("Агд"), 20);
    box.AddItem(QStringLiteral("Бвг"), 30);
    // Starts with no selection, so the first letter picks the first matching item rather than
    // continuing from one.
    box.setCurrentIndex(-1);
    QSignalSpy changes(&box, &TZComboBox::Change);

    TypeChar(&box, QChar(u'А'));
    TypeChar(&box, QChar(u'г'));
    EXPECT_EQ(box.ZItemObject(), 20);
    EXPECT_EQ(box.ZLabel()->text(), QStringLiteral("Аг"));
    EXPECT_FALSE(box.ZLabel()->isHidden());
    // One Change per key that moved the selection: А selects item 0 (code 10), then г moves to
    // item 1 (code 20).
    EXPECT_EQ(changes.count(), 2);

    box.setCurrentIndex(2); // a change by other means clears the label
    EXPECT_TRUE(box.ZLabel()->text().isEmpty());
    EXPECT_TRUE(box.ZLabel()->isHidden());

    TypeChar(&box, QChar(u'Б'));
    // After a typed letter, Delete is expected to clear the prefix label.
    Key(&box, Qt::Key_Delete);
    EXPECT_TRUE(box.ZLabel()->text().isEmpty());

    box.SetZLabel_Off(true); // Qt's own first-letter search
    box.setCurrentIndex(2);
    // With the label off, А moves the selection from item 2 to item 0, and no prefix is kept.
    TypeChar(&box, QChar(u'А'));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(box.ZLabel()->text().isEmpty());
}

TEST(TZComboBox, LookupsByCode)
{
    TZComboBox box;
    box.AddItem(QStringLiteral("один"), 1);
    box.AddItem(QStringLiteral("два"), 2);
    box.AddItem(QStringLiteral("снова один"), 1);
    // Codes need not be unique, and lookup returns the first item carrying the code, so code 1
    // gives index 0, not 2. An unknown code gives -1.
    EXPECT_EQ(box.ZIndexOfObject(1), 0);
    EXPECT_EQ(box.ZIndexOfObject(7), -1);
    EXPECT_EQ(box.ZItemTextOfCD(2), QStringLiteral("два"));
    EXPECT_EQ(box.ZItemTextOfCD(7), QString());
    box.ZSetIndexFromCD(2);
    EXPECT_EQ(box.currentIndex(), 1);
    // No item has code -1, and the expected result is no selection and no item object.
    box.ZSetIndexFromCD(-1);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_FALSE(box.ZItemObject().has_value());

    TClientDataSet ds;
    TField *code = ds.AddField(QStringLiteral("CD"), ftInteger);
    ds.CreateDataSet();
    ds.Append();
    // The code field is never set in this record, so it holds null.
    ds.Post(); // a null code
    // Selecting item 1 first shows that a null field clears the selection to -1 instead of leaving
    // it as it was.
    box.ZSetIndexFromCD(2);
    box.ZSetIndexFromField(code);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.ZItemTextOfField(code), QString());
    ds.Edit();
    code->SetAsInteger(2);
    ds.Post();
    box.ZSetIndexFromField(code);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.ZItemTextOfField(code), QStringLiteral("два"));
    box.Clear();
    EXPECT_EQ(box.count(), 0);
}

TEST(TZComboBox, OnlyDropDownCountsConfirmedSelectionsOnly)
{
    QWidget window;
    TZComboBox box(&window);
    box.AddItem(QStringLiteral("первый"), 1);
    box.AddItem(QStringLiteral("второй"), 2);
    box.AddItem(QStringLiteral("третий"), 3);
    // Drop-down-only mode is expected to turn the type-ahead label off as well.
    box.SetZOnlyDropDown(true);
    EXPECT_TRUE(box.ZLabel_Off());
    box.setCurrentIndex(0);
    window.show();
    QSignalSpy changes(&box, &TZComboBox::Change);

    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &enter);
    ASSERT_TRUE(box.view()->isVisible());                  // the list opens on entry
    // Only the list's highlight moves here. The box's own index must wait for a confirming key.
    box.view()->setCurrentIndex(box.model()->index(2, 0)); // moved through the list
    // Escape closes the list and drops the highlighted row, so the index stays 0 and no Change is
    // sent.
    Key(box.view(), Qt::Key_Escape);
    EXPECT_FALSE(box.view()->isVisible());
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes.count(), 0);

    box.showPopup();
    box.view()->setCurrentIndex(box.model()->index(1, 0));
    // F4 closes the list and, unlike Escape, takes the highlighted row: index 1 and exactly one
    // Change.
    Key(box.view(), Qt::Key_F4);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(changes.count(), 1);
}

TEST(TZScrollBox, ReportsAVerticalScrollAfterItHappened)
{
    TZScrollBox box;
    auto *content = new QWidget;
    // The content is much taller than the 100-pixel viewport, so the vertical bar's range covers
    // the value 300.
    content->setMinimumSize(100, 2000);
    box.setWidget(content);
    box.resize(120, 100);
    box.show();
    QSignalSpy scrolls(&box, &TZScrollBox::ZVScroll);
    box.verticalScrollBar()->setValue(300);
    EXPECT_EQ(scrolls.count(), 0); // not before the scroll is done
    // The signal comes only once the event loop runs, which wait() provides, and it carries the
    // new bar position.
    ASSERT_TRUE(scrolls.wait(1000));
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 300);
}
