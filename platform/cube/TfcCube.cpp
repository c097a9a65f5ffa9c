/*
 * Turns the fields of an open client dataset into the cube's field list, in dataset order, with
 * each field's display label as its caption and its base field taken from a map keyed by
 * lower-case name. Base fields can be set before or after Open, while SetDataSet and Close empty
 * the list.
 */
#include "platform/cube/TfcCube.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"

TfcCube::TfcCube(QObject *parent) : QObject(parent) {}

TfcCube::~TfcCube() = default;

void TfcCube::SetDataSet(TClientDataSet *dataSet)
{
    Close();
    FDataSet = dataSet;
}

void TfcCube::SetBaseField(const QString &fieldName, const QString &baseFieldName)
{
    // Setting a base field also patches an already open cube, so SetBaseField and Open may come in
    // either order.
    FBaseFields.insert(fieldName.toLower(), baseFieldName);
    for (TfcCubeField &field : FFields)
        if (field.Name.compare(fieldName, Qt::CaseInsensitive) == 0)
            field.BaseField = baseFieldName;
}

QString TfcCube::BaseField(const QString &fieldName) const
{
    return FBaseFields.value(fieldName.toLower());
}

void TfcCube::Open()
{
    if (!FDataSet || !FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Куб: набор данных не открыт"));
    FFields.clear();
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        FFields.append({field->FieldName(), field->DisplayLabel(), BaseField(field->FieldName())});
    }
    FActive = true;
}

void TfcCube::Close()
{
    FFields.clear();
    FActive = false;
}

const TfcCubeField *TfcCube::FieldByName(const QString &name) const
{
    for (const TfcCubeField &field : FFields)
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}
