#pragma once
// The list vocabulary control: a report-style list over a list vocabulary
// model (TZLVoc) with its caption and column texts. It keeps the selection
// in step with the model, handles the keys and drag-and-drop, and opens the
// shared list menu.
#include "foundation/TZLVoc.h"
#include <QTreeWidget>
#include <functional>
#include <memory>

class TZLVocView : public QTreeWidget, private IZLVocListener
{
    Q_OBJECT

public:
    explicit TZLVocView(std::unique_ptr<TZLVoc> voc, QWidget *parent = nullptr);
    ~TZLVocView() override;

    TZLVoc &Voc() const { return *FVoc; }

    // Moves the selected item onto a target as a drop does; True when moved.
    bool ZDropSelectedOn(TZLVocItem *target);
    TZLVocItem *ItemAt(const QPoint &position) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void ListChanged() override;
    void SelectionChanged(TZLVocItem *item) override;
    void ModeChanged(TZLVocMode mode) override;
    void FollowCurrent(QTreeWidgetItem *current);
    void ShowMenu(const QPoint &position);
    // Runs a command of an event handler; its error is shown, never thrown.
    void RunGuarded(const std::function<void()> &command);

    std::unique_ptr<TZLVoc> FVoc;
    bool FSyncing = false;
};
