#include "standin_server/VmSrVocService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrEditBrackets.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrStoredShare.h"
#include <QHash>
#include <memory>

namespace {

// 37 and 38 while another session holds the bracket.
constexpr qint32 CodeEditedByAnother = 7;

// 24: a vocabulary that was never saved reads as null with code 0; the
// data go enciphered when the session enciphers its data.
QVariant Voc_LoadData(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT Data FROM VOCDATA WHERE DTCD = ? AND CD = ?"));
    query.Bind(1, call.Int(ZArg::Voc_LoadData::DTCD)).Bind(2, call.Int(ZArg::Voc_LoadData::CD));
    QVariant data;
    if (query.Step() && !query.Value(0).isNull()) {
        QByteArray bytes = query.Value(0).toByteArray();
        if (call.Session.DataEncryption() && call.Session.Cipher())
            call.Session.Cipher()->Encipher(bytes);
        data = bytes;
    }
    call.Set(ZArg::Voc_LoadData::Data, data);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 25: replaces the vocabulary's string (the one 8-bit string the client's
// vocabulary tree hands over; the server never looks inside); an empty one
// removes it. Needs the right to edit references, and the data count
// against the account's stored share.
QVariant Voc_SaveData(TVmSrCall &call)
{
    const QByteArray data = call.Bytes(ZArg::Voc_SaveData::Data);
    if (!call.Session.Rights().MayEditRefs()) {
        call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
        return QVariant();
    }
    if (data.size() > call.Limits().MaxStoredBlob) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Данные словаря превышают допустимый размер"));
        return QVariant();
    }
    // The call has no text: a save beyond the share fails with the reason,
    // which the client shows, and the transaction rolls back.
    TVmSrTransaction transaction(call.Db);
    TVmSrQuery query(call.Db.Handle(), data.isEmpty()
                                           ? QStringLiteral("DELETE FROM VOCDATA WHERE DTCD = ? AND CD = ?")
                                           : QStringLiteral("INSERT OR REPLACE INTO VOCDATA (DTCD, CD, Data) "
                                                            "VALUES (?, ?, ?)"));
    query.Bind(1, call.Int(ZArg::Voc_SaveData::DTCD)).Bind(2, call.Int(ZArg::Voc_SaveData::CD));
    if (!data.isEmpty())
        query.Bind(3, data);
    query.Exec();
    ZVmSrNoteStored(call.Db, QStringLiteral("VOCDATA"), call.Int(ZArg::Voc_SaveData::DTCD),
                    call.Int(ZArg::Voc_SaveData::CD), call.Session.UserCd());
    ZVmSrCheckStoredShare(call.Db, call.Session.UserCd(), call.Limits());
    transaction.Commit();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 41: the references whose rows changed since this session read them or
// was last told; one the session never read counts as changed, so that
// nothing is missed (an extra reload costs nothing but time).
QVariant RefUser_GetChanged(TVmSrCall &call)
{
    call.Set(ZArg::RefUser_GetChanged::ChangedMask, ZVmSrTakeChangedRefs(call.Session, call.Db));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

} // namespace

void ZVmSrRegisterVocService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrEditBrackets> &brackets)
{
    ZVmSrEnsureStoredShareTable(dispatcher.Db());
    dispatcher.RegisterMethod(ZDisp::Voc_LoadData, TVmSrAccess::LoggedIn, Voc_LoadData);
    dispatcher.RegisterMethod(ZDisp::Voc_SaveData, TVmSrAccess::LoggedIn, Voc_SaveData);
    dispatcher.RegisterMethod(ZDisp::RefUser_GetChanged, TVmSrAccess::LoggedIn, RefUser_GetChanged);

    // 37: 7 while another session edits the reference.
    dispatcher.RegisterMethod(ZDisp::RefUser_BeginEdit, TVmSrAccess::LoggedIn, [brackets](TVmSrCall &call) {
        if (!call.Session.Rights().MayEditRefs())
            call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
        else
            call.SetCode(brackets->Begin(call.Session, call.Int(ZArg::RefUser_BeginEdit::RefNo)) ? ZVmSr_Ok
                                                                                                 : CodeEditedByAnother);
        return QVariant();
    });
    // 38: 7 for a bracket another session holds; nothing held is no error.
    dispatcher.RegisterMethod(ZDisp::RefUser_EndEdit, TVmSrAccess::LoggedIn, [brackets](TVmSrCall &call) {
        call.SetCode(brackets->End(call.Session, call.Int(ZArg::RefUser_EndEdit::RefNo)) ? ZVmSr_Ok
                                                                                         : CodeEditedByAnother);
        return QVariant();
    });
}
