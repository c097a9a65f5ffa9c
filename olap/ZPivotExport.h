#pragma once
// The pivot grid as a workbook: the column captions in the first row, the
// row members' names in the first column, indented by their level, the
// numbers as numbers.
#include <QString>

class TZPivotModel;

// Raises EZOutputError with the reason when the file cannot be written
// (ZWriteFailure.h).
void ZExportPivotXlsx(const TZPivotModel &model, const QString &filePath);
