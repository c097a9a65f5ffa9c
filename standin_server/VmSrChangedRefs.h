#pragma once
// The user references a session's program holds, as it last read them or
// was last told of them: the references whose rows changed since then are
// told once, when a card is opened (1) and when the program asks (41), so
// that the program reads them again before it offers their rows.
#include <QtGlobal>

class TVmSrDatabase;
class TVmSrSession;

// Notes that the session read the reference's rows as they are stored now.
// A reference it never read, nor was told of, counts as changed.
void ZVmSrNoteRefRead(TVmSrSession &session, TVmSrDatabase &db, qint32 refNo);

// The references whose rows changed since the session read them or was
// last told (bit n: reference n), now noted as told.
qint32 ZVmSrTakeChangedRefs(TVmSrSession &session, TVmSrDatabase &db);
