/*
 * A Google Test suite that drives the vocabulary host window, the node editor and the find dialog
 * without modal loops. TDriver installs a form driver that passes each shown dialog to a handler
 * for its kind. THostFixture loads a three-node tree into one hosted vocabulary and binds it to
 * the host, the editor and the find form, with a save callback that records or refuses the written
 * data. Each test sets its handlers first, then activates a form, and checks the results once
 * activation returns and the form is hidden.
 */
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZPopupMenuForVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/Voc.h"
#include "patient_card/VocFind.h"
#include "patient_card/VocItem.h"
#include "patient_card/VocSupp.h"
#include "patient_card/tests/FakeRefUserEditor.h"
#include "platform/core/AnsiText.h"
#include "session/TZCDSInfo.h"
#include "session/TZSession.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using F = TZID_QT_SuppInfo;

// Replaces the modal loop while a test runs: each shown form is handed to
// the handler of its kind.
struct TDriver
{
    // Per-kind handlers, read each time a form is shown, so a test may replace one while another
    // form is still open; a form whose kind has no handler set gets no handling from this driver.
    std::function<void(TfrmVocHost &)> OnHost;
    std::function<void(TfrmVocItem &)> OnItem;
    std::function<void(TfrmVocFind &)> OnFind;
    // The driver that was installed before this one, put back by the destructor so later code gets
    // it again.
    TZVocFormDriver Previous;

    TDriver()
    {
        // The lambda captures this, so the driver must outlive every activation it serves; the
        // fixture keeps it as a member for that reason.
        Previous = ZSetVocFormDriver([this](QDialog &form) {
            if (auto *host = qobject_cast<TfrmVocHost *>(&form); host && OnHost)
                OnHost(*host);
            else if (auto *item = qobject_cast<TfrmVocItem *>(&form); item && OnItem)
                OnItem(*item);
            else if (auto *find = qobject_cast<TfrmVocFind *>(&form); find && OnFind)
                OnFind(*find);
        });
    }
    ~TDriver() { ZSetVocFormDriver(Previous); }
};

// Converts the UTF-8 literal to the ANSI form the tree stores; text() below converts it back with
// UnicodeFromAnsi for comparison.
TZVocNode *addItem(TZVocTree &tree, TZVocNode *parent, quint16 cd, const char *text, const char *id)
{
    return tree.AddItem(parent, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, true);
}

// The morphology vocabulary of the main host with the roots "Опухоль" (01,
// child "Аденома" 02) and "Киста" (03), bound to the host, the node editor
// and the find form, saved into Stored.
template <class THost>
struct THostFixture
{
    // Declaration order matters: the view initializer calls host.ZHostedVoc, so host must be built
    // before view, and voc before the constructor body uses it.
    THost host;
    TfrmVocItem item;
    TfrmVocFind find;
    TZVocabulary *view;
    TZCheckedVocTree *voc;
    // Stored holds the bytes of the last successful save and Saves counts them; with FailSave set
    // the callback throws EZRuntimeError before touching either, so a failed save leaves both
    // unchanged.
    QByteArray Stored;
    int Saves = 0;
    bool FailSave = false;
    TDriver driver;
    TZRecordingMessageSink sink;

    // The default name picks the morphology vocabulary; other tests pass the name of another
    // vocabulary hosted by the same window.
    explicit THostFixture(const char *name = "ZVocMorph")
        : view(host.ZHostedVoc(QString::fromLatin1(name))), voc(&view->Voc())
    {
        // The tree is built separately and serialized with WriteTreeString, then fed in through
        // SetDataVL and LoadFromString, so the fixture data takes the same load path as stored
        // data.
        TZVocTree source;
        TZVocNode *tumour = addItem(source, nullptr, 1, "Опухоль", "01");
        addItem(source, tumour, 2, "Аденома", "02");
        addItem(source, nullptr, 3, "Киста", "03");
        voc->Load(0, 0, gaNone, false, &host, &item, &find, nullptr, {}, {},
                  [this](qint32, qint32, const QByteArray &data) {
                      if (FailSave)
                          throw EZRuntimeError(QStringLiteral("Сервер недоступен"));
                      ++Saves;
                      Stored = data;
                  });
        voc->SetDataVL(source.WriteTreeString(nullptr));
        voc->LoadFromString();
    }

    // GetNodeOfCd looks the node up by its code; text() dereferences the result unchecked, so it
    // is only called with codes the tree holds.
    TZVocNode *node(quint16 cd) const { return voc->GetNodeOfCd(cd); }
    QString text(quint16 cd) const { return UnicodeFromAnsi(node(cd)->Data()->Text); }
};
// The vocabulary window over a session and references of its own, with no
// user.
struct TSessionVoc : TfrmVoc
{
    // RefUsers is a public member so tests can register a reference and its editor with SetRefUser
    // and SetEditor before activation.
    TSessionVoc() : TfrmVoc(Session, RefUsers) {}
    TZSession Session;
    TZRefUsers RefUsers;
};
using TFixture = THostFixture<TSessionVoc>;

