#pragma once
// A file the user named, or a temporary file the program writes, that
// cannot be written: an EZOutputError whose text names the file and the
// reason in the program's words, so that the program's handler shows it in
// one box, the window that asked stays open and a new try can be made.
#include "platform/core/FileReplacement.h"
#include <QString>
#include <functional>

struct lxw_workbook;

// Raises the failure with its reason when one stands in the way of writing
// the file (ZWriteObstacle), before anything is written or replaced.
void ZRefuseUnwritable(const QString &AFailure, const QString &AFileName);

// Raises the failure of a write that was tried: the reason that stands in
// the way now when there is one, else AReason (none when empty).
[[noreturn]] void ZRaiseWriteFailure(const QString &AFailure, const QString &AFileName, const QString &AReason);

// Writes the file whole or not at all (TZFileReplacement): AWrite writes
// the content into the replacement's device, or into its temporary file by
// name, and returns the writer's own reason of a failure (empty when it
// wrote everything). A failure is raised with its reason, a file that stood
// there left as it was and nothing half-written left behind.
void ZWriteFileWhole(const QString &AFileName, const QString &AFailure,
                     const std::function<QString(TZFileReplacement &)> &AWrite);

// A workbook of the workbook writer written into a file whole or not at
// all: into a temporary file beside it, which takes its name once closed.
class TZWorkbookFile
{
public:
    // Refuses as ZRefuseUnwritable does; the workbook is never null.
    TZWorkbookFile(const QString &AFileName, const QString &AFailure);
    ~TZWorkbookFile(); // a workbook not closed is dropped unwritten
    TZWorkbookFile(const TZWorkbookFile &) = delete;
    TZWorkbookFile &operator=(const TZWorkbookFile &) = delete;

    lxw_workbook *Workbook() const { return FWorkbook; }
    // Writes the workbook and puts it in place; a failed write is raised
    // with its reason in the program's words, not the writer's.
    void Close();

private:
    TZFileReplacement FFile;
    QString FFileName;
    QString FFailure;
    lxw_workbook *FWorkbook = nullptr;
};
