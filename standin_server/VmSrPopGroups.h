#pragma once
// The population by report age group (1 for 0-4 ... 17 for 80-84, 18 for
// 85 and over, 100 all ages), defined once for every figure that divides by
// it: the view POPGROUPS of the registry's population (POPDATA, the region
// as AreaCd 0 and each district, by the year's layout in POPINFO), which the
// rates report, the analytic block and the analytic tables read and on
// which the view MZ_POP_DATA of the rate tables' text stands. A group is the
// sum of its slots. An open last group below 85 (70- or 75-) is no group's
// own: the groups it covers, from its first five years on, have no
// population (null), while all ages keep every slot.
#include <QList>
#include <QString>

// POPGROUPS' age group of all ages.
constexpr int VmSrPopAllAges = 100;

// A view of the registry with the statement that creates it.
struct TVmSrPopGroupView
{
    QString Name, Create;
};

// POPGROUPS, then MZ_POP_DATA, which stands on it.
QList<TVmSrPopGroupView> ZVmSrPopGroupViews();
// The statements that create them (part of the seed of a new registry).
QString ZVmSrPopGroupViewsSql();

// A select of the system population (SYSPOPDATA, the region's, single
// years of age) in the columns of POPGROUPS, AreaCd 0 and no DBCD.
QString ZVmSrSysPopGroupsSql();
