// A session the server ended (restarted, or closed by an administrator)
// stays answerable past the time to log in until a reply has told its
// program of the end, then closes soon; a program never told is closed at
// the bound.
#include "StandinRawClient.h"
#include "StandinTestSupport.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDispatcher.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int BoundSeconds = 6;

TEST(VmSrEndedSession, StaysUntilItsProgramIsToldAndNoLongerThanTheBound)
{
    TVmSrLimits limits;
    limits.IdleSecondsBeforeLogin = 1;
    limits.EndedSessionSeconds = BoundSeconds;
    TStandinThread standin([&limits](TVmSrDispatcher &dispatcher) {
        dispatcher.SetLimits(limits);
        ZTestLogin(dispatcher);
    });
    TRawClient told(standin.Port());
    TRawClient untold(standin.Port());
    ASSERT_EQ(told.Login(QStringLiteral("u"), QStringLiteral("p"), 3), 0);
    ASSERT_EQ(untold.Login(QStringLiteral("u"), QStringLiteral("p"), 4), 0);
    for (TRawClient *client : {&told, &untold})
        ASSERT_FALSE(
            client->Call(ZDisp::User_Close, {QVariant::fromValue(qint16(-1)), QStringLiteral("конец")}).isEmpty());
    QElapsedTimer sinceEnd;
    sinceEnd.start();

    // A stranger that came at the end is closed when its time to log in is
    // over; the ended sessions still answer.
    TRawClient stranger(standin.Port());
    EXPECT_TRUE(stranger.ClosedWithin(5000));
    const QVariantList state = told.Call(ZDisp::CheckClientState, {});
    ASSERT_FALSE(state.isEmpty()) << "the ended session was closed before its program was told";
    EXPECT_EQ(ZDispOut(state, ZArg::CheckClientState::Code), QVariant(qint32(ZVmSr_Terminate)));

    // Told, it has the time to log in left; untold, it stays to the bound.
    EXPECT_TRUE(told.ClosedWithin(4000));
    const qint64 toldClosed = sinceEnd.elapsed();
    if (toldClosed < (BoundSeconds - 1) * 1000)
        EXPECT_FALSE(untold.ClosedWithin(0));
    else
        std::printf("[slow] the told session closed after %lld ms: the untold one is not compared\n", toldClosed);
    EXPECT_TRUE(untold.ClosedWithin((BoundSeconds + 5) * 1000));
    EXPECT_GE(sinceEnd.elapsed(), (BoundSeconds - 1) * 1000);
}

// As its program closes, an ended session still keeps its user's recent
// patients; that is no news of the end, which any other call of the
// session gives, with the administrator's message.
TEST(VmSrEndedSession, KeepsItsUsersRecentPatientsAndTellsTheEndWithTheMessage)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Petrov = 3;
    TVmSrSession &session = registry.As(Petrov);
    const TDataPacket read = registry.Read(session, QStringLiteral("Provider_UserHist"));
    ASSERT_EQ(read.Rows.size(), 1);
    session.End(TVmSrSession::TEndReason::ClosedByAdmin, QStringLiteral("Сеанс закрыт администратором: обновление"));

    const qint32 count = read.Rows.at(0).at(1).toInt() + 1;
    TDeltaChange change{dkModify, read.Rows.at(0), QList<bool>(read.Fields.size(), false), read.Rows.at(0)};
    change.Cur[1] = count;
    change.Changed[1] = true;
    const TZReply saved = registry.Call(session, ZDisp::UserHist_Save, {TDeltaPacket{read.Fields, {change}}.Encode()});
    EXPECT_EQ(ZDispOut(ZDisp::UserHist_Save, saved.Args, ZArgAny::Code).toInt(), ZVmSr_Ok);
    EXPECT_EQ(registry.Texts(QStringLiteral("SELECT CodeCount FROM USERHIST WHERE UserCd = 3")),
              QStringList{QString::number(count)});
    EXPECT_FALSE(session.EndTold());

    const TZReply other = registry.Call(session, ZDisp::Patient_Open, {0, 1, false});
    ASSERT_EQ(other.Status, TZReplyStatus::Ok) << other.ErrorText.toStdString();
    EXPECT_EQ(ZDispOut(ZDisp::Patient_Open, other.Args, ZArgAny::Code).toInt(), ZVmSr_Terminate);
    EXPECT_EQ(ZDispOut(ZDisp::Patient_Open, other.Args, ZArgAny::Text).toString(),
              QStringLiteral("Сеанс закрыт администратором: обновление"));
    EXPECT_TRUE(session.EndTold());
}

} // namespace
