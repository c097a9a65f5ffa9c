#include "olap/ZRunOLAP.h"

#include "foundation/ZDialogs.h"
#include "olap/OLAP.h"
#include "olap/OLAP_FS.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/_DM_OLAP.h"
#include "session/T_dmCON.h"

QByteArray ZOLAP_AllPatientsFilter()
{
    return "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A\r\nJOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)";
}

void ZRun_OLAP(QWidget *parent, const QByteArray &filterSql, const std::function<int(QDialog *)> &showModal)
{
    if (!_dmOLAP)
        return;
    TfrmOLAP_FS fieldChoice(parent);
    if (showModal(&fieldChoice) != QDialog::Accepted)
        return;
    TfrmVPK_Params_Ext vpkParams(parent);
    TfrmOLAP table(_dmOLAP->Get_CDS_OLAP(), &vpkParams, parent);
    _dmOLAP->Load(&table.Table().Fields());
    qint32 result = 0;
    QString errorMessage;
    table.Load(filterSql, fieldChoice.ChosenSet(), fieldChoice.ZRateTp(), result, errorMessage);
    if (result == ZOLAP_Empty)
        ZShowInfo(QStringLiteral("Получена пустая выборка по данному запросу"));
    else if (result != ZOLAP_Ready)
        ZShowError(errorMessage);
    else
        showModal(&table);
    table.Table().Close();
    _dmOLAP->Load(nullptr);
}
