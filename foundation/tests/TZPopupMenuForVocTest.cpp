/*
 * Tests the popup menus for tree and list vocabularies: their items and captions, which items each
 * vocabulary mode shows, which items each vocabulary state enables, and what the commands do to a
 * bound vocabulary. TreeFixture builds a three-node tree with a user-part loader and a counting
 * save callback, then binds the menu to it with SetPopupComponent. Enabled and checked states are
 * read when the menu is bound, so tests call SetPopupComponent again after changing the
 * vocabulary. TFakeLVocHost records each editor activation, so list commands are checked by the
 * form and add modes they pass. Later tests cover the list view's keys, the status-bar key hints,
 * and how F10 and a right click open the shared menu for a vocabulary.
 */
#include "foundation/TZPopupMenuForVoc.h"
#include "foundation/TZID.h"
#include "foundation/TZLVocView.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "testing/VocTestHelpers.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using M = TZPopupMenuForVoc;
using LM = TZPopupMenuForLVoc;

// The visible entries of a menu's top level: captions, "-" for separators.
QStringList visibleTopLevel(const QMenu &menu)
{
    QStringList captions;
    // Only the top level is read, so a submenu appears once under its own caption; hidden actions
    // are skipped, so the list matches what a user would see.
    for (QAction *action : menu.actions())
        if (action->isVisible())
            captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Builds the list from UTF-8 literals so Cyrillic captions compare as text.
QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// A tree vocabulary with roots A (child A1) and B, the shared menu on it.
struct TreeFixture
{
    TreeFixture()
    {
        TZVocTree source;
        // Root A is added with a different last argument from the other nodes; A1 is its child and
        // B a second root, with codes 1, 2 and 3.
        TZVocNode *a = addItem(source, nullptr, 1, "A", "01", false);
        addItem(source, a, 2, "A1", "02");
        addItem(source, nullptr, 3, "B", "03");
        // The user part starts at code 1000, the same code the loadOut lambda gives its node.
        voc.Voc().SetZStartOutCD(1000);
        // The save callback only counts calls, so tests can tell whether agreeing to save reached
        // it.
        voc.Voc().Load(0, 0, gaNone, false, nullptr, nullptr, nullptr, nullptr, loadOut, nullptr,
                       [this](qint32, qint32, const QByteArray &) { ++saves; });
        // The local source tree ends with the constructor, so the vocabulary is filled by parsing
        // the string written from it.
        voc.Voc().SetDataVL(source.WriteTreeString(nullptr));
        voc.Voc().LoadFromString();
        // Edit mode is set last so that the bound menu shows the editing commands.
        voc.Voc().SetZVocMode(vmEdit);
        menu.SetPopupComponent(&voc);
    }

    // Loading the user part adds one root, code 1000 and marked as loaded, then rebuilds the quick
    // items so lookups by code see it; the tree grows from 3 to 4 nodes.
    TZVocTree::TProcedureLoadOut loadOut = [this] {
        TZVocNode *node = voc.Voc().AddChild(nullptr);
        node->Data()->CD = 1000;
        node->Data()->Text = "User";
        node->Data()->OutLoaded = true;
        voc.Voc().MakeQuickItems();
    };
    int saves = 0;
    TZVocabulary voc;
    TZPopupMenuForVoc menu;
};

// Stands in for the list editor: each activation appends the list's form and add modes as
// integers, and the answer is always mrOk.
class TFakeLVocHost : public IZLVocHost
{
public:
    TModalResult ZActivate(TZLVoc &voc, TZLVocMode) override
    {
        Calls.append(QStringLiteral("form %1 add %2").arg(int(voc.ZFormMode)).arg(int(voc.ZAddMode)));
        return mrOk;
    }
    QStringList Calls;
};

} // namespace

