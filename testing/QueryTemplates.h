#pragma once
// Stored query templates over a small query tree, for the tests and the
// benchmark of the query lists: the program-wide template of three items
// (birth date, diagnosis date, topography) and the strings of two typical
// templates with the same conditions written straight in SQL.
#include "foundation/CommDX.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryTmp.h"
#include <QDate>
#include <functional>
#include <memory>

inline SDate DayOf(int year, int month, int day)
{
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(year, month, day), value);
    return value;
}

inline TZVocNode *AddQueryItem(TZCheckedVocTree &voc, TZVocNode *parent, quint16 cd, const char *text, const char *id,
                               bool mi = true)
{
    return voc.AddItem(parent, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, mi);
}

// A query tree of three items and the program-wide template over it.
struct TTemplates
{
    TTemplates()
    {
        TZVocNode *a = AddQueryItem(main, nullptr, 100, "Паспортная часть", "A", false);
        AddQueryItem(main, a, 1, "Дата рождения", "A.2");
        TZVocNode *c = AddQueryItem(main, nullptr, 102, "Диагноз", "C", false);
        AddQueryItem(main, c, 2, "Дата диагноза", "C.1");
        AddQueryItem(main, c, 3, "Топография", "C.3");
        main.MakeQuickItems();
        tmp.AddItem("A.2", birth.get());
        tmp.AddItem("C.1", dsDate.get());
        tmp.AddItem("C.3", top.get());
        tmp.LoadZVocFromMainZVoc();
    }

    QByteArray Stored(const std::function<void()> &setup)
    {
        tmp.LoadZVocFromMainZVoc();
        tmp.ClearData();
        setup();
        tmp.LoadCheckedObjects(false);
        return tmp.GetDataAsString();
    }
    // Stomach and bowel (a topography range) diagnosed in a year.
    QByteArray Digestive(int year)
    {
        return Stored([&] {
            top->Load(true, false, 1600, 2099);
            dsDate->Load(true, false, DayOf(year, 1, 1), DayOf(year, 12, 31));
        });
    }
    // The same conditions over the patient table under the alias A.
    static QString DigestiveSql(int year)
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM Ds AS C WHERE C.DBCD = A.DBCD AND C.PatientCD = A.CD AND "
                              "C.Top BETWEEN 1600 AND 2099 AND C.DsSDate BETWEEN %1 AND %2)")
            .arg(DayOf(year, 1, 1))
            .arg(DayOf(year, 12, 31));
    }
    static QString ElderlySql()
    {
        return QStringLiteral("A.BirthSDate BETWEEN %1 AND %2").arg(DayOf(1900, 1, 1)).arg(DayOf(1949, 12, 31));
    }
    QByteArray BornBefore1950()
    {
        return Stored([&] { birth->Load(true, false, DayOf(1900, 1, 1), DayOf(1949, 12, 31)); });
    }

    TZCheckedVocTree main;
    TZCheckedVocTree voc;
    TZQueryTmp tmp{&main, &voc, nullptr, nullptr, 13};
    std::unique_ptr<TZID_QT_Interval_SDate> birth =
        std::make_unique<TZID_QT_Interval_SDate>(&tmp, QStringLiteral("A.BirthSDate"), nullptr, ZNullSDate);
    std::unique_ptr<TZID_QT_Interval_SDate> dsDate =
        std::make_unique<TZID_QT_Interval_SDate>(&tmp, QStringLiteral("C.DsSDate"), nullptr, ZNullSDate);
    std::unique_ptr<TZID_QT_Interval_Number> top =
        std::make_unique<TZID_QT_Interval_Number>(&tmp, QStringLiteral("C.Top"), nullptr, 0, 4);
};
