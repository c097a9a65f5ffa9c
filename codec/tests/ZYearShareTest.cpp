// The part of a year a period covers: its days in the year, both ends
// counted, over the year's own days (366 in a leap year); an open side
// takes the year's whole side, and a year outside the period has none.
#include "codec/ZYearShare.h"
#include <gtest/gtest.h>

TEST(ZYearShare, CountsThePeriodsDaysOverTheYearsDays)
{
    const TZDatePeriod secondHalf2023ToFirstHalf2024{QDate(2023, 7, 1), QDate(2024, 6, 30)};
    const struct
    {
        TZDatePeriod Period;
        int Year;
        double Share;
    } cases[] = {
        {secondHalf2023ToFirstHalf2024, 2023, 184.0 / 365}, // July to December
        {secondHalf2023ToFirstHalf2024, 2024, 182.0 / 366}, // January to June of a leap year
        {secondHalf2023ToFirstHalf2024, 2022, 0},
        {secondHalf2023ToFirstHalf2024, 2025, 0},
        {{QDate(2024, 3, 1), QDate(2024, 3, 1)}, 2024, 1.0 / 366},
        {{QDate(2024, 1, 1), QDate(2024, 12, 31)}, 2024, 1},
        {{QDate(), QDate(2023, 1, 31)}, 2023, 31.0 / 365},
        {{QDate(2023, 12, 1), QDate()}, 2023, 31.0 / 365},
        {{QDate(2023, 12, 1), QDate()}, 2030, 1},
        {{}, 2023, 1},
        {{}, 0, 0},
        {{QDate(2024, 2, 1), QDate(2024, 1, 1)}, 2024, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ZYearShare(c.Period, c.Year), c.Share)
            << c.Period.First.toString(Qt::ISODate).toStdString() << ".."
            << c.Period.Last.toString(Qt::ISODate).toStdString() << " " << c.Year;
}
