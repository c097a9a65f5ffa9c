/*
 * Builds the shared tree and list vocabulary menus from static caption tables, and decides which
 * of their actions show and are enabled from the mode and state of the control that opened them.
 * Every action's triggered signal goes through a guard to Command, which acts on the current popup
 * component held in a QPointer. The tree menu recomputes its states each time it is about to show;
 * the list menu recomputes them only when a component is set. Each menu is created on first
 * request and deleted when the application is about to quit. Status-bar key hints for the
 * vocabulary modes are also produced here.
 */
#include "foundation/TZPopupMenuForVoc.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/TZLVocView.h"
#include "foundation/TZTreeVoc.h"
#include "foundation/ZDialogs.h"
#include "platform/win/WinApi.h"
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QStatusBar>

namespace {

using TVocItem = TZPopupMenuForVoc::TItem;
using TLVocItem = TZPopupMenuForLVoc::TItem;

// One row of a menu table; its index in the table is its TItem value, so rows must stay in the
// enum's order.
struct TMenuEntry
{
    const char *Caption; // "-" for a separator
    int Parent;          // the item whose sub-menu holds it; -1 for the top level
    bool Checkable = false;
};

constexpr int Top = -1;

// Captions and places of the tree menu's items, in item order.
const TMenuEntry VocEntries[TZPopupMenuForVoc::ItemCount] = {
    {"Добавить", Top},
    {"Редактировать", Top},
    {"Вставить", Top},
    {"Удалить", Top},
    {"-", Top},
    {"Копировать в буфер обмена", Top},
    {"Копировать из буфера обмена", Top},
    {"-", Top},
    {"Копировать текст из буфера обмена", Top},
    {"-", Top},
    {"Пункт меню", Top, true},
    {"-", Top},
    {"Данные", Top},
    {"Return для данных", Top, true},
    {"-", Top},
    {"Полностью раскрыть", Top},
    {"Полностью закрыть", Top},
    {"-", Top},
    {"Выбрать все", Top},
    {"Очистить", Top},
    {"-", Top},
    {"Загрузить часть пользователя", Top},
    {"Выгрузить часть пользователя", Top},
    {"-", Top},
    {"Тип выбора", Top},
    {"-", Top},
    {"Очистить", Top},
    {"Старшего брата", TZPopupMenuForVoc::ItemNAddND},
    {"Младшего брата", TZPopupMenuForVoc::ItemNAddND},
    {"-", TZPopupMenuForVoc::ItemNAddND},
    {"Младшего ребенка", TZPopupMenuForVoc::ItemNAddND},
    {"Выбранные пункт и его потомков", TZPopupMenuForVoc::ItemNCopyTo},
    {"Все пункты", TZPopupMenuForVoc::ItemNCopyTo},
    {"На место самого младшего брата", TZPopupMenuForVoc::ItemNCopyFrom},
    {"На место младшего ребенка", TZPopupMenuForVoc::ItemNCopyFrom},
    {"На место самого младшего брата", TZPopupMenuForVoc::ItemNCopyFrom_Text},
    {"На место младшего ребенка", TZPopupMenuForVoc::ItemNCopyFrom_Text},
    {"Родителя", TZPopupMenuForVoc::ItemNInsertND},
    {"Ребенка", TZPopupMenuForVoc::ItemNInsertND},
    {"Текущий", TZPopupMenuForVoc::ItemNDeleteND},
    {"-", TZPopupMenuForVoc::ItemNDeleteND},
    {"Всех потомков", TZPopupMenuForVoc::ItemNDeleteND},
    {"Текущий и всех потомков", TZPopupMenuForVoc::ItemNDeleteND},
    {"Возможно", TZPopupMenuForVoc::ItemNChoiceType, true},
    {"Маловероятно", TZPopupMenuForVoc::ItemNChoiceType, true},
    {"Невозможно", TZPopupMenuForVoc::ItemNChoiceType, true},
};

// Ten rows in TZPopupMenuForLVoc::TItem order: six at the top level, with ItemNAddND opening a
// sub-menu of the last four.
const TMenuEntry LVocEntries[TZPopupMenuForLVoc::ItemCount] = {
    {"Добавить", Top},
    {"Редактировать", Top},
    {"-", Top},
    {"Удалить", Top},
    {"-", Top},
    {"Очистить", Top},
    {"Старшего брата", TZPopupMenuForLVoc::ItemNAddND},
    {"Младшего брата", TZPopupMenuForLVoc::ItemNAddND},
    {"-", TZPopupMenuForLVoc::ItemNAddND},
    {"В конец списка", TZPopupMenuForLVoc::ItemNAddND},
};

// Builds the actions of a menu from its entries: an item that holds others
// becomes a sub-menu.
template <int Count>
void buildMenu(QMenu *menu, const TMenuEntry (&entries)[Count], QAction *(&actions)[Count])
{
    // First pass: one sub-menu for each row that some other row names as parent, titled with that
    // parent row's caption; all are made before any action, so a child can be placed wherever its
    // row sits.
    QMenu *subMenus[Count] = {};
    for (int i = 0; i < Count; ++i)
        if (entries[i].Parent != Top && !subMenus[entries[i].Parent])
            subMenus[entries[i].Parent] = new QMenu(QString::fromUtf8(entries[entries[i].Parent].Caption), menu);
    // Second pass: each row becomes an action in its owner, the top menu or its parent's sub-menu.
    for (int i = 0; i < Count; ++i) {
        QMenu *owner = entries[i].Parent == Top ? menu : subMenus[entries[i].Parent];
        // A parent row gets the action returned by addMenu, so the FActions entry of a parent item
        // also hides or disables its whole sub-menu.
        if (subMenus[i]) {
            actions[i] = owner->addMenu(subMenus[i]);
        } else if (QByteArray(entries[i].Caption) == "-") {
            // Separators are kept in actions too, so their visibility can be set by item index
            // like any command.
            actions[i] = owner->addSeparator();
        } else {
            actions[i] = owner->addAction(QString::fromUtf8(entries[i].Caption));
            actions[i]->setCheckable(entries[i].Checkable);
        }
    }
}

// Gives every listed item the same value, letting the rule functions below group items that share
// one condition.
template <class Bits>
void setBits(Bits &bits, std::initializer_list<int> items, bool on)
{
    for (int item : items)
        bits[size_t(item)] = on;
}

// Runs a menu command; its error is shown, never thrown into the event loop.
void runGuarded(const std::function<void()> &command)
{
    // Only std::exception and its subclasses are caught and passed to ZHandleException.
    try {
        command();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

} // namespace

// ---- tree menu

TZPopupMenuForVoc::TZPopupMenuForVoc(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenuForVoc"));
    buildMenu(this, VocEntries, FActions);
    // The three choice-type actions form an exclusive group, so at most one is checked;
    // ItemNChoiceTypePosible starts checked, which makes ChoiceType() return 0 until another is
    // picked.
    auto *choiceTypes = new QActionGroup(this);
    for (TItem item : {ItemNChoiceTypePosible, ItemNChoiceTypeRare, ItemNChoiceTypeImposible})
        choiceTypes->addAction(FActions[item]);
    FActions[ItemNChoiceTypePosible]->setChecked(true);
    // Each action's index is captured, so the one RunCommand handler serves all 46 items.
    for (int i = 0; i < ItemCount; ++i)
        connect(FActions[i], &QAction::triggered, this, [this, i] { RunCommand(TItem(i)); });
    // Refresh runs on every show, so the states match the component at that moment, not when it
    // was attached.
    connect(this, &QMenu::aboutToShow, this, [this] {
        // Popped up other than through Popup: it acts on the focused vocabulary.
        if (!FOpenedByPopup)
            if (auto *voc = qobject_cast<TZTreeVoc *>(QApplication::focusWidget()))
                FPopupComponent = voc;
        Refresh();
    });
    // Clearing the flag on hide lets a later show that did not come through Popup fall back to the
    // focused tree.
    connect(this, &QMenu::aboutToHide, this, [this] { FOpenedByPopup = false; });
}

QString TZPopupMenuForVoc::Caption(TItem item)
{
    // item indexes VocEntries directly and must be below ItemCount.
    return QString::fromUtf8(VocEntries[item].Caption);
}

TZPopupMenuForVoc::TItems TZPopupMenuForVoc::ZVocPopupVisibility(TZVocMode mode, bool loadOutBound)
{
    // Starts all hidden: the editing, clipboard, menu-item and data commands and their separators
    // show only in vmEdit; expand and collapse always show; select all and clear all only in
    // vmFullChoiceNoChildren; the user-part load items need vmEdit and a bound loader; the
    // choice-type sub-menu only in vmExtFullChoice. Example: vmView with a loader bound shows just
    // ItemNFullExpand and ItemNFullCollapse.
    TItems visible;
    const bool edit = mode == vmEdit;
    setBits(visible,
            {ItemNAddND,
             ItemNEditND,
             ItemNInsertND,
             ItemNDeleteND,
             ItemNAddPrevND,
             ItemNAddNextND,
             ItemN3,
             ItemNAddLastOutND,
             ItemNInsertInND,
             ItemNInsertOutND,
             ItemNDeleteSelectedND,
             ItemN5,
             ItemNDeleteAllOutND,
             ItemNDeleteAllOutAndSelectedND,
             ItemNCopyTo,
             ItemNCopyFrom,
             ItemNCopyFrom_Text,
             ItemNCopyTo_SelectedAndAllOut,
             ItemNCopyTo_All,
             ItemNCopyFrom_Last,
             ItemNCopyFrom_LastOut,
             ItemNCopyFrom_Text_Last,
             ItemNCopyFrom_Text_LastOut,
             ItemNMenuItem,
             ItemNDataND,
             ItemNReturnForDataND,
             ItemNClearND,
             ItemN1,
             ItemN9,
             ItemN10,
             ItemN6,
             ItemN7,
             ItemN2},
            edit);
    setBits(visible, {ItemNFullExpand, ItemNFullCollapse}, true);
    setBits(visible, {ItemN_Sep_1, ItemN_SelectAll, ItemN_ClearAll}, mode == vmFullChoiceNoChildren);
    setBits(visible, {ItemN4, ItemNLoadOut, ItemNUnLoadOut}, edit && loadOutBound);
    setBits(visible, {ItemN8, ItemNChoiceType, ItemNChoiceTypePosible, ItemNChoiceTypeRare, ItemNChoiceTypeImposible},
            mode == vmExtFullChoice);
    return visible;
}

TZPopupMenuForVoc::TItems TZPopupMenuForVoc::ZVocPopupEnabled(const TState &state)
{
    // Starts all enabled. Example: user items loaded and a node selected makes own false, so add,
    // edit, insert, delete, copy, clear, menu-item, data and load items are disabled while
    // ItemNAddPrevND, ItemNAddNextND, ItemNChoiceType and ItemNUnLoadOut stay enabled.
    TItems enabled;
    enabled.set();
    const bool own = !state.OutLoaded; // the base part alone is loaded
    enabled[ItemNAddND] = own;
    enabled[ItemNAddPrevND] = state.Selection;
    enabled[ItemNAddNextND] = state.Selection;
    setBits(enabled, {ItemNInsertND, ItemNEditND, ItemNDeleteND, ItemNCopyTo_SelectedAndAllOut},
            state.Selection && own);
    enabled[ItemNCopyTo] = state.HasNodes && own;
    enabled[ItemNMenuItem] = own;
    enabled[ItemNChoiceType] = state.Selection;
    enabled[ItemNClearND] = state.HasNodes && own;
    // Data needs the base part only, a bound descriptor and a selection, and then either data for
    // every node or the selected node marked as a menu item.
    enabled[ItemNDataND] = own && state.Descriptor && state.Selection && (state.DataForAll || state.SelectedMI);
    enabled[ItemNReturnForDataND] = own && state.Descriptor;
    setBits(enabled, {ItemNCopyFrom, ItemNCopyFrom_Text, ItemNLoadOut}, own);
    enabled[ItemNUnLoadOut] = state.OutLoaded;
    return enabled;
}

void TZPopupMenuForVoc::ZSetVocPopupVisibility(TZVocMode mode, bool loadOutBound)
{
    const TItems visible = ZVocPopupVisibility(mode, loadOutBound);
    // Sub-menu items are set one by one as well, since their actions sit in the same array.
    for (int i = 0; i < ItemCount; ++i)
        FActions[i]->setVisible(visible[size_t(i)]);
}

void TZPopupMenuForVoc::SetPopupComponent(TZTreeVoc *voc)
{
    FPopupComponent = voc;
    Refresh();
}

TZTreeVoc *TZPopupMenuForVoc::PopupComponent() const
{
    return FPopupComponent;
}

void TZPopupMenuForVoc::Popup(TZTreeVoc *voc, const QPoint &position)
{
    SetPopupComponent(voc);
    // The flag is set after the component and before popup(), so the aboutToShow handler keeps voc
    // instead of taking the focused widget.
    FOpenedByPopup = true;
    popup(position);
}

int TZPopupMenuForVoc::ChoiceType() const
{
    // With ItemNChoiceTypePosible checked, or none checked, neither test passes and 0 is returned.
    if (FActions[ItemNChoiceTypeRare]->isChecked())
        return 1;
    if (FActions[ItemNChoiceTypeImposible]->isChecked())
        return 2;
    return 0;
}

void TZPopupMenuForVoc::Refresh()
{
    // Without a component nothing is updated, and the actions keep the states they had last.
    if (!FPopupComponent)
        return;
    TZVocTree &voc = FPopupComponent->Voc();
    ZSetVocPopupVisibility(voc.ZVocMode(), voc.ZHasLoadOut());
    const TZVocNode *selected = voc.Selected();
    TState state;
    state.OutLoaded = voc.ZIsOutLoaded();
    state.Selection = selected != nullptr;
    state.HasNodes = !voc.IsEmpty();
    state.Descriptor = voc.ZID() != nullptr;
    state.DataForAll = voc.ZIsDataForAll();
    // The selected node's MI is read only when a node is selected.
    state.SelectedMI = selected && selected->Data()->MI;
    const TItems enabled = ZVocPopupEnabled(state);
    for (int i = 0; i < ItemCount; ++i)
        FActions[i]->setEnabled(enabled[size_t(i)]);
    // Both checkable items mirror the model, so their check marks show the current node and
    // setting rather than the last click.
    FActions[ItemNMenuItem]->setChecked(state.SelectedMI);
    FActions[ItemNReturnForDataND]->setChecked(voc.ZReturnForData());
    // Only a checked tree takes the choice type; other trees are left as they are.
    if (auto *checked = dynamic_cast<TZCheckedVocTree *>(&voc))
        checked->ZExtChoiceType = ChoiceType();
}

void TZPopupMenuForVoc::RunCommand(TItem item)
{
    // FPopupComponent turns null once its tree is destroyed, so a command on a gone tree does
    // nothing.
    if (FPopupComponent)
        runGuarded([this, item] { Command(item); });
}

void TZPopupMenuForVoc::Command(TItem item)
{
    // Cases that end with break, not return, mark the model modified at the end; the copy, paste
    // and menu-item commands do so.
    TZTreeVoc *view = FPopupComponent;
    TZVocTree &voc = view->Voc();
    auto *checked = dynamic_cast<TZCheckedVocTree *>(&voc);
    // Sets a checked tree's add mode before pasting, so ItemNCopyFrom_Last and
    // ItemNCopyFrom_LastOut paste the same way but with a different add mode; a plain tree just
    // pastes.
    auto paste = [&](TZAddMode addMode, bool text) {
        if (checked)
            checked->ZAddMode = addMode;
        if (text)
            view->ZPasteText();
        else
            view->ZPasteFromClipboard();
    };
    switch (item) {
    case ItemNCopyTo_SelectedAndAllOut:
        view->ZCopyToClipboard(voc.Selected());
        break;
    case ItemNCopyTo_All:
        view->ZCopyToClipboard(nullptr);
        break;
    case ItemNCopyFrom_Last:
        paste(amLast, false);
        break;
    case ItemNCopyFrom_LastOut:
        paste(amLastOut, false);
        break;
    case ItemNCopyFrom_Text_Last:
        paste(amLast, true);
        break;
    case ItemNCopyFrom_Text_LastOut:
        paste(amLastOut, true);
        break;
    case ItemNMenuItem:
        if (TZVocNode *node = voc.Selected()) {
            // The action was already toggled by Qt when triggered, so its checked state is the
            // node's new MI; the image and viewport are then redrawn.
            node->Data()->MI = FActions[ItemNMenuItem]->isChecked();
            voc.SetImage(node);
            view->viewport()->update();
        }
        break;
    case ItemNDataND: {
        // Only vmEdit and vmView set a form mode; any other mode leaves ZFormMode as it was.
        if (voc.ZVocMode() == vmEdit)
            voc.ZFormMode = fmEdit;
        else if (voc.ZVocMode() == vmView)
            voc.ZFormMode = fmView;
        // The form is activated only when a descriptor is bound and its Form implements IZVocHost;
        // otherwise nothing happens.
        auto *form = voc.ZID() ? dynamic_cast<IZVocHost *>(voc.ZID()->Form) : nullptr;
        if (form)
            form->ZActivate(voc, voc.ZVocMode());
        return;
    }
    case ItemNReturnForDataND:
        voc.SetZReturnForData(FActions[ItemNReturnForDataND]->isChecked());
        return;
    case ItemNFullExpand:
    case ItemNFullCollapse:
        // Repaints are off while every node expands or collapses, and the first node is selected
        // before they come back on.
        view->setUpdatesEnabled(false);
        if (item == ItemNFullExpand)
            view->expandAll();
        else
            view->collapseAll();
        voc.SetSelected(voc.FirstNode());
        view->setUpdatesEnabled(true);
        return;
    case ItemN_SelectAll:
    case ItemN_ClearAll:
        if (checked) {
            // Repaints are off while every node changes check state; trees that are not checked
            // trees ignore these items.
            view->setUpdatesEnabled(false);
            if (item == ItemN_SelectAll)
                checked->SelectAll();
            else
                checked->ClearAll();
            view->setUpdatesEnabled(true);
        }
        return;
    case ItemNLoadOut:
        // Unsaved changes are saved only when the user answers yes; the model is then reloaded
        // from its string before LoadOut runs.
        if (voc.ZModified && ZConfirmBox(view, QStringLiteral("Сохранять изменения?")) == IDYES)
            voc.Save();
        voc.LoadFromString();
        voc.LoadOut();
        return;
    case ItemNUnLoadOut:
        voc.LoadFromString();
        return;
    case ItemNChoiceTypePosible:
    case ItemNChoiceTypeRare:
    case ItemNChoiceTypeImposible:
        if (checked)
            checked->ZExtChoiceType = ChoiceType();
        return;
    case ItemNClearND: {
        // With no handler clearing is allowed; with one bound, canClear starts false and is handed
        // to the handler, whose answer decides.
        bool canClear = !voc.OnZBeforeClear;
        if (voc.OnZBeforeClear)
            voc.OnZBeforeClear(voc, canClear);
        if (canClear) {
            voc.Clear();
            voc.ZModified = true;
        }
        return;
    }
    default:
        // The host gives the add, edit, insert and delete commands their action.
        return;
    }
    voc.ZModified = true;
}

TZPopupMenuForVoc *ZGetPopupMenuForVoc()
{
    // The QPointer turns null once the menu is deleted at quit, so a later call builds a new one.
    static QPointer<TZPopupMenuForVoc> menu;
    if (!menu) {
        menu = new TZPopupMenuForVoc;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, menu.data(), &QObject::deleteLater);
    }
    return menu;
}

void ZAttachPopupMenuForVoc(TZTreeVoc *voc)
{
    // A null tree, or one that does not want a popup menu, is left without one.
    if (voc && voc->ZIsPopupMenu)
        voc->SetZPopupMenu(ZGetPopupMenuForVoc());
}

// ---- list menu

TZPopupMenuForLVoc::TZPopupMenuForLVoc(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenuForLVoc"));
    buildMenu(this, LVocEntries, FActions);
    // The list menu has no aboutToShow refresh: its enabled states are set only in
    // SetPopupComponent.
    for (int i = 0; i < ItemCount; ++i)
        connect(FActions[i], &QAction::triggered, this, [this, i] {
            if (FPopupComponent)
                runGuarded([this, i] { Command(TItem(i)); });
        });
}

QString TZPopupMenuForLVoc::Caption(TItem item)
{
    return QString::fromUtf8(LVocEntries[item].Caption);
}

TZPopupMenuForLVoc::TItems TZPopupMenuForLVoc::ZLVocPopupEnabled(bool selection, bool hasItems)
{
    // Example: a list with items and no selection enables ItemNAddND, ItemNAddLastND, ItemNClearND
    // and the separators, and disables ItemNAddPrevND, ItemNAddNextND, ItemNEditND and
    // ItemNDeleteND.
    TItems enabled;
    enabled.set();
    setBits(enabled, {ItemNAddPrevND, ItemNAddNextND, ItemNEditND, ItemNDeleteND}, selection);
    enabled[ItemNClearND] = hasItems;
    return enabled;
}

bool TZPopupMenuForLVoc::SetPopupComponent(TZLVocView *voc)
{
    // A refused list leaves the previous component and enabled states in place.
    if (!voc || voc->Voc().ZVocMode() != lvmEdit)
        return false;
    FPopupComponent = voc;
    const TItems enabled = ZLVocPopupEnabled(voc->Voc().Selected() != nullptr, !voc->Voc().IsEmpty());
    for (int i = 0; i < ItemCount; ++i)
        FActions[i]->setEnabled(enabled[size_t(i)]);
    return true;
}

TZLVocView *TZPopupMenuForLVoc::PopupComponent() const
{
    return FPopupComponent;
}

bool TZPopupMenuForLVoc::Popup(TZLVocView *voc, const QPoint &position)
{
    if (!SetPopupComponent(voc))
        return false;
    popup(position);
    return true;
}

void TZPopupMenuForLVoc::Command(TItem item)
{
    // Each command becomes an item-editor activation with a form mode and add mode, or the list's
    // own delete or clear command; ItemNAddND and the separators do nothing here.
    TZLVoc &voc = FPopupComponent->Voc();
    switch (item) {
    case ItemNEditND:
        voc.ZActivateItemEditor(fmEdit, amNone);
        break;
    case ItemNAddPrevND:
        voc.ZActivateItemEditor(fmAdd, amPrev);
        break;
    case ItemNAddNextND:
        voc.ZActivateItemEditor(fmAdd, amNext);
        break;
    case ItemNAddLastND:
        voc.ZActivateItemEditor(fmAdd, amLast);
        break;
    case ItemNDeleteND:
        voc.ZDeleteCommand();
        break;
    case ItemNClearND:
        voc.ZClearCommand();
        break;
    default:
        break;
    }
}

TZPopupMenuForLVoc *ZGetPopupMenuForLVoc()
{
    static QPointer<TZPopupMenuForLVoc> menu;
    if (!menu) {
        menu = new TZPopupMenuForLVoc;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, menu.data(), &QObject::deleteLater);
    }
    return menu;
}

