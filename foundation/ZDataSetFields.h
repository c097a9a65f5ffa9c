#pragma once
// Reading and adding the fields of a client dataset at run time, and
// switching its controls off and on however deeply nested.
#include "foundation/ZSDate.h"
#include <QString>
#include <QtGlobal>

class TClientDataSet;
class TField;
enum TFieldType : quint8;

// The field's integer, or defaultValue when the field is null (or none).
qint32 ZFieldAsIntegerDef(const TField *field, qint32 defaultValue);
// The field's SDate; ZNullSDate when the field is null or holds a number
// that is no stored date.
SDate ZFieldAsSDate(const TField *field);

// Disables the dataset's controls once unless they already are; enables
// them however deeply they were disabled.
void ZDisableControlsFully(TClientDataSet *dataSet);
void ZEnableControlsFully(TClientDataSet *dataSet);

// Fetches the column descriptions and declares a data field for every
// column that has no field yet (the dataset must be closed).
void ZCreateMissingFields(TClientDataSet *dataSet);
// The field of that name if there is one; else a new calculated field, or
// a data field moved to index (-1: last). The size applies to texts and
// blobs. Without a type raises EZRuntimeError.
TField *ZCreateCalcField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size);
TField *ZCreateDataField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int index, int size);
// Index of the first calculated field, -1 when none.
int ZFirstCalcFieldIndex(const TClientDataSet *dataSet);
