#pragma once
// The vocabulary components' calls to the application server, and the
// server's edit bracket around the reference and population editors.
#include <QByteArray>
#include <QtGlobal>

// ---- server callbacks of the vocabulary components (through ZAppServer).
// A refusal raises EZRuntimeError, so that a failed load never shows an
// empty vocabulary and a failed save keeps the vocabulary's changes.
QByteArray ZGetVocData(qint32 ADTCD, qint32 ACD);
void ZSaveVocData(qint32 ADTCD, qint32 ACD, const QByteArray &AData);
void ZLoadRTmpData(qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName, QByteArray &AData);
qint32 ZGetRTmpTp(qint32 ACD);

// ---- the server's edit bracket of a user reference (numbers of the
// references); messages are shown here.
bool ZRefUserBeginEdit(qint32 ARefNumber);
bool ZRefUserEndEdit(qint32 ARefNumber);
// The same around the population editor.
bool ZPopBeginEdit();
void ZPopEndEdit();
