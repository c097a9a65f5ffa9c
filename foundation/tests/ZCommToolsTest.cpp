/*
 * Checks TZArrayTools<qint32>: Combine puts the first list before the second, Add appends, and
 * SetValue overwrites every element.
 */
#include "foundation/ZCommTools.h"
#include <gtest/gtest.h>

TEST(ZArrayTools, CombineAddAndSetValue)
{
    using Tools = TZArrayTools<qint32>;
    EXPECT_EQ(Tools::Combine({}, Tools::Convert({1, 2})), QList<qint32>({1, 2}));
    EXPECT_EQ(Tools::Combine(Tools::Convert({3}), Tools::Convert({1, 2})), QList<qint32>({3, 1, 2}));

    QList<qint32> values = Tools::Convert({5, 6});
    Tools::Add(values, 7);
    EXPECT_EQ(values, QList<qint32>({5, 6, 7}));
    Tools::SetValue(values, 0);
    EXPECT_EQ(values, QList<qint32>({0, 0, 0}));
}
