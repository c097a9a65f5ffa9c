#pragma once
// The part of each year that a period covers, the one rule of the rates
// over part of a year: a rate over the period is per 100 000 person-years,
// each year's population counted for that part of it. The stand-in's rates
// report and the analytic tables both weigh their years by it.
#include <QDate>

// The first and last day of a period, both counted; an invalid day leaves
// the period open on that side. The default is open on both: whole years.
struct TZDatePeriod
{
    QDate First, Last;
    bool operator==(const TZDatePeriod &) const = default;
};

// The period's days in the year over the year's days (0 to 1); 0 for a
// year without a calendar (0).
double ZYearShare(const TZDatePeriod &period, int year);
