/*
 * Checks the TZVocabulary view against the TZVocTree it shows. After loads, moves, pastes and
 * deletes, the rows must match the nodes, and keys, mouse clicks, clipboard copy and paste and
 * messages must follow the tree's mode. viewShape walks the item model and captionShape walks the
 * tree's nodes, both as indented lines, so a single comparison shows whether view and tree agree.
 * ViewFixture builds a shown, fully expanded five-node vocabulary, and TZRecordingMessageSink
 * catches the dialogs a test expects.
 */
#include "foundation/TZVocabulary.h"
#include "foundation/TZID.h"
#include "foundation/ZDialogs.h"
#include "testing/VocTestHelpers.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the view shows: indented captions, walked through the item model.
QString viewShape(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex(), int level = 0)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines.append(QString(level * 2, QLatin1Char(' ')) + index.data().toString());
        // The children are collected first and appended only when non-empty, so a childless row
        // adds no blank line.
        const QString children = viewShape(model, index, level + 1);
        if (!children.isEmpty())
            lines.append(children);
    }
    return lines.join(QLatin1Char('\n'));
}

// What the model holds, in the same form.
QString captionShape(const TZVocTree &tree)
{
    QStringList lines;
    for (TZVocNode *n : tree.Nodes())
        lines.append(QString(n->Level() * 2, QLatin1Char(' ')) + n->Caption());
    return lines.join(QLatin1Char('\n'));
}

// A filled 16-pixel square gives each image slot a distinct, non-empty icon.
QIcon icon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A shown vocabulary loaded from a tree string: roots A (A1, A2 with A21) and B.
struct ViewFixture
{
    ViewFixture()
    {
        TZVocTree source;
        TZVocNode *a = addItem(source, nullptr, 1, "A", "01", false);
        addItem(source, a, 2, "A1", "02");
        TZVocNode *a2 = addItem(source, a, 3, "A2", "03", false);
        addItem(source, a2, 4, "A21", "04");
        addItem(source, nullptr, 5, "B", "05");
        // With tvNone the captions are the bare texts, which is what the expected shapes below
        // spell out.
        voc.Voc().SetZTypeVisibleId(tvNone);
        // The tree arrives through its written string, so the view starts from a string load.
        voc.Voc().SetDataVL(source.WriteTreeString(nullptr));
        voc.Voc().LoadFromString();
        // Slots 8 and 9 are the images that checked nodes show below, and slot 1 is an unchecked
        // radio item; the empty icons fill the places in between.
        voc.SetImages({icon(Qt::gray), icon(Qt::white), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(),
                       icon(Qt::black), icon(Qt::red)});
        voc.setIconSize(QSize(16, 16));
        voc.resize(300, 300);
        // Every row must be expanded and shown so that visualRect and the mouse tests can find it.
        voc.expandAll();
        voc.show();
    }

    TZVocNode *node(quint16 cd) const { return voc.Voc().GetNodeOfCd(cd); }
    QModelIndex index(quint16 cd) const { return voc.ItemModel()->IndexOf(node(cd)); }

    // Asks the widget's style where it draws the decoration inside the node's row; a click must
    // hit this rectangle to act as Space.
    QRect imageRect(quint16 cd)
    {
        QStyleOptionViewItem option;
        option.initFrom(&voc);
        option.rect = voc.visualRect(index(cd));
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = voc.iconSize();
        return voc.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &voc);
    }

    TZVocabulary voc;
};

} // namespace

TEST(TZVocabularyView, MirrorsTheModelAfterLoadMoveAndPaste)
{
    ViewFixture f;
    EXPECT_EQ(viewShape(*f.voc.model()), QStringLiteral("A\n  A1\n  A2\n    A21\nB"));

    f.voc.Voc().SetZVocMode(vmEdit);
    f.voc.setCurrentIndex(f.index(2));
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(2)) << "the view's selection is the model's";
    EXPECT_TRUE(f.voc.ZDropSelectedOn(f.node(5)));
    EXPECT_TRUE(f.voc.Voc().ZModified);
    // Comparing with captionShape checks the view against the tree itself, not only against a
    // fixed string.
    EXPECT_EQ(viewShape(*f.voc.model()), captionShape(f.voc.Voc()));
    EXPECT_EQ(viewShape(*f.voc.model()), QStringLiteral("A\n  A2\n    A21\nB\n  A1"));
    EXPECT_EQ(f.voc.currentIndex(), f.index(2)) << "the moved node stays selected";

    f.voc.Voc().SetSelected(f.node(3));
    EXPECT_EQ(f.voc.currentIndex(), f.index(3));
    // ZDropSelectedOn moves the selected node, A2, and A is its parent.
    EXPECT_TRUE(f.voc.ZDropSelectedOn(f.node(1)) == false) << "onto its own parent";
    // A ZMoveNode call on the tree alone must reach the view too.
    f.voc.Voc().ZMoveNode(f.node(5), f.node(1)); // a root before its target
    EXPECT_EQ(viewShape(*f.voc.model()), QStringLiteral("B\n  A1\nA\n  A2\n    A21"));

    // amLastOut makes the pasted lines the last children of the selected A2.
    f.voc.Voc().ZAddMode = amLastOut;
    f.voc.Voc().PasteText(QStringLiteral("X\nY"));
    EXPECT_EQ(viewShape(*f.voc.model()), captionShape(f.voc.Voc()));
    EXPECT_EQ(viewShape(*f.voc.model()), QStringLiteral("B\n  A1\nA\n  A2\n    A21\n    X\n    Y"));
    EXPECT_EQ(f.voc.currentIndex(), f.index(3)) << "the selection survives the paste";

    // Deleting A removes its whole subtree with it.
    f.voc.Voc().Delete(f.node(1));
    EXPECT_EQ(viewShape(*f.voc.model()), QStringLiteral("B\n  A1"));
    // Loading an empty string empties the view as well.
    f.voc.Voc().SetDataVL(QByteArray());
    f.voc.Voc().LoadFromString();
    EXPECT_EQ(f.voc.model()->rowCount(), 0);
}

