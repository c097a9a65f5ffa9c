#include "foundation/ZMaximiseWith.h"
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Two followers keep their own other states while taking the owner's
// maximised state; a deleted follower leaves the owner working.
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
}
