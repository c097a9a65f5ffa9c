/*
 * Builds the OLAP data module's two client datasets and routes the calculation events of both to
 * the field list that Load sets. ZOLAP_Prepare asks the server to prepare the analytic rows of a
 * SELECT text.
 */
#include "olap/_DM_OLAP.h"
#include "codec/ZSystem.h"
#include "foundation/ZEncryptComp.h"
#include "olap/ZOLAP.h"
#include "olap/ZOLAP_Func.h"
#include "platform/core/AnsiText.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"

T_dmOLAP::T_dmOLAP(const TZSession &ASession, QObject *parent)
    : QObject(parent),
      CDS_OLAP(new TClientDataSet(this)),
      ZCDS_OLAP(new TZClientDataSet(this)),
      FSession(ASession),
      FVocs(std::make_unique<TZOLAP_Vocs>())
{
    CDS_OLAP->SetProviderName(QStringLiteral("DSP_OLAP"));
    CDS_OLAP->SetAutoCalcFields(false);
    ZCDS_OLAP->SetIsEncryption(false);
    // Both datasets call the same handler, which does nothing until Load has given it a field
    // list.
    CDS_OLAP->OnCalcFields = [this](TClientDataSet *) { CDS_OLAPCalcFields(); };
    ZCDS_OLAP->OnCalcFields = [this](TClientDataSet *) { CDS_OLAPCalcFields(); };
}

T_dmOLAP::~T_dmOLAP() = default;

void T_dmOLAP::ClearVocs()
{
    *FVocs = {};
}

void T_dmOLAP::Load(TZOLAP *zolap)
{
    FZOLAP = zolap;
    CDS_OLAP->SetRemoteServer(FSession.AppServer);
}

TClientDataSet *T_dmOLAP::Get_CDS_OLAP() const
{
    return CDS_OLAP;
}

void T_dmOLAP::CDS_OLAPCalcFields()
{
    if (FZOLAP)
        FZOLAP->DoOnCalcFields();
}

void ZOLAP_Prepare(IAppServer *AServer, const QByteArray &ASQLText)
{
    // The SELECT text is 8-bit like the filter it was built from.
    QVariantList args{UnicodeFromAnsi(ASQLText), QVariant(), QVariant()};
    // The text goes as Unicode, followed by two null arguments. A refusal throws with the text of
    // the result's first note.
    const TZResult result = IVmServer6JDDisp(AServer).Run(ZDisp::OLAP_Prepare, args, QString());
    if (!result)
        throw EZRuntimeError(result.Notes.first().Text);
}
