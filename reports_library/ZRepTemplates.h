#pragma once
// The templates folder as the report classes see it. The folder is module
// state of the running export, so these are defined with the exports
// (DLLF_EXP); the report classes need no more of the exports than this.
#include "platform/core/TZResult.h"
#include <QString>
#include <QStringList>

// Extension of the workbook templates.
inline const QString ZWorkbookTemplateExt = QStringLiteral("vmd");

// Full path of a file of the templates folder, found without regard to
// case; empty when the folder has no such file.
QString ZFindTemplateFile(const QString &AFileName);
// True when every file exists; otherwise false, and AMissing lists the
// missing names joined by ", " and a line break.
bool ZCheckTemplateFiles(const QStringList &AFileNames, QString &AMissing);
// The refusal "Не найден шаблон отчета!" with the file (when named) and the
// folder that was searched.
TZResult ZTemplateNotFound(const QString &AFileName);
