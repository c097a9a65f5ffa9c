/*
 * Tests TZCDArray, a fixed-capacity list of codes. Add puts a code last, moves an existing code
 * instead of duplicating it, and drops the oldest code when full; Delete shifts later codes down.
 * Values reads every slot up to MaxCount, so empty slots show as 0.
 */
#include "foundation/ZClasses.h"
#include <QList>
#include <gtest/gtest.h>

namespace {

QList<qint64> Values(const TZCDArray &a)
{
    QList<qint64> out;
    for (qint32 i = 0; i < a.MaxCount(); ++i)
        out.append(a.GetValue(i));
    return out;
}

TEST(ZCDArray, NewestLastNoDuplicatesOldestDroppedWhenFull)
{
    TZCDArray a(3);
    for (qint64 code : {1, 2, 3, 2})
        EXPECT_TRUE(a.Add(code));
    EXPECT_EQ(Values(a), (QList<qint64>{1, 3, 2}));
    EXPECT_TRUE(a.Add(4));
    EXPECT_EQ(Values(a), (QList<qint64>{3, 2, 4}));
    // Adding the code that is already last changes nothing and returns false.
    EXPECT_FALSE(a.Add(4));
    EXPECT_EQ(Values(a), (QList<qint64>{3, 2, 4}));
    EXPECT_EQ(a.IndexOf(2), 1);
    EXPECT_EQ(a.IndexOf(1), -1);
    const qint64 big = (qint64(0x7F000001) << 32) | 0xFFFFFFFF;
    EXPECT_TRUE(a.Add(big));
    EXPECT_EQ(a.GetValue(2), big);
}

TEST(ZCDArray, DeleteClearsTheFreedSlot)
{
    TZCDArray a(3);
    for (qint64 code : {5, 6, 7})
        a.Add(code);
    a.Delete(0);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(Values(a), (QList<qint64>{6, 7, 0}));
    a.Delete(5);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetValue(2), 0);
    a.Clear();
    EXPECT_EQ(Values(a), (QList<qint64>{0, 0, 0}));
    a.Delete(0); // nothing on an empty list
    EXPECT_EQ(a.Count(), 0);
}

} // namespace
