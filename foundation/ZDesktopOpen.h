#pragma once
// Opening a file the program wrote (a workbook, a document) with the
// desktop's program for its type, through one seam that tests replace so
// that no program is ever started by them.
#include <QString>
#include <functional>

// False when the desktop names no program for the file's type or the
// opener cannot be started; the caller tells the user.
bool ZOpenDocument(const QString &AFilePath);

// The opener ZOpenDocument uses; an empty one restores the desktop's.
// Returns the previous one.
using TZDocumentOpener = std::function<bool(const QString &AFilePath)>;
TZDocumentOpener ZSetDocumentOpener(TZDocumentOpener AOpener);

// A written export as the user gets it: opened with the desktop's program
// for its type; where there is none the file stays where it was written,
// a box says where, and its "Сохранить как..." copies it where the user
// chooses.
void ZShowWrittenDocument(const QString &AFilePath);
