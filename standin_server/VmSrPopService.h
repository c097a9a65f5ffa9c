#pragma once
// Population by year, territory, sex and age: the list of years, the rows
// of the year a session selected, adding and deleting a year and saving a
// year's changes.
class TVmSrDispatcher;

void ZVmSrRegisterPopService(TVmSrDispatcher &dispatcher);