IZLVocPopupMenu *ZLVocPopupMenu()
{
    // The shared list menu, handed out through its interface.
    return ZGetPopupMenuForLVoc();
}

// ---- key hints

QString ZVocKeyHintText(TZVocMode mode)
{
    // All six choice modes share one text; vmNone and vmExtFullChoice leave the switch and get an
    // empty string.
    switch (mode) {
    case vmEdit:
        return QStringLiteral("Esc - выход с сохранением  Ctrl+Z - выход без сохранения  Ctrl+F - поиск  "
                              "F3 - продолжить поиск");
    case vmView:
        return QStringLiteral("Esc - выход  Ctrl+F - поиск  F3 - продолжить поиск");
    case vmChoice:
    case vmFullChoice:
    case vmRadioChoice:
    case vmChoiceAndRadioItem:
    case vmFullChoiceNoChildren:
    case vmFullChoiceAndFirstIsRadioItem:
        return QStringLiteral("Esc - выход  Ctrl+Z - отмена  Spacebar - выбор  Ctrl+F - поиск  "
                              "F3 - продолжить поиск");
    case vmNone:
    case vmExtFullChoice:
        break;
    }
    return QString();
}

void ZShowVocKeyHints(QStatusBar *statusBar, TZVocMode mode)
{
    // A null status bar is ignored.
    if (statusBar)
        statusBar->showMessage(ZVocKeyHintText(mode));
}
