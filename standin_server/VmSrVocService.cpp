#include "standin_server/VmSrVocService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrEditBrackets.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrStoredShare.h"
#include <QCryptographicHash>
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

// The references the client reloads when the server reports them changed.
constexpr qint32 ReportedRefs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20};

// What a session last saw of each reference's rows.
struct TVmSrRefSeen : TVmSrSessionState
{
    QHash<qint32, QByteArray> Digests;
};

QByteArray TableDigest(TVmSrDatabase &db, const QString &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT * FROM %1 ORDER BY CD").arg(table));
    while (query.Step())
        for (int i = 0; i < query.ColumnCount(); ++i) {
            const QVariant value = query.Value(i);
            hash.addData(value.isNull() ? QByteArray("N;") : "V" + value.toString().toUtf8().toHex() + ";");
        }
    return hash.result();
}

// 41: the references whose rows changed since this session last asked; the
// first time every one counts as changed, so that nothing is missed (an
// extra reload costs nothing but time).
QVariant RefUser_GetChanged(TVmSrCall &call)
{
    auto &seen = call.Session.State<TVmSrRefSeen>().Digests;
    qint32 mask = 0;
    for (const qint32 refNo : ReportedRefs) {
        const QByteArray digest = TableDigest(call.Db, ZVmSrRefTableName(refNo));
        if (seen.value(refNo) != digest)
            mask |= 1 << refNo;
        seen.insert(refNo, digest);
    }
    call.Set(ZArg::RefUser_GetChanged::ChangedMask, mask);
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
