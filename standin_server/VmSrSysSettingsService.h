#pragma once
// Saving the system data (administrators only) and the server's own
// version facts for the About box.
class TVmSrDispatcher;

void ZVmSrRegisterSysSettingsService(TVmSrDispatcher &dispatcher);