TEST(TZPopupMenuForVoc, ItemsCaptionsAndSubMenus)
{
    TZPopupMenuForVoc menu;
    EXPECT_EQ(menu.objectName(), "PopupMenuForVoc");
    // actions() counts hidden items too, so all 27 top-level items are present whatever the mode.
    EXPECT_EQ(menu.actions().size(), 27);
    EXPECT_EQ(menu.Action(M::ItemNAddND)->menu()->actions().size(), 4);
    EXPECT_EQ(menu.Action(M::ItemNDeleteND)->menu()->actions().size(), 4);
    EXPECT_EQ(menu.Action(M::ItemNChoiceType)->menu()->actions().size(), 3);
    EXPECT_EQ(menu.Action(M::ItemNCopyFrom_Text_LastOut)->text(), QString::fromUtf8("На место младшего ребенка"));
    EXPECT_TRUE(menu.Action(M::ItemNChoiceTypePosible)->isChecked());
    // Choice type 0 matches the first choice item, which starts checked.
    EXPECT_EQ(menu.ChoiceType(), 0);

    TZPopupMenuForLVoc lmenu;
    EXPECT_EQ(lmenu.objectName(), "PopupMenuForLVoc");
    // The list menu shows only six top-level entries.
    EXPECT_EQ(visibleTopLevel(lmenu), utf8List({"Добавить", "Редактировать", "-", "Удалить", "-", "Очистить"}));
    EXPECT_EQ(visibleTopLevel(*lmenu.Action(LM::ItemNAddND)->menu()),
              utf8List({"Старшего брата", "Младшего брата", "-", "В конец списка"}));
}

TEST(TZPopupMenuForVoc, VisibilityForEveryMode)
{
    const QStringList editAll = utf8List({"Добавить",
                                          "Редактировать",
                                          "Вставить",
                                          "Удалить",
                                          "-",
                                          "Копировать в буфер обмена",
                                          "Копировать из буфера обмена",
                                          "-",
                                          "Копировать текст из буфера обмена",
                                          "-",
                                          "Пункт меню",
                                          "-",
                                          "Данные",
                                          "Return для данных",
                                          "-",
                                          "Полностью раскрыть",
                                          "Полностью закрыть",
                                          "-",
                                          "Загрузить часть пользователя",
                                          "Выгрузить часть пользователя",
                                          "-",
                                          "Очистить"});
    // Without a loader the edit list loses indexes 17 to 19: the separator before the user-part
    // commands and both commands, leaving "collapse fully", "-", "Clear".
    QStringList editNoLoader = editAll;
    editNoLoader.remove(17, 3);
    const QStringList expandOnly = utf8List({"Полностью раскрыть", "Полностью закрыть"});
    const QStringList noChildren =
        utf8List({"Полностью раскрыть", "Полностью закрыть", "-", "Выбрать все", "Очистить"});
    const QStringList extended = utf8List({"Полностью раскрыть", "Полностью закрыть", "-", "Тип выбора"});

    const struct
    {
        TZVocMode mode;
        QStringList withLoader, withoutLoader;
    } cases[] = {
        {vmNone, expandOnly, expandOnly},
        {vmChoice, expandOnly, expandOnly},
        {vmFullChoice, expandOnly, expandOnly},
        {vmEdit, editAll, editNoLoader},
        {vmView, expandOnly, expandOnly},
        {vmRadioChoice, expandOnly, expandOnly},
        {vmExtFullChoice, extended, extended},
        {vmChoiceAndRadioItem, expandOnly, expandOnly},
        {vmFullChoiceNoChildren, noChildren, noChildren},
        {vmFullChoiceAndFirstIsRadioItem, expandOnly, expandOnly},
    };
    TZPopupMenuForVoc menu;
    // Each mode is checked with and without a loader; only vmEdit differs between the two.
    for (const auto &c : cases) {
        menu.ZSetVocPopupVisibility(c.mode, true);
        EXPECT_EQ(visibleTopLevel(menu), c.withLoader) << "mode " << int(c.mode);
        menu.ZSetVocPopupVisibility(c.mode, false);
        EXPECT_EQ(visibleTopLevel(menu), c.withoutLoader) << "mode " << int(c.mode);
    }
    // Sub-items follow their menus.
    const M::TItems edit = M::ZVocPopupVisibility(vmEdit, false);
    // The static visibility table also covers submenu items: in edit mode items of the delete and
    // copy-from submenus are on and choice-type items off, while vmExtFullChoice turns choice-type
    // items on.
    EXPECT_TRUE(edit[M::ItemNDeleteAllOutAndSelectedND] && edit[M::ItemNCopyFrom_Text_LastOut]);
    EXPECT_FALSE(edit[M::ItemNChoiceTypeRare]);
    EXPECT_TRUE(M::ZVocPopupVisibility(vmExtFullChoice, false)[M::ItemNChoiceTypeImposible]);
}

