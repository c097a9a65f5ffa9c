// A login with the right password while an administrator deletes, closes
// or re-passwords its account, the change sent at many moments of the
// login's password check: never are both accepted, and no session writes
// under the code of a deleted account that a new account takes.
#include "StandinAccountSecrets.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDispatcher.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr qint16 Admin = 1;
constexpr quint32 ReadOnly = 1u << 0;
constexpr quint32 Closed = 1u << 28;
constexpr int Delays = 20;
const QString Password = QStringLiteral("race-pass-1");

struct TAccount
{
    qint16 Code = 0;
    QString Login;
};

class LoginBesideAccountChange : public ::testing::Test
{
protected:
    // Answers of the two calls sent at once.
    struct TRace
    {
        qint32 Login = -1;
        qint32 Change = -1;
    };
    // The administrator's change, its secrets made beforehand: its code.
    using TChange = std::function<qint32()>;

    static qint32 LoginCode(const TZReply &reply)
    {
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return ZDispOut(ZDisp::Login, reply.Args, ZArgAny::Code).toInt();
    }
    qint32 AdminCall(qint32 dispId, const QVariantList &args)
    {
        const TZReply reply = registry.Call(admin, dispId, args);
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt();
    }

    // A new account of an ordinary user: the highest code, which the next
    // account takes again once it is deleted.
    TAccount AddAccount()
    {
        const QString login = QStringLiteral("RACE%1").arg(++accounts);
        const QVariantList secrets = ZAccountSecrets(registry, admin, {QStringLiteral("Гонка"), login, Password});
        const TZReply reply = registry.Call(admin, ZDisp::User_Add,
                                            QVariantList{QVariant::fromValue(qint16(10)), 0, QVariant()} + secrets
                                                + QVariantList{50, QVariant::fromValue(qint16(1)), false});
        EXPECT_EQ(ZDispOut(ZDisp::User_Add, reply.Args, ZArgAny::Code).toInt(), ZVmSr_Ok);
        return {qint16(ZDispOut(reply.Args, ZArg::User_Add::NewCode).toInt()), login};
    }

    TChange Delete(const TAccount &account)
    {
        const QVariantList secrets = ZAccountSecrets(registry, admin, {account.Login});
        return [this, account, secrets] { return AdminCall(ZDisp::User_Delete, {account.Code, secrets.at(0)}); };
    }
    TChange Save(const TAccount &account, quint32 rights, const QString &password)
    {
        const QVariantList secrets =
            ZAccountSecrets(registry, admin, {QStringLiteral("Гонка"), account.Login, password});
        return [this, account, rights, secrets] {
            return AdminCall(ZDisp::User_Save,
                             QVariantList{account.Code, QVariant::fromValue(qint16(10)), qint32(rights), QVariant()}
                                 + secrets);
        };
    }

    std::unique_ptr<TVmSrSession> NewSession()
    {
        return std::make_unique<TVmSrSession>(qint16(100 + ++sessions), QStringLiteral("127.0.0.1:4000"));
    }

    // The login call as the client sends it on the session, its keys
    // fetched beforehand.
    TZRequest LoginRequest(TVmSrSession &session, const QString &login, int restart)
    {
        TZRc6RApi sessionKey;
        sessionKey.GenKey();
        TZRequest request;
        request.Op = TZRequestOp::Call;
        request.DispId = ZDisp::Login;
        request.Args = ZAccountSecrets(registry, session, {login, Password, sessionKey.KeyAsStr(), "00-11-22-33-44-55"})
                       + QVariantList{restart, QVariantList{"6.0.0.1", false, false, true, 4}};
        request.Args.resize(ZFindDispSignature(ZDisp::Login)->Params.size());
        return request;
    }

    // The login on a thread of its own, as the server's threads run it, and
    // the change sent after the delay from its start.
    TRace Race(TVmSrSession &session, const TZRequest &login, const TChange &change, std::chrono::microseconds delay)
    {
        TRace race;
        std::promise<void> started;
        std::thread worker([&] {
            started.set_value();
            race.Login =
                LoginCode(registry.Dispatcher.Dispatch(session, login, TVmSrDatabase::ForThisThread(registry.File())));
        });
        started.get_future().wait();
        std::this_thread::sleep_for(delay);
        race.Change = change();
        worker.join();
        return race;
    }

    // How long a login takes here, its password check most of it: the
    // delays run across it.
    std::chrono::microseconds LoginTime()
    {
        const TAccount account = AddAccount();
        const auto session = NewSession();
        const TZRequest login = LoginRequest(*session, account.Login, 0);
        QElapsedTimer timer;
        timer.start();
        const TRace race = Race(
            *session, login, [] { return 0; }, std::chrono::microseconds(0));
        const auto time = std::chrono::microseconds(timer.nsecsElapsed() / 1000);
        EXPECT_EQ(race.Login, ZVmSr_Ok);
        registry.Dispatcher.EndSession(*session);
        std::printf("[race] a login takes %lld ms\n", qint64(time.count() / 1000));
        return time;
    }
    std::chrono::microseconds DelayOf(int i, std::chrono::microseconds loginTime) const
    {
        return loginTime * 6 / 5 * i / (Delays - 1);
    }

