// Saves wait for the registry's write lock while another write holds it (a
// references delete of many rows, a large save) and are stored when it
// ends; a lock that outlasts the wait is refused in the server's words,
// never in SQLite's.
#include "StandinTestSupport.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr qint32 Ivanov = 2;

// The registry's write lock taken by another connection and held until
// the holder lets it go.
class TLockHolder
{
public:
    TLockHolder(const QString &file, int holdMs)
    {
        std::future<void> taken = FTaken.get_future();
        FThread = std::thread([this, file, holdMs] {
            TVmSrDatabase db;
            db.Open(file);
            TVmSrTransaction transaction(db);
            FTaken.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            transaction.Commit();
        });
        taken.wait();
    }
    ~TLockHolder() { FThread.join(); }

private:
    std::promise<void> FTaken;
    std::thread FThread;
};

// The user's recent patients, one more counted, as the program saves them.
QByteArray CountedOneMore(IAppServer &server)
{
    const TDataPacket read = TDataPacket::Decode(server.GetRecords(QStringLiteral("Provider_UserHist"), -1, false));
    EXPECT_EQ(read.Rows.size(), 1);
    TDeltaChange change{dkModify, read.Rows.value(0), QList<bool>(read.Fields.size(), false), read.Rows.value(0)};
    change.Cur[1] = change.Orig.value(1).toInt() + 1;
    change.Changed[1] = true;
    return TDeltaPacket{read.Fields, {change}}.Encode();
}

} // namespace

// A write holds the lock longer than SQLite's usual few seconds: a save
// meanwhile waits, is stored once the lock is free, and answers 0.
TEST(VmSrWriteLock, ASaveWaitsForALongWriteAndIsStoredAfterIt)
{
    TStandinThread standin(ZTestLogin);
    TTestLoginClient ivanov(standin.Port(), Ivanov);
    QVariantList args{CountedOneMore(*ivanov.conn.AppServer())};
    constexpr int HoldMs = 6500;
    QElapsedTimer waited;
    {
        TLockHolder longDelete(standin.DbFile(), HoldMs);
        waited.start();
        ivanov.conn.AppServer()->Call(ZDisp::UserHist_Save, args);
    }
    EXPECT_EQ(ZDispOut(ZDisp::UserHist_Save, args, ZArgAny::Code).toInt(), ZVmSr_Ok)
        << ZDispOut(ZDisp::UserHist_Save, args, ZArgAny::Text).toString().toStdString();
    EXPECT_GE(waited.elapsed(), HoldMs - 500);
    TVmSrDatabase db;
    db.Open(standin.DbFile());
    TVmSrQuery stored(db.Handle(), QStringLiteral("SELECT CodeCount FROM USERHIST WHERE UserCd = 2"));
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.Value(0).toInt(), 1);
}

// A lock that outlasts the wait: a transaction begun and a script run are
// refused with the server's words.
TEST(VmSrWriteLock, ALockThatOutlastsTheWaitIsRefusedInTheServersWords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
    TVmSrDatabase::Create(file, QStringLiteral("CREATE TABLE T (A INTEGER);"));
    TVmSrDatabase db;
    db.Open(file);
    // The wait shortened for the test.
    sqlite3_busy_timeout(db.Handle(), 50);
    TLockHolder holder(file, 1000);
    const std::function<void()> writes[] = {
        [&db] { TVmSrTransaction transaction(db); },
        [&db] { db.ExecScript(QStringLiteral("INSERT INTO T VALUES (1)")); },
    };
    for (const auto &write : writes) {
        try {
            write();
            ADD_FAILURE() << "written under another's lock";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("база данных занята другим сохранением")))
                << e.Message().toStdString();
        }
    }
}
