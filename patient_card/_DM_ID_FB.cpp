#include "patient_card/_DM_ID_FB.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/ZGlobProc.h"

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
    const QVariant result = Server()->Call(ZDisp::Patient_CanTake, args);
    ACode = ZDispOut(args, ZArg::Patient_CanTake::Code).toInt();
    AText = ZDispOut(args, ZArg::Patient_CanTake::Text).toString();
    ZCheckTerminate(ACode, AText);
    return result.toBool();
}
