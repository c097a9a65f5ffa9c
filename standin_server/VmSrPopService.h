#pragma once
// Population by year, territory, sex and age: the list of years, the rows
// of the year a session selected, adding and deleting a year and saving a
// year's changes.
#include <QString>

class TVmSrDatabase;
class TVmSrDispatcher;

void ZVmSrRegisterPopService(TVmSrDispatcher &dispatcher);

// The condition on a POPDATA row that holds no figure: every age slot 0, as
// a new year leaves it.
QString ZVmSrPopRowEmptySql();

// Gives a district just added to the districts reference a row of zeros in
// every stored year, of each sex that year's rows have, as a new year gives
// every district, so that its population can be typed; stamped with the
// server's day and the user. Rows it already has stay. Runs inside the
// caller's transaction.
void ZVmSrAddDistrictPopRows(TVmSrDatabase &db, qint32 areaCd, qint16 userCd);

// Makes the registry's population views those of VmSrPopGroups.h, replacing
// views that an earlier version of the server made otherwise; done at the
// service's registration, as the server starts.
void ZVmSrEnsurePopGroupViews(TVmSrDatabase &db);
