// A session the server ended stays answerable, whatever its requests'
// size, past the time to log in, for the bound from the end, and for the
// bound again from the reply that told its program of the end; then its
// connection closes. Meanwhile it is no active user of its account.
#include "StandinAccountSecrets.h"
#include "StandinRawClient.h"
#include "StandinTestSupport.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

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

// A call's code and text, as "code text"; empty when the connection went.
std::string Answer(TRawClient &client, qint32 dispId, const QVariantList &args)
{
    const QVariantList reply = client.Call(dispId, args);
    if (reply.isEmpty())
        return std::string();
    return QStringLiteral("%1 %2")
        .arg(ZDispOut(dispId, reply, ZArgAny::Code).toInt())
        .arg(ZDispOut(dispId, reply, ZArgAny::Text).toString())
        .toStdString();
}

// The clerk whose program hung logs in again at once after the
// administrator's close, from another computer or from the same one,
// without the restart, and takes the card his ended session held open. A
// second close ends the new sessions and leaves the first end as it was:
// its words, and its connection's bound from the telling.
TEST(VmSrEndedSession, IsNoWorkingUserAndASecondCloseLeavesItsEnd)
{
    TVmSrLimits limits;
    limits.EndedSessionSeconds = 12;
    TStandinThread standin([&limits](TVmSrDispatcher &dispatcher) { dispatcher.SetLimits(limits); });
    {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family) VALUES (838860800, 50331653, 'Первая')"));
    }
    const QVariantList openToEdit{838860800, 50331653, true};
    const QString petrovPassword = QStringLiteral("qzv80461"), sidorovPassword = QStringLiteral("sidorov-2026");
    const QString sidorovComputer = QStringLiteral("66-77-88-99-AA-BB");
    TRawClient admin(standin.Port()), petrov(standin.Port()), sidorov(standin.Port());
    ASSERT_EQ(admin.Login(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")), 0);
    ASSERT_EQ(petrov.Login(QStringLiteral("PETROV"), petrovPassword), 0);
    ASSERT_EQ(sidorov.Login(QStringLiteral("SIDOROV"), sidorovPassword, 0, sidorovComputer), 0);
    ASSERT_EQ(Answer(petrov, ZDisp::Patient_Open, openToEdit), "0 ");

    const std::string firstClose = "8 Сеанс закрыт администратором: обновление";
    ASSERT_EQ(Answer(admin, ZDisp::User_Close, {-1, QStringLiteral("обновление")}), "0 ");
    EXPECT_EQ(Answer(petrov, ZDisp::Patient_Open, openToEdit), firstClose);
    QElapsedTimer sinceTold;
    sinceTold.start();

    TRawClient elsewhere(standin.Port()), sameComputer(standin.Port());
    EXPECT_EQ(elsewhere.Login(QStringLiteral("PETROV"), petrovPassword, 0, QStringLiteral("AA-BB-CC-DD-EE-FF")), 0);
    EXPECT_EQ(sameComputer.Login(QStringLiteral("SIDOROV"), sidorovPassword, 0, sidorovComputer), 0);
    EXPECT_EQ(Answer(elsewhere, ZDisp::Patient_Open, openToEdit), "0 ");

    constexpr qint64 SecondCloseMs = 6000;
    EXPECT_FALSE(petrov.ClosedWithin(int(qMax<qint64>(0, SecondCloseMs - sinceTold.elapsed()))));
    ASSERT_EQ(Answer(admin, ZDisp::User_Close, {-1, QStringLiteral("снова")}), "0 ");
    EXPECT_EQ(Answer(elsewhere, ZDisp::Patient_Open, openToEdit), "8 Сеанс закрыт администратором: снова");
    EXPECT_EQ(Answer(petrov, ZDisp::Patient_Open, openToEdit), firstClose);
    // Closed at its bound from the first telling, well before the bound
    // from the second close would end (its timer may fire a twentieth early).
    constexpr qint64 SlackMs = 3500;
    const qint64 boundMs = qint64(limits.EndedSessionSeconds) * 1000;
    EXPECT_TRUE(petrov.ClosedWithin(int(qMax<qint64>(0, boundMs + SlackMs - sinceTold.elapsed()))))
        << "still open " << sinceTold.elapsed() << " ms after it was told";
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

// Once an administrator closed the session, the account is changed and
// deleted at once; its ended session then saves none of its recent
// patients, not even under a new account that takes its code.
TEST(VmSrEndedSession, ItsAccountIsChangedAndDeletedAtOnceAndNothingOfItIsWrittenAfter)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Admin = 1;
    constexpr qint16 Sidorov = 5; // the highest code: a new account takes it again
    TVmSrSession &admin = registry.As(Admin);
    TVmSrSession &sidorov = registry.As(Sidorov);
    const TDataPacket read = registry.Read(sidorov, QStringLiteral("Provider_UserHist"));
    ASSERT_EQ(read.Rows.size(), 1);
    // A call's out-arguments, which the server must answer.
    const auto call = [&registry](TVmSrSession &session, qint32 dispId, const QVariantList &args) {
        const TZReply reply = registry.Call(session, dispId, args);
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return reply.Args;
    };
    const auto code = [&call, &admin](qint32 dispId, const QVariantList &args) {
        return ZDispOut(dispId, call(admin, dispId, args), ZArgAny::Code).toInt();
    };
    ASSERT_EQ(code(ZDisp::User_Close, {Sidorov, QStringLiteral("обновление")}), ZVmSr_Ok);

    const QString fio = QStringLiteral("Сидоров С. С.");
    const QVariantList save = ZAccountSecrets(registry, admin, {fio, QStringLiteral("SIDOROV"), QString()});
    EXPECT_EQ(
        code(ZDisp::User_Save, QVariantList{Sidorov, QVariant::fromValue(qint16(20)), 8912921, QVariant()} + save),
        ZVmSr_Ok);
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT UFIO FROM USERINFO WHERE CD = 5")), fio);
    const QVariantList remove = ZAccountSecrets(registry, admin, {QStringLiteral("SIDOROV")});
    EXPECT_EQ(code(ZDisp::User_Delete, {Sidorov, remove.at(0)}), ZVmSr_Ok);
    EXPECT_TRUE(registry.Texts(QStringLiteral("SELECT CD FROM USERINFO WHERE CD = 5")).isEmpty());

    const QVariantList add = ZAccountSecrets(
        registry, admin, {QStringLiteral("Новый"), QStringLiteral("NEWCLERK"), QStringLiteral("pw-2026")});
    const QVariantList added = call(admin, ZDisp::User_Add,
                                    QVariantList{QVariant::fromValue(qint16(10)), 0, QVariant()} + add
                                        + QVariantList{50, QVariant::fromValue(qint16(1)), false});
    ASSERT_EQ(ZDispOut(added, ZArg::User_Add::Code).toInt(), ZVmSr_Ok);
    ASSERT_EQ(ZDispOut(added, ZArg::User_Add::NewCode).toInt(), Sidorov);

    QVariantList row = read.Rows.at(0);
    row[1] = 1;
    row[2] = 42;
    const QVariantList saved =
        call(sidorov, ZDisp::UserHist_Save,
             {TDeltaPacket{read.Fields, {TDeltaChange{dkInsert, {}, QList<bool>(row.size(), true), row}}}.Encode()});
    EXPECT_EQ(ZDispOut(saved, ZArg::UserHist_Save::Code).toInt(), ZVmSr_Error);
    EXPECT_TRUE(registry.Texts(QStringLiteral("SELECT CodeCount FROM USERHIST WHERE UserCd = 5")).isEmpty());
}

// A card save of 1,500 observation rows, larger than any frame a
// stranger may send.
QByteArray LargeCardSave()
{
    const auto obs = std::find_if(ZVmSrCardTables().begin(), ZVmSrCardTables().end(),
                                  [](const TVmSrCardTable &table) { return table.Table == QLatin1String("Obs"); });
    TDeltaPacket packet{{{"DBCD", ftInteger, 0, pfaKey},
                         {"PatientCD", ftInteger, 0, pfaKey},
                         {"CD", ftSmallint, 0, pfaKey},
                         {"ObsSDate", ftSmallint},
                         {"ObsState", ftSmallint}},
                        {}};
    constexpr qint32 Patient = (7 << 24) | 123456;
    for (int cd = 1; cd <= 1500; ++cd)
        packet.Changes.append({dkInsert, {}, QList<bool>(5, true), {1, Patient, cd, 20000 + cd, 1}});
    TZRequest save;
    save.Op = TZRequestOp::Call;
    save.DispId = ZDisp::Patient_SaveAll;
    save.Args = {QVariantList{QVariantList{obs->TableNo, packet.Encode()}}, QVariant(), QVariant()};
    return ZFrame(save.Encode());
}

// The administrator's close reaches a session logged in whatever the size
// of its request, up to its account's limit: a large card save begun before
// the close, and one sent after it, are told the end with the
// administrator's words and store nothing. A stranger's frame of that size
// is still refused.
TEST(VmSrEndedSession, ALargeSaveHearsTheAdministratorsClose)
{
    TStandinThread standin;
    TRawClient admin(standin.Port()), begun(standin.Port()), after(standin.Port());
    ASSERT_EQ(admin.Login(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")), 0);
    ASSERT_EQ(begun.Login(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")), 0);
    ASSERT_EQ(after.Login(QStringLiteral("SIDOROV"), QStringLiteral("sidorov-2026")), 0);
    const QByteArray save = LargeCardSave();
    ASSERT_GT(save.size(), qsizetype(TVmSrLimits().MaxFrameBeforeLogin) * 5 / 4);

    begun.Write(save.left(save.size() / 2));
    ASSERT_TRUE(begun.AllSent());
    const QVariantList closed = admin.Call(ZDisp::User_Close, {-1, QStringLiteral("обновление")});
    ASSERT_EQ(ZDispOut(closed, ZArg::User_Close::Code), QVariant(qint32(ZVmSr_Ok)));
    begun.Write(save.mid(save.size() / 2));
    after.Write(save);
    for (TRawClient *clerk : {&begun, &after}) {
        const TZReply told = clerk->Receive(TZRequestOp::Call);
        ASSERT_EQ(told.Status, TZReplyStatus::Ok) << told.ErrorText.toStdString();
        EXPECT_EQ(ZDispOut(told.Args, ZArg::Patient_SaveAll::Code), QVariant(qint32(ZVmSr_Terminate)));
        EXPECT_EQ(ZDispOut(told.Args, ZArg::Patient_SaveAll::Text),
                  QVariant(QStringLiteral("Сеанс закрыт администратором: обновление")));
    }
    TVmSrDatabase db;
    db.Open(standin.DbFile());
    TVmSrQuery stored(db.Handle(), QStringLiteral("SELECT COUNT(*) FROM Obs"));
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.Value(0).toInt(), 0);

    TRawClient stranger(standin.Port());
    ASSERT_TRUE(stranger.Greeted());
    stranger.Write(save);
    const TZReply refused = stranger.Receive(TZRequestOp::Bye);
    EXPECT_EQ(refused.Status, TZReplyStatus::ProtocolError);
    EXPECT_EQ(refused.ErrorText, QStringLiteral("Длина кадра превышает допустимую"));
    EXPECT_TRUE(stranger.ClosedWithin(5000));
}

} // namespace
