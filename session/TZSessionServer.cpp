#include "session/TZSessionServer.h"
#include "codec/ZSystem.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/ResultCodes.h"
#include "session/IVmServer6JDDisp.h"
#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Whether the method's code 8 is the session's end. The server-state poll's
// codes are its own: its 8 tells a restart, which the poll words itself.
bool CodeTellsTheEnd(qint32 dispId)
{
    const TZDispSignature *sig = ZFindDispSignature(dispId);
    return sig && dispId != ZDisp::CheckClientState && sig->IndexOf(ZArgAny::Code) >= 0;
}

bool HasText(qint32 dispId)
{
    return ZFindDispSignature(dispId)->IndexOf(ZArgAny::Text) >= 0;
}

// Raises the end for the step that met it; the step's catches let it pass
// (ZPassSessionEnd) to the program's handler. The end is also posted to
// the handler, so that a step which cannot let it pass (a destructor, the
// close) does not leave the program going on in an ended session; the
// handler tells the end once.
[[noreturn]] void Ended(const QString &text)
{
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text] { ZHandleException(EZRuntimeError_VmSrTerminate(text)); },
            Qt::QueuedConnection);
    throw EZRuntimeError_VmSrTerminate(text);
}

} // namespace

template <class TWork>
auto TZSessionServer::Watched(TWork work)
{
    try {
        return work();
    } catch (const EAppServerError &e) {
        if (e.Status() == TZReplyStatus::NotLoggedIn)
            Ended(e.Message());
        throw;
    }
}

QVariant TZSessionServer::Call(qint32 dispId, QVariantList &args)
{
    const QVariant result = Watched([&] { return FServer.Call(dispId, args); });
    CheckCode(dispId, args);
    return result;
}

QByteArray TZSessionServer::GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted)
{
    return Watched([&] { return FServer.GetRecords(providerName, maxRecords, encrypted); });
}

QByteArray TZSessionServer::CallThenGetRecords(qint32 dispId, QVariantList &args, const QString &providerName,
                                               qint32 maxRecords, bool encrypted)
{
    const QByteArray packet =
        Watched([&] { return FServer.CallThenGetRecords(dispId, args, providerName, maxRecords, encrypted); });
    CheckCode(dispId, args);
    return packet;
}

void TZSessionServer::CallRepeatedly(qint32 dispId, const QVariantList &args, int depth,
                                     const std::function<bool(QVariantList &)> &onReply)
{
    Watched([&] {
        FServer.CallRepeatedly(dispId, args, depth, [&](QVariantList &reply) {
            CheckCode(dispId, reply);
            return onReply(reply);
        });
    });
}

void TZSessionServer::CheckCode(qint32 dispId, const QVariantList &args)
{
    if (!CodeTellsTheEnd(dispId) || IVmServer6JDDisp::ResultCode(dispId, args) != ZVmSr_Terminate)
        return;
    const QString text = HasText(dispId) ? IVmServer6JDDisp::ResultText(dispId, args) : QString();
    Ended(text.trimmed().isEmpty() ? EndText() : text);
}

QString TZSessionServer::EndText()
{
    try {
        QVariantList args{FWorkUser()};
        FServer.Call(ZDisp::CheckSession, args);
        const QString text = IVmServer6JDDisp::ResultText(ZDisp::CheckSession, args);
        if (IVmServer6JDDisp::ResultCode(ZDisp::CheckSession, args) == ZVmSr_Terminate && !text.trimmed().isEmpty())
            return text;
    } catch (const std::exception &) {
        // The server cannot say more; the end stands without its words.
    }
    return QStringLiteral("Сеанс работы с сервером завершен");
}
