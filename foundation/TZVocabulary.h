#pragma once
// The checked vocabulary control that every part of the client uses: a
// TZTreeVoc over a TZCheckedVocTree. It adds choosing with Space and with a
// click on a node's image, and copy and paste through the clipboard: items
// travel as a tree string in a private format, plain text lines are pasted
// as new items. It tells why a node may not be chosen and what a search
// did not find.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZTreeVoc.h"

class TZVocabulary : public TZTreeVoc
{
    Q_OBJECT

public:
    // The clipboard format of copied items: one vocabulary tree string.
    static const QString ItemsMimeType;

    explicit TZVocabulary(QWidget *parent = nullptr);
    ~TZVocabulary() override;

    TZCheckedVocTree &Voc() const { return static_cast<TZCheckedVocTree &>(TZTreeVoc::Voc()); }

    void ZCopyToClipboard(TZVocNode *node) override;
    void ZPasteFromClipboard() override;
    void ZPasteText() override;
    void ZShowFind() override;
    void ZFindByNameId(int from) override;
    void ZFindByParams(const TZFindParams &params) override;

protected:
    // For descendants that bring a model of their own.
    TZVocabulary(QWidget *parent, std::unique_ptr<TZCheckedVocTree> tree);

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool IsOnImage(const QModelIndex &index, const QPoint &position) const;
    // Chooses the selected node and tells why it may not be chosen.
    void ChooseSelected();
};
