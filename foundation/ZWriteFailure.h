#pragma once
// A file the user named, or a temporary file the program writes, that
// cannot be written: an EZOutputError whose text names the file and the
// reason in the program's words, so that the program's handler shows it in
// one box, the window that asked stays open and a new try can be made.
#include <QString>

struct lxw_workbook;

// Raises the failure with its reason when one stands in the way of writing
// the file (ZWriteObstacle), before anything is written or replaced.
void ZRefuseUnwritable(const QString &AFailure, const QString &AFileName);

// Raises the failure of a write that was tried: the reason that stands in
// the way now when there is one, else AReason (none when empty).
[[noreturn]] void ZRaiseWriteFailure(const QString &AFailure, const QString &AFileName, const QString &AReason);

// A workbook of the workbook writer to be written into the file, refused
// as ZRefuseUnwritable does; never null.
lxw_workbook *ZNewWorkbook(const QString &AFileName, const QString &AFailure);
// Closes the workbook, which writes the file; a failed write is raised
// with its reason in the program's words, not the writer's.
void ZCloseWorkbook(lxw_workbook *AWorkbook, const QString &AFileName, const QString &AFailure);
