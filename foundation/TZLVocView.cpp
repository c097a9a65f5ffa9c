/*
 * Shows a TZLVoc as a flat report list in a tree widget and keeps widget and model in step both
 * ways. The model reaches the view through its listener (list, selection and mode changes), and
 * the widget's current-row change goes back to the model's SetSelected. FSyncing blocks the echo
 * of a change that one side caused in the other. Dragging works only inside the view in edit mode,
 * and the model itself moves the item. Keys and the context menu start model commands, and any
 * exception they raise is passed to ZHandleException.
 */
#include "foundation/TZLVocView.h"
#include "codec/ZSystem.h"
#include "foundation/IZVocPopupMenu.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>

TZLVocView::TZLVocView(std::unique_ptr<TZLVoc> voc, QWidget *parent) : QTreeWidget(parent), FVoc(std::move(voc))
{
    setRootIsDecorated(false);
    setHeaderHidden(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(this, &QTreeWidget::currentItemChanged, this, &TZLVocView::FollowCurrent);
    // The listener is set before the first fill so that later model changes reach the view. The
    // destructor unsets it so the model, destroyed after the destructor body, cannot call back
    // into the view.
    FVoc->SetListener(this);
    ModeChanged(FVoc->ZVocMode());
    ListChanged();
}

TZLVocView::~TZLVocView()
{
    FVoc->SetListener(nullptr);
}

void TZLVocView::ListChanged()
{
    // The rows are rebuilt under FSyncing so that currentItemChanged, raised by clear() and the
    // adds, does not push a null selection into the model. The flag is reset before
    // SelectionChanged so that call is not skipped.
    FSyncing = true;
    clear();
    // The column count only grows. For example, with 3 columns and items of 1 sub-item it stays 3,
    // and one item with 4 sub-items makes it 5.
    int columns = qMax(columnCount(), 1);
    for (int i = 0; i < FVoc->Count(); ++i) {
        const TZLVocItem *item = FVoc->Item(i);
        // Row i is item i, and the other methods rely on this when they map rows to items by
        // indexOfTopLevelItem.
        auto *row = new QTreeWidgetItem(QStringList(item->Caption) + item->SubItems);
        columns = qMax(columns, 1 + int(item->SubItems.size()));
        addTopLevelItem(row);
    }
    setColumnCount(columns);
    FSyncing = false;
    SelectionChanged(FVoc->Selected());
}

void TZLVocView::SelectionChanged(TZLVocItem *item)
{
    // This skips the call the model makes back from SetSelected while FollowCurrent is running.
    if (FSyncing)
        return;
    FSyncing = true;
    QTreeWidgetItem *row = item ? topLevelItem(item->Index()) : nullptr;
    setCurrentItem(row);
    if (row)
        scrollToItem(row);
    else
        clearSelection();
    FSyncing = false;
}

void TZLVocView::FollowCurrent(QTreeWidgetItem *current)
{
    if (FSyncing)
        return;
    FSyncing = true;
    FVoc->SetSelected(current ? FVoc->Item(indexOfTopLevelItem(current)) : nullptr);
    FSyncing = false;
}

void TZLVocView::ModeChanged(TZLVocMode mode)
{
    const bool edit = mode == lvmEdit;
    // The constructor starts with NoDragDrop, so only edit mode turns on dragging and dropping.
    setDragDropMode(edit ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(edit);
    setAcceptDrops(edit);
}

TZLVocItem *TZLVocView::ItemAt(const QPoint &position) const
{
    QTreeWidgetItem *row = itemAt(position);
    return row ? FVoc->Item(indexOfTopLevelItem(row)) : nullptr;
}

void TZLVocView::RunGuarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

bool TZLVocView::ZDropSelectedOn(TZLVocItem *target)
{
    return FVoc->ZDropOn(target);
}

void TZLVocView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && FVoc->ZVocMode() == lvmEdit)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZLVocView::dragMoveEvent(QDragMoveEvent *event)
{
    // A drag is accepted only over a row, so a drop always has a target under the cursor.
    if (event->source() == this && FVoc->ZVocMode() == lvmEdit && ItemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZLVocView::dropEvent(QDropEvent *event)
{
    // The list moves the item itself; the widget's own move stays out.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this)
        RunGuarded([&] { ZDropSelectedOn(ItemAt(event->position().toPoint())); });
}

void TZLVocView::ShowMenu(const QPoint &position)
{
    if (FVoc->ZIsPopupMenu())
        ZLVocPopupMenu()->Popup(this, position);
}

void TZLVocView::contextMenuEvent(QContextMenuEvent *event)
{
    // ShowMenu takes global coordinates, which is why F10 maps the viewport's origin to the global
    // position.
    ShowMenu(event->globalPos());
    event->accept();
}

void TZLVocView::keyPressEvent(QKeyEvent *event)
{
    const bool edit = FVoc->ZVocMode() == lvmEdit;
    // Ctrl+D, F10 and Ctrl+S work only in edit mode, while Ctrl+F and F3 work in both modes. F3
    // searches from the item after the selected one. Other keys go to the base widget and are not
    // accepted here.
    if (edit && ZIsCtrlLetterKey(event, Qt::Key_D)) {
        if (FVoc->Selected())
            RunGuarded([this] { FVoc->ZActivateItemEditor(fmEdit, amNone); });
    } else if (edit && event->key() == Qt::Key_F10) {
        ShowMenu(viewport()->mapToGlobal(QPoint(0, 0)));
    } else if (edit && ZIsCtrlLetterKey(event, Qt::Key_S)) {
        if (const TZLVocItem *item = FVoc->Selected())
            ZMessageBoxInfo(this, QStringLiteral("Системный код элемента - %1").arg(item->Data()->CD));
    } else if (ZIsCtrlLetterKey(event, Qt::Key_F)) {
        RunGuarded([this] { ZShowResultBox(FVoc->ZShowListFind()); });
    } else if (event->key() == Qt::Key_F3) {
        RunGuarded([this] { ZShowResultBox(FVoc->ZFindListByNameId(1)); });
    } else {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
