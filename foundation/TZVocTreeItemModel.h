#pragma once
// The Qt item model over a vocabulary model: one column, the node captions
// and the images of the host's image list. It follows every change of the
// vocabulary through IZVocTreeListener.
#include "foundation/TZVocTree.h"
#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

class TZVocTreeItemModel : public QAbstractItemModel, private IZVocTreeListener
{
    Q_OBJECT

public:
    enum TRole { ImageIndexRole = Qt::UserRole + 1, CodeRole };

    explicit TZVocTreeItemModel(TZVocTree &tree, QObject *parent = nullptr);
    ~TZVocTreeItemModel() override;

    TZVocTree &Tree() const { return FTree; }
    QModelIndex IndexOf(const TZVocNode *node) const;
    static TZVocNode *NodeOf(const QModelIndex &index);
    // The host's image list; image indexes of the nodes point into it.
    void SetImages(const QList<QIcon> &images);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;

signals:
    // The vocabulary selected another node (or none).
    void NodeSelected(TZVocNode *node);
    void TreeWasReset();
    void ModeWasChanged(TZVocMode mode);

private:
    void TreeAboutToBeReset() override;
    void TreeReset() override;
    void NodeAboutToBeInserted(TZVocNode *parent, int row) override;
    void NodeInserted() override;
    void NodeAboutToBeMoved(TZVocNode *node, TZVocNode *newParent, int newRow) override;
    void NodeMoved() override;
    void NodeAboutToBeRemoved(TZVocNode *node) override;
    void NodeRemoved() override;
    void NodesChanged(TZVocNode *node) override;
    void SelectionChanged(TZVocNode *node) override;
    void ModeChanged(TZVocMode mode) override;

    TZVocTree &FTree;
    QList<QIcon> FImages;
    bool FMoving = false;
};
