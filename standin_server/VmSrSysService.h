#pragma once
// System data of the registry.
class TVmSrDispatcher;

void ZVmSrRegisterSysService(TVmSrDispatcher &dispatcher);
