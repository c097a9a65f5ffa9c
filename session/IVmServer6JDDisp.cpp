/*
 * Wraps the application server's dispatch calls so that every form of call goes through
 * Translated. Translated checks that there is a server and turns EAppServerError into
 * EZRuntimeError, or into EZRuntimeError_VmSrTerminate when the login is lost. Other exceptions
 * pass through unchanged. InvokeForCode and Run build on Invoke, reading the out-arguments Code
 * and Text from args once the call has filled them.
 */
#include "session/IVmServer6JDDisp.h"
#include "codec/ZSystem.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"

// Runs a call on the server with its failures turned into the program's
// exceptions.
template <class TWork>
auto IVmServer6JDDisp::Translated(TWork work) const
{
    if (!FServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером приложений"));
    try {
        return work(*FServer);
    } catch (const EAppServerError &e) {
        // A session the server no longer knows must end, so it gets its own exception type rather
        // than a plain error.
        if (e.Status() == TZReplyStatus::NotLoggedIn)
            throw EZRuntimeError_VmSrTerminate(e.Message());
        throw EZRuntimeError(e.Message());
    }
}

QVariant IVmServer6JDDisp::Invoke(qint32 dispId, QVariantList &args) const
{
    return Translated([&](IAppServer &server) { return server.Call(dispId, args); });
}

void IVmServer6JDDisp::InvokeRepeatedly(qint32 dispId, int depth,
                                        const std::function<bool(QVariantList &)> &onReply) const
{
    Translated([&](IAppServer &server) { server.CallRepeatedly(dispId, QVariantList(), depth, onReply); });
}

qint32 IVmServer6JDDisp::InvokeForCode(qint32 dispId, QVariantList &args) const
{
    Invoke(dispId, args);
    return ResultCode(dispId, args);
}

TZResult IVmServer6JDDisp::Run(qint32 dispId, QVariantList &args, const QString &ADefaultText) const
{
    const qint32 code = InvokeForCode(dispId, args);
    if (code == ZVmSr_Ok)
        return {};
    // Only ZVmSr_Message is shown as information; every other nonzero code is an error.
    const TZNote::TKind kind = code == ZVmSr_Message ? TZNote::nkInfo : TZNote::nkError;
    return TZResult::Refused(ZVmSrErrorText(ResultText(dispId, args), ADefaultText), kind);
}

qint32 IVmServer6JDDisp::ResultCode(qint32 dispId, const QVariantList &args)
{
    return ZDispOut(dispId, args, ZArgAny::Code).toInt();
}

QString IVmServer6JDDisp::ResultText(qint32 dispId, const QVariantList &args)
{
    return ZDispOut(dispId, args, ZArgAny::Text).toString();
}

QString ZVmSrErrorText(const QString &serverText, const QString &defaultText)
{
    // Text made only of spaces counts as none, so the caller's text is shown instead.
    return serverText.trimmed().isEmpty() ? defaultText : serverText;
}
