/*
 * Saves the user's own options and, optionally, a new password in one server call made inside the
 * user-data bracket. The anonymous bracket class sends UserData_Begin when it is built and
 * UserData_End when it is destroyed, so the end call still goes out when encryption or the save
 * throws. ZUserOpt_Save builds the two arguments, invokes UserOpt_Save, leaves the bracket, and
 * only then turns the code and text into a TZResult.
 */
#include "session/ZUserOptService.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZSecrets.h"

namespace {

// UserData_Begin now, UserData_End whatever happens in between.
class TUserDataBracket
{
public:
    explicit TUserDataBracket(IAppServer *server) : FServer(server)
    {
        QVariantList none;
        IVmServer6JDDisp(FServer).Invoke(ZDisp::UserData_Begin, none);
    }
    ~TUserDataBracket()
    {
        try {
            QVariantList none;
            IVmServer6JDDisp(FServer).Invoke(ZDisp::UserData_End, none);
        } catch (const std::exception &) {
            // The save's own outcome is what the user hears about.
        }
    }
    TUserDataBracket(const TUserDataBracket &) = delete;
    TUserDataBracket &operator=(const TUserDataBracket &) = delete;

private:
    IAppServer *FServer;
};

} // namespace

TZResult ZUserOpt_Save(const TZSession &ASession, const std::function<QVariant()> &ADelta, const QString &APassword)
{
    QVariantList args;
    {
        TUserDataBracket bracket(ASession.AppServer);
        QByteArray password;
        // An empty password leaves the second argument as an empty byte array, with no encryption
        // call.
        if (!APassword.isEmpty())
            password = ZEncryptSecret(ASession.RsaKeys, ZGetKeyPrefix(ASession.AppServer), APassword);
        args = {ADelta ? ADelta() : QVariant(), password};
        // A missing delta, or one that yields a null variant, is sent as an empty byte array
        // instead of a null value.
        if (args[0].isNull())
            args[0] = QByteArray();
        IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::UserOpt_Save, args);
    }
    // The code and text are read from the arguments the call filled in, after the bracket's
    // destructor has run.
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::UserOpt_Save, args);
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::UserOpt_Save, args);
    if (code == ZVmSr_Ok)
        return {};
    // The server's own refusal is information; anything else an error.
    if (code == ZVmSr_Error)
        return TZResult::Refused(text, TZNote::nkInfo);
    // Any other code is refused as an error, whose text ZVmSrErrorText builds from the server's
    // text and this fixed fallback.
    return TZResult::Refused(ZVmSrErrorText(text, QStringLiteral("Непредвиденная ошибка при сохранении настроек!")));
}
