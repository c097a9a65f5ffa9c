#pragma once
// The pivot grid as a workbook: the column captions in the first row, the
// member captions in the first column, the numbers as numbers.
#include <QString>

class QAbstractItemModel;

// Raises EZRuntimeError when the file cannot be written.
void ZExportPivotXlsx(const QAbstractItemModel &model, const QString &filePath);
