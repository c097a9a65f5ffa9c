// A session the server ended stays answerable past the time to log in,
// for the bound from the end, and for the bound again from the reply that
// told its program of the end; then its connection closes.
#include "StandinRawClient.h"
#include "StandinTestSupport.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDispatcher.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

constexpr int BoundSeconds = 4;

// A login of the account, and a second one that restarts it: the first
// connection's session ends.
std::unique_ptr<TRawClient> EndedByARestart(quint16 port, const QString &user, const QString &password,
                                            std::unique_ptr<TRawClient> &restarter)
{
    auto first = std::make_unique<TRawClient>(port);
    EXPECT_EQ(first->Login(user, password), 0);
    restarter = std::make_unique<TRawClient>(port);
    EXPECT_EQ(restarter->Login(user, password, 1), 0);
    return first;
}

TEST(VmSrEndedSession, StaysForItsBoundAndAsLongAgainOnceItsProgramIsTold)
{
    TVmSrLimits limits;
    limits.IdleSecondsBeforeLogin = 1;
    limits.EndedSessionSeconds = BoundSeconds;
    TStandinThread standin([&limits](TVmSrDispatcher &dispatcher) { dispatcher.SetLimits(limits); });
    std::unique_ptr<TRawClient> toldRestarter, untoldRestarter;
    const auto told =
        EndedByARestart(standin.Port(), QStringLiteral("SIDOROV"), QStringLiteral("sidorov-2026"), toldRestarter);
    const auto untold =
        EndedByARestart(standin.Port(), QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"), untoldRestarter);
    QElapsedTimer sinceEnd;
    sinceEnd.start();

    // A stranger that came at the end is closed when its time to log in is
    // over; the ended sessions still answer.
    TRawClient stranger(standin.Port());
    EXPECT_TRUE(stranger.ClosedWithin(5000));
    const auto poll = [](TRawClient &client) {
        const QVariantList state = client.Call(ZDisp::CheckClientState, {});
        return state.isEmpty() ? QVariant() : ZDispOut(state, ZArg::CheckClientState::Code);
    };
    EXPECT_EQ(poll(*told), QVariant(qint32(ZVmSr_Terminate)));
    QElapsedTimer sinceTold;
    sinceTold.start();

    // Untold, it closes at the bound; told, it has the bound again.
    EXPECT_TRUE(untold->ClosedWithin((BoundSeconds + 5) * 1000));
    EXPECT_GE(sinceEnd.elapsed(), (BoundSeconds - 1) * 1000);
    if (sinceTold.elapsed() < (BoundSeconds - 1) * 1000)
        EXPECT_EQ(poll(*told), QVariant(qint32(ZVmSr_Terminate)));
    else
        std::printf("[slow] the untold session closed %lld ms after the other was told\n", sinceTold.elapsed());
    EXPECT_TRUE(told->ClosedWithin((BoundSeconds + 5) * 1000));
    EXPECT_GE(sinceTold.elapsed(), (BoundSeconds - 1) * 1000);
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
