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

TZResult T_dmID::CanTake(qint32 ADBCD, qint32 ACD)
{
    QVariantList args{ADBCD, ACD};
    const IVmServer6JDDisp server(Server());
    const bool may = server.Invoke(ZDisp::Patient_CanTake, args).toBool();
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::Patient_CanTake, args);
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::Patient_CanTake, args);
    ZCheckTerminate(code, text);
    if (may)
        return {};
    if (code != ZVmSr_Message)
        return TZResult::Refused(text, TZNote::nkInfo);
    return TZResult::Refused(QStringList{QStringLiteral("Пациент зарегистрирован в районе,"),
                                         QStringLiteral("который не входит в список Вам доступных!"),
                                         QStringLiteral("Карта пациента доступна только пользователям"),
                                         QStringLiteral("с соответствующими правами!"),
                                         QStringLiteral("Обратитесь к администратору, если есть необходимость"),
                                         QStringLiteral("в корректировке регистрационной карты этого пациента!")}
                                 .join(QStringLiteral("\r\n")),
                             TZNote::nkInfo);
}
