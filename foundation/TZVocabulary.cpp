/*
 * Clipboard transfer, searches and choosing are each handed to the checked tree model returned by
 * Voc(), and search and choice results go to ZShowResultBox. Copy stores a tree string under
 * ItemsMimeType, paste accepts only that format, and ZPasteText gives the clipboard's plain text
 * to the model. The key and mouse handlers catch only choice-mode gestures and Ctrl+Z; everything
 * else goes on to TZTreeVoc.
 */
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

const QString TZVocabulary::ItemsMimeType = QStringLiteral("application/x-velmora-voc-items");

// Both constructors take a TZCheckedVocTree, which is what lets Voc() cast the base's model down
// to that class.
TZVocabulary::TZVocabulary(QWidget *parent) : TZVocabulary(parent, std::make_unique<TZCheckedVocTree>()) {}

TZVocabulary::TZVocabulary(QWidget *parent, std::unique_ptr<TZCheckedVocTree> tree) : TZTreeVoc(parent, std::move(tree))
{}

TZVocabulary::~TZVocabulary() = default;

void TZVocabulary::ZCopyToClipboard(TZVocNode *node)
{
    // The clipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    auto *mime = new QMimeData;
    mime->setData(ItemsMimeType, Voc().CopyToTreeString(node));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TZVocabulary::ZPasteFromClipboard()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Clipboard content without the private format, such as text copied elsewhere, leaves the
    // vocabulary unchanged.
    if (!mime || !mime->hasFormat(ItemsMimeType))
        return;
    Voc().PasteTreeString(mime->data(ItemsMimeType));
}

void TZVocabulary::ZPasteText()
{
    Voc().PasteText(QGuiApplication::clipboard()->text());
}

void TZVocabulary::ZShowFind()
{
    ZShowResultBox(Voc().ZShowFind());
}

void TZVocabulary::ZFindByNameId(int from)
{
    ZShowResultBox(Voc().ZFindByNameId(from));
}

void TZVocabulary::ZFindByParams(const TZFindParams &params)
{
    ZShowResultBox(Voc().ZFindByParams(params));
}

void TZVocabulary::ChooseSelected()
{
    RunGuarded([this] { ZShowResultBox(Voc().ChooseSelected()); });
}

void TZVocabulary::keyPressEvent(QKeyEvent *event)
{
    // Space chooses only in a choice mode with a node selected; otherwise the key goes on to the
    // base class.
    if (event->key() == Qt::Key_Space && ZIsChoiceMode(Voc().ZVocMode()) && Voc().Selected()) {
        ChooseSelected();
        event->accept();
        return;
    }
    // Ctrl+Z is accepted and dropped, so the base view never handles it.
    if (ZIsCtrlLetterKey(event, Qt::Key_Z)) {
        event->accept();
        return;
    }
    TZTreeVoc::keyPressEvent(event);
}

bool TZVocabulary::IsOnImage(const QModelIndex &index, const QPoint &position) const
{
    // Builds the style option the view would draw the row with, forcing a decoration and a 16x16
    // size when no icon size is set, so the style can report where the image lies in the row.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
    const QRect image = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    return image.contains(position);
}

void TZVocabulary::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (event->button() == Qt::LeftButton && ZLeftMouseBottonIsSpace && index.isValid()
        && ZIsChoiceMode(Voc().ZVocMode()) && IsOnImage(index, position)) {
        // The clicked row is made current before choosing, and the event is accepted so the base
        // handler does not handle the click as well.
        setCurrentIndex(index);
        ChooseSelected();
        event->accept();
        return;
    }
    TZTreeVoc::mousePressEvent(event);
}
