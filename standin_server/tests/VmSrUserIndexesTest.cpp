// The connections' indexes go round after 32767 without giving an index an
// open connection holds, so that the administrator's close by a row's index
// ends that row's session and no other.
#include "standin_server/VmSrUserIndexes.h"
#include "platform/remote/DispSignatures.h"
#include "testing/StandinServiceFixture.h"
#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr qint16 Admin = 1, Ivanov = 2, Petrov = 3;

TEST(VmSrUserIndexes, ACloseByAnIndexGivenAfterTheyWentRoundEndsThatSessionOnly)
{
    TVmSrUserIndexes indexes;
    const qint16 adminIndex = indexes.Take(), petrovIndex = indexes.Take();
    const qint16 closed = indexes.Take();
    indexes.Give(closed);
    // Connections open and close until the indexes go round.
    for (int opened = 4; opened <= SHRT_MAX; ++opened)
        indexes.Give(indexes.Take());
    const qint16 ivanovIndex = indexes.Take();
    EXPECT_EQ(ivanovIndex, closed);
    EXPECT_EQ(indexes.Take(), closed + 1);

    TVmSrTestRegistry registry;
    const auto loggedIn = [&registry](qint16 index, qint16 user) {
        auto session = std::make_unique<TVmSrSession>(index, QStringLiteral("test"));
        session->LogIn(user, TVmSrRights::Load(registry.Db, user));
        registry.Call(*session, ZDisp::CheckClientState, {});
        return session;
    };
    const auto admin = loggedIn(adminIndex, Admin), petrov = loggedIn(petrovIndex, Petrov),
               ivanov = loggedIn(ivanovIndex, Ivanov);
    const TZReply close = registry.Call(*admin, ZDisp::User_Close, {ivanovIndex, QString()});
    EXPECT_EQ(ZDispOut(ZDisp::User_Close, close.Args, ZArgAny::Code).toInt(), ZVmSr_Ok);
    EXPECT_EQ(ivanov->EndReason(), TVmSrSession::TEndReason::ClosedByAdmin);
    EXPECT_EQ(petrov->EndReason(), TVmSrSession::TEndReason::None);
    EXPECT_EQ(admin->EndReason(), TVmSrSession::TEndReason::None);
}

} // namespace
