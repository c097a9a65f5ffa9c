#pragma once
// The data module of the stored report templates: their dataset and the
// data source of the template list.
#include <QObject>

class TClientDataSet;
class TDataSetTableModel;

class T_dmRTmp : public QObject
{
    Q_OBJECT

public:
    explicit T_dmRTmp(QObject *parent = nullptr);
    ~T_dmRTmp() override;

    // Fields CD, Tp, GAccess (16-bit), Name (64 characters), ID (8) and
    // DataVL (blob); the start-up loader binds it to the server.
    // No caller in this program; kept as part of the unit's named interface.
    TClientDataSet *CDS_RTmps() const { return FCDS_RTmps; }
    // Read-only: the list never edits the rows in place.
    // No caller in this program; kept as part of the unit's named interface.
    TDataSetTableModel *DataSource_RTmps() const { return FDataSource_RTmps; }

private:
    TClientDataSet *FCDS_RTmps;
    TDataSetTableModel *FDataSource_RTmps;
};
