#pragma once
// The field catalogue of analytic tables: one row per field code with its
// name, label, SQL expression, tables, flags, sort number, column
// presentation and caption rule. A row joins the field list when its code is
// in the table's code set.
#include "olap/ZOLAP_Func.h"

// The first rows (region, sex, diagnosis date parts, topography, age group
// and the value fields).
void Load_ZOLAP_Fields(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs);
// The other rows; callers run it after Load_ZOLAP_Fields.
void Load_ZOLAP_Fields_Supp(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs);

// The label of a field's column; empty for a code without a field.
QString ZOLAP_FieldLabel(int code);
// The caption of a field in the field tree: its label unless the tree words
// it otherwise; empty for a code without a field.
QString ZOLAP_FieldTreeCaption(int code);

// A column presentation with the three widths given.
TZFSInfo ZGet_FSInfo(TAlignment alignment, bool scaleEnabled, qint32 defaultWidth, qint32 minWidth, qint32 maxWidth);
