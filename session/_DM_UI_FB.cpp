/*
 * Implements the users data module and the server calls for accounts, a user's districts, the
 * connected users and closing a connection. T_dmUI owns four datasets, each prepared with the
 * session cipher and encryption flag when it is built. The account calls encipher the full name,
 * login and password with ZEncryptSecret under a prefix fetched from the server on each call. They
 * then go through CallWithCode, which returns the code and fills the caller's text. ZUserArea_Read
 * walks a dataset opened between two server calls. ZUsers_GetState deciphers a byte list and loads
 * it into a TZDataList.
 */
#include "session/_DM_UI_FB.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZDataList.h"
#include "foundation/ZEncryptComp.h"
#include "platform/core/TZVarArray.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZSecrets.h"
#include <QBuffer>

namespace {

std::unique_ptr<TZClientDataSet> NewDataSet(TZRc6RApi &cipher, bool isEncryption)
{
    auto dataSet = std::make_unique<TZClientDataSet>();
    dataSet->Load_ZEncrypt(&cipher, isEncryption);
    return dataSet;
}

QVariant AreasArg(const QList<qint32> &areas)
{
    // An empty list is sent as a null variant, any other as an integer array.
    return areas.isEmpty() ? QVariant() : QVariant::fromValue(TZVarArray::OfIntegers(areas));
}

// Calls the method and reads its code and text; code 8 ends the session.
qint32 CallWithCode(IAppServer *server, qint32 dispId, QVariantList &args, QString &text)
{
    const qint32 code = IVmServer6JDDisp(server).InvokeForCode(dispId, args);
    // The text is read for every code, success included.
    text = IVmServer6JDDisp::ResultText(dispId, args);
    return code;
}

} // namespace

T_dmUI::T_dmUI(TZRc6RApi &cipher, bool isEncryption, QObject *parent)
    : QObject(parent),
      FCDS_Users(NewDataSet(cipher, isEncryption)),
      FCDS_User(NewDataSet(cipher, isEncryption)),
      FCDS_UserArea(NewDataSet(cipher, isEncryption)),
      FCDS_UserOpt(NewDataSet(cipher, isEncryption))
{}

T_dmUI::~T_dmUI() = default;

qint32 ZUser_Add(const TZSession &session, const TZUserAccount &account, qint32 region, qint16 defaultMode,
                 bool replace, qint16 &newCD, QString &text)
{
    const QString prefix = ZGetKeyPrefix(session.AppServer);
    QVariantList args{account.UType,
                      account.USysOpt,
                      AreasArg(account.Areas),
                      ZEncryptSecret(session.RsaKeys, prefix, account.UFIO),
                      ZEncryptSecret(session.RsaKeys, prefix, account.UName),
                      ZEncryptSecret(session.RsaKeys, prefix, account.Password),
                      region,
                      defaultMode,
                      replace};
    const qint32 code = CallWithCode(session.AppServer, ZDisp::User_Add, args, text);
    // The new code is read whatever the result code, and is narrowed to 16 bits.
    newCD = qint16(ZDispOut(args, ZArg::User_Add::NewCode).toInt());
    return code;
}

qint32 ZUser_Save(const TZSession &session, const TZUserAccount &account, QString &text)
{
    const QString prefix = ZGetKeyPrefix(session.AppServer);
    // The user code is widened to 32 bits. The remaining arguments keep ZUser_Add's order, without
    // the region, mode and replace flag.
    QVariantList args{qint32(account.UserCD),
                      account.UType,
                      account.USysOpt,
                      AreasArg(account.Areas),
                      ZEncryptSecret(session.RsaKeys, prefix, account.UFIO),
                      ZEncryptSecret(session.RsaKeys, prefix, account.UName),
                      ZEncryptSecret(session.RsaKeys, prefix, account.Password)};
    return CallWithCode(session.AppServer, ZDisp::User_Save, args, text);
}

qint32 ZUser_Delete(const TZSession &session, qint16 userCD, const QString &login, QString &text)
{
    const QString prefix = ZGetKeyPrefix(session.AppServer);
    QVariantList args{qint32(userCD), ZEncryptSecret(session.RsaKeys, prefix, login)};
    return CallWithCode(session.AppServer, ZDisp::User_Delete, args, text);
}

bool ZUserArea_Read(IAppServer *server, qint16 userCD, TClientDataSet *cdsUserArea, QList<qint32> &areas)
{
    areas.clear();
    const IVmServer6JDDisp disp(server);
    bool read = false;
    try {
        QVariantList begin{qint32(userCD)};
        disp.Invoke(ZDisp::UserArea_Begin, begin);
        // The dataset is opened only after UserArea_Begin has been invoked.
        cdsUserArea->Open();
        const TField *areaCd = cdsUserArea->FieldByName(QStringLiteral("AreaCd"));
        for (cdsUserArea->First(); !cdsUserArea->Eof(); cdsUserArea->Next())
            areas.append(areaCd->AsInteger());
        cdsUserArea->Close();
        read = true;
    } catch (const std::exception &) {
        // On a std::exception, ZPassSessionEnd runs first; then the dataset is closed and any
        // partial list is dropped.
        ZPassSessionEnd();
        cdsUserArea->Close();
        areas.clear();
    }
    QVariantList end;
    // UserArea_End is sent on both paths, after the try, so a failed read still closes the
    // bracket. An exception from this call is not caught here.
    disp.Invoke(ZDisp::UserArea_End, end);
    // A successful read with no rows yields the single 0, while a failed read stays empty, so
    // callers can tell the two apart.
    if (read && areas.isEmpty())
        areas.append(0);
    return read;
}

qint32 ZUsers_GetState(TZSession &session, TZDataList &list, QString &text)
{
    list.Clear();
    QVariantList args{QString("")};
    const qint32 code = CallWithCode(session.AppServer, ZDisp::Users_GetState, args, text);
    if (code != ZVmSr_Ok)
        return code;
    // The list always comes enciphered, whatever the data encryption.
    QVariant data = ZDispOut(args, ZArg::Users_GetState::List);
    // The cipher is restarted before each list is deciphered, with the encryption flag forced on.
    session.Cipher.Restart();
    session.Cipher.DecryptVariant(data, 1, true, true);
    QByteArray bytes = data.toByteArray();
    const qint32 count = ZDispOut(args, ZArg::Users_GetState::Count).toInt();
    // Example: 130 deciphered bytes with count 120 keep the first 120. A negative count, or one at
    // or past the size, leaves the bytes untouched.
    if (count >= 0 && count < bytes.size())
        bytes.truncate(count);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The list is loaded from a read-only in-memory buffer over the trimmed bytes.
    list.LoadFromStream(buffer);
    return code;
}

qint32 ZUser_Close(IAppServer *server, qint32 userIndex, const QString &message, QString &text)
{
    // The index and message go as given; this routine does no check of its own on the index.
    QVariantList args{userIndex, message};
    return CallWithCode(server, ZDisp::User_Close, args, text);
}
