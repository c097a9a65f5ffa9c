// The session's server meets the server's end of the session on every road
// with the server's words: a code 8 with or without a text of its method, the
// not-logged-in status of a call or of a provider read. The poll's own codes
// and other refusals pass as they came, and the end is posted once per step
// to the program's handler.
#include "session/TZSessionServer.h"
#include "codec/ZSystem.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/ResultCodes.h"
#include "session/TZSession.h"
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kClosed = QStringLiteral("Сеанс закрыт администратором: обновление");

// A server that has ended the session: every method with a code answers 8,
// with the end's text where it has a text; others and reads are refused as
// not logged in.
class TEndedServer : public IAppServer
{
public:
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        const TZDispSignature *sig = ZFindDispSignature(dispId);
        const int code = sig->IndexOf(ZArgAny::Code);
        const int text = sig->IndexOf(ZArgAny::Text);
        if (code < 0)
            throw EAppServerError(TZReplyStatus::NotLoggedIn, kClosed);
        while (args.size() < sig->Params.size())
            args.append(QVariant());
        args[code] = ZVmSr_Terminate;
        if (text >= 0)
            args[text] = kClosed;
        return QVariant();
    }
    QByteArray GetRecords(const QString &, qint32, bool) override
    {
        throw EAppServerError(Refusal, Refusal == TZReplyStatus::NotLoggedIn ? kClosed : QStringLiteral("сбой"));
    }

    TZReplyStatus Refusal = TZReplyStatus::NotLoggedIn;
};

// The message of the session's end the step met; empty when it met none.
QString EndMet(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EZRuntimeError_VmSrTerminate &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(TZSessionServer, EveryRoadMeetsTheEndWithTheServersWords)
{
    TEndedServer ended;
    TZSession session;
    session.UseServer(ended);
    IAppServer &server = *session.AppServer;
    QList<QString> posted;
    const TZExceptionHandler previous =
        ZSetExceptionHandler([&posted](const std::exception &e) { posted << ZExceptionMessage(e); });

    const struct
    {
        const char *road;
        std::function<void()> step;
    } roads[] = {
        {"a code with a text",
         [&] {
             QVariantList args{1, 2, true};
             server.Call(ZDisp::Patient_Open, args);
         }},
        {"a code without a text",
         [&] {
             QVariantList args{1};
             server.Call(ZDisp::RefUser_BeginEdit, args);
         }},
        {"a method without a code",
         [&] {
             QVariantList args{5};
             server.Call(ZDisp::UserArea_Begin, args);
         }},
        {"a provider read", [&] { server.GetRecords(QStringLiteral("Provider_SysInfo"), -1, false); }},
        {"a call, then a read",
         [&] {
             QVariantList args{1, 2, true};
             server.CallThenGetRecords(ZDisp::Patient_Open, args, QStringLiteral("Provider_Id"), -1, false);
         }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        posted.clear();
        EXPECT_EQ(EndMet(r.step), kClosed);
        QCoreApplication::processEvents();
        EXPECT_EQ(posted, QList<QString>{kClosed});
    }

    // The poll words its own code 8; another refusal is no end.
    QVariantList poll;
    EXPECT_EQ(EndMet([&] { server.Call(ZDisp::CheckClientState, poll); }), QString());
    EXPECT_EQ(ZDispOut(poll, ZArg::CheckClientState::Code).toInt(), ZVmSr_Terminate);
    ended.Refusal = TZReplyStatus::ServerException;
    EXPECT_THROW(server.GetRecords(QStringLiteral("Provider_SysInfo"), -1, false), EAppServerError);
    ZSetExceptionHandler(previous);
}
