#include "patient_card/_DM_ID_FB.h"
#include "session/IVmServer6JDDisp.h"

namespace {

constexpr int IdCheckColumnCount = 17;

} // namespace

T_dmID::T_dmID(QObject *parent)
    : T_dmPatientRows(QStringLiteral("CDS_ID_Check"), QStringLiteral("Provider_ID_Check"), IdCheckColumnCount, parent),
      CDS_ID_Check(FRows)
{}

bool T_dmID::Prepare(const QString &AFilter)
{
    return PrepareAndOpen(ZDisp::IdCheck_Prepare, AFilter);
}

bool T_dmID::CanTake(qint32 ADBCD, qint32 ACD, qint32 &ACode, QString &AText)
{
    QVariantList args{ADBCD, ACD};
    const IVmServer6JDDisp server(Server());
    const QVariant result = server.Invoke(ZDisp::Patient_CanTake, args);
    ACode = IVmServer6JDDisp::ResultCode(ZDisp::Patient_CanTake, args);
    AText = IVmServer6JDDisp::ResultText(ZDisp::Patient_CanTake, args);
    ZCheckTerminate(ACode, AText);
    return result.toBool();
}
