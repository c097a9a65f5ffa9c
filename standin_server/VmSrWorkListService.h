#pragma once
// Preparing the session's working list that "Provider_WL" returns: by a
// load kind (9) and by portions of patient codes (47).
class TVmSrDispatcher;

// The most patient codes one call may carry.
constexpr int VmSr_MaxCodesPerCall = 1000;

void ZVmSrRegisterWorkListService(TVmSrDispatcher &dispatcher);