TEST(TZPopupMenuForVoc, EnabledStatesFollowTheVocabulary)
{
    // The ruled items, in this order, and whether each is enabled.
    const M::TItem ruled[] = {
        M::ItemNAddND,           M::ItemNAddPrevND,  M::ItemNAddNextND,     M::ItemNInsertND,
        M::ItemNEditND,          M::ItemNDeleteND,   M::ItemNCopyTo,        M::ItemNCopyTo_SelectedAndAllOut,
        M::ItemNMenuItem,        M::ItemNChoiceType, M::ItemNClearND,       M::ItemNDataND,
        M::ItemNReturnForDataND, M::ItemNCopyFrom,   M::ItemNCopyFrom_Text, M::ItemNLoadOut,
        M::ItemNUnLoadOut};
    // Each case pairs a six-flag state with the expected enabled mark of every ruled item; spaces
    // only group the marks and are removed before comparing.
    const struct
    {
        M::TState state;
        const char *enabled; // one mark per ruled item
    } cases[] = {
        {{}, "1 00 000 00 10 0 00 11 10"},
        {{false, true, true, false, false, true}, "1 11 111 11 11 1 00 11 10"},
        {{false, true, true, true, false, true}, "1 11 111 11 11 1 11 11 10"},
        {{false, true, true, true, false, false}, "1 11 111 11 11 1 01 11 10"},
        {{false, true, true, true, true, false}, "1 11 111 11 11 1 11 11 10"},
        {{false, false, true, true, true, true}, "1 00 000 10 10 1 01 11 10"},
        {{true, true, true, true, true, true}, "0 11 000 00 01 0 00 00 01"},
    };
    for (const auto &c : cases) {
        const M::TItems enabled = M::ZVocPopupEnabled(c.state);
        QString marks;
        for (M::TItem item : ruled)
            marks += enabled[item] ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(marks, QString::fromLatin1(c.enabled).remove(QLatin1Char(' ')));
        // Enabled items plus zero marks must equal ItemCount, which holds only if no item outside
        // the ruled list is ever disabled.
        EXPECT_EQ(enabled.count() + marks.count(QLatin1Char('0')), size_t(M::ItemCount)) << "others stay enabled";
    }
}

