#pragma once
// Opening a file the program wrote (a workbook, a document) with the
// desktop's program for its type, through one seam that tests replace so
// that no program is ever started by them, and copying it elsewhere. The
// window side that says where the file lies and asks for the copy's place
// is ZShowWrittenDocument (ZDialogs.h).
#include "platform/core/TZResult.h"
#include <QString>
#include <functional>

// False when the desktop names no program for the file's type or the
// opener cannot be started; the caller tells the user.
bool ZOpenDocument(const QString &AFilePath);

// The opener ZOpenDocument uses; an empty one restores the desktop's.
// Returns the previous one.
using TZDocumentOpener = std::function<bool(const QString &AFilePath)>;
TZDocumentOpener ZSetDocumentOpener(TZDocumentOpener AOpener);

// Creates an empty file for a document the program writes, named after its
// title (ATitle + "." + ASuffix) in AFolder: characters file names cannot
// carry become "_", and a name already taken gets " (2)", " (3)", ...
// Returns the path, or an empty string when no file could be created.
QString ZCreateDocumentFile(const QString &AFolder, const QString &ATitle, const QString &ASuffix);
// The same in the temporary folder; raises EZOutputError with the reason
// when no file could be created there.
QString ZCreateTempDocumentFile(const QString &ATitle, const QString &ASuffix);

// Writes a document into a new temporary file (ZCreateTempDocumentFile)
// by AWrite, which writes it whole or raises; on failure the file is
// removed, so that nothing half-written stays in the temporary folder.
// Returns the path.
QString ZWriteTempDocument(const QString &ATitle, const QString &ASuffix,
                           const std::function<void(const QString &AFilePath)> &AWrite);

// Copies a written document to ATarget, replacing a file there once the
// copy is whole: done with the notice where it now lies, or refused with the
// reason, a file that stood there left as it was; a copy onto the document
// itself does nothing.
TZResult ZCopyDocument(const QString &AFilePath, const QString &ATarget);