    // A new account takes the deleted one's code; the sessions that logged
    // in to the deleted account neither keep recent patients nor open a
    // card for editing under it.
    void NothingWrittenUnderTheCodeTakenAgain(const TAccount &deleted, const QList<TVmSrSession *> &sessions)
    {
        const TAccount next = AddAccount();
        ASSERT_EQ(next.Code, deleted.Code);
        const TDataPacket own = registry.Read(admin, QStringLiteral("Provider_UserHist"));
        QVariantList row = own.Rows.value(0);
        ASSERT_GE(row.size(), 3);
        row[0] = deleted.Code;
        row[1] = 1;
        row[2] = 42;
        const QByteArray insert =
            TDeltaPacket{own.Fields, {TDeltaChange{dkInsert, {}, QList<bool>(row.size(), true), row}}}.Encode();
        const QVariantList patient = registry.Column(QStringLiteral("SELECT DBCD || ' ' || CD FROM Id LIMIT 1"));
        ASSERT_EQ(patient.size(), 1);
        const QStringList key = patient.at(0).toString().split(' ');
        for (TVmSrSession *session : sessions) {
            registry.Fetch(*session, QStringLiteral("Provider_UserHist"));
            registry.Call(*session, ZDisp::UserHist_Save, {insert});
            const TZReply open =
                registry.Call(*session, ZDisp::Patient_Open, {key.at(0).toInt(), key.at(1).toInt(), true});
            EXPECT_FALSE(open.Status == TZReplyStatus::Ok
                         && ZDispOut(ZDisp::Patient_Open, open.Args, ZArgAny::Code).toInt() == ZVmSr_Ok);
        }
        EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM USERHIST WHERE UserCd = ?"), {deleted.Code}),
                  QVariant(qint64(0)));
    }

    // The login on a fresh session beside each change; the changes that
    // delete are then checked for what comes under the code again.
    void Sweep(const char *name, const std::function<TChange(const TAccount &)> &change, bool deletes)
    {
        const std::chrono::microseconds loginTime = LoginTime();
        int loginFirst = 0, changeFirst = 0;
        for (int i = 0; i < Delays; ++i) {
            SCOPED_TRACE(testing::Message() << name << " after " << DelayOf(i, loginTime).count() << " us");
            const TAccount account = AddAccount();
            const auto session = NewSession();
            const TZRequest login = LoginRequest(*session, account.Login, 0);
            const TRace race = Race(*session, login, change(account), DelayOf(i, loginTime));
            EXPECT_FALSE(race.Login == ZVmSr_Ok && race.Change == ZVmSr_Ok);
            loginFirst += race.Login == ZVmSr_Ok;
            changeFirst += race.Change == ZVmSr_Ok;
            if (deletes && race.Change == ZVmSr_Ok)
                NothingWrittenUnderTheCodeTakenAgain(account, {session.get()});
            registry.Dispatcher.EndSession(*session);
        }
        std::printf("[race] %s: the login went first %d times, the change %d times of %d\n", name, loginFirst,
                    changeFirst, Delays);
    }

    TVmSrTestRegistry registry{3};
    TVmSrSession &admin = registry.As(Admin);
    int accounts = 0;
    int sessions = 0;
};

TEST_F(LoginBesideAccountChange, DeletedAccountNeverLogsIn)
{
    Sweep(
        "delete", [this](const TAccount &account) { return Delete(account); }, true);
}

TEST_F(LoginBesideAccountChange, ClosedAccountNeverLogsIn)
{
    Sweep(
        "close and make read only", [this](const TAccount &account) { return Save(account, Closed | ReadOnly, {}); },
        false);
}

TEST_F(LoginBesideAccountChange, OldPasswordNeverLogsInAfterANewOne)
{
    Sweep(
        "new password", [this](const TAccount &account) { return Save(account, 0, QStringLiteral("race-pass-2")); },
        false);
}

// The insider's road: logged in, he logs in again with the restart while
// the administrator closes every session and deletes his account. A
// session left on the deleted account is one the close ended.
TEST_F(LoginBesideAccountChange, RestartBesideCloseAndDeleteLeavesNoSessionOnTheAccount)
{
    const std::chrono::microseconds loginTime = LoginTime();
    for (int i = 0; i < Delays; ++i) {
        SCOPED_TRACE(testing::Message() << "after " << DelayOf(i, loginTime).count() << " us");
        const TAccount account = AddAccount();
        const auto first = NewSession();
        ASSERT_EQ(LoginCode(registry.Dispatcher.Dispatch(*first, LoginRequest(*first, account.Login, 0))), ZVmSr_Ok);
        const auto again = NewSession();
        const TZRequest login = LoginRequest(*again, account.Login, 1);
        const TChange remove = Delete(account);
        const TChange closeAndDelete = [this, remove] {
            EXPECT_EQ(AdminCall(ZDisp::User_Close, {-1, QStringLiteral("обслуживание")}), ZVmSr_Ok);
            return remove();
        };
        const TRace race = Race(*again, login, closeAndDelete, DelayOf(i, loginTime));
        EXPECT_FALSE(race.Login == ZVmSr_Ok && race.Change == ZVmSr_Ok
                     && again->EndReason() == TVmSrSession::TEndReason::None);
        if (race.Change == ZVmSr_Ok)
            NothingWrittenUnderTheCodeTakenAgain(account, {first.get(), again.get()});
        registry.Dispatcher.EndSession(*again);
        registry.Dispatcher.EndSession(*first);
    }
}

} // namespace