TEST(TZPopupMenuForVoc, UserPartCommandsSwapWithTheLoadedState)
{
    TreeFixture f;
    // On the fresh fixture the user part is not loaded, so load is enabled and unload disabled.
    EXPECT_TRUE(f.menu.Action(M::ItemNLoadOut)->isVisible());
    EXPECT_TRUE(f.menu.Action(M::ItemNLoadOut)->isEnabled());
    EXPECT_FALSE(f.menu.Action(M::ItemNUnLoadOut)->isEnabled());

    // A modified tree makes loading ask about saving first; the scripted No answer skips the save
    // callback.
    f.voc.Voc().ZModified = true;
    TZRecordingMessageSink sink;
    sink.Script({IDNO});
    f.menu.Action(M::ItemNLoadOut)->trigger();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Сохранять изменения?"));
    EXPECT_EQ(f.saves, 0);
    EXPECT_TRUE(f.voc.Voc().ZIsOutLoaded());
    // Three tree nodes plus the user root.
    EXPECT_EQ(f.voc.Voc().Count(), 4);

    // Rebinding re-reads the state: with the user part loaded, load and add are disabled and
    // unload is enabled.
    f.menu.SetPopupComponent(&f.voc);
    EXPECT_FALSE(f.menu.Action(M::ItemNLoadOut)->isEnabled());
    EXPECT_TRUE(f.menu.Action(M::ItemNUnLoadOut)->isEnabled());
    EXPECT_FALSE(f.menu.Action(M::ItemNAddND)->isEnabled());

    f.menu.Action(M::ItemNUnLoadOut)->trigger();
    EXPECT_FALSE(f.voc.Voc().ZIsOutLoaded());
    // Unloading removes the user root and leaves the three original nodes.
    EXPECT_EQ(f.voc.Voc().Count(), 3);

    // A modified tree is saved first when the user agrees.
    f.menu.SetPopupComponent(&f.voc);
    f.voc.Voc().ZModified = true;
    // Answering Yes runs the save callback once before the user part is loaded.
    sink.Script({IDYES});
    f.menu.Action(M::ItemNLoadOut)->trigger();
    EXPECT_EQ(f.saves, 1);
    EXPECT_TRUE(f.voc.Voc().ZIsOutLoaded());
}

TEST(TZPopupMenuForVoc, EditCommandsChangeTheVocabularyAndFlagIt)
{
    TreeFixture f;
    TZVocTree &voc = f.voc.Voc();

    // "Пункт меню" shows and sets the selected item's choosable flag.
    voc.SetSelected(voc.GetNodeOfCd(1));
    // The menu reads the selected node's flag when bound, so the node is selected before
    // rebinding.
    f.menu.SetPopupComponent(&f.voc);
    EXPECT_FALSE(f.menu.Action(M::ItemNMenuItem)->isChecked());
    // No descriptor has been set on the vocabulary, so the data command is disabled.
    EXPECT_FALSE(f.menu.Action(M::ItemNDataND)->isEnabled()) << "no descriptor";
    f.menu.Action(M::ItemNMenuItem)->trigger();
    EXPECT_TRUE(voc.GetNodeOfCd(1)->Data()->MI);
    EXPECT_TRUE(voc.ZModified);

    // Copy a subtree and paste it as the last root, with fresh codes.
    voc.ZModified = false;
    voc.SetSelected(voc.GetNodeOfCd(1));
    // Copying the subtree to the clipboard already marks the vocabulary modified.
    f.menu.Action(M::ItemNCopyTo_SelectedAndAllOut)->trigger();
    EXPECT_TRUE(voc.ZModified);
    voc.SetSelected(voc.GetNodeOfCd(3));
    f.menu.Action(M::ItemNCopyFrom_Last)->trigger();
    // Pasting after B appends the copy as the last root, and the copied nodes get codes 4 and 5,
    // after the highest code 3.
    EXPECT_EQ(shapeOf(voc), "A:1\n  A1:2\nB:3\nA:4\n  A1:5");

    // The clear command asks its handler, whose flag starts False.
    voc.OnZBeforeClear = [](TZVocTree &, bool &) {};
    voc.ZModified = false;
    f.menu.Action(M::ItemNClearND)->trigger();
    EXPECT_EQ(voc.Count(), 5);
    EXPECT_FALSE(voc.ZModified);
    voc.OnZBeforeClear = [](TZVocTree &, bool &canClear) { canClear = true; };
    f.menu.Action(M::ItemNClearND)->trigger();
    EXPECT_TRUE(voc.IsEmpty());
    EXPECT_TRUE(voc.ZModified);
}

