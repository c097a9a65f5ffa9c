/*
 * Reads fields of a client dataset in a way that tolerates null, adds fields that are missing or
 * asked for by name, and finds where the calculated fields begin. ZCreateCalcField and
 * ZCreateDataField share one helper, which returns an existing field of that name before it checks
 * the type, so calling either one again never adds a second field. The two control switches are
 * not symmetric: ZDisableControlsFully adds at most one level, while ZEnableControlsFully removes
 * every level.
 */
#include "foundation/ZDataSetFields.h"
#include "codec/ZSystem.h"
#include "platform/dataset/ClientDataSet.h"

qint32 ZFieldAsIntegerDef(const TField *field, qint32 defaultValue)
{
    if (!field || field->IsNull())
        return defaultValue;
    return field->AsInteger();
}

SDate ZFieldAsSDate(const TField *field)
{
    // A null or absent field gives ZNullSDate through either branch, whether or not that value
    // lies inside the range.
    const qint32 value = ZFieldAsIntegerDef(field, ZNullSDate);
    if (value < ZMinSDate || value > ZMaxSDate)
        return ZNullSDate;
    return SDate(value);
}

void ZDisableControlsFully(TClientDataSet *dataSet)
{
    if (dataSet && !dataSet->ControlsDisabled())
        dataSet->DisableControls();
}

void ZEnableControlsFully(TClientDataSet *dataSet)
{
    // This loops because each EnableControls undoes only one DisableControls; a null dataset ends
    // the loop at once.
    while (dataSet && dataSet->ControlsDisabled())
        dataSet->EnableControls();
}

void ZCreateMissingFields(TClientDataSet *dataSet)
{
    // The definitions are refreshed first, so the columns are compared with the dataset's current
    // description.
    dataSet->UpdateFieldDefs();
    for (const TPacketField &def : dataSet->FieldDefs())
        if (!dataSet->FindField(def.Name))
            dataSet->AddField(def.Name, def.DataType, def.Size, fkData);
}

namespace {

TField *ZCreateField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size, TFieldKind kind,
                     int index, const QString &unknownTypeText)
{
    if (TField *existing = dataSet->FindField(fieldName))
        return existing;
    if (fieldType == ftUnknown)
        throw EZRuntimeError(unknownTypeText);
    // Only text and blob fields carry a size; every other type gets 0, so a size passed for an
    // integer field is ignored.
    const bool sized = fieldType == ftString || fieldType == ftBlob;
    return dataSet->AddField(fieldName, fieldType, sized ? size : 0, kind, index);
}

} // namespace

TField *ZCreateCalcField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int size)
{
    return ZCreateField(dataSet, fieldName, fieldType, size, fkCalculated, -1,
                        QStringLiteral("Неизвестный тип вычислимого поля!"));
}

TField *ZCreateDataField(TClientDataSet *dataSet, const QString &fieldName, TFieldType fieldType, int index, int size)
{
    return ZCreateField(dataSet, fieldName, fieldType, size, fkData, index, QStringLiteral("Неизвестный тип поля!"));
}

int ZFirstCalcFieldIndex(const TClientDataSet *dataSet)
{
    // Fields are scanned in their index order, and the first calculated one wins.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields(i)->FieldKind() == fkCalculated)
            return i;
    return -1;
}
