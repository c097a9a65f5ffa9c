/*
 * Shows a vocabulary tree in a QTreeView through an item model built over the owned TZVocTree, and
 * keeps the tree's selected node and the view's current index in step both ways. The FSyncing flag
 * stops a change on either side from echoing back. The model's mode signal turns drag and drop on
 * only in edit mode, and a drop then moves the selected node inside the vocabulary rather than
 * through the view. Keys and the context menu run the find commands, show an item's system code or
 * open the popup menu. Exceptions from commands are shown as errors.
 */
#include "foundation/TZTreeVoc.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/IZVocPopupMenu.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// The vocabularies' image list: 0 a section, 1 an item, 8 a checked item,
// 9 the chosen item of a single choice, 13 and 14 the checked item judged
// unlikely and impossible.
QList<QIcon> VocImages(const QWidget &view)
{
    // 16 pixels, the same as the icon size set in the constructor.
    constexpr int Size = 16;
    const auto draw = [](const std::function<void(QPainter &)> &mark) {
        QPixmap pixmap(Size, Size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(Qt::white);
        // The half-pixel offsets put the one-pixel frame on pixel centres, so antialiasing keeps
        // it sharp.
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        if (mark)
            mark(p);
        return QIcon(pixmap);
    };
    const auto tick = [](QPainter &p) {
        p.setPen(QPen(Qt::darkGreen, 2));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
    };
    const auto text = [](QColor color, const QString &sign) {
        return [color, sign](QPainter &p) {
            p.setPen(color);
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(11);
            p.setFont(font);
            p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, sign);
        };
    };
    // Fifteen slots so the fixed indices fit; the unused slots hold null icons.
    QList<QIcon> images(15);
    images[0] = view.style()->standardIcon(QStyle::SP_DirIcon);
    images[1] = draw({});
    images[8] = draw(tick);
    images[9] = draw([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::darkBlue);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    });
    images[13] = draw(text(Qt::darkYellow, QStringLiteral("?")));
    images[14] = draw(text(Qt::darkRed, QStringLiteral("×")));
    return images;
}

} // namespace

TZTreeVoc::TZTreeVoc(QWidget *parent, std::unique_ptr<TZVocTree> tree)
    : QTreeView(parent), FTree(std::move(tree)), FItemModel(new TZVocTreeItemModel(*FTree, this))
{
    setModel(FItemModel);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(FItemModel, &TZVocTreeItemModel::NodeSelected, this, &TZTreeVoc::ShowSelected);
    // After a reset the view reselects whatever node the tree now holds as selected.
    connect(FItemModel, &TZVocTreeItemModel::TreeWasReset, this, [this] { ShowSelected(FTree->Selected()); });
    connect(FItemModel, &TZVocTreeItemModel::ModeWasChanged, this, &TZTreeVoc::FollowMode);
    // The check marks show which items are chosen.
    setIconSize(QSize(16, 16));
    SetImages(VocImages(*this));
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
    // Repaints the viewport so the icons and texts from the full update show at once.
    viewport()->update();
}

void TZTreeVoc::FollowMode(TZVocMode mode)
{
    const bool edit = mode == vmEdit;
    setDragDropMode(edit ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(edit);
    setAcceptDrops(edit);
    // With ZIsSetReadOnly the view is read-only outside edit mode. vmNone leaves FReadOnly as it
    // was.
    if (ZIsSetReadOnly && mode != vmNone)
        FReadOnly = !edit;
}

void TZTreeVoc::ShowSelected(TZVocNode *node)
{
    // setCurrentIndex calls currentChanged, which would set the tree's selection again; the flag
    // ends that loop.
    if (FSyncing)
        return;
    FSyncing = true;
    const QModelIndex index = FItemModel->IndexOf(node);
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
    } else {
        // A node the model has no index for leaves the view with no current item and no selection.
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    FSyncing = false;
}

void TZTreeVoc::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class runs first, then the tree is told, unless the change came from ShowSelected.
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
        ZPassSessionEnd();
        ZShowError(ZExceptionMessage(e));
    }
}

bool TZTreeVoc::HandleActivation(QObject *watched, QEvent *event, const std::function<bool()> &activate)
{
    const bool onTree = watched == this || watched == viewport();
    const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                       && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    // Only a space without modifiers or a double click on the tree or its viewport counts as
    // activation. Anything else returns false so the event goes on as usual.
    if (!onTree || !(space || event->type() == QEvent::MouseButtonDblClick))
        return false;
    try {
        return activate();
    } catch (const std::exception &e) {
        ZHandleException(e);
        // After an exception the event is still reported as handled.
        return true;
    }
}

bool TZTreeVoc::ZDropSelectedOn(TZVocNode *target)
{
    if (FTree->ZVocMode() != vmEdit)
        return false;
    TZVocNode *node = FTree->Selected();
    // A refused move leaves the vocabulary unmodified.
    if (!FTree->ZMoveNode(node, target))
        return false;
    FTree->ZModified = true;
    // Points the view at the moved node in its new place.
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
    // Drags are accepted only from this view, only in edit mode and only over a node.
    if (event->source() == this && FTree->ZVocMode() == vmEdit && NodeAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZTreeVoc::dropEvent(QDropEvent *event)
{
    // The vocabulary moves the node itself; the view's own move stays out.
    event->setDropAction(Qt::IgnoreAction);
    // The drop is accepted so it does not go on to the parent.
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
    // Only Shift, Ctrl, Alt and Meta count, so keypad and similar flags do not block F3.
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

void TZTreeVoc::keyPressEvent(QKeyEvent *event)
{
    // F10 opens the menu at the view's top-left corner and is taken even when there is no menu.
    if (event->key() == Qt::Key_F10) {
        if (FZPopupMenu)
            ShowZPopupMenu(mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    // Outside edit mode Ctrl+S goes on to the base class.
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
    // F3 without modifiers repeats the last search with IsNextSearch set.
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
