#include "foundation/TZTreeVoc.h"
#include "codec/ZSystem.h"
#include "foundation/IZVocPopupMenu.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

TZTreeVoc::TZTreeVoc(QWidget *parent, std::unique_ptr<TZVocTree> tree)
    : QTreeView(parent), FTree(std::move(tree)), FItemModel(new TZVocTreeItemModel(*FTree, this))
{
    setModel(FItemModel);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(FItemModel, &TZVocTreeItemModel::NodeSelected, this, &TZTreeVoc::ShowSelected);
    connect(FItemModel, &TZVocTreeItemModel::TreeWasReset, this, [this] { ShowSelected(FTree->Selected()); });
    connect(FItemModel, &TZVocTreeItemModel::ModeWasChanged, this, &TZTreeVoc::FollowMode);
}

TZTreeVoc::~TZTreeVoc()
{
    // The item model goes before the vocabulary it listens to.
    setModel(nullptr);
    delete FItemModel;
}

void TZTreeVoc::SetImages(const QList<QIcon> &images)
{
    FItemModel->SetImages(images);
}

void TZTreeVoc::FullRefresh()
{
    FTree->FullUpdate();
    viewport()->update();
}

void TZTreeVoc::FollowMode(TZVocMode mode)
{
    const bool edit = mode == vmEdit;
    setDragDropMode(edit ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(edit);
    setAcceptDrops(edit);
    if (ZIsSetReadOnly && mode != vmNone)
        FReadOnly = !edit;
}

void TZTreeVoc::ShowSelected(TZVocNode *node)
{
    if (FSyncing)
        return;
    FSyncing = true;
    const QModelIndex index = FItemModel->IndexOf(node);
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
    } else {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    FSyncing = false;
}

void TZTreeVoc::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (FSyncing)
        return;
    FSyncing = true;
    FTree->SetSelected(TZVocTreeItemModel::NodeOf(current));
    FSyncing = false;
}

TZVocNode *TZTreeVoc::NodeAt(const QPoint &position) const
{
    return TZVocTreeItemModel::NodeOf(indexAt(position));
}

void TZTreeVoc::RunGuarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        ZShowError(ZExceptionMessage(e));
    }
}

bool TZTreeVoc::HandleActivation(QObject *watched, QEvent *event, const std::function<bool()> &activate)
{
    const bool onTree = watched == this || watched == viewport();
    const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                       && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    if (!onTree || !(space || event->type() == QEvent::MouseButtonDblClick))
        return false;
    try {
        return activate();
    } catch (const std::exception &e) {
        ZHandleException(e);
        return true;
    }
}

bool TZTreeVoc::ZDropSelectedOn(TZVocNode *target)
{
    if (FTree->ZVocMode() != vmEdit)
        return false;
    TZVocNode *node = FTree->Selected();
    if (!FTree->ZMoveNode(node, target))
        return false;
    FTree->ZModified = true;
    ShowSelected(node);
    return true;
}

void TZTreeVoc::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && FTree->ZVocMode() == vmEdit)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZTreeVoc::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this && FTree->ZVocMode() == vmEdit && NodeAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZTreeVoc::dropEvent(QDropEvent *event)
{
    // The vocabulary moves the node itself; the view's own move stays out.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this)
        ZDropSelectedOn(NodeAt(event->position().toPoint()));
}

void TZTreeVoc::ShowZPopupMenu(const QPoint &position)
{
    if (auto *shared = dynamic_cast<IZTreeVocPopupMenu *>(FZPopupMenu))
        shared->Popup(this, position);
    else
        FZPopupMenu->popup(position);
}

void TZTreeVoc::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a menu of its own the event goes on to the parent.
    if (!FZPopupMenu) {
        event->ignore();
        return;
    }
    ShowZPopupMenu(event->globalPos());
    event->accept();
}

static Qt::KeyboardModifiers shiftState(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

void TZTreeVoc::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F10) {
        if (FZPopupMenu)
            ShowZPopupMenu(mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    if (ZIsCtrlLetterKey(event, Qt::Key_S) && FTree->ZVocMode() == vmEdit) {
        if (const TZVocNode *node = FTree->Selected())
            ZMessageBoxInfo(this, QStringLiteral("Системный код элемента - %1").arg(node->Data()->CD));
        event->accept();
        return;
    }
    if (ZIsCtrlLetterKey(event, Qt::Key_F)) {
        RunGuarded([this] { ZShowFind(); });
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F3 && shiftState(event) == Qt::NoModifier) {
        RunGuarded([this] {
            FTree->FindParams.IsNextSearch = true;
            ZFindByParams(FTree->FindParams);
        });
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
