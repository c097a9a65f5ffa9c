#pragma once
// A read-only table model over a client dataset for grids: one row per row
// of the dataset's view, one column per visible field. It reads rows where
// they stand, without moving the dataset's cursor.
#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class TClientDataSet;
class TField;

class TDataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetTableModel(TClientDataSet *dataSet, QObject *parent = nullptr);

    TClientDataSet *DataSet() const { return FDataSet; }
    // The field shown in a column, nullptr outside the columns.
    TField *ColumnField(int column) const;
    // The column of the named field (any case), -1 when it has none.
    int ColumnOfField(const QString &AFieldName) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Reload();

    QPointer<TClientDataSet> FDataSet;
    std::vector<TField *> FColumns;
    int FRows = 0;
};
