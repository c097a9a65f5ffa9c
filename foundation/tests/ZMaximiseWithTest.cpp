#include "foundation/ZMaximiseWith.h"
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Two followers keep their own other states while taking the owner's
// maximised state; a deleted follower leaves the owner working, and an owner
// made for one use takes its link with it.
TEST(ZMaximiseWith, FollowersTakeTheOwnersMaximisedStateUntilTheyGo)
{
    QWidget owner;
    QWidget first;
    auto second = std::make_unique<QWidget>();
    ZMaximiseWith(&owner, &first);
    ZMaximiseWith(&owner, second.get());
    first.setWindowState(Qt::WindowFullScreen);

    owner.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(first.isMaximized());
    EXPECT_TRUE(first.isFullScreen());
    EXPECT_TRUE(second->isMaximized());

    second.reset();
    owner.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(first.isMaximized());
    EXPECT_TRUE(first.isFullScreen());

    const qsizetype links = first.children().size();
    {
        QWidget once;
        ZMaximiseWith(&once, &first);
        once.setWindowState(Qt::WindowMaximized);
        EXPECT_TRUE(first.isMaximized());
    }
    EXPECT_EQ(first.children().size(), links);
    owner.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(first.isMaximized());
}

// The window system tells an owner of its state changes later, as events of
// its own; an owner hidden behind its editor by then must not take the
// follower back from what the editor has set.
TEST(ZMaximiseWith, AHiddenOwnersLateWindowSystemNoticesLeaveTheFollowerAlone)
{
    QWidget follower;
    QWidget owner;
    ZMaximiseWith(&owner, &follower);
    owner.show();
    owner.setWindowState(Qt::WindowMaximized);
    owner.setWindowState(Qt::WindowNoState);
    owner.hide();

    QWidget editor;
    ZMaximiseWith(&editor, &follower);
    editor.setWindowState(Qt::WindowMaximized);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(follower.isMaximized());
}
