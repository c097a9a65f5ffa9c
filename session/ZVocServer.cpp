#include "session/ZVocServer.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"

namespace {

const QString ResourcesBusyText =
    QStringLiteral("Ресурсы для редактирования справочника заняты другими пользователями");
const QString EditedByOtherText = QStringLiteral("Справочник редактирует другой пользователь");
const QString OpenForEditErrorText = QStringLiteral("Ошибка при открытии справочника пользователя для редактирования");

// The population is edited under the bracket of the districts.
constexpr qint32 PopulationRefNumber = 2;

bool BeginEdit(const TZSession &session, qint32 refNumber, const QString &busyText)
{
    QVariantList args{refNumber};
    switch (IVmServer6JDDisp(session.AppServer).InvokeForCode(ZDisp::RefUser_BeginEdit, args)) {
    case ZVmSr_Ok:
        return true;
    case 3:
        ZShowInfo(ResourcesBusyText);
        break;
    case 7:
        ZShowInfo(busyText);
        break;
    case ZVmSr_Error:
        ZShowError(OpenForEditErrorText);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

QByteArray ZGetVocData(TZSession &ASession, qint32 ADTCD, qint32 ACD)
{
    QVariantList args{ADTCD, ACD};
    if (IVmServer6JDDisp(ASession.AppServer).InvokeForCode(ZDisp::Voc_LoadData, args) != ZVmSr_Ok)
        throw EZRuntimeError(QStringLiteral("Ошибка при загрузке справочника с сервера (%1, %2)").arg(ADTCD).arg(ACD));
    QVariant data = ZDispOut(args, ZArg::Voc_LoadData::Data);
    if (data.isNull())
        return QByteArray();
    ASession.Cipher.DecryptVariant(data, 1, ASession.IsDataEncryption, true);
    return data.toByteArray();
}

void ZSaveVocData(const TZSession &ASession, qint32 ADTCD, qint32 ACD, const QByteArray &AData)
{
    QVariantList args{ADTCD, ACD, AData};
    if (IVmServer6JDDisp(ASession.AppServer).InvokeForCode(ZDisp::Voc_SaveData, args) != ZVmSr_Ok)
        throw EZRuntimeError(QStringLiteral("Справочник не сохранен на сервере (%1, %2)").arg(ADTCD).arg(ACD));
}

void ZLoadRTmpData(const TZSession &ASession, qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName,
                   QByteArray &AData)
{
    QVariantList args{ACD};
    IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::RTmp_Load, args);
    ATp = ZDispOut(args, ZArg::RTmp_Load::Tp).toInt();
    AGAccess = ZDispOut(args, ZArg::RTmp_Load::GAccess).toInt();
    AName = ZDispOut(args, ZArg::RTmp_Load::Name).toByteArray();
    AData = ZDispOut(args, ZArg::RTmp_Load::Data).toByteArray();
}

qint32 ZGetRTmpTp(const TZSession &ASession, qint32 ACD)
{
    QVariantList args{ACD};
    return IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::RTmp_GetType, args).toInt();
}

// ---- edit bracket of the user references

bool ZRefUserBeginEdit(const TZSession &ASession, qint32 ARefNumber)
{
    return BeginEdit(ASession, ARefNumber,
                     ARefNumber == 2
                         ? QStringLiteral("Справочник \"Районы\" в данный момент не доступен для редактирования!")
                         : EditedByOtherText);
}

bool ZRefUserEndEdit(const TZSession &ASession, qint32 ARefNumber)
{
    QVariantList args{ARefNumber};
    switch (IVmServer6JDDisp(ASession.AppServer).InvokeForCode(ZDisp::RefUser_EndEdit, args)) {
    case ZVmSr_Ok:
        return true;
    case ZVmSr_Error:
        ZShowError(OpenForEditErrorText);
        break;
    case 3:
        ZShowInfo(ResourcesBusyText);
        break;
    case 7:
        ZShowInfo(EditedByOtherText);
        break;
    default:
        break;
    }
    return false;
}

bool ZPopBeginEdit(const TZSession &ASession)
{
    return BeginEdit(ASession, PopulationRefNumber,
                     QStringLiteral("Справочник \"Население\" в данный момент не доступен для редактирования!"));
}

void ZPopEndEdit(const TZSession &ASession)
{
    ZRefUserEndEdit(ASession, PopulationRefNumber);
}
