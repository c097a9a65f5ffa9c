#pragma once
// Every service of the stand-in server, registered on one dispatcher.
class TVmSrDispatcher;

void ZVmSrRegisterServices(TVmSrDispatcher &dispatcher);
