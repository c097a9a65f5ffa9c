#include "session/IVmServer6JDDisp.h"
#include "foundation/ZSystem.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"

namespace {

QVariant OutArg(qint32 dispId, const QVariantList &args, const char *name)
{
    const TZDispSignature *sig = ZFindDispSignature(dispId);
    const int i = sig ? sig->IndexOf(QLatin1String(name)) : -1;
    return i >= 0 && i < args.size() ? args[i] : QVariant();
}

} // namespace

QVariant IVmServer6JDDisp::Invoke(qint32 dispId, QVariantList &args) const
{
    if (!FServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером приложений"));
    try {
        return FServer->Call(dispId, args);
    } catch (const EAppServerError &e) {
        if (e.Status() == TZReplyStatus::NotLoggedIn)
            throw EZRuntimeError_VmSrTerminate(e.Message());
        throw EZRuntimeError(e.Message());
    }
}

qint32 IVmServer6JDDisp::ResultCode(qint32 dispId, const QVariantList &args)
{
    return OutArg(dispId, args, "Code").toInt();
}

QString IVmServer6JDDisp::ResultText(qint32 dispId, const QVariantList &args)
{
    return OutArg(dispId, args, "Text").toString();
}

QString ZVmSrErrorText(const QString &serverText, const QString &defaultText)
{
    return serverText.trimmed().isEmpty() ? defaultText : serverText;
}
