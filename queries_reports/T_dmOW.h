#pragma once
// The data module of the data-entry report: the dataset of its rows, read
// from the provider "DSP_OW" in clear (the counts are no patient data).
#include <QObject>
#include <memory>

class IAppServer;
class TZClientDataSet;

class T_dmOW : public QObject
{
    Q_OBJECT

public:
    explicit T_dmOW(IAppServer *AConnection, QObject *parent = nullptr);
    ~T_dmOW() override;

    TZClientDataSet *CDS_OW() const { return FCDS_OW.get(); }

private:
    std::unique_ptr<TZClientDataSet> FCDS_OW;
};
