#include "foundation/ZMinimiseApp.h"
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

// Minimising a linked window minimises the shown windows, its owner among
// them; hidden ones stay hidden, and other states do not spread.
TEST(ZMinimiseApp, MinimisingTheWindowMinimisesTheShownWindowsOfTheProgram)
{
    QWidget main;
    QWidget hiddenOwner(&main, Qt::Window);
    QWidget other;
    QDialog dialog(&hiddenOwner);
    ZMinimiseAppWith(&dialog);
    main.show();
    other.show();
    dialog.show();

    dialog.setWindowState(Qt::WindowMaximized);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(main.isMaximized());

    dialog.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(main.isMinimized());
    EXPECT_TRUE(other.isMinimized());
    EXPECT_FALSE(hiddenOwner.isVisible());
    EXPECT_FALSE(hiddenOwner.isMinimized());
}
