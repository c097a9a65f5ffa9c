#include "olap/ZRunOLAP.h"

#include "foundation/ZWinUtils.h"
#include "olap/OLAP.h"
#include "olap/OLAP_FS.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/ZOLAP_SelInfo.h"
#include "olap/ZOLAP_Table.h"
#include "olap/_DM_OLAP.h"
#include "session/T_dmCON.h"

TZOLAP_Run::TZOLAP_Run(QWidget *AParent, TfrmID_RU *AItemEditor) : FParent(AParent), FItemEditor(AItemEditor) {}

TZOLAP_Run::~TZOLAP_Run() = default;

void TZOLAP_Run::ChooseFields()
{
    if (!FFieldChoice)
        FFieldChoice = std::make_unique<TfrmOLAP_FS>(FParent);
    ZShowModalHidingParent(FParent, FFieldChoice.get());
}

bool TZOLAP_Run::HasFields() const
{
    return FFieldChoice && !FFieldChoice->Chosen().isEmpty();
}

QStringList TZOLAP_Run::FieldLines() const
{
    QStringList lines;
    if (!FFieldChoice)
        return lines;
    const QList<int> chosen = FFieldChoice->Chosen();
    for (const auto &[code, label] : ZOLAP_ChoosableFields())
        if (chosen.contains(code))
            lines << label;
    return lines;
}

qint32 TZOLAP_Run::Run(const QByteArray &AFilterSql, QString &AErrorMessage)
{
    if (!_dmOLAP || !HasFields()) {
        AErrorMessage = QStringLiteral("Аналитические таблицы не загружены");
        return ZOLAP_Failed;
    }
    TfrmVPK_Params_Ext vpkParams(FParent);
    TfrmOLAP table(_dmOLAP->Get_CDS_OLAP(), &vpkParams, FParent);
    _dmOLAP->Load(&table.Table().Fields());
    TZOLAP_LayoutStore store;
    store.Templates = ZCrossTableTemplates();
    store.ItemEditor = FItemEditor;
    TfrmOLAP_FS *choice = FFieldChoice.get();
    store.TmpCD = [choice] { return choice->ZTmp_CD(); };
    store.Compatible = [choice](const QByteArray &ADataVL) { return choice->ZCheck_Compatable_SelInfo(ADataVL); };
    store.Selection = [choice] { return choice->Get_Selection_As_String(); };
    table.SetLayoutStore(store);
    qint32 result = 0;
    table.Load(AFilterSql, FFieldChoice->ChosenSet(), FFieldChoice->ZRateTp(), result, AErrorMessage);
    if (result == ZOLAP_Ready)
        ZShowModalHidingParent(FParent, &table);
    table.Table().Close();
    _dmOLAP->Load(nullptr);
    return result;
}
