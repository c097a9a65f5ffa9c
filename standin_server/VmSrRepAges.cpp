#include "standin_server/VmSrRepAges.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace VmSrRep {

namespace {

// World standard population by age group, per 100 000.
constexpr double WorldStandard[AgeGroups] = {12000, 10000, 9000, 9000, 8000, 8000, 6000, 6000, 6000,
                                             6000,  5000,  4000, 4000, 3000, 2000, 1000, 500,  500};

} // namespace

qint32 DayOf(const QDate &date)
{
    return qint32(DayZero.daysTo(date));
}

bool IsDay(qint32 day)
{
    return day > NoDay;
}

// A table of every day number, so an age is one subtraction per row.
qint32 Ymd(qint32 day)
{
    static const std::vector<qint32> table = [] {
        std::vector<qint32> t(65536);
        for (qint32 d = -32768; d <= 32767; ++d) {
            const QDate date = DayZero.addDays(d);
            t[size_t(d + 32768)] = date.year() * 10000 + date.month() * 100 + date.day();
        }
        return t;
    }();
    return table[size_t(qBound(-32768, day, 32767) + 32768)];
}

bool DiedWithinYear(qint32 dsDay, qint32 deathDay)
{
    return IsDay(dsDay) && IsDay(deathDay) && deathDay - dsDay < 365;
}

bool RegisteredInLife(qint16 regTp)
{
    return regTp == 1 || regTp == 2;
}

bool IsMorphConfirmed(qint16 method)
{
    return method == 1 || method == 2;
}

QString TreatmentsSql(const QString &upTo)
{
    const auto treated = [&upTo](const char *table, const char *date, int bit) {
        return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM %1 t WHERE t.DBCD = d.DBCD AND t.PatientCD = "
                              "d.PatientCD AND t.DsCD = d.DsCD AND (%3 IS NULL OR t.%2 <= %3)) THEN %4 ELSE 0 END)")
            .arg(QLatin1String(table), QLatin1String(date), upTo)
            .arg(bit);
    };
    return QStringLiteral("(%1 | %2 | %3 | %4)")
        .arg(treated("Oper", "OperSDate", trSurgery), treated("Ray", "RaySDate", trRadiation),
             treated("Chem", "ChemSDate", trDrugs), treated("Horm", "HormSDate", trDrugs));
}

qint16 StageGroup(qint16 stageCode)
{
    return stageCode >= 1 && stageCode <= 16 ? qint16((stageCode + 3) / 4) : 0;
}

int AgeGroup(qint32 birth, qint32 day)
{
    if (!IsDay(birth) || !IsDay(day))
        return -1;
    const int age = (Ymd(day) - Ymd(birth)) / 10000;
    return age < 0 ? -1 : std::min(age / 5, AgeGroups - 1);
}

QList<int> EmptyGroupsWithCases(const double (&cases)[AgeGroups], const double (&population)[AgeGroups])
{
    QList<int> groups;
    for (int g = 0; g < AgeGroups; ++g)
        if (cases[g] > 0 && !(population[g] > 0))
            groups << g;
    return groups;
}

TRate Standardised(const double (&cases)[AgeGroups], const double (&population)[AgeGroups])
{
    if (!EmptyGroupsWithCases(cases, population).isEmpty()
        || std::none_of(std::begin(population), std::end(population), [](double p) { return p > 0; }))
        return {qQNaN(), qQNaN()};
    double weights = 0;
    for (double w : WorldStandard)
        weights += w;
    double rate = 0;
    double variance = 0;
    for (int g = 0; g < AgeGroups; ++g) {
        const double p = population[g];
        if (!(p > 0))
            continue;
        const double w = WorldStandard[g] / weights;
        rate += w * cases[g] / p;
        variance += w * w * cases[g] / (p * p);
    }
    return {rate * 1e5, std::sqrt(variance) * 1e5};
}

} // namespace VmSrRep
