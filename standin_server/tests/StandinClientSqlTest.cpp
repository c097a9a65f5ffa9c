// Client SQL against the real stand-in process: a read-only user's
// analytic table whose one LIKE would run for minutes stops at the time
// limit, and meanwhile another user logs in and opens a card at once.
#include "StandinAttack.h"
#include "StandinLoginClient.h"
#include "platform/remote/DispCatalogue.h"
#include "testing/StandinProcess.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>

TEST(StandinClientSql, ALongLikeStopsAtTheTimeLimitWhileOthersLogInAndOpenCards)
{
    QTemporaryDir dir;
    TStandinProcess standin{dir.path(), {"--query-seconds", "3"}, {"--demo-patients", "50"}};
    std::atomic<int> stopped = 0;
    ZWhileUnderAttack(
        [&] {
            TLoginClient petrov(standin.Port());
            ASSERT_EQ(petrov.Login("PETROV", "qzv80461").Code, 0);
            petrov.Server().GetRecords(QStringLiteral("Provider_Id"), -1, false);
        },
        [&] {
            TLoginClient sidorov(standin.Port());
            ASSERT_EQ(sidorov.Login("SIDOROV", "sidorov-2026").Code, 0);
            QVariantList args{ZLongLikeSql()};
            sidorov.Server().Call(ZDisp::OLAP_Prepare, args);
            ASSERT_EQ(ZDispOut(args, ZArg::OLAP_Prepare::Code).toInt(), 0);
            for (int i = 0; i < 2; ++i) {
                QElapsedTimer timer;
                timer.start();
                try {
                    sidorov.Server().GetRecords(QStringLiteral("DSP_OLAP"), -1, false);
                } catch (const Exception &e) {
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("превышено время выполнения")))
                        << e.Message().toStdString();
                    ++stopped;
                }
                EXPECT_LT(timer.elapsed(), 10000);
            }
        });
    EXPECT_EQ(stopped, 2);
}
