#pragma once
// The OLAP data module: the analytic dataset that the server fills from the
// SELECT text of a table, and the field list whose caption and parent fields
// its calculation event fills.
#include <QObject>

class TClientDataSet;
class TZClientDataSet;
class TZOLAP;
class TZSession;

class T_dmOLAP : public QObject
{
    Q_OBJECT

public:
    explicit T_dmOLAP(const TZSession &ASession, QObject *parent = nullptr);
    ~T_dmOLAP() override;

    // Keeps the field list and binds the dataset to the server of the
    // session.
    void Load(TZOLAP *zolap);
    TClientDataSet *Get_CDS_OLAP() const;

private:
    void CDS_OLAPCalcFields();

    TClientDataSet *CDS_OLAP;
    TZClientDataSet *ZCDS_OLAP;
    const TZSession &FSession;
    TZOLAP *FZOLAP = nullptr;
};