TEST(TZPopupMenuForVoc, DescriptorCommandsAndChoiceType)
{
    TreeFixture f;
    TZID_STVoc zid;
    // Setting a descriptor is what enables the data commands.
    f.voc.Voc().SetZID(&zid);
    f.voc.Voc().SetSelected(f.voc.Voc().GetNodeOfCd(2));
    f.menu.SetPopupComponent(&f.voc);
    EXPECT_TRUE(f.menu.Action(M::ItemNDataND)->isEnabled());
    EXPECT_TRUE(f.menu.Action(M::ItemNReturnForDataND)->isEnabled());
    f.menu.Action(M::ItemNReturnForDataND)->trigger();
    // The return-for-data toggle changes the vocabulary's setting without marking it modified.
    EXPECT_TRUE(f.voc.Voc().ZReturnForData());
    EXPECT_FALSE(f.voc.Voc().ZModified);
    f.menu.Action(M::ItemNDataND)->trigger(); // a descriptor without a form: nothing
    EXPECT_EQ(f.voc.Voc().ZFormMode, fmEdit);

    f.voc.Voc().SetZVocMode(vmExtFullChoice);
    f.menu.SetPopupComponent(&f.voc);
    // Picking a choice-type item sets the menu's choice type and the vocabulary's extended choice
    // type, and unchecks the earlier item.
    f.menu.Action(M::ItemNChoiceTypeImposible)->trigger();
    EXPECT_EQ(f.menu.ChoiceType(), 2);
    EXPECT_FALSE(f.menu.Action(M::ItemNChoiceTypePosible)->isChecked());
    EXPECT_EQ(f.voc.Voc().ZExtChoiceType, 2);
    // zid is a local destroyed before the fixture, so the vocabulary's pointer to it is cleared
    // first.
    f.voc.Voc().SetZID(nullptr);
}

TEST(TZPopupMenuForLVoc, ViewModeNeverShowsTheMenuAndStatesNeedASelection)
{
    TFakeLVocHost editor;
    TZLVocView view(std::make_unique<TZLVocRefCB>());
    TZLVoc &voc = view.Voc();
    voc.Load(nullptr, gaNone, nullptr, &editor, nullptr, nullptr);
    TZPopupMenuForLVoc menu;
    // In view mode binding fails and leaves no bound component.
    EXPECT_FALSE(menu.SetPopupComponent(&view));
    EXPECT_EQ(menu.PopupComponent(), nullptr);

    voc.SetZVocMode(lvmEdit);
    ASSERT_TRUE(menu.SetPopupComponent(&view));
    // Reads the enabled marks in the order previous add, next add, edit, delete, add last, clear.
    const auto enabled = [&] {
        QString marks;
        for (LM::TItem item : {LM::ItemNAddPrevND, LM::ItemNAddNextND, LM::ItemNEditND, LM::ItemNDeleteND,
                               LM::ItemNAddLastND, LM::ItemNClearND})
            marks += menu.Action(item)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return marks;
    };
    // An empty list with nothing selected allows only adding at the end.
    EXPECT_EQ(enabled(), "000010");

    menu.Action(LM::ItemNAddLastND)->trigger();
    // Adding at the end opens the editor with form mode 0 and add mode 2.
    EXPECT_EQ(editor.Calls, QStringList({"form 0 add 2"}));
    voc.ZAddMode = amLast;
    voc.ZAdd();
    voc.SetSelected(nullptr);
    menu.SetPopupComponent(&view);
    // With an item but no selection, clear becomes enabled as well.
    EXPECT_EQ(enabled(), "000011");
    voc.SetSelected(voc.Item(0));
    menu.SetPopupComponent(&view);
    EXPECT_EQ(enabled(), "111111");

    menu.Action(LM::ItemNAddPrevND)->trigger();
    menu.Action(LM::ItemNEditND)->trigger();
    // Adding before the selection passes add mode 5, and editing passes form mode 1 with add mode
    // 0.
    EXPECT_EQ(editor.Calls, QStringList({"form 0 add 2", "form 0 add 5", "form 1 add 0"}));
    menu.Action(LM::ItemNDeleteND)->trigger();
    // Deleting the only item empties the list and marks it modified.
    EXPECT_TRUE(voc.IsEmpty());
    EXPECT_TRUE(voc.ZModified);
}

