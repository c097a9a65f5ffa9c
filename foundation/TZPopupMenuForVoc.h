#pragma once
// The shared popup menus of the vocabularies and the key hints of their
// windows. Each menu exists once: every tree (or list) vocabulary shows the
// same instance, which acts on the control that opened it (its popup
// component). Which commands a menu shows and enables is decided by pure
// functions of the mode and the state of that control.
#include "foundation/IZVocPopupMenu.h"
#include "foundation/TZLVocItemData.h"
#include "foundation/TZVocItemData.h"
#include <QMenu>
#include <QPointer>
#include <QString>
#include <bitset>
#include <functional>

class QAction;
class QStatusBar;
class TZLVocView;
class TZTreeVoc;

// ---- tree vocabularies

class TZPopupMenuForVoc : public QMenu, public IZTreeVocPopupMenu
{
    Q_OBJECT

public:
    // The items in the order of the menu's fields: the 27 of the top level,
    // then those of the sub-menus.
    enum TItem {
        ItemNAddND,
        ItemNEditND,
        ItemNInsertND,
        ItemNDeleteND,
        ItemN1,
        ItemNCopyTo,
        ItemNCopyFrom,
        ItemN9,
        ItemNCopyFrom_Text,
        ItemN10,
        ItemNMenuItem,
        ItemN6,
        ItemNDataND,
        ItemNReturnForDataND,
        ItemN7,
        ItemNFullExpand,
        ItemNFullCollapse,
        ItemN_Sep_1,
        ItemN_SelectAll,
        ItemN_ClearAll,
        ItemN4,
        ItemNLoadOut,
        ItemNUnLoadOut,
        ItemN8,
        ItemNChoiceType,
        ItemN2,
        ItemNClearND,
        ItemNAddPrevND,
        ItemNAddNextND,
        ItemN3,
        ItemNAddLastOutND,
        ItemNCopyTo_SelectedAndAllOut,
        ItemNCopyTo_All,
        ItemNCopyFrom_Last,
        ItemNCopyFrom_LastOut,
        ItemNCopyFrom_Text_Last,
        ItemNCopyFrom_Text_LastOut,
        ItemNInsertInND,
        ItemNInsertOutND,
        ItemNDeleteSelectedND,
        ItemN5,
        ItemNDeleteAllOutND,
        ItemNDeleteAllOutAndSelectedND,
        ItemNChoiceTypePosible,
        ItemNChoiceTypeRare,
        ItemNChoiceTypeImposible,
        ItemCount
    };
    using TItems = std::bitset<ItemCount>;

    // What the enabled states depend on.
    struct TState
    {
        bool OutLoaded = false; // user items are loaded
        bool Selection = false; // a node is selected
        bool HasNodes = false;
        bool Descriptor = false; // an item-data descriptor is bound
        bool DataForAll = false; // item data may be edited on every node
        bool SelectedMI = false; // the selected node is a choosable item
    };

    explicit TZPopupMenuForVoc(QWidget *parent = nullptr);

    // The items shown for a mode; loadOutBound: a user-part loader is bound.
    static TItems ZVocPopupVisibility(TZVocMode mode, bool loadOutBound);
    // The items enabled in a state (items without a rule stay enabled).
    static TItems ZVocPopupEnabled(const TState &state);
    static QString Caption(TItem item);

    QAction *Action(TItem item) const { return FActions[item]; }

    // Shows and enables the commands for a vocabulary's mode and state.
    void ZSetVocPopupVisibility(TZVocMode mode, bool loadOutBound);
    void SetPopupComponent(TZTreeVoc *voc);
    TZTreeVoc *PopupComponent() const;
    void Popup(TZTreeVoc *voc, const QPoint &position) override;

    // The choice type given to an item checked in vmExtFullChoice:
    // 0 "Возможно", 1 "Маловероятно", 2 "Невозможно".
    int ChoiceType() const;

private:
    void Refresh();
    void RunCommand(TItem item);
    void Command(TItem item);

    QAction *FActions[ItemCount] = {};
    QPointer<TZTreeVoc> FPopupComponent;
    bool FOpenedByPopup = false;
};

// The shared tree menu, created on first use.
TZPopupMenuForVoc *ZGetPopupMenuForVoc();
// Gives a tree vocabulary the shared menu when it wants one (ZIsPopupMenu).
void ZAttachPopupMenuForVoc(TZTreeVoc *voc);

// ---- list vocabularies

class TZPopupMenuForLVoc : public QMenu, public IZLVocPopupMenu
{
    Q_OBJECT

public:
    enum TItem {
        ItemNAddND,
        ItemNEditND,
        ItemN1,
        ItemNDeleteND,
        ItemN2,
        ItemNClearND,
        ItemNAddPrevND,
        ItemNAddNextND,
        ItemN3,
        ItemNAddLastND,
        ItemCount
    };
    using TItems = std::bitset<ItemCount>;

    explicit TZPopupMenuForLVoc(QWidget *parent = nullptr);

    static TItems ZLVocPopupEnabled(bool selection, bool hasItems);
    static QString Caption(TItem item);

    QAction *Action(TItem item) const { return FActions[item]; }

    // Takes voc as popup component and refreshes the enabled states; False
    // (and nothing shown) for a list in lvmView.
    bool SetPopupComponent(TZLVocView *voc);
    TZLVocView *PopupComponent() const;
    bool Popup(TZLVocView *voc, const QPoint &position) override;

private:
    void Command(TItem item);

    QAction *FActions[ItemCount] = {};
    QPointer<TZLVocView> FPopupComponent;
};

TZPopupMenuForLVoc *ZGetPopupMenuForLVoc();

// ---- key hints

// The keys of a vocabulary window in a mode; empty for vmNone and vmExtFullChoice.
QString ZVocKeyHintText(TZVocMode mode);
void ZShowVocKeyHints(QStatusBar *statusBar, TZVocMode mode);
