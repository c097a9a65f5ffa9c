#pragma once
// The tree vocabulary control: a tree view over a vocabulary model
// (TZVocTree). The model holds the items, the tree string, the code index
// and the activation of the host form; the control shows it, keeps the
// selection in step with it and handles the keys and drag-and-drop.
#include "foundation/TZVocTree.h"
#include "foundation/TZVocTreeItemModel.h"
#include <QIcon>
#include <QTreeView>
#include <memory>

class QMenu;

class TZTreeVoc : public QTreeView
{
    Q_OBJECT

public:
    ~TZTreeVoc() override;

    TZVocTree &Voc() const { return *FTree; }
    TZVocTreeItemModel *ItemModel() const { return FItemModel; }
    // The host's image list.
    void SetImages(const QList<QIcon> &images);

    // The popup menu, shown by F10 and by the context-menu event (a right
    // click or the menu key); nullptr for none.
    QMenu *ZPopupMenu() const { return FZPopupMenu; }
    void SetZPopupMenu(QMenu *menu) { FZPopupMenu = menu; }

    // The mode setter also makes the control editable in vmEdit only.
    bool ZIsSetReadOnly = false;
    bool ZIsPopupMenu = true;
    // A left click on a node's image acts as the Space key.
    bool ZLeftMouseBottonIsSpace = true;
    bool ReadOnly() const { return FReadOnly; }

    // New captions and images for every node, and a repaint.
    void FullRefresh();

    // Moves the selected node onto a target as a drop does; True when moved.
    bool ZDropSelectedOn(TZVocNode *target);

    virtual void ZCopyToClipboard(TZVocNode *node) = 0;
    virtual void ZPasteFromClipboard() = 0;
    virtual void ZPasteText() = 0;
    virtual void ZShowFind() = 0;
    virtual void ZFindByNameId(int from) = 0;
    virtual void ZFindByParams(const TZFindParams &params) = 0;

    // For a window's event filter: a space or a double click on this tree
    // calls activate; true when it used the event (an error it raises is
    // handled and counts as used).
    bool HandleActivation(QObject *watched, QEvent *event, const std::function<bool()> &activate);

protected:
    TZTreeVoc(QWidget *parent, std::unique_ptr<TZVocTree> tree);

    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Runs a command of an event handler; its error is shown, never thrown
    // into the event loop.
    void RunGuarded(const std::function<void()> &command);
    TZVocNode *NodeAt(const QPoint &position) const;

private:
    // The shared vocabulary menu pops up for this control; another menu as it is.
    void ShowZPopupMenu(const QPoint &position);
    void ShowSelected(TZVocNode *node);
    void FollowMode(TZVocMode mode);

    std::unique_ptr<TZVocTree> FTree;
    TZVocTreeItemModel *FItemModel;
    QMenu *FZPopupMenu = nullptr;
    bool FReadOnly = true;
    bool FSyncing = false;
};