TEST(TZLVocView, MirrorsTheListAndAnswersItsKeys)
{
    TFakeLVocHost editor;
    TZLVocView view(std::make_unique<TZLVocRefCB>());
    TZLVoc &voc = view.Voc();
    voc.Load(nullptr, gaNone, nullptr, &editor, nullptr, nullptr);
    // Identifiers are hidden so the first column shows the plain texts compared below.
    voc.SetZTypeVisibleId(tvNone);
    voc.ZAddMode = amLast;
    for (const char *text : {"Alpha", "Beta", "Gamma"}) {
        TZLVocItem *item = voc.ZAdd();
        item->Data()->Text = text;
        voc.LoadDataToItem(item);
    }
    voc.SetZVocMode(lvmEdit);
    view.show();
    ASSERT_EQ(view.topLevelItemCount(), 3);
    EXPECT_EQ(view.columnCount(), 4);
    // After the adds the current row is the last item added.
    EXPECT_EQ(view.currentItem(), view.topLevelItem(2));

    view.setCurrentItem(view.topLevelItem(0));
    // Choosing a row in the view selects the matching list item.
    EXPECT_EQ(voc.Selected(), voc.Item(0));
    // Dropping the selected Alpha on the third item moves it to the end, giving Beta, Gamma,
    // Alpha, and the current row follows it.
    EXPECT_TRUE(view.ZDropSelectedOn(voc.Item(2)));
    EXPECT_EQ(view.topLevelItem(2)->text(0), "Alpha");
    EXPECT_EQ(view.currentItem(), view.topLevelItem(2));

    // Ctrl+D edits the current item, so the editor opens in form mode 1 with add mode 0.
    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor.Calls, QStringList({"form 1 add 0"}));
    QKeyEvent russianD(QEvent::KeyPress, 0x0412, Qt::ControlModifier); // the same key in the Russian layout
    QApplication::sendEvent(&view, &russianD);
    EXPECT_EQ(editor.Calls.size(), 2);

    voc.FindName = "a";
    view.setCurrentItem(view.topLevelItem(0));
    // The search starts after the current row, so from Beta it skips Beta and lands on Gamma, the
    // next text containing "a".
    QTest::keyClick(&view, Qt::Key_F3);
    EXPECT_EQ(view.currentItem(), view.topLevelItem(1)) << "Gamma after Beta";

    TZRecordingMessageSink sink;
    // Ctrl+S reports the system code of the current row, Gamma, the third item added.
    QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Системный код элемента - 3"));
    voc.FindName = "zz";
    // A search with no match shows an information message instead of moving.
    QTest::keyClick(&view, Qt::Key_F3);
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown()[1].Title, QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"));
    EXPECT_EQ(sink.Shown()[1].Text, QStringLiteral("Пункт не найден!"));

    voc.SetZVocMode(lvmView);
    // In view mode Ctrl+D no longer opens the editor.
    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor.Calls.size(), 2);
}

TEST(ZVocKeyHints, TextsByMode)
{
    const QString choice =
        QStringLiteral("Esc - выход  Ctrl+Z - отмена  Spacebar - выбор  Ctrl+F - поиск  F3 - продолжить поиск");
    const struct
    {
        TZVocMode mode;
        QString text;
    } cases[] = {
        {vmNone, ""},
        {vmChoice, choice},
        {vmFullChoice, choice},
        {vmEdit, QStringLiteral("Esc - выход с сохранением  Ctrl+Z - выход без сохранения  Ctrl+F - поиск  "
                                "F3 - продолжить поиск")},
        {vmView, QStringLiteral("Esc - выход  Ctrl+F - поиск  F3 - продолжить поиск")},
        {vmRadioChoice, choice},
        {vmExtFullChoice, ""},
        {vmChoiceAndRadioItem, choice},
        {vmFullChoiceNoChildren, choice},
        {vmFullChoiceAndFirstIsRadioItem, choice},
    };
    QStatusBar bar;
    // Each mode's hint text is checked both from the text function and on the status bar; vmNone
    // and vmExtFullChoice give an empty text and leave the bar empty.
    for (const auto &c : cases) {
        EXPECT_EQ(ZVocKeyHintText(c.mode), c.text) << int(c.mode);
        ZShowVocKeyHints(&bar, c.mode);
        EXPECT_EQ(bar.currentMessage(), c.text);
    }
}

