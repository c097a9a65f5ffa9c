#pragma once
// Opening a file the program wrote (a workbook, a document) with the
// desktop's program for its type.
#include <QString>

// False when the desktop names no program for the file's type or the
// opener cannot be started; the caller tells the user.
bool ZOpenDocument(const QString &AFilePath);
