/*
 * Adapts a TZVocTree to Qt's item model. Each index carries its node as the internal pointer, its
 * row is the node's position among siblings, and the roots hang under the invalid index. The model
 * registers itself as the tree's listener when built and detaches when destroyed. It turns the
 * tree's about-to and done notices into Qt's paired begin and end calls for insert, move, remove
 * and reset. Drags carry only the dragged node's code under a private MIME type, and items drag
 * and drop only in edit mode.
 */
#include "foundation/TZVocTreeItemModel.h"
#include <QMimeData>

// Dragged nodes travel inside one view only: the format marks the drag as ours.
static const QString DragMimeType = QStringLiteral("application/x-velmora-voc-node");

TZVocTreeItemModel::TZVocTreeItemModel(TZVocTree &tree, QObject *parent) : QAbstractItemModel(parent), FTree(tree)
{
    // The tree keeps a single listener pointer, so from here on every structural change of this
    // tree is announced to this model, replacing any earlier listener.
    FTree.SetListener(this);
}

TZVocTreeItemModel::~TZVocTreeItemModel()
{
    FTree.SetListener(nullptr);
}

QModelIndex TZVocTreeItemModel::IndexOf(const TZVocNode *node) const
{
    // The row is the node's Index among its siblings, which agrees with index() because a root's
    // Index counts among the roots.
    return node ? createIndex(node->Index(), 0, const_cast<TZVocNode *>(node)) : QModelIndex();
}

TZVocNode *TZVocTreeItemModel::NodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<TZVocNode *>(index.internalPointer()) : nullptr;
}

void TZVocTreeItemModel::SetImages(const QList<QIcon> &images)
{
    FImages = images;
    NodesChanged(nullptr);
}

QModelIndex TZVocTreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const TZVocNode *p = NodeOf(parent);
    // A child of a node; a row past its child count yields an invalid index.
    if (p)
        return row < p->Count() ? createIndex(row, 0, p->Child(row)) : QModelIndex();
    return row < FTree.RootCount() ? createIndex(row, 0, FTree.Root(row)) : QModelIndex();
}

QModelIndex TZVocTreeItemModel::parent(const QModelIndex &child) const
{
    const TZVocNode *node = NodeOf(child);
    // A root's Parent is nullptr, so its parent index is the invalid top-level index.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TZVocTreeItemModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TZVocNode *p = NodeOf(parent);
    return p ? p->Count() : FTree.RootCount();
}

int TZVocTreeItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TZVocTreeItemModel::data(const QModelIndex &index, int role) const
{
    const TZVocNode *node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->Caption();
    case Qt::DecorationRole:
        // An image index outside the list set by SetImages shows no icon, e.g. index 5 with three
        // images.
        if (node->ImageIndex() >= 0 && node->ImageIndex() < FImages.size())
            return FImages[node->ImageIndex()];
        return QVariant();
    case ImageIndexRole:
        return node->ImageIndex();
    case CodeRole:
        return int(node->Data()->CD);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TZVocTreeItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return FTree.ZVocMode() == vmEdit ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FTree.ZVocMode() == vmEdit)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList TZVocTreeItemModel::mimeTypes() const
{
    return {DragMimeType};
}

QMimeData *TZVocTreeItemModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // Only the first index's code is packed, as decimal text: code 42 travels as "42".
    mime->setData(DragMimeType, QByteArray::number(indexes.first().data(CodeRole).toInt()));
    return mime;
}

Qt::DropActions TZVocTreeItemModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

void TZVocTreeItemModel::TreeAboutToBeReset()
{
    beginResetModel();
}

void TZVocTreeItemModel::TreeReset()
{
    endResetModel();
    // The signal follows endResetModel so its receivers see the rebuilt model.
    emit TreeWasReset();
}

void TZVocTreeItemModel::NodeAboutToBeInserted(TZVocNode *parent, int row)
{
    beginInsertRows(IndexOf(parent), row, row);
}

void TZVocTreeItemModel::NodeInserted()
{
    endInsertRows();
}

void TZVocTreeItemModel::NodeAboutToBeMoved(TZVocNode *node, TZVocNode *newParent, int newRow)
{
    const QModelIndex from = IndexOf(node->Parent());
    // The vocabulary counts the new row after the node left its place; the
    // item model counts it before.
    const int destination = node->Parent() == newParent && newRow >= node->Index() ? newRow + 1 : newRow;
    // For example, moving row 1 to new row 2 in the same parent gives destination 3. beginMoveRows
    // returns false for moves Qt rejects, and FMoving records whether endMoveRows must follow.
    FMoving = beginMoveRows(from, node->Index(), node->Index(), IndexOf(newParent), destination);
}

void TZVocTreeItemModel::NodeMoved()
{
    if (FMoving)
        endMoveRows();
    FMoving = false;
}

void TZVocTreeItemModel::NodeAboutToBeRemoved(TZVocNode *node)
{
    beginRemoveRows(IndexOf(node->Parent()), node->Index(), node->Index());
}

void TZVocTreeItemModel::NodeRemoved()
{
    endRemoveRows();
}

void TZVocTreeItemModel::NodesChanged(TZVocNode *node)
{
    if (node) {
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
        return;
    }
    // With nullptr any caption or image may have changed, so the layout notices make views refetch
    // every row.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void TZVocTreeItemModel::SelectionChanged(TZVocNode *node)
{
    emit NodeSelected(node);
}

void TZVocTreeItemModel::ModeChanged(TZVocMode mode)
{
    emit ModeWasChanged(mode);
}
