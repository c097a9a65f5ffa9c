// Names of the age groups, the open-ended last one and indexes outside.
#include "session/ZLayout.h"
#include <gtest/gtest.h>

TEST(ZLayoutTest, GroupNamesOfEighteenGroups)
{
    TZLayout layout;
    layout.Load(true, 17);
    EXPECT_EQ(layout.ZGroupCount(), 18);
    const std::pair<qint32, const char *> cases[] = {
        {0, "0-4"}, {1, "5-9"}, {16, "80-84"}, {17, "85-"}, {18, ""}, {-1, ""},
    };
    for (const auto &[index, name] : cases)
        EXPECT_EQ(layout.GetGroupName(index), QString::fromLatin1(name)) << index;
}