// aCloseBox closes the window with close() and no button, so the modal result depends on how the
// host treats a close with no explicit choice.
enum TAction { aOk, aCancel, aEsc, aCtrlZ, aCloseBox };

void act(TfrmVocHost &host, TAction action)
{
    switch (action) {
    case aOk:
        host.Button_Ok()->click();
        break;
    case aCancel:
        host.Button_Cancel()->click();
        break;
    case aEsc:
        // Esc and Ctrl+Z go to the hosted vocabulary widget, not to the host, so the keys pass
        // through the tree's own key handling.
        QTest::keyClick(host.ZVoc(), Qt::Key_Escape);
        break;
    case aCtrlZ:
        QTest::keyClick(host.ZVoc(), Qt::Key_Z, Qt::ControlModifier);
        break;
    case aCloseBox:
        host.close();
        break;
    }
}

// The bottom controls shown, in their order on the panel.
QString shownControls(const TfrmVocHost &host)
{
    QStringList shown;
    const QList<QPair<QWidget *, const char *>> controls = {{host.CheckBox_NotValue(), "NotValue"},
                                                            {host.CheckBox_Checked(), "Checked"},
                                                            {host.Button_SelectAll(), "SelectAll"},
                                                            {host.Button_Clear(), "Clear"},
                                                            {host.Button_Ok(), "Ok"},
                                                            {host.Button_Cancel(), "Cancel"}};
    // A hidden bottom panel yields "-" without checking the controls; otherwise each visible
    // control is listed in panel order, with "(off)" for a disabled one, e.g. "Clear,Ok,Cancel"
    // when only the clear permission is set.
    if (host.Panel_Bottom()->isHidden())
        return QStringLiteral("-");
    for (const auto &[control, name] : controls)
        if (!control->isHidden())
            shown.append(QString::fromLatin1(name) + (control->isEnabled() ? "" : "(off)"));
    return shown.join(QLatin1Char(','));
}

// Ext chooses ZActivateExt with a packed word over ZActivate with the bare mode; Flags fills the
// word's low byte and Shown is the expected shownControls text.
struct TActivationCase
{
    const char *Name;
    bool Ext;
    TZVocMode Mode;
    quint8 Flags;
    TAction Action;
    TModalResult Expected;
    const char *Shown;
};

TEST(VocHostTest, ActivationByModeShowsTheControlsAndEndsWithTheModalResult)
{
    // The four permission bits that show the check boxes and both buttons.
    const quint8 allChecks = F::AllowEdit_Checked | F::AllowEdit_NotValue | F::AllowSelectAll | F::AllowClear;
    // By the cases, plain activation hides the bottom panel; Esc gives mrOk and Ctrl+Z mrCancel in
    // every mode listed; the close box gives mrOk in choice modes but mrCancel in view and edit.
    const TActivationCase cases[] = {
        {"plain choice, close box counts as OK", false, vmChoice, 0, aCloseBox, mrOk, "-"},
        {"plain choice, Esc", false, vmChoice, 0, aEsc, mrOk, "-"},
        {"plain choice, Ctrl+Z", false, vmChoice, 0, aCtrlZ, mrCancel, "-"},
        {"view, close box stays Cancel", false, vmView, 0, aCloseBox, mrCancel, "-"},
        {"edit, Esc", false, vmEdit, 0, aEsc, mrOk, "-"},
        {"edit, close box", false, vmEdit, 0, aCloseBox, mrCancel, "-"},
        {"checks, Ok", true, vmFullChoice, allChecks, aOk, mrOk, "NotValue,Checked,SelectAll,Clear(off),Ok,Cancel"},
        {"checks, Отмена", true, vmFullChoice, allChecks, aCancel, mrCancel,
         "NotValue,Checked,SelectAll,Clear(off),Ok,Cancel"},
        {"only clear, Ctrl+Z", true, vmChoice, F::AllowClear, aCtrlZ, mrCancel, "Clear,Ok,Cancel"},
        {"no bit 7, close box in a choice mode", true, vmRadioChoice, F::AllowEdit_NotValue, aCloseBox, mrOk,
         "NotValue,Ok,Cancel"},
        {"bit 7 in vmEdit, close box", true, vmEdit, F::CheckNontypeClose, aCloseBox, mrCancel, "Ok,Cancel"},
    };
    for (const TActivationCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        QString title, status, shown;
        bool onlyOwnVocVisible = false;
        // Everything is read while the host is shown, because after activation returns it is
        // hidden; act then ends the modal loop.
        f.driver.OnHost = [&](TfrmVocHost &host) {
            title = host.windowTitle();
            status = host.StatusBar()->currentMessage();
            shown = shownControls(host);
            // The host holds several vocabulary views; only the activated one may be visible,
            // checked here against the "ZVocOper" view.
            onlyOwnVocVisible = !f.view->isHidden() && host.ZHostedVoc(QStringLiteral("ZVocOper"))->isHidden();
            act(host, c.Action);
        };
        // The mode goes above bit 16 and the flags into the low byte, e.g. flags F::AllowClear
        // with vmChoice gives F::AllowClear | (vmChoice << 16).
        const quint32 word = quint32(c.Flags) | (quint32(c.Mode) << 16);
        const TModalResult result = c.Ext ? f.host.ZActivateExt(*f.voc, word) : f.host.ZActivate(*f.voc, c.Mode);
        EXPECT_EQ(result, c.Expected);
        EXPECT_EQ(title, QStringLiteral("СПРАВОЧНИК МОРФОЛОГИЧЕСКИХ НОВООБРАЗОВАНИЙ"));
        EXPECT_EQ(status, ZVocKeyHintText(c.Mode));
        EXPECT_EQ(shown, QString::fromLatin1(c.Shown));
        EXPECT_TRUE(onlyOwnVocVisible);
        // Activation stores the mode on the vocabulary, and with no edits no save takes place.
        EXPECT_EQ(f.voc->ZVocMode(), c.Mode);
        EXPECT_FALSE(f.host.isVisible());
        EXPECT_EQ(f.Saves, 0);
    }
}

