#pragma once
// A registry of seventeen patients whose forms No. 7 and No. 35 and rates
// for 2024 are worked out by hand in the tests: sexes, ages on and around
// birthdays, a patient without a birth date, two districts, rural and urban
// residents, a patient with two tumours, registrations and diagnoses in the
// years around 2024, deaths, a deregistration, patients observed and not
// observed in the year, and a population of 1000 per single year of age.
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrReportService.h"
#include <QDate>
#include <gtest/gtest.h>
#include <vector>

namespace ReportFixture {

constexpr qint32 DBCD = 838860800;
constexpr qint32 NoDay = -32767;

inline qint32 Day(int y, int m, int d)
{
    return qint32(QDate(1960, 4, 15).daysTo(QDate(y, m, d)));
}

struct TDs
{
    qint32 Day;
    qint32 Top;
    qint16 Stage; // a code of the stage vocabulary: 1 I, 5 II, 9 III, 13 IV, 0 unknown, 18 not applicable
    qint16 Method;
    qint16 HowDiscover;
};

struct TPatient
{
    qint32 CD;
    qint16 Sex;
    qint32 Birth;
    qint16 Area;
    qint16 AreaTP; // 1 urban, 2 rural
    qint16 Observer;
    qint32 Reg;
    qint32 UnReg;
    qint32 Death;
    std::vector<TDs> Ds; // the first is the main one
    std::vector<qint32> Obs;
};

// Patient codes are their numbers in the hand-worked tables.
inline const std::vector<TPatient> &Patients()
{
    static const std::vector<TPatient> patients = {
        {1, 1, Day(1950, 6, 10), 1, 2, 1, Day(2024, 3, 5), NoDay, NoDay, {{Day(2024, 3, 1), 1609, 5, 1, 1}}, {}},
        {2, 2, Day(1960, 1, 1), 1, 1, 1, Day(2024, 5, 12), NoDay, NoDay, {{Day(2024, 5, 10), 5004, 1, 1, 2}}, {}},
        {3, 2, Day(1980, 12, 31), 2, 1, 2, Day(2024, 12, 31), NoDay, NoDay, {{Day(2024, 12, 30), 5309, 9, 2, 1}}, {}},
        {4,
         1,
         Day(1940, 2, 29),
         2,
         2,
         1,
         Day(2024, 3, 1),
         NoDay,
         Day(2024, 6, 1),
         {{Day(2024, 2, 28), 3401, 13, 1, 2}},
         {}},
        {5, 1, Day(2020, 1, 1), 1, 1, 1, Day(2024, 7, 2), NoDay, NoDay, {{Day(2024, 7, 1), 9100, 0, 1, 2}}, {}},
        {6,
         1,
         Day(1955, 5, 5),
         1,
         2,
         1,
         Day(2024, 4, 10),
         NoDay,
         NoDay,
         {{Day(2024, 4, 4), 6100, 5, 1, 2}, {Day(2024, 9, 9), 1807, 1, 2, 2}},
         {}},
        {7,
         2,
         Day(1945, 3, 3),
         2,
         1,
         1,
         Day(2023, 11, 20),
         NoDay,
         NoDay,
         {{Day(2023, 11, 11), 1609, 5, 1, 2}},
         {Day(2024, 5, 5)}},
        {8,
         2,
         Day(1938, 8, 8),
         1,
         1,
         1,
         Day(2015, 2, 1),
         NoDay,
         NoDay,
         {{Day(2015, 1, 15), 5004, 5, 1, 2}},
         {Day(2019, 3, 3), Day(2024, 2, 2)}},
        {9,
         1,
         Day(1950, 1, 1),
         1,
         1,
         1,
         Day(2018, 6, 10),
         NoDay,
         Day(2024, 3, 3),
         {{Day(2018, 6, 6), 3401, 9, 1, 2}},
         {}},
        {10,
         1,
         Day(1962, 2, 2),
         2,
         2,
         1,
         Day(2019, 9, 10),
         NoDay,
         NoDay,
         {{Day(2019, 9, 9), 6400, 1, 1, 2}},
         {Day(2022, 1, 1)}},
        {11,
         2,
         Day(1970, 7, 7),
         1,
         1,
         1,
         Day(2020, 2, 3),
         Day(2024, 8, 8),
         NoDay,
         {{Day(2020, 2, 2), 7300, 1, 1, 2}},
         {}},
        {12, 1, Day(1948, 4, 4), 2, 1, 1, Day(2025, 1, 11), NoDay, NoDay, {{Day(2025, 1, 10), 1609, 5, 1, 2}}, {}},
        {13, 2, Day(1990, 10, 10), 1, 1, 1, Day(2024, 1, 2), NoDay, NoDay, {{Day(2023, 12, 31), 5004, 1, 1, 1}}, {}},
        {14,
         1,
         Day(1975, 5, 5),
         1,
         1,
         1,
         Day(2024, 1, 5),
         NoDay,
         Day(2024, 11, 30),
         {{Day(2024, 1, 1), 2000, 18, 3, 2}},
         {}},
        {15, 2, Day(1965, 6, 15), 2, 1, 1, Day(2024, 6, 20), NoDay, NoDay, {{Day(2024, 6, 15), 5401, 1, 1, 1}}, {}},
        {16, 2, NoDay, 1, 1, 1, Day(2024, 8, 2), NoDay, NoDay, {{Day(2024, 8, 1), 4403, 1, 1, 2}}, {}},
        {17, 1, Day(1930, 1, 1), 1, 1, 1, Day(2024, 10, 11), NoDay, NoDay, {{Day(2024, 10, 10), 4403, 5, 2, 2}}, {}},
    };
    return patients;
}

// The analytic block's report over the whole region and every tumour (the
// root "C" of the topography), one row; days or years as the report takes.
inline TVmSrABParams WholeRegion(qint32 kind, qint32 lastColumn, qint32 beg, qint32 end)
{
    TVmSrABParams p;
    p.Kind = kind;
    p.RowTp = 1;
    p.LastColumn = lastColumn;
    p.Territories = {0};
    p.Localisations = {30000};
    p.LocTp = 3;
    p.Beg = beg;
    p.End = end;
    return p;
}

// A report of the whole region over a period of days (form No. 35 of 2012).
inline TVmSrRepParams Period(qint32 beg, qint32 end)
{
    TVmSrRepParams params;
    EXPECT_EQ(params.Read(0, {}, {}, QVariantList{true, beg, end, true, false, false}), QString());
    return params;
}

inline void Exec(TVmSrDatabase &db, const QString &sql, const QVariantList &values)
{
    TVmSrQuery query(db.Handle(), sql);
    for (int i = 0; i < values.size(); ++i)
        query.Bind(i + 1, values[i]);
    query.Exec();
}

// The population of a territory (0 the region, else a district) in a year:
// perAge people of each sex at every age to 84, 5 * perAge aged 85 and
// over, so 5 * perAge in every age group and 90 * perAge of each sex.
inline void AddPopulation(TVmSrDatabase &db, qint16 area, qint32 year, int perAge)
{
    QStringList columns;
    QStringList values;
    for (int a = 0; a <= 85; ++a) {
        columns << QStringLiteral("G_%1").arg(a);
        values << QString::number(a == 85 ? 5 * perAge : perAge);
    }
    for (int sex : {1, 2})
        db.ExecScript(QStringLiteral("INSERT OR REPLACE INTO POPDATA (%1, Sex, AreaCd, Year_, DBCD) VALUES "
                                     "(%2, %3, %4, %5, %6)")
                          .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))
                          .arg(sex)
                          .arg(area)
                          .arg(year)
                          .arg(DBCD));
}

