#pragma once
// The client update download: the setup program is read from a file given
// at start, in chunks of at most the size the client asks for. Without a
// file the server refuses the download.
#include <QString>

class TVmSrDispatcher;

// updateFile empty: no update is offered. A second registration replaces
// the first.
void ZVmSrRegisterUpdateService(TVmSrDispatcher &dispatcher, const QString &updateFile);

// Whether the last registration offers an update file; the login then tells
// every client that an update is offered.
bool ZVmSrIsUpdateOffered();
