/*
 * Builds a grid model over a client dataset. Reload takes a snapshot of the visible fields and the
 * record count inside a model reset, and it runs again on each DataSetChanged signal. data and
 * headerData then read values straight from the dataset by record number and column field. The row
 * and column counts a view sees are therefore those of the last reload.
 */
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/ClientDataSet.h"

TDataSetTableModel::TDataSetTableModel(TClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), FDataSet(dataSet)
{
    // Any change the dataset announces leads to a full model reset, so attached views fetch every
    // cell again.
    connect(dataSet, &TClientDataSet::DataSetChanged, this, &TDataSetTableModel::Reload);
    Reload();
}

void TDataSetTableModel::Reload()
{
    // Columns and count are rebuilt between beginResetModel and endResetModel. If the dataset is
    // inactive or has been freed, the model has no columns and no rows.
    beginResetModel();
    FColumns.clear();
    FRows = 0;
    if (FDataSet && FDataSet->Active()) {
        for (int i = 0; i < FDataSet->FieldCount(); ++i)
            if (FDataSet->Fields(i)->Visible())
                FColumns.push_back(FDataSet->Fields(i));
        FRows = FDataSet->RecordCount();
    }
    endResetModel();
}

TField *TDataSetTableModel::ColumnField(int column) const
{
    return column >= 0 && size_t(column) < FColumns.size() ? FColumns[size_t(column)] : nullptr;
}

int TDataSetTableModel::ColumnOfField(const QString &AFieldName) const
{
    for (size_t column = 0; column < FColumns.size(); ++column)
        if (FColumns[column]->FieldName().compare(AFieldName, Qt::CaseInsensitive) == 0)
            return int(column);
    return -1;
}

int TDataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TDataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex &index, int role) const
{
    TField *field = ColumnField(index.column());
    // FRows is the count at the last reload, while RecordCount is read live. A row beyond either
    // of them gives an empty value.
    if (!FDataSet || !field || index.row() < 0 || index.row() >= FRows || index.row() >= FDataSet->RecordCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Model rows start at 0, while the record number passed is one higher: row 0 reads record 1.
    const QVariant value = FDataSet->RecordValue(index.row() + 1, field);
    if (role != Qt::DisplayRole)
        return value;
    // Texts made for grids that had no cell margin start with a space; the
    // view keeps a margin of its own.
    QString text = field->DisplayText(value);
    // Only leading spaces are dropped: "  12" shows as "12", and trailing spaces stay.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    return text.mid(lead);
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers number the rows from 1, matching the record numbers read in data.
    if (orientation == Qt::Vertical)
        return section + 1;
    TField *field = ColumnField(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}
