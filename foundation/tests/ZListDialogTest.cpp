// The small choice window opens wide enough for its title beside the
// window's buttons and for its longest item.
#include "foundation/ZListDialog.h"
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ZListDialog, OpensWideEnoughForItsTitleAndItsLongestItem)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Наблюдающие медицинские учреждения"));
    auto *list = new QListWidget(&dialog);
    for (const char *item : {"ЦРБ", "Областной клинический онкологический диспансер имени профессора Петрова"})
        (new QListWidgetItem(QString::fromUtf8(item), list))->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    int width = 0, titleNeeds = 0, viewport = 0, itemNeeds = 0;
    QTimer::singleShot(0, &dialog, [&] {
        width = dialog.width();
        // The 100 pixels are the room the test allows for the window's buttons beside the title;
        // the sum is the smallest dialog width it accepts.
        titleNeeds = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100;
        viewport = list->viewport()->width();
        itemNeeds = list->sizeHintForColumn(0);
        dialog.reject();
    });
    // ZExecListDialog runs the dialog modally and returns false here because the timer rejects it;
    // the timer's zero delay makes the sizes above be read only once the dialog is open and laid
    // out.
    EXPECT_FALSE(ZExecListDialog(dialog, list));
    EXPECT_GE(width, titleNeeds) << "the title shows beside the window's buttons";
    EXPECT_GE(viewport, itemNeeds) << "the longest item shows whole";
}
