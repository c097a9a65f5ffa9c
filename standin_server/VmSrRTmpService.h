#pragma once
// Stored report templates: the list for the template window and one
// template's type, access, name and data.
class TVmSrDispatcher;

void ZVmSrRegisterRTmpService(TVmSrDispatcher &dispatcher);
