#pragma once
// User references: their providers, the apply of an editor's change packet
// in one transaction, new codes, the treating doctors' open and close, the
// system-data packets (query-test templates, TNM editions), the
// supplementary blobs of templates, and the delete mode that one session at
// a time may hold (shared with the card service, whose edits it keeps
// out).
#include <QString>
#include <memory>

class TVmSrDeleteMode;
class TVmSrDispatcher;

void ZVmSrRegisterRefService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrDeleteMode> &deleteMode);

// The table that keeps a reference's rows; empty for a number the server
// does not keep.
QString ZVmSrRefTableName(qint32 refNo);
