/*
 * Wraps the vocabulary and RTmp server calls and the server's edit bracket for user references.
 * The vocabulary load and save check the result code and throw EZRuntimeError on any code but
 * success. The RTmp calls read their outputs without looking at a code. Every begin and end edit
 * call goes through EditBracketCall, which sends the reference number and maps the returned code
 * through EditRefusal. The population uses reference number 2 with its own busy message on begin.
 */
#include "session/ZVocServer.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"

namespace {

const QString ResourcesBusyText =
    QStringLiteral("Ресурсы для редактирования справочника заняты другими пользователями");
const QString EditedByOtherText = QStringLiteral("Справочник редактирует другой пользователь");
const QString OpenForEditErrorText = QStringLiteral("Ошибка при открытии справочника пользователя для редактирования");

// The population is edited under the bracket of the districts.
constexpr qint32 PopulationRefNumber = 2;

// A refusal of the edit bracket: the busy resources (3) and the reference
// edited elsewhere (7) are information, the server's error an error; any
// other code refuses without a word.
TZResult EditRefusal(qint32 code, const QString &editedText)
{
    switch (code) {
    case ZVmSr_Ok:
        return {};
    case 3:
        return TZResult::Refused(ResourcesBusyText, TZNote::nkInfo);
    case 7:
        return TZResult::Refused(editedText, TZNote::nkInfo);
    case ZVmSr_Error:
        return TZResult::Refused(OpenForEditErrorText);
    default:
        return {false, {}};
    }
}

TZResult EditBracketCall(const TZSession &session, qint32 dispId, qint32 refNumber, const QString &editedText)
{
    QVariantList args{refNumber};
    // InvokeForCode fills args in place, but only the returned code is used here.
    return EditRefusal(IVmServer6JDDisp(session.AppServer).InvokeForCode(dispId, args), editedText);
}

} // namespace

QByteArray ZGetVocData(TZSession &ASession, qint32 ADTCD, qint32 ACD)
{
    QVariantList args{ADTCD, ACD};
    // Both numbers go into the error text, so a failed load names the vocabulary that was asked
    // for.
    if (IVmServer6JDDisp(ASession.AppServer).InvokeForCode(ZDisp::Voc_LoadData, args) != ZVmSr_Ok)
        throw EZRuntimeError(QStringLiteral("Ошибка при загрузке справочника с сервера (%1, %2)").arg(ADTCD).arg(ACD));
    QVariant data = ZDispOut(args, ZArg::Voc_LoadData::Data);
    // A null output returns an empty array and never touches the cipher.
    if (data.isNull())
        return QByteArray();
    // Deciphers data in place with the session's cipher, passing the session's own data-encryption
    // flag. This call on the cipher is why ASession is taken non-const here.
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
    // The outputs are read from args after the call; no result code is examined on this path.
    IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::RTmp_Load, args);
    ATp = ZDispOut(args, ZArg::RTmp_Load::Tp).toInt();
    AGAccess = ZDispOut(args, ZArg::RTmp_Load::GAccess).toInt();
    AName = ZDispOut(args, ZArg::RTmp_Load::Name).toByteArray();
    AData = ZDispOut(args, ZArg::RTmp_Load::Data).toByteArray();
}

qint32 ZGetRTmpTp(const TZSession &ASession, qint32 ACD)
{
    QVariantList args{ACD};
    // The type is the call's return value, not an output argument.
    return IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::RTmp_GetType, args).toInt();
}

// ---- edit bracket of the user references

TZResult ZRefUserBeginEdit(const TZSession &ASession, qint32 ARefNumber)
{
    // Reference 2 gets its own busy message on begin. The end call uses the generic message for
    // every number.
    return EditBracketCall(ASession, ZDisp::RefUser_BeginEdit, ARefNumber,
                           ARefNumber == 2
                               ? QStringLiteral("Справочник \"Районы\" в данный момент не доступен для редактирования!")
                               : EditedByOtherText);
}

TZResult ZRefUserEndEdit(const TZSession &ASession, qint32 ARefNumber)
{
    return EditBracketCall(ASession, ZDisp::RefUser_EndEdit, ARefNumber, EditedByOtherText);
}

TZResult ZPopBeginEdit(const TZSession &ASession)
{
    return EditBracketCall(ASession, ZDisp::RefUser_BeginEdit, PopulationRefNumber,
                           QStringLiteral("Справочник \"Население\" в данный момент не доступен для редактирования!"));
}

TZResult ZPopEndEdit(const TZSession &ASession)
{
    // Ending the population edit is the ordinary reference end call with number 2.
    return ZRefUserEndEdit(ASession, PopulationRefNumber);
}
