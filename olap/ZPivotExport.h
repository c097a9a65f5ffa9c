#pragma once
// The pivot grid as a workbook: the column captions in the first row, the
// row members' names in the first column, indented by their level, the
// numbers as numbers, and the table's notes below the grid.
#include <QString>
#include <QStringList>

class TZPivotModel;

// Raises EZOutputError with the reason when the file cannot be written
// (ZWriteFailure.h); the notes go below the grid.
void ZExportPivotXlsx(const TZPivotModel &model, const QString &filePath, const QStringList &notes = {});
