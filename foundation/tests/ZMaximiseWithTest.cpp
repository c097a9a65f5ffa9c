#include "foundation/ZMaximiseWith.h"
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
