/*
 * Lays out a list and two buttons on a given dialog. It widens the dialog to fit its title and its
 * widest item, up to the screen width, then runs it modally.
 */
#include "foundation/ZListDialog.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Room the window system's title bar takes beside the title: its icon and
// its buttons.
constexpr int TitleBarButtons = 120;

} // namespace

bool ZExecListDialog(QDialog &ADialog, QListWidget *AList)
{
    // The buttons and the layout are parented to the dialog, which owns and deletes them.
    auto *buttons = new QDialogButtonBox(&ADialog);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ADialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ADialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&ADialog);
    layout->addWidget(AList);
    layout->addWidget(buttons);
    // Wide enough for its title and its longest item, within the screen.
    const QMargins margins = layout->contentsMargins();
    // The items' width is the widest entry in column 0, plus a scroll bar, both frame edges and
    // the layout's side margins.
    const int items = AList->sizeHintForColumn(0) + AList->verticalScrollBar()->sizeHint().width()
                      + 2 * AList->frameWidth() + margins.left() + margins.right();
    const int title = ADialog.fontMetrics().horizontalAdvance(ADialog.windowTitle()) + TitleBarButtons;
    const QScreen *screen = ADialog.screen();
    // 16 pixels of the available width stay free; without a screen the limit is 1264.
    const int limit = screen ? screen->availableGeometry().width() - 16 : 1264;
    // With a size hint of 200, items of 350 and a title of 300 the width is 350, unless the limit
    // is smaller; the height stays the hint's.
    ADialog.resize(qMin(std::max({ADialog.sizeHint().width(), items, title}), limit), ADialog.sizeHint().height());
    return ADialog.exec() == QDialog::Accepted;
}