TEST(TZPopupMenuForVoc, F10InAVocabularyOpensTheSharedMenuForIt)
{
    TreeFixture f;
    // Attaching links the vocabulary to the single shared menu that ZGetPopupMenuForVoc returns.
    ZAttachPopupMenuForVoc(&f.voc);
    TZPopupMenuForVoc *shared = ZGetPopupMenuForVoc();
    ASSERT_EQ(f.voc.ZPopupMenu(), shared);
    // In this mode the menu shows select-all and hides the editing commands, which the checks
    // below rely on.
    f.voc.Voc().SetZVocMode(vmFullChoiceNoChildren);
    f.voc.show();
    // The window is made active and focused so that the key press reaches the vocabulary.
    QApplication::setActiveWindow(&f.voc);
    f.voc.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &f.voc);

    QTest::keyClick(&f.voc, Qt::Key_F10);
    // F10 opens the shared menu, binds it to this vocabulary and applies this vocabulary's mode.
    EXPECT_TRUE(shared->isVisible());
    EXPECT_EQ(shared->PopupComponent(), &f.voc);
    EXPECT_TRUE(shared->Action(M::ItemN_SelectAll)->isVisible());
    EXPECT_FALSE(shared->Action(M::ItemNAddND)->isVisible());
    shared->hide();
}

TEST(TZPopupMenuForVoc, ContextMenuEventOpensTheSharedMenuForTheVocabularyUnderIt)
{
    TreeFixture f; // vmEdit
    TZVocabulary other;
    addItem(other.Voc(), nullptr, 1, "X");
    other.Voc().MakeQuickItems();
    other.Voc().SetZVocMode(vmExtFullChoice);
    TZVocabulary withoutMenu;
    // This vocabulary is attached like the others but has its popup menu switched off.
    withoutMenu.ZIsPopupMenu = false;
    for (TZVocabulary *voc : {&f.voc, &other, &withoutMenu}) {
        ZAttachPopupMenuForVoc(voc);
        voc->show();
    }
    // Focus stays on the fixture vocabulary while the others are clicked.
    f.voc.setFocus(); // the menu follows the click, not the focus
    TZPopupMenuForVoc *shared = ZGetPopupMenuForVoc();
    // A right click on the view's items area; True when the view took it.
    const auto rightClick = [](TZVocabulary &voc) {
        // The event is sent to the viewport at (5, 5), and its accepted flag tells whether the
        // view handled it.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), voc.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(voc.viewport(), &click);
        return click.isAccepted();
    };

    const struct
    {
        TZVocabulary *Voc;
        M::TItem Shown;
        M::TItem Hidden;
    } cases[] = {
        {&other, M::ItemNChoiceType, M::ItemNAddND},
        {&f.voc, M::ItemNAddND, M::ItemNChoiceType},
    };
    // Each click rebinds the shared menu to the clicked vocabulary and shows the items of its
    // mode: choice type for vmExtFullChoice, editing for vmEdit.
    for (const auto &c : cases) {
        EXPECT_TRUE(rightClick(*c.Voc));
        EXPECT_TRUE(shared->isVisible());
        EXPECT_EQ(shared->PopupComponent(), c.Voc);
        EXPECT_TRUE(shared->Action(c.Shown)->isVisible());
        EXPECT_FALSE(shared->Action(c.Hidden)->isVisible());
        shared->hide();
    }

    // Without a popup menu the view leaves the event unaccepted, the menu stays closed and keeps
    // its last binding, the fixture vocabulary.
    EXPECT_FALSE(rightClick(withoutMenu)) << "left to the parent";
    EXPECT_FALSE(shared->isVisible());
    EXPECT_EQ(shared->PopupComponent(), &f.voc);
}