TEST(VocHostTest, SettlementsShowTheirEditingKeyInTheStatusBar)
{
    TFixture f("ZVocSubArea");
    QString status;
    int room = 0, needed = 0;
    f.driver.OnHost = [&](TfrmVocHost &host) {
        status = host.StatusBar()->currentMessage();
        room = host.StatusBar()->width();
        // The pixel width the hint text needs; the status bar must exceed it by more than 16
        // pixels so the appended key hint is not cut off.
        needed = host.StatusBar()->fontMetrics().horizontalAdvance(status);
        act(host, aEsc);
    };
    f.host.ZActivate(*f.voc, vmChoice);
    EXPECT_EQ(status, ZVocKeyHintText(vmChoice) + QStringLiteral("  Ctrl+Ins - редактирование"));
    EXPECT_GT(room, needed + 16) << "the hint shows whole";
}

TEST(VocHostTest, CtrlInsOnSettlementsOpensTheirReferenceAndKeepsTheChoice)
{
    struct TCase
    {
        const char *Vocabulary;
        TZVocMode Mode;
        Qt::KeyboardModifiers Shift;
        bool Opens;
    };
    const TCase cases[] = {
        {"ZVocSubArea", vmRadioChoice, Qt::ControlModifier, true},
        {"ZVocSubArea", vmFullChoice, Qt::ControlModifier, true},
        {"ZVocSubArea", vmEdit, Qt::ControlModifier, false},
        {"ZVocSubArea", vmChoice, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"ZVocArea", vmChoice, Qt::ControlModifier, false},
    };
    TZClientDataSet dataSet;
    // The entry must exist, since ASSERT_NE ends the test otherwise; one reference and one fake
    // editor serve all cases.
    const TZRefUserEntry *entry = ZFindRefUserEntry(3);
    ASSERT_NE(entry, nullptr);
    ZDeclareRefUserFields(&dataSet, entry->DataSet);
    std::unique_ptr<TZRefUser> settlements = ZCreateRefUser(*entry, &dataSet, nullptr, 0);
    TFakeRefUserEditor editor;
    editor.Result = mrOk;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Vocabulary) + " " + std::to_string(c.Mode));
        TFixture f(c.Vocabulary);
        f.host.RefUsers.SetRefUser(TZRefUserID::Settlements, settlements.get());
        f.host.RefUsers.SetEditor(settlements.get(), &editor);
        // Cleared per case so the size check below counts only this case's openings.
        editor.Modes.clear();
        // The reference window reloads the vocabulary: the choice is gone.
        editor.OnShow = [&] {
            f.voc->ClearChecked();
            f.voc->SetSelected(1);
        };
        f.driver.OnHost = [&](TfrmVocHost &host) {
            // A single choice holds one checked node; the other modes hold a list, whose order 3,
            // 1 must come back unchanged.
            if (c.Mode == vmRadioChoice)
                f.voc->SetChecked(3);
            else
                f.voc->AddCodeToCheckedObjects(QList<qint32>{3, 1});
            f.voc->SetSelected(2);
            // Only Ctrl alone on ZVocSubArea in a choice mode opens the editor; Shift, vmEdit or
            // another vocabulary leave it closed.
            QTest::keyClick(f.view, Qt::Key_Insert, c.Shift);
            act(host, aEsc);
        };
        f.host.ZActivate(*f.voc, c.Mode);
        ASSERT_EQ(editor.Modes.size(), c.Opens ? 1 : 0);
        if (c.Opens) {
            // The reference is opened for viewing only.
            EXPECT_EQ(editor.Modes[0], mdVIEW);
        }
        QList<qint32> checked;
        for (const TZVocNode *node : f.voc->CheckedObjects())
            checked.append(node->Data()->CD);
        // For a single choice this compares the code of Checked(); otherwise the first listed
        // code, with the whole list checked below.
        EXPECT_EQ(c.Mode == vmRadioChoice ? qint32(TZVocTree::GetCdOfNode(f.voc->Checked())) : checked.value(0), 3);
        if (c.Mode != vmRadioChoice) {
            EXPECT_EQ(checked, (QList<qint32>{3, 1}));
        }
        EXPECT_EQ(f.voc->Selected(), f.node(2));
    }
}