// Adds the patients (with identification rows, so a working list can show
// them) and the population of 2024 to a registry without patients.
inline void Add(TVmSrDatabase &db)
{
    for (const TPatient &p : Patients()) {
        Exec(db,
             QStringLiteral("INSERT INTO Id (DBCD, CD, Family, Name, Patronymic, BirthSDate, Sex, GAccess) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
             {DBCD, p.CD, QStringLiteral("ПАЦИЕНТ%1").arg(p.CD, 2, 10, QLatin1Char('0')), QStringLiteral("ИМЯ"),
              QStringLiteral("ОТЧЕСТВО"), p.Birth, p.Sex});
        const qint32 deathCause = p.Death == NoDay ? 0 : p.Ds.front().Top;
        Exec(db,
             QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, RegSDate, "
                            "UnRegSDate, ObserverCD, DsCount, DeathSDate, DeathCauseCD) "
                            "VALUES (?, ?, ?, ?, 50, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {DBCD, p.CD, p.Birth, p.Sex, p.Area, p.AreaTP, p.Reg, p.UnReg, p.Observer, qint32(p.Ds.size()), p.Death,
              deathCause});
        for (size_t i = 0; i < p.Ds.size(); ++i) {
            const TDs &d = p.Ds[i];
            Exec(db,
                 QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, Method, "
                                "HowDiscover) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {DBCD, p.CD, qint32(i + 1), d.Day, i == 0, d.Top, d.Stage, d.Method, d.HowDiscover});
        }
        for (size_t i = 0; i < p.Obs.size(); ++i)
            Exec(db, QStringLiteral("INSERT INTO Obs (DBCD, PatientCD, CD, ObsSDate) VALUES (?, ?, ?, ?)"),
                 {DBCD, p.CD, qint32(i + 1), p.Obs[i]});
    }
    AddPopulation(db, 0, 2024, 1000);
}

// Primary treatment of the tumours of 2024 (1 radical treatment completed,
// 2 not completed, 3 not subject to it), its end, reasons and treatments.
inline void AddTreatments(TVmSrDatabase &db)
{
    struct TTreat
    {
        qint32 Patient;
        qint16 Primary, Why;
        qint32 End;
        std::vector<std::pair<const char *, qint32>> Rows; // table and day
    };
    const TTreat treats[] = {
        {1, 1, 0, Day(2024, 4, 1), {{"Oper", Day(2024, 3, 20)}}},
        {2, 1, 0, Day(2024, 7, 1), {{"Oper", Day(2024, 5, 20)}, {"Ray", Day(2024, 6, 10)}}},
        {3, 2, 1, NoDay, {}},
        {4, 2, 3, NoDay, {}},
        {5, 1, 0, Day(2024, 9, 1), {{"Chem", Day(2024, 7, 15)}}},
        {6, 1, 0, Day(2024, 12, 20), {{"Ray", Day(2024, 4, 20)}}}, // ends after the calculation date
        {15, 3, 0, NoDay, {}},
    };
    for (const TTreat &t : treats) {
        Exec(db,
             QStringLiteral("UPDATE Ds SET PrimaryTreat = ?, WhyIncomplete = ?, EndSpecTreatSDate = ? "
                            "WHERE PatientCD = ? AND DsCD = 1"),
             {t.Primary, t.Why, t.End, t.Patient});
        int cd = 0;
        for (const auto &[table, day] : t.Rows)
            Exec(db,
                 QStringLiteral("INSERT INTO %1 (DBCD, PatientCD, %1CD, DsCD, %1SDate) VALUES (?, ?, ?, 1, ?)")
                     .arg(QLatin1String(table)),
                 {DBCD, t.Patient, ++cd, day});
    }
}

} // namespace ReportFixture
