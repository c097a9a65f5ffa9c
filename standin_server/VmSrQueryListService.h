#pragma once
// Query lists: the SQL text the client built from its stored templates is
// counted (304) or prepared as the session's working list (42). The text
// runs on the session's read-only connection after the dialect rewrite,
// reading only the patients' tables, as one statement and within the
// server's time limit; the dispatcher's lock is released while it runs, so
// that other clients are answered meanwhile.
#include "standin_server/VmSrReadOnlySql.h"

class TVmSrDispatcher;

// The tables a query list may read and the functions it may call.
TVmSrReadOnlySql::TRules ZVmSrQueryListRules(int timeLimitMs);

// The client's query text made runnable: rewritten for SQLite with
// sub-selects allowed; EVmSrClientSql when it cannot be.
QString ZVmSrQueryListSql(const QString &clientSql);

void ZVmSrRegisterQueryListService(TVmSrDispatcher &dispatcher);