// The item the user points at: Ok, Enter and a double click take it, Space
// only marks it (on the item a single choice holds, it takes the mark away),
// Esc leaves with what is marked. A single choice replaces its value; a list
// of several takes it when nothing is marked, and a double click adds it.
TEST(VocHostTest, PointedItemIsTakenByOkEnterAndDoubleClick)
{
    enum TWay { wOk, wEnter, wEsc, wSpaceThenEsc, wDoubleClick };
    struct TCase
    {
        const char *Name;
        TZVocMode Mode;
        QList<qint32> Marked;
        TWay Way;
        QList<qint32> Expected;
    };
    const TCase cases[] = {
        {"single, Ok", vmRadioChoice, {3}, wOk, {2}},
        {"single, Enter", vmRadioChoice, {3}, wEnter, {2}},
        {"single, double click", vmRadioChoice, {3}, wDoubleClick, {2}},
        {"single, Esc keeps the value", vmRadioChoice, {3}, wEsc, {3}},
        {"single, Space marks, Esc takes the mark", vmRadioChoice, {3}, wSpaceThenEsc, {2}},
        {"single, Space on the chosen item unchecks it", vmRadioChoice, {2}, wSpaceThenEsc, {0}},
        {"several, Ok with none marked", vmChoice, {}, wOk, {2}},
        {"several, Ok keeps the marked", vmChoice, {3}, wOk, {3}},
        {"several, double click adds", vmChoice, {3}, wDoubleClick, {3, 2}},
        {"several, Enter with none marked", vmChoice, {}, wEnter, {2}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        bool openAfterSpace = false;
        f.driver.OnHost = [&](TfrmVocHost &host) {
            // Node 2 is a child of node 1, so the tree is expanded to give it a visible row;
            // visualRect for the double click needs one.
            f.view->expandAll();
            f.voc->SetSelected(2);
            switch (c.Way) {
            case wOk:
                act(host, aOk);
                break;
            case wEnter:
                QTest::keyClick(f.view, Qt::Key_Return);
                break;
            case wEsc:
                act(host, aEsc);
                break;
            case wSpaceThenEsc:
                QTest::keyClick(f.view, Qt::Key_Space);
                // Space must only mark the item, so the host is still open here and Esc ends it.
                openAfterSpace = host.isVisible();
                act(host, aEsc);
                break;
            case wDoubleClick:
                // Double-clicks the centre of node 2's row, located through the model index of
                // that node.
                QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   f.view->visualRect(f.view->ItemModel()->IndexOf(f.node(2))).center());
                break;
            }
        };
        // Marks are seeded after ClearChecked so each case starts from exactly its Marked list.
        f.voc->ClearChecked();
        if (c.Mode == vmRadioChoice)
            f.voc->SetChecked(c.Marked.value(0));
        else
            f.voc->AddCodeToCheckedObjects(c.Marked);
        // With its bottom controls, as the card shows it.
        EXPECT_EQ(f.voc->DoActivate(c.Mode, true, false), mrOk);
        QList<qint32> taken;
        // With nothing checked the single-choice case expects 0 here, and CheckedObjects stays
        // empty in that mode, so the list holds one code.
        if (c.Mode == vmRadioChoice)
            taken << TZVocTree::GetCdOfNode(f.voc->Checked());
        for (const TZVocNode *node : f.voc->CheckedObjects())
            taken << node->Data()->CD;
        EXPECT_EQ(taken, c.Expected);
        EXPECT_FALSE(f.host.isVisible());
        EXPECT_EQ(openAfterSpace, c.Way == wSpaceThenEsc);
    }
}

