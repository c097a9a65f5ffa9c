#include "standin_server/VmSrVocService.h"
#include "standin_server/VmSrDispatcher.h"
#include <QHash>
#include <memory>

namespace {

// The one 8-bit string of a vocabulary, as the client's vocabulary tree
// hands it over; the server never looks inside.
constexpr qsizetype MaxVocData = 16 * 1024 * 1024;

// 24: a vocabulary that was never saved reads as null with code 0; the
// data go enciphered when the session enciphers its data.
QVariant Voc_LoadData(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT Data FROM VOCDATA WHERE DTCD = ? AND CD = ?"));
    query.Bind(1, call.Int(0)).Bind(2, call.Int(1));
    QVariant data;
    if (query.Step() && !query.Value(0).isNull()) {
        QByteArray bytes = query.Value(0).toByteArray();
        if (call.Session.DataEncryption() && call.Session.Cipher())
            call.Session.Cipher()->Encipher(bytes);
        data = bytes;
    }
    call.Set(QStringLiteral("Data"), data);
    call.SetCode(VmSr_Ok);
    return QVariant();
}

// 25: replaces the vocabulary's string; an empty one removes it.
QVariant Voc_SaveData(TVmSrCall &call)
{
    const QByteArray data = call.Bytes(2);
    if (data.size() > MaxVocData) {
        call.SetCode(VmSr_Error);
        return QVariant();
    }
    TVmSrQuery query(call.Db.Handle(), data.isEmpty()
                                           ? QStringLiteral("DELETE FROM VOCDATA WHERE DTCD = ? AND CD = ?")
                                           : QStringLiteral("INSERT OR REPLACE INTO VOCDATA (DTCD, CD, Data) "
                                                            "VALUES (?, ?, ?)"));
    query.Bind(1, call.Int(0)).Bind(2, call.Int(1));
    if (!data.isEmpty())
        query.Bind(3, data);
    query.Exec();
    call.SetCode(VmSr_Ok);
    return QVariant();
}

// Who holds the edit bracket of each reference.
struct TEditShared
{
    QHash<qint32, const TVmSrSession *> Holders;
};

} // namespace

void ZVmSrRegisterVocService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(24, TVmSrAccess::LoggedIn, Voc_LoadData);
    dispatcher.RegisterMethod(25, TVmSrAccess::LoggedIn, Voc_SaveData);

    auto shared = std::make_shared<TEditShared>();
    // 37: 7 while another session edits the reference.
    dispatcher.RegisterMethod(37, TVmSrAccess::LoggedIn, [shared](TVmSrCall &call) {
        const TVmSrSession *holder = shared->Holders.value(call.Int(0));
        if (holder && holder != &call.Session) {
            call.SetCode(7);
            return QVariant();
        }
        shared->Holders.insert(call.Int(0), &call.Session);
        call.SetCode(VmSr_Ok);
        return QVariant();
    });
    // 38: 7 for a bracket another session holds; nothing held is no error.
    dispatcher.RegisterMethod(38, TVmSrAccess::LoggedIn, [shared](TVmSrCall &call) {
        const TVmSrSession *holder = shared->Holders.value(call.Int(0));
        if (holder && holder != &call.Session) {
            call.SetCode(7);
            return QVariant();
        }
        shared->Holders.remove(call.Int(0));
        call.SetCode(VmSr_Ok);
        return QVariant();
    });
    dispatcher.RegisterSessionEnd([shared](TVmSrSession &session) {
        for (auto it = shared->Holders.begin(); it != shared->Holders.end();)
            it = it.value() == &session ? shared->Holders.erase(it) : std::next(it);
    });
}
