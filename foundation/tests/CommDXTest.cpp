#include "foundation/CommDX.h"

#include <gtest/gtest.h>

namespace {

TEST(CommDX, DateRangeEndsLieTheFullSDateRangeFromTheBaseDate)
{
    EXPECT_EQ(ZBaseDate, QDate(1960, 4, 15));
    EXPECT_EQ(ZMinDate, QDate(1870, 7, 29));
    EXPECT_EQ(ZMaxDate, QDate(2049, 12, 31));
    EXPECT_EQ(ZBaseDate.daysTo(ZMinDate), ZMinSDate);
    EXPECT_EQ(ZBaseDate.daysTo(ZMaxDate), ZMaxSDate);
    EXPECT_EQ(ZZeroDate, QDate(1, 1, 1));
    EXPECT_EQ(ZBaseDate.toString(QStringLiteral("dd.MM.yyyy")), ZBaseDateText);
}

} // namespace
