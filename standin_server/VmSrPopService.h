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

// Makes the registry's population views those of VmSrPopGroups.h, replacing
// views that an earlier version of the server made otherwise; done at the
// service's registration, as the server starts.
void ZVmSrEnsurePopGroupViews(TVmSrDatabase &db);
