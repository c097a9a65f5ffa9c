#include "standin_server/VmSrPopGroups.h"
#include "standin_server/VmSrRepAges.h"
#include <QStringList>
#include <algorithm>

namespace {

constexpr int LastSlot = 100;
// The index of the year's last, open group for the row's territory (null
// without a layout: every slot is taken as it stands).
const char *const OpenGroup = "CASE WHEN D.AreaCd = 0 THEN I.LastGroup_Region ELSE I.LastGroup_Area END";

QString SlotSum(int first, int last)
{
    QStringList ages;
    for (int a = first; a <= last; ++a)
        ages << QStringLiteral("G_%1").arg(a);
    return ages.join(QLatin1Char('+'));
}

// Report group g (0 for 0-4 ... 17 for 85 and over). An open group L holds
// ages 5L and over: below 85 it covers groups L to 17, which have no
// population of their own; 85- and above lie within group 17, the sum of
// ages 85 to 100.
QString GroupPopulation(int g, bool layout)
{
    const QString sum = SlotSum(5 * g, g == VmSrRep::AgeGroups - 1 ? LastSlot : 5 * g + 4);
    if (!layout)
        return sum;
    return QStringLiteral("CASE WHEN (%1) <= %2 THEN NULL ELSE %3 END")
        .arg(QLatin1String(OpenGroup))
        .arg(std::min(g, VmSrRep::AgeGroups - 2))
        .arg(sum);
}

QString GroupsSelect(const QString &keys, const QString &from, bool layout)
{
    QStringList selects;
    const auto select = [&](int ageGroup, const QString &population) {
        selects << QStringLiteral("SELECT %1, %2 AS AgeGROUP, %3 AS Population FROM %4")
                       .arg(keys)
                       .arg(ageGroup)
                       .arg(population, from);
    };
    for (int g = 0; g < VmSrRep::AgeGroups; ++g)
        select(g + 1, GroupPopulation(g, layout));
    select(VmSrPopAllAges, SlotSum(0, LastSlot));
    return selects.join(QStringLiteral("\nUNION ALL\n"));
}

} // namespace

QList<TVmSrPopGroupView> ZVmSrPopGroupViews()
{
    return {
        {QStringLiteral("POPGROUPS"),
         QStringLiteral("CREATE VIEW POPGROUPS AS\n")
             + GroupsSelect(
                 QStringLiteral("D.DBCD, D.AreaCd, D.Year_ AS YEAR_, D.Sex"),
                 QStringLiteral("POPDATA AS D LEFT JOIN POPINFO AS I ON I.DBCD = D.DBCD AND I.Year_ = D.Year_"), true)},
        {QStringLiteral("MZ_POP_DATA"),
         QStringLiteral("CREATE VIEW MZ_POP_DATA AS\n"
                        "SELECT DBCD, YEAR_, AgeGROUP, Sex, Population FROM POPGROUPS WHERE AreaCd = 0")},
    };
}

QString ZVmSrPopGroupViewsSql()
{
    QString sql;
    for (const TVmSrPopGroupView &view : ZVmSrPopGroupViews())
        sql += view.Create + QStringLiteral(";\n");
    return sql;
}

QString ZVmSrSysPopGroupsSql()
{
    return GroupsSelect(QStringLiteral("NULL AS DBCD, 0 AS AreaCd, Year_ AS YEAR_, Sex"), QStringLiteral("SYSPOPDATA"),
                        false);
}
