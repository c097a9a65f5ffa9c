#pragma once
// The OLAP data module: the analytic dataset that the server fills from the
// SELECT text of a table, the field list whose caption and parent fields
// its calculation event fills, and the vocabularies those captions read.
#include <QByteArray>
#include <QObject>
#include <memory>

class IAppServer;
class TClientDataSet;
class TZClientDataSet;
class TZOLAP;
class TZSession;
struct TZOLAP_Vocs;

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

    // The session's vocabularies for the field captions; the start-up
    // loader fills them, and they are forgotten when the session is
    // released.
    TZOLAP_Vocs &Vocs() { return *FVocs; }
    void ClearVocs();

private:
    void CDS_OLAPCalcFields();

    TClientDataSet *CDS_OLAP;
    TZClientDataSet *ZCDS_OLAP;
    const TZSession &FSession;
    TZOLAP *FZOLAP = nullptr;
    std::unique_ptr<TZOLAP_Vocs> FVocs;
};

// Has the server prepare the analytic rows of the SELECT text for the
// dataset's provider; a refusal raises EZRuntimeError with the server's text.
void ZOLAP_Prepare(IAppServer *AServer, const QByteArray &ASQLText);
