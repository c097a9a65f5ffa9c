#include "standin_server/VmSrLoginThrottle.h"
#include <gtest/gtest.h>

namespace {

TEST(LoginThrottle, LocksALoginAfterItsFailuresForADoublingTime)
{
    TVmSrLimits limits;
    TVmSrLoginThrottle throttle(limits);
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Each step: a failure of IVANOV from one peer, then the wait it leaves.
    const qint64 waits[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 960, 1920, 3600, 3600};
    for (qint64 wait : waits) {
        throttle.Failed("IVANOV", "10.0.0.1", now);
        EXPECT_EQ(throttle.WaitSeconds("IVANOV", "10.0.0.1", now), wait);
    }
    // The login is not locked from another address, others are not held
    // up, the lock runs out, and a right password clears the count.
    EXPECT_EQ(throttle.WaitSeconds("IVANOV", "10.0.0.2", now), 0);
    EXPECT_EQ(throttle.WaitSeconds("PETROV", "10.0.0.1", now), 0);
    now = now.addSecs(3601);
    EXPECT_EQ(throttle.WaitSeconds("IVANOV", "10.0.0.1", now), 0);
    throttle.Succeeded("IVANOV", "10.0.0.1");
    throttle.Failed("IVANOV", "10.0.0.1", now);
    EXPECT_EQ(throttle.WaitSeconds("IVANOV", "10.0.0.1", now), 0);
}

TEST(LoginThrottle, LocksAPeerThatTriesManyLoginsAndForgetsOldFailures)
{
    TVmSrLimits limits;
    TVmSrLoginThrottle throttle(limits);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < limits.FailuresPerPeer; ++i)
        throttle.Failed(QStringLiteral("GUESS%1").arg(i), "10.0.0.9", now);
    EXPECT_EQ(throttle.WaitSeconds("ADMIN", "10.0.0.9", now), limits.LockSeconds);
    EXPECT_EQ(throttle.WaitSeconds("ADMIN", "10.0.0.1", now), 0);

    TVmSrLoginThrottle forgetful(limits);
    for (int i = 0; i < limits.FailuresPerLogin - 1; ++i)
        forgetful.Failed("ADMIN", "10.0.0.1", now);
    const QDateTime later = now.addSecs(limits.ForgetSeconds + 1);
    forgetful.WaitSeconds("ADMIN", "10.0.0.1", later);
    forgetful.Failed("ADMIN", "10.0.0.1", later);
    EXPECT_EQ(forgetful.WaitSeconds("ADMIN", "10.0.0.1", later), 0);
}

} // namespace
