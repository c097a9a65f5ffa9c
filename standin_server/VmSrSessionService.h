#pragma once
// Session checks, the server's time and the client error log.
class TVmSrDispatcher;

void ZVmSrRegisterSessionService(TVmSrDispatcher &dispatcher);

// The server's local time as a date-time: days since 30.12.1899.
double ZVmSrNow();
