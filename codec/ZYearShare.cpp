/*
 * Gives the share of a year, from 0 to 1, that a period covers. Example: from 2024-07-01 with an
 * open end, year 2024 gives 184/366, about 0.503.
 */
#include "codec/ZYearShare.h"
#include <algorithm>

double ZYearShare(const TZDatePeriod &period, int year)
{
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    if (!first.isValid())
        return 0.0; // no calendar year (0)
    const QDate from = period.First.isValid() ? std::max(period.First, first) : first;
    const QDate to = period.Last.isValid() ? std::min(period.Last, last) : last;
    return to < from ? 0.0 : double(from.daysTo(to) + 1) / double(first.daysInYear());
}
