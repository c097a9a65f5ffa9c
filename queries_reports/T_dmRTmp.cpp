/*
 * Builds the template dataset field by field and a table model over it. Both are children of the
 * module and are deleted with it.
 */
#include "queries_reports/T_dmRTmp.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"

T_dmRTmp::T_dmRTmp(QObject *parent) : QObject(parent), FCDS_RTmps(new TClientDataSet(this))
{
    FCDS_RTmps->AddField(QStringLiteral("CD"), ftSmallint);
    FCDS_RTmps->AddField(QStringLiteral("Tp"), ftSmallint);
    FCDS_RTmps->AddField(QStringLiteral("GAccess"), ftSmallint);
    FCDS_RTmps->AddField(QStringLiteral("Name"), ftString, 64);
    FCDS_RTmps->AddField(QStringLiteral("ID"), ftString, 8);
    FCDS_RTmps->AddField(QStringLiteral("DataVL"), ftBlob);
    // The model is created after the fields have been added, so it sees the full set of columns.
    FDataSource_RTmps = new TDataSetTableModel(FCDS_RTmps, this);
}

T_dmRTmp::~T_dmRTmp() = default;