TEST(VocHostTest, EmptyVocabularyInAChoiceModeReturnsNothing)
{
    TFixture f;
    f.driver.OnHost = [](TfrmVocHost &host) { act(host, aEsc); };
    // With nodes present, a choice mode shows the host and Esc gives mrOk.
    EXPECT_EQ(f.voc->DoActivate(vmChoice), mrOk);
    f.voc->Clear();
    // After Clear, both choice entry points return mrNone, while view mode still returns mrOk.
    EXPECT_EQ(f.voc->DoActivate(vmChoice), mrNone);
    EXPECT_EQ(f.voc->DoActivate_Ext(vmFullChoice, F::AllowEdit_Checked | (quint32(vmFullChoice) << 16)), mrNone);
    EXPECT_EQ(f.voc->DoActivate(vmView), mrOk);
}

TEST(VocHostTest, ForeignVocabularyIsRefused)
{
    TFixture f;
    TZCheckedVocTree stray;
    // stray was never bound to this host with Load, so activating it throws EZRuntimeError.
    EXPECT_THROW(f.host.ZActivate(stray, vmChoice), EZRuntimeError);
}

// ---- check boxes

TEST(VocHostTest, CheckBoxesFollowTheUserAndTheTreeAndAreReportedInTheWord)
{
    struct TCase
    {
        const char *Name;
        quint8 Flags;
        std::function<void(TFixture &, TfrmVocHost &)> Steps;
        // Bits is the expected ZCheckBoxBits value; by the cases, 1 means Выбрать is ticked and 2
        // means no value is ticked.
        quint32 Bits;
        bool TreeChecked;
    };
    const quint8 edit = F::AllowEdit_Checked | F::AllowEdit_NotValue;
    // Traced: ticking no value with nothing chosen gives 2; ticking it over chosen items clears
    // the tree but gives 3; Space on an item untick no value and gives 1; unticking Выбрать clears
    // both and gives 0.
    const TCase cases[] = {
        {"no value checked while nothing is chosen", edit,
         [](TFixture &, TfrmVocHost &h) { h.CheckBox_NotValue()->click(); }, 2, false},
        {"no value checked clears the chosen items", F::IsChecked | edit,
         [](TFixture &f, TfrmVocHost &h) {
             f.voc->AddCodeToCheckedObjects(3);
             h.CheckBox_NotValue()->click();
         },
         3, false},
        {"an item chosen in the tree ticks Выбрать", F::NotValue | edit,
         [](TFixture &f, TfrmVocHost &) {
             f.voc->SetSelected(3);
             QTest::keyClick(f.view, Qt::Key_Space);
         },
         1, true},
        {"Выбрать unticked clears the items and no value", F::IsChecked | F::NotValue | edit,
         [](TFixture &f, TfrmVocHost &h) {
             f.voc->AddCodeToCheckedObjects(1);
             h.CheckBox_Checked()->click();
         },
         0, false},
        {"Выбрать все", edit | F::AllowSelectAll, [](TFixture &, TfrmVocHost &h) { h.Button_SelectAll()->click(); }, 1,
         true},
        {"Очистить", F::AllowClear,
         [](TFixture &f, TfrmVocHost &h) {
             f.voc->AddCodeToCheckedObjects(1);
             h.Button_Clear()->click();
         },
         0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        bool treeChecked = false;
        f.driver.OnHost = [&](TfrmVocHost &host) {
            c.Steps(f, host);
            // Read before Ok, while the tree still shows what the steps did to it.
            treeChecked = f.voc->IsChecked();
            act(host, aOk);
        };
        const quint32 word = quint32(c.Flags) | (quint32(vmFullChoice) << 16);
        ASSERT_EQ(f.host.ZActivateExt(*f.voc, word), mrOk);
        EXPECT_EQ(f.host.ZCheckBoxBits(), c.Bits);
        // The low two bits of the passed word are replaced, not combined: passing them both set
        // still returns (word & ~3) | Bits, e.g. Bits 2 leaves bit 0 clear.
        EXPECT_EQ(f.host.ZGetSuppInfo(word | 0x03u), (word & ~0x03u) | c.Bits);
        EXPECT_EQ(treeChecked, c.TreeChecked);
    }
}

TEST(VocHostTest, SecondHostKeepsNoValueWhenВыбратьIsUnticked)
{
    // The second host with the ZVocSick vocabulary, where unticking Выбрать leaves no value
    // ticked, giving 2 where the main host gives 0.
    THostFixture<TfrmVocSupp> f("ZVocSick");
    f.driver.OnHost = [&](TfrmVocHost &host) {
        f.voc->AddCodeToCheckedObjects(1);
        host.CheckBox_Checked()->click();
        EXPECT_FALSE(f.voc->IsChecked());
        act(host, aOk);
    };
    const quint32 word =
        F::IsChecked | F::NotValue | F::AllowEdit_Checked | F::AllowEdit_NotValue | (quint32(vmFullChoice) << 16);
    f.host.ZActivateExt(*f.voc, word);
    EXPECT_EQ(f.host.ZCheckBoxBits(), 2u);
}

// ---- editing a vocabulary

TEST(VocHostTest, EditedVocabularyIsSavedOnOkAndReloadedOtherwise)
{
    struct TCase
    {
        TAction Action;
        int Saves;
        const char *TextAfter;
    };
    // Ok and Esc save once and keep the edit; Cancel, Ctrl+Z and the close box skip the save and
    // reload the old text; either way ZModified ends cleared.
    for (const TCase c : {TCase{aOk, 1, "Изменено"}, TCase{aEsc, 1, "Изменено"}, TCase{aCancel, 0, "Киста"},
                          TCase{aCtrlZ, 0, "Киста"}, TCase{aCloseBox, 0, "Киста"}}) {
        SCOPED_TRACE(c.Action);
        TFixture f;
        f.driver.OnHost = [&](TfrmVocHost &host) {
            f.node(3)->Data()->Text = AnsiFromUnicode(QStringLiteral("Изменено"));
            // The node text is changed directly, so ZModified is set by hand to make the host
            // treat the vocabulary as edited.
            f.voc->ZModified = true;
            act(host, c.Action);
        };
        f.host.ZActivateExt(*f.voc, quint32(vmEdit) << 16);
        EXPECT_EQ(f.Saves, c.Saves);
        EXPECT_EQ(f.text(3), QString::fromUtf8(c.TextAfter));
        EXPECT_FALSE(f.voc->ZModified);
    }
}

TEST(VocHostTest, FailedSaveKeepsTheWindowOpenWithTheEdits)
{
    TFixture f;
    // The first save throws; the error text reaches the message sink once and the host must stay
    // open with no modal result.
    f.FailSave = true;
    bool stayedOpen = false;
    f.driver.OnHost = [&](TfrmVocHost &host) {
        f.node(3)->Data()->Text = "X";
        f.voc->ZModified = true;
        act(host, aEsc);
        // Read right after the failed Esc, before the second attempt succeeds with FailSave
        // cleared, giving one save and mrOk.
        stayedOpen = host.isVisible() && host.ModalResult() == mrNone;
        f.FailSave = false;
        act(host, aEsc);
    };
    EXPECT_EQ(f.host.ZActivate(*f.voc, vmEdit), mrOk);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(f.sink.Shown().size(), 1);
    EXPECT_EQ(f.sink.Shown()[0].Text, QStringLiteral("Сервер недоступен"));
    EXPECT_EQ(f.Saves, 1);
}

// ---- find

TEST(VocHostTest, FindDialogWritesTheParametersOnlyWhenClosedForSearching)
{
    TFixture f;
    f.voc->SetZVocMode(vmChoice);
    f.voc->FindParams.Load("old", false, true, false);
    // The dialog must show the stored parameters: text "old" with the case box ticked.
    f.driver.OnFind = [](TfrmVocFind &find) {
        EXPECT_EQ(find.Edit_Text()->text(), QStringLiteral("old"));
        EXPECT_TRUE(find.CheckBox_Case()->isChecked());
        find.Edit_Text()->setText(QStringLiteral("  Ки  "));
        find.Radio_Up()->setChecked(true);
        // Cancel discards both the new text and the up direction, as the checks below confirm.
        find.Button_Cancel()->click();
    };
    f.view->ZShowFind();
    EXPECT_EQ(f.voc->FindParams.Text, QByteArray("old"));
    EXPECT_FALSE(f.voc->FindParams.IsUpDirection);

    f.driver.OnFind = [](TfrmVocFind &find) {
        find.Edit_Text()->setText(QStringLiteral("  аден "));
        find.CheckBox_Case()->setChecked(false);
        find.CheckBox_Case()->setFocus();
        // Return in the text field searches even though focus was moved to the case box; the text
        // is trimmed to "аден" and, with case ignored, node 2 is found.
        QTest::keyClick(find.Edit_Text(), Qt::Key_Return);
    };
    f.view->ZShowFind();
    EXPECT_EQ(UnicodeFromAnsi(f.voc->FindParams.Text), QStringLiteral("аден"));
    // A search started from the dialog by Return is not a next-search.
    EXPECT_FALSE(f.voc->FindParams.IsNextSearch);
    EXPECT_EQ(f.voc->Selected(), f.node(2));

    QWidget *focused = nullptr;
    f.driver.OnFind = [&](TfrmVocFind &find) {
        // The find form is reused, so focus is where the previous showing left it, on the case
        // box.
        focused = find.focusWidget();
        find.Edit_Text()->setText(QStringLiteral("опух"));
        find.Radio_Up()->setChecked(true);
        // Searching up from node 2 for "опух" selects its parent, node 1, and sets both
        // next-search and up direction.
        find.Button_FindNext()->click();
    };
    f.view->ZShowFind();
    EXPECT_EQ(focused, f.find.CheckBox_Case());
    EXPECT_TRUE(f.voc->FindParams.IsNextSearch);
    EXPECT_TRUE(f.voc->FindParams.IsUpDirection);
    EXPECT_EQ(f.voc->Selected(), f.node(1));
}

// ---- the node editor

struct TItemCase
{
    const char *Name;
    const char *Text;
    // With the code box ticked, the typed value is offered as a new code.
    const char *Code; // typed with the code box ticked; nullptr: box left alone
    const char *Message;
    // The code under which the edited node is looked up afterwards, and the text it must hold
    // then.
    quint16 CDAfter;
    const char *TextAfter;
};

TEST(VocHostTest, NodeEditorChecksAndAppliesTheFields)
{
    // Traced: a blank name is refused; leading spaces are trimmed; code 9 is free and moves the
    // node; 0 and the node's own code 2 are ignored without a message; 3 belongs to Киста and is
    // refused; 65537 is outside 1..65535 and is refused.
    const TItemCase cases[] = {
        {"empty name", "   ", nullptr, "Не заполнена графа \"Название\"!", 2, "Аденома"},
        {"name and identifier", "  Аденома тубулярная", nullptr, nullptr, 2, "Аденома тубулярная"},
        {"free code", "Аденома", "9", nullptr, 9, "Аденома"},
        {"code 0 is not applied", "Аденома", "0", nullptr, 2, "Аденома"},
        {"the old code is not applied", "Аденома", "2", nullptr, 2, "Аденома"},
        {"a code in use", "Аденома", "3", "Системный код 3 уже есть в справочнике!", 2, "Аденома"},
        {"a code past 16 bits", "Аденома", "65537", "Системный код должен быть числом от 1 до 65535!", 2, "Аденома"},
    };
    for (const TItemCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.voc->SetZVocMode(vmEdit);
        f.voc->SetSelected(2);
        // fmEdit with vmEdit opens the editor for editing, titled "(редактирование)", with the
        // code field locked until its box is ticked.
        f.voc->ZFormMode = fmEdit;
        bool refused = false;
        f.driver.OnItem = [&](TfrmVocItem &item) {
            EXPECT_EQ(item.windowTitle(), QStringLiteral("ДАННЫЕ УЗЛА (редактирование)"));
            EXPECT_EQ(item.Edit_CD()->text(), QStringLiteral("2"));
            EXPECT_FALSE(item.Edit_CD()->isEnabled());
            item.Edit_Text()->setText(QString::fromUtf8(c.Text));
            // The leading space checks that the identifier is trimmed to "02.1" on apply.
            item.Edit_ID()->setText(QStringLiteral(" 02.1"));
            if (c.Code) {
                item.CheckBox_CD()->click();
                item.Edit_CD()->setText(QString::fromLatin1(c.Code));
            }
            item.Button_Ok()->click();
            // A refused Ok leaves the editor open; it is then cancelled so activation returns
            // mrCancel.
            refused = item.isVisible();
            if (refused)
                item.Button_Cancel()->click();
        };
        const TModalResult result = f.item.ZActivate(*f.voc, vmEdit);
        EXPECT_EQ(refused, c.Message != nullptr);
        EXPECT_EQ(result, c.Message ? mrCancel : mrOk);
        if (c.Message) {
            ASSERT_EQ(f.sink.Shown().size(), 1);
            EXPECT_EQ(f.sink.Shown()[0].Text, QString::fromUtf8(c.Message));
        }
        TZVocNode *node = f.node(c.CDAfter);
        ASSERT_TRUE(node);
        EXPECT_EQ(UnicodeFromAnsi(node->Data()->Text), QString::fromUtf8(c.TextAfter));
        // ZModified is set only when the fields were applied.
        EXPECT_EQ(f.voc->ZModified, c.Message == nullptr);
        if (!c.Message) {
            EXPECT_EQ(node->Data()->ID, QByteArray("02.1"));
            // The tree caption is rebuilt from the new text.
            EXPECT_TRUE(node->Caption().contains(QString::fromUtf8(c.TextAfter)));
        }
    }
}

TEST(VocHostTest, NodeEditorCodeFieldTakesDigitsOnlyAndUntickingRestoresTheCode)
{
    TFixture f;
    f.voc->SetZVocMode(vmEdit);
    f.voc->SetSelected(2);
    f.voc->ZFormMode = fmEdit;
    f.driver.OnItem = [](TfrmVocItem &item) {
        // Ticking the box enables the field; it is cleared before typing so only the typed keys
        // remain.
        item.CheckBox_CD()->click();
        ASSERT_TRUE(item.Edit_CD()->isEnabled());
        item.Edit_CD()->clear();
        for (const QChar ch : QStringLiteral("1ф2-")) {
            // Raw key events with the character as text; the field keeps the digits only, so
            // "1ф2-" leaves "12".
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(item.Edit_CD(), &press);
        }
        EXPECT_EQ(item.Edit_CD()->text(), QStringLiteral("12"));
        // Unticking restores the node's own code and locks the field again.
        item.CheckBox_CD()->click();
        EXPECT_EQ(item.Edit_CD()->text(), QStringLiteral("2"));
        EXPECT_FALSE(item.Edit_CD()->isEnabled());
        // Ctrl+Z in the name field closes the editor with mrCancel and nothing applied.
        QTest::keyClick(item.Edit_Text(), Qt::Key_Z, Qt::ControlModifier);
    };
    EXPECT_EQ(f.item.ZActivate(*f.voc, vmEdit), mrCancel);
    EXPECT_FALSE(f.voc->ZModified);
}

TEST(VocHostTest, NodeEditorOnlyShowsOutsideEditMode)
{
    TFixture f;
    f.voc->SetZVocMode(vmView);
    f.voc->SetSelected(3);
    // Despite this, view mode must win: the title says "(просмотр)" and the name and code box are
    // disabled.
    f.voc->ZFormMode = fmEdit; // left from an earlier editing
    f.driver.OnItem = [](TfrmVocItem &item) {
        EXPECT_EQ(item.windowTitle(), QStringLiteral("ДАННЫЕ УЗЛА (просмотр)"));
        EXPECT_FALSE(item.Edit_Text()->isEnabled());
        EXPECT_FALSE(item.CheckBox_CD()->isEnabled());
        item.Edit_Text()->setText(QStringLiteral("Чужое"));
        // Esc leaves view mode with mrOk, and the typed text is not applied.
        QTest::keyClick(item.Edit_ID(), Qt::Key_Escape);
    };
    EXPECT_EQ(f.item.ZActivate(*f.voc, vmView), mrOk);
    EXPECT_EQ(f.text(3), QStringLiteral("Киста"));
    EXPECT_FALSE(f.voc->ZModified);

    // With no selected node, the editor returns mrNone.
    f.voc->SetSelected(nullptr);
    EXPECT_EQ(f.item.ZActivate(*f.voc, vmView), mrNone);
}

TEST(VocHostTest, PopupCommandsOfTheShownVocabularyOpenTheNodeEditor)
{
    TFixture f;
    TZPopupMenuForVoc *menu = ZGetPopupMenuForVoc();
    f.driver.OnHost = [&](TfrmVocHost &host) {
        f.voc->SetSelected(1);
        // The menu acts on the vocabulary set as its popup component, so its commands reach this
        // host's editor.
        menu->SetPopupComponent(f.view);
        // OnItem is replaced inside OnHost; the driver reads it when each editor opens, so each
        // command gets its own handler.
        f.driver.OnItem = [](TfrmVocItem &item) {
            EXPECT_EQ(item.windowTitle(), QStringLiteral("ДАННЫЕ УЗЛА (редактирование)"));
            item.Edit_Text()->setText(QStringLiteral("Опухоль злокачественная"));
            item.Button_Ok()->click();
        };
        menu->Action(TZPopupMenuForVoc::ItemNEditND)->trigger();

        f.driver.OnItem = [](TfrmVocItem &item) {
            EXPECT_EQ(item.windowTitle(), QStringLiteral("ДАННЫЕ УЗЛА (добавление)"));
            EXPECT_TRUE(item.Edit_CD()->text().isEmpty());
            // The first Ok with an empty name is refused and the editor stays open; that refusal
            // is the single message counted below.
            item.Button_Ok()->click();
            EXPECT_TRUE(item.isVisible());
            item.Edit_Text()->setText(QStringLiteral("Полип"));
            item.Edit_ID()->setText(QStringLiteral("04"));
            item.Button_Ok()->click();
        };
        // Adds a node next to the selected root; Esc then saves the tree once.
        menu->Action(TZPopupMenuForVoc::ItemNAddNextND)->trigger();
        act(host, aEsc);
    };
    EXPECT_EQ(f.host.ZActivate(*f.voc, vmEdit), mrOk);
    EXPECT_EQ(f.sink.Shown().size(), 1);
    EXPECT_EQ(f.Saves, 1);
    EXPECT_EQ(f.text(1), QStringLiteral("Опухоль злокачественная"));
    // The new brother stands right after the selected root, with a free code.
    ASSERT_EQ(f.voc->RootCount(), 3);
    // The new node stands at index 1, right after the selected root, and takes code 4, the first
    // code not in use.
    TZVocNode *added = f.voc->Root(1);
    EXPECT_EQ(UnicodeFromAnsi(added->Data()->Text), QStringLiteral("Полип"));
    EXPECT_EQ(added->Data()->CD, 4);
    EXPECT_EQ(f.voc->GetNodeOfCd(4), added);

    // Reloading from the vocabulary's data after the save still yields the added node.
    f.voc->LoadFromString();
    EXPECT_EQ(f.voc->RootCount(), 3); // the save took the new node
}

} // namespace
