#pragma once
// Patients' names kept folded (capitals, Ё as Е: ZFoldText) in columns of
// their own beside them, FamilyFold, NameFold and PatronymicFold of Id, so
// that a name typed in any case is found through a plain index and the
// registry file needs no function of the server's: any SQLite tool opens
// and checks it. Every connection of the server keeps the columns on each
// write to Id through temporary triggers of its own, which the file does
// not hold.
#include <QHash>
#include <QString>

class TVmSrDatabase;
struct sqlite3;

// The folded columns by the upper-case name of the column they fold.
const QHash<QString, QString> &ZVmSrFoldedNameColumns();

// Keeps the folded columns on this connection's writes to Id; nothing while
// the registry has no such columns.
void ZVmSrKeepFoldedNames(sqlite3 *db);

// At start: a registry made before the folded columns gains them, and rows
// whose names were never folded are folded.
void ZVmSrUpgradeFoldedNames(TVmSrDatabase &db);