TEST(TZVocabularyView, SpaceChoosesByTheRulesOfTheMode)
{
    const struct
    {
        TZVocMode Mode;
        quint16 Node;
        bool Checks;
    } cases[] = {
        {vmChoice, 2, true}, {vmChoice, 1, false}, {vmFullChoice, 1, true}, {vmView, 2, false}, {vmEdit, 2, false},
    };
    // Headings can be checked only in vmFullChoice, and the view and edit modes never check
    // anything.
    for (const auto &c : cases) {
        ViewFixture f;
        TFakeVocHost host;
        f.voc.Voc().SetFormOwner(&host);
        f.voc.Voc().SetZVocMode(c.Mode);
        f.voc.setCurrentIndex(f.index(c.Node));
        QTest::keyClick(&f.voc, Qt::Key_Space);
        EXPECT_EQ(f.voc.Voc().CheckedOfCd(c.Node), c.Checks) << int(c.Mode);
        // The host hears one change for each check and none when nothing changes.
        EXPECT_EQ(host.CheckedChanges, c.Checks ? 1 : 0);
        if (c.Checks) {
            // A checked node shows image 8, and a second Space clears the check.
            EXPECT_EQ(f.index(c.Node).data(TZVocTreeItemModel::ImageIndexRole).toInt(), 8);
            QTest::keyClick(&f.voc, Qt::Key_Space);
            EXPECT_FALSE(f.voc.Voc().CheckedOfCd(c.Node));
        }
    }

    ViewFixture radio;
    radio.voc.Voc().SetZVocMode(vmRadioChoice);
    radio.voc.setCurrentIndex(radio.index(2));
    QTest::keyClick(&radio.voc, Qt::Key_Space);
    radio.voc.setCurrentIndex(radio.index(4));
    QTest::keyClick(&radio.voc, Qt::Key_Space);
    // Radio mode keeps a single checked node: checking 4 clears 2, which falls back to image 1.
    EXPECT_EQ(radio.voc.Voc().Checked(), radio.node(4));
    EXPECT_EQ(radio.index(4).data(TZVocTreeItemModel::ImageIndexRole).toInt(), 9);
    EXPECT_EQ(radio.index(2).data(TZVocTreeItemModel::ImageIndexRole).toInt(), 1);
}

TEST(TZVocabularyView, ClickOnTheImageActsAsSpace)
{
    ViewFixture f;
    f.voc.Voc().SetZVocMode(vmChoice);
    // The fixture's non-empty icons give row 5 a real decoration rectangle to click.
    const QRect image = f.imageRect(5);
    ASSERT_FALSE(image.isEmpty());
    QTest::mouseClick(f.voc.viewport(), Qt::LeftButton, {}, image.center());
    EXPECT_TRUE(f.voc.Voc().CheckedOfCd(5));
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(5));

    // A click on the text only selects.
    const QRect text = f.voc.visualRect(f.index(2));
    // A point two pixels inside the right edge lies on the text, away from the image.
    QTest::mouseClick(f.voc.viewport(), Qt::LeftButton, {}, QPoint(text.right() - 2, text.center().y()));
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(2));
    EXPECT_FALSE(f.voc.Voc().CheckedOfCd(2));

    f.voc.ZLeftMouseBottonIsSpace = false;
    // With ZLeftMouseBottonIsSpace off, even a click on the image does not check the node.
    QTest::mouseClick(f.voc.viewport(), Qt::LeftButton, {}, f.imageRect(2).center());
    EXPECT_FALSE(f.voc.Voc().CheckedOfCd(2));
}

