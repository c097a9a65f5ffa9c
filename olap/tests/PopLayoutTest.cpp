// Moving a row of population between layouts: single years folded into
// five-year groups, the last group lowered or raised, and which changes
// would empty population.
#include "olap/_DM_POP_FB.h"
#include <gtest/gtest.h>
#include <numeric>

namespace {

// Single years 0..84 with age a holding 1000 + a, and the open group 85-
// in slot 85.
TZPopSlots SingleYears()
{
    TZPopSlots ages{};
    for (int a = 0; a < 85; ++a)
        ages[a] = 1000 + a;
    ages[85] = 4321;
    return ages;
}

qint64 Sum(const TZPopSlots &ages, int from, int to)
{
    return std::accumulate(ages.begin() + from, ages.begin() + to + 1, qint64(0));
}

} // namespace

TEST(PopLayout, FoldingSingleYearsKeepsEveryGroupsTotal)
{
    const TZPopSlots before = SingleYears();
    TZPopSlots after = before;
    ZPopFoldToGroups(after, 17);
    for (int g = 0; g < 17; ++g) {
        EXPECT_EQ(after[5 * g], Sum(before, 5 * g, 5 * g + 4)) << g;
        for (int a = 5 * g + 1; a <= 5 * g + 4; ++a)
            EXPECT_EQ(after[a], 0) << a;
    }
    EXPECT_EQ(after[85], 4321);
    EXPECT_EQ(ZPopSum(after), ZPopSum(before));

    // Stray ages above the open group go into it too.
    TZPopSlots stray = before;
    stray[90] = 10;
    stray[100] = 5;
    ZPopFoldToGroups(stray, 17);
    EXPECT_EQ(stray[85], 4336);
    EXPECT_EQ(Sum(stray, 86, 100), 0);
}

TEST(PopLayout, MovingTheLastGroup)
{
    TZPopSlots groups = SingleYears();
    ZPopFoldToGroups(groups, 17);
    const struct
    {
        const char *Case;
        TZPopSlots Ages;
        int From;
        int To;
        int Slot;        // the slot to look at
        qint64 Expected; // its value afterwards
        qint64 Total;    // the row's total afterwards
    } cases[] = {
        // 70-74, 75-79, 80-84 and 85- become the open group 70-.
        {"lower 17 to 14, single years", SingleYears(), 17, 14, 70, Sum(SingleYears(), 70, 85), ZPopSum(SingleYears())},
        {"lower 17 to 14, groups", groups, 17, 14, 70, Sum(SingleYears(), 70, 85), ZPopSum(SingleYears())},
        {"same group", groups, 17, 17, 85, 4321, ZPopSum(SingleYears())},
        // The open group 85- cannot be split over 85-89 and 90-: it is
        // emptied rather than shown as the population of 85-89.
        {"raise 17 to 18", groups, 17, 18, 85, 0, ZPopSum(SingleYears()) - 4321},
    };
    for (const auto &c : cases) {
        TZPopSlots ages = c.Ages;
        ZPopMoveLastGroup(ages, c.From, c.To);
        EXPECT_EQ(ages[c.Slot], c.Expected) << c.Case;
        EXPECT_EQ(ZPopSum(ages), c.Total) << c.Case;
        if (c.To < c.From) {
            EXPECT_EQ(Sum(ages, 5 * c.To + 1, 100), 0) << c.Case;
        }
    }
}

TEST(PopLayout, ChangesThatWouldEmptyPopulation)
{
    TZLayout singles;
    singles.Load(true, 17);
    TZLayout groups;
    groups.Load(false, 17);
    TZPopSlots folded = SingleYears();
    ZPopFoldToGroups(folded, 17);
    TZPopSlots noOpenGroup = folded;
    noOpenGroup[85] = 0;
    const struct
    {
        const char *Case;
        const TZPopSlots &Ages;
        const TZLayout &Layout;
        bool NewIsFullInfo;
        int NewLastGroup;
        bool Loses;
    } cases[] = {
        {"single years to groups", SingleYears(), singles, false, 17, false},
        {"single years, lower", SingleYears(), singles, true, 14, false},
        {"single years, raise", SingleYears(), singles, true, 18, true},
        {"groups to single years", folded, groups, true, 17, true},
        {"empty groups to single years", TZPopSlots{}, groups, true, 17, false},
        {"groups, raise", folded, groups, false, 20, true},
        {"groups, raise over an empty open group", noOpenGroup, groups, false, 20, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZPopLayoutChangeLoses(c.Ages, c.Layout, c.NewIsFullInfo, c.NewLastGroup), c.Loses) << c.Case;
}
