#pragma once
// The vocabulary components' calls to the application server, and the
// server's edit bracket around the reference and population editors.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QtGlobal>

class TZSession;

// ---- server callbacks of the vocabulary components (through the session's
// server; the data come deciphered with the session cipher).
// A refusal raises EZRuntimeError, so that a failed load never shows an
// empty vocabulary and a failed save keeps the vocabulary's changes.
QByteArray ZGetVocData(TZSession &ASession, qint32 ADTCD, qint32 ACD);
void ZSaveVocData(const TZSession &ASession, qint32 ADTCD, qint32 ACD, const QByteArray &AData);
void ZLoadRTmpData(const TZSession &ASession, qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName,
                   QByteArray &AData);
qint32 ZGetRTmpTp(const TZSession &ASession, qint32 ACD);

// ---- the server's edit bracket of a user reference (numbers of the
// references): refused, for the window to show, when the resources or the
// reference are busy (information) or the server fails (error); other codes
// of the server refuse without a note.
[[nodiscard]] TZResult ZRefUserBeginEdit(const TZSession &ASession, qint32 ARefNumber);
[[nodiscard]] TZResult ZRefUserEndEdit(const TZSession &ASession, qint32 ARefNumber);
// The same around the population editor.
[[nodiscard]] TZResult ZPopBeginEdit(const TZSession &ASession);
[[nodiscard]] TZResult ZPopEndEdit(const TZSession &ASession);