TEST(TZVocabularyView, CopyThenPasteRoundTripsThroughTheClipboard)
{
    ViewFixture source;
    source.voc.ZCopyToClipboard(source.node(1));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // The copy carries TZVocabulary's own MIME format.
    ASSERT_TRUE(mime && mime->hasFormat(TZVocabulary::ItemsMimeType));

    ViewFixture target;
    target.voc.Voc().SetSelected(target.node(5));
    target.voc.Voc().ZAddMode = amLastOut;
    // The copied subtree lands as the last child of B, with fresh codes 6 to 9 following the
    // existing 5.
    target.voc.ZPasteFromClipboard();
    EXPECT_EQ(viewShape(*target.voc.model()),
              QStringLiteral("A\n  A1\n  A2\n    A21\nB\n  A\n    A1\n    A2\n      A21"));
    EXPECT_EQ(target.node(6)->Data()->Text, "A");
    EXPECT_EQ(target.node(9)->Data()->Text, "A21");
    EXPECT_TRUE(target.voc.Voc().ZModified);

    // Plain text lines become items; without our format the item paste does nothing.
    target.voc.Voc().SetZGetAlgId(gaFromBeginBeforeSpace);
    QGuiApplication::clipboard()->setText(QStringLiteral("10. Десять\r\n11 Одиннадцать"));
    // ZPasteFromClipboard ignores text that lacks the item format, so the count stays at 9.
    target.voc.ZPasteFromClipboard();
    EXPECT_EQ(target.voc.Voc().Count(), 9);
    target.voc.Voc().SetSelected(nullptr);
    // ZPasteText takes the text lines, and gaFromBeginBeforeSpace splits a line at its first space
    // into ID and text, as node 11's caption shows.
    target.voc.ZPasteText();
    EXPECT_EQ(target.voc.Voc().Count(), 11);
    EXPECT_EQ(target.voc.Voc().GetNodeIdOfCD(10), "10");
    EXPECT_EQ(target.voc.Voc().GetNodeTextOfCD(11, tvEnd), QStringLiteral("Одиннадцать (11)"));
    EXPECT_EQ(viewShape(*target.voc.model()), captionShape(target.voc.Voc()));
}

TEST(TZVocabularyView, TellsWhyANodeIsNotChosenAndWhatASearchDidNotFind)
{
    TZRecordingMessageSink sink;
    TZID_Sick sick(nullptr, QStringLiteral("Пол не тот"), QString());
    ViewFixture f;
    f.voc.Voc().SetZID(&sick);
    f.node(2)->Data()->VL = QByteArray("\x00\x02", 2); // women only
    sick.Load_ChoiceCheckInfo(1, 0);
    f.voc.Voc().SetZVocMode(vmChoice);
    f.voc.setCurrentIndex(f.index(2));
    // The descriptor refuses node 2, so Space leaves it unchecked and shows the descriptor's
    // message as an error.
    QTest::keyClick(&f.voc, Qt::Key_Space);
    EXPECT_FALSE(f.voc.Voc().CheckedOfCd(2));

    f.voc.Voc().FindParams.Load("zz", false, false, false);
    // A search with no match leaves the selection where it was and reports the searched text.
    QTest::keyClick(&f.voc, Qt::Key_F3);
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(2));

    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown()[0].Title, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"));
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Пол не тот"));
    EXPECT_EQ(sink.Shown()[1].Title, QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"));
    EXPECT_EQ(sink.Shown()[1].Text, QStringLiteral("Строка \"zz\" не найдена!"));
    f.voc.Voc().SetZID(nullptr);
}

TEST(TZVocabularyView, KeysOfTheControl)
{
    TZRecordingMessageSink sink;
    ViewFixture f;
    f.voc.Voc().SetZVocMode(vmEdit);
    f.voc.setCurrentIndex(f.index(4));
    // Ctrl+S in vmEdit reports the code of the selected node.
    QTest::keyClick(&f.voc, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Системный код элемента - 4"));

    f.voc.Voc().FindParams.Load("a", false, false, false);
    f.voc.setCurrentIndex(f.index(1));
    // The search starts after the current node A, so the first match is A1.
    QTest::keyClick(&f.voc, Qt::Key_F3);
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(2)) << "F3 finds the next match";
    QTest::keyClick(&f.voc, Qt::Key_F3);
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(3));

    TFakeVocHost find;
    find.Result = mrOk;
    find.OnActivate = [](TZVocTree &voc) { voc.FindParams.Load("b", false, false, false); };
    f.voc.Voc().SetFormFind(&find);
    // Ctrl+F activates the find host, and its mrOk answer runs the search it loaded, which selects
    // B.
    QTest::keyClick(&f.voc, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(find.Calls, QStringList{QStringLiteral("activate 3")});
    EXPECT_EQ(f.voc.Voc().Selected(), f.node(5));
    // The same physical key in the Russian layout.
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0410, Qt::ControlModifier);
    QCoreApplication::sendEvent(&f.voc, &cyrillic);
    EXPECT_EQ(find.Calls.size(), 2);
    // The sink still holds only the Ctrl+S message, so neither find reported a miss.
    EXPECT_EQ(sink.Shown().size(), 1);
}
