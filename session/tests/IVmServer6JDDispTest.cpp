/*
 * Tests how IVmServer6JDDisp turns a server call into a result. The first test covers the
 * transport: each EAppServerError becomes an EZRuntimeError, a NotLoggedIn status becomes the
 * terminating subclass, and socket errors pass through unchanged. The second reads the result code
 * and text out of an argument list at the positions the method's signature gives. The third covers
 * Run, which turns that code and text into a TZResult with at most one note. The server is a
 * lambda set per case.
 */
#include "session/IVmServer6JDDisp.h"
#include "codec/ZSystem.h"
#include "platform/remote/FrameCodec.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each call is handed to OnCall, so each case can script the out-arguments, the return value or a
// throw. OnCall must be set before the first Invoke, because calling an empty std::function throws
// std::bad_function_call.
class TFakeServer : public IAppServer
{
public:
    std::function<QVariant(qint32, QVariantList &)> OnCall;
    QVariant Call(qint32 dispId, QVariantList &args) override { return OnCall(dispId, args); }
    QByteArray GetRecords(const QString &, qint32, bool) override { return QByteArray(); }
};

} // namespace

// Transport failures are tried one status at a time. The catch for the terminating subclass comes
// first, so NotLoggedIn lands there and the other statuses fall through to the base
// EZRuntimeError. Both paths keep the server's text as the message.
TEST(IVmServer6JDDisp, TransportFailuresBecomeProgramExceptions)
{
    TFakeServer fake;
    IVmServer6JDDisp disp(&fake);
    QVariantList args;
    const struct
    {
        TZReplyStatus status;
        bool terminates;
    } cases[] = {
        {TZReplyStatus::ServerException, false},
        {TZReplyStatus::ProtocolError, false},
        {TZReplyStatus::UnknownName, false},
        {TZReplyStatus::NotLoggedIn, true},
    };
    for (const auto &c : cases) {
        // The lambda captures c by reference. That is sound because the Invoke that uses it runs
        // inside the same iteration.
        fake.OnCall = [&](qint32, QVariantList &) -> QVariant {
            throw EAppServerError(c.status, QStringLiteral("текст"));
        };
        try {
            disp.Invoke(ZDisp::CheckClientState, args);
            ADD_FAILURE();
        } catch (const EZRuntimeError_VmSrTerminate &e) {
            EXPECT_TRUE(c.terminates);
            EXPECT_EQ(e.Message(), QStringLiteral("текст"));
        } catch (const EZRuntimeError &e) {
            EXPECT_FALSE(c.terminates);
            EXPECT_EQ(e.Message(), QStringLiteral("текст"));
        }
    }
    // A socket error is not wrapped, so callers can still tell a lost connection apart from a
    // server-side error.
    fake.OnCall = [](qint32, QVariantList &) -> QVariant { throw ESocketError(QStringLiteral("обрыв")); };
    EXPECT_THROW(disp.Invoke(ZDisp::CheckClientState, args), ESocketError);
    // Without a server, Invoke throws an EZRuntimeError instead of dereferencing null.
    EXPECT_THROW(IVmServer6JDDisp(nullptr).Invoke(ZDisp::CheckClientState, args), EZRuntimeError);
}

TEST(IVmServer6JDDisp, ReadsResultCodeAndTextBySignature)
{
    // Patient_Open: DBCD, PatientCD, Edit -> ChangedRefs, Code, Text
    const QVariantList args{1, 2, true, 0, ZVmSr_Error, QStringLiteral("Карта занята")};
    EXPECT_EQ(IVmServer6JDDisp::ResultCode(ZDisp::Patient_Open, args), ZVmSr_Error);
    EXPECT_EQ(IVmServer6JDDisp::ResultText(ZDisp::Patient_Open, args), QStringLiteral("Карта занята"));
    // CheckClientState returns only a code, which sits at position 0 of its out-arguments.
    EXPECT_EQ(IVmServer6JDDisp::ResultCode(ZDisp::CheckClientState, {ZVmSr_Terminate}), ZVmSr_Terminate);
    // An argument list shorter than the signature reads as ZVmSr_Ok, not as an error.
    EXPECT_EQ(IVmServer6JDDisp::ResultCode(ZDisp::Patient_Open, {}), ZVmSr_Ok);
    // A method without a text: asking for one is the caller's fault.
    EXPECT_THROW(IVmServer6JDDisp::ResultText(ZDisp::CheckClientState, {ZVmSr_Terminate}), Exception);
    // A text that is only blanks counts as empty, so the fallback is used. Any other text is kept
    // as it is.
    EXPECT_EQ(ZVmSrErrorText(QStringLiteral("  "), QStringLiteral("Неизвестная ошибка")),
              QStringLiteral("Неизвестная ошибка"));
    EXPECT_EQ(ZVmSrErrorText(QStringLiteral("причина"), QStringLiteral("Неизвестная ошибка")),
              QStringLiteral("причина"));
}

// Run maps results as follows: Ok gives an Ok result with no notes. Error gives an error note with
// the server text, or with the fallback when the text is empty. Message gives an info note. An
// unknown code such as 3 gives an error note with the fallback.
TEST(IVmServer6JDDisp, RunTurnsTheResultCodeIntoAResult)
{
    TFakeServer fake;
    const IVmServer6JDDisp disp(&fake);
    const QString fallback = QStringLiteral("Не сделано!");
    const struct
    {
        qint32 code;
        QString text;
        bool ok;
        TZNote::TKind kind;
        QString shown;
    } cases[] = {
        {ZVmSr_Ok, QString(), true, TZNote::nkInfo, QString()},
        {ZVmSr_Error, QStringLiteral("Карта занята"), false, TZNote::nkError, QStringLiteral("Карта занята")},
        {ZVmSr_Error, QString(), false, TZNote::nkError, fallback},
        {ZVmSr_Message, QStringLiteral("Уже открыта"), false, TZNote::nkInfo, QStringLiteral("Уже открыта")},
        {3, QString(), false, TZNote::nkError, fallback},
    };
    for (const auto &c : cases) {
        // Patient_Open: DBCD, PatientCD, Edit -> ChangedRefs, Code, Text
        fake.OnCall = [&](qint32, QVariantList &args) -> QVariant {
            // The fake replaces the whole list, as the server would, so Run reads the code from
            // position 4 and the text from position 5.
            args = {1, 2, true, 0, c.code, c.text};
            return {};
        };
        // Only the three in-arguments are passed. The out slots come from the fake server.
        QVariantList args{1, 2, true};
        const TZResult result = disp.Run(ZDisp::Patient_Open, args, fallback);
        EXPECT_EQ(result.Ok, c.ok) << c.code;
        if (c.ok) {
            EXPECT_TRUE(result.Notes.isEmpty());
            continue;
        }
        ASSERT_EQ(result.Notes.size(), 1);
        EXPECT_EQ(result.Notes.first(), (TZNote{c.kind, c.shown}));
    }
}
