// The patient card calls between sessions: the edit lock, new codes and card
// numbers, and saves that may only touch a patient the session holds.
#include "StandinTestSupport.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinServiceFixture.h"
#include "testing/TestWait.h"
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

constexpr qint32 DBCD = 838860800;

struct TClient : TTestLoginClient
{
    using TTestLoginClient::TTestLoginClient;

    // The result code of Patient_Open.
    qint32 Open(qint32 cd, bool edit)
    {
        QVariantList args{DBCD, cd, edit};
        conn.AppServer()->Call(ZDisp::Patient_Open, args);
        return ZDispOut(args, ZArg::Patient_Open::Code).toInt();
    }
    void Close(qint32 cd)
    {
        QVariantList args{DBCD, cd, true};
        conn.AppServer()->Call(ZDisp::Patient_Close, args);
    }
    // The arguments a call came back with, read by name.
    struct TReply
    {
        qint32 DispId;
        QVariantList Args;
        QVariant operator[](TZDispOutArg arg) const { return ZDispOut(Args, arg); }
        QVariant operator[](TZDispArgName name) const { return ZDispOut(DispId, Args, name); }
    };
    TReply Call(qint32 dispId, QVariantList args)
    {
        conn.AppServer()->Call(dispId, args);
        return {dispId, args};
    }
};

void AddPatients(const QString &dbFile)
{
    TVmSrDatabase db;
    db.Open(dbFile);
    db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family, MapNumberAuto) VALUES "
                                 "(838860800, 50331653, 'Первая', 436207623), (838860800, 16777218, 'Вторая', NULL)"));
}

QString Family(const QString &dbFile, qint32 cd)
{
    TVmSrDatabase db;
    db.Open(dbFile);
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT Family FROM Id WHERE DBCD = ? AND CD = ?"));
    query.Bind(1, DBCD);
    query.Bind(2, cd);
    return query.Step() ? query.Value(0).toString() : QString();
}

// The change packet that renames a patient.
QByteArray Rename(qint32 cd, const QString &from, const QString &to)
{
    TDeltaPacket packet;
    packet.Fields = {{QStringLiteral("DBCD"), ftInteger, 0, pfaKey},
                     {QStringLiteral("CD"), ftInteger, 0, pfaKey},
                     {QStringLiteral("Family"), ftString, 24, 0}};
    packet.Changes = {{dkModify, {DBCD, cd, from}, {false, false, true}, {DBCD, cd, to}}};
    return packet.Encode();
}

QVariantList SavePacket(const QByteArray &idDelta)
{
    QVariantList rows;
    for (qint32 number : {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 13, 14, 11})
        rows.append(QVariant(QVariantList{number, number == 0 ? QVariant(idDelta) : QVariant()}));
    return rows;
}

TEST(VmSrCardService, EditLockIsHeldPerSessionAndFreedWhenTheSessionEnds)
{
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    TClient b(standin.Port(), 2);
    {
        TClient a(standin.Port(), 1);
        EXPECT_EQ(a.Open(50331653, true), 0);
        EXPECT_EQ(a.Open(50331653, true), 0);
        EXPECT_EQ(b.Open(50331653, true), 3);
        EXPECT_EQ(b.Open(50331653, false), 0);
        b.Close(50331653); // not the holder: frees nothing
        EXPECT_EQ(b.Open(50331653, true), 3);
        a.Close(50331653);
        EXPECT_EQ(b.Open(50331653, true), 0);
        b.Close(50331653);
        EXPECT_EQ(a.Open(50331653, true), 0);
    }
    // a's connection is gone; the server frees its lock once it notices.
    qint32 code = 3;
    VmTest::WaitFor([&] { return (code = b.Open(50331653, true)) != 3; }, QStringLiteral("the lock of a gone session"));
    EXPECT_EQ(code, 0);
}

TEST(VmSrCardService, NewCodesAndCardNumbersAreAboveEveryOneInUse)
{
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    TClient a(standin.Port(), 1);
    TClient b(standin.Port(), 2);
    const TClient::TReply first = a.Call(ZDisp::Patient_NewKey, {});
    EXPECT_EQ(first[ZArg::Patient_NewKey::DBCD].toInt(), DBCD);
    EXPECT_EQ(first[ZArg::Patient_NewKey::PatientCD].toInt(), 6); // above 3 * 2^24 + 5
    EXPECT_EQ(first[ZArgAny::Code].toInt(), 0);
    EXPECT_EQ(b.Call(ZDisp::Patient_NewKey, {})[ZArg::Patient_NewKey::PatientCD].toInt(),
              7); // not yet saved, still taken

    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_New, {quint8(26)})[ZArg::MapNumberAuto_New::NewNumber].toInt(),
              (26 << 24) | 8);
    EXPECT_EQ(b.Call(ZDisp::MapNumberAuto_New, {quint8(26)})[ZArg::MapNumberAuto_New::NewNumber].toInt(),
              (26 << 24) | 9);
    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_New, {quint8(25)})[ZArg::MapNumberAuto_New::NewNumber].toInt(),
              (25 << 24) | 1);
    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_Max, {quint8(26)})[ZArg::MapNumberAuto_Max::MaxNumber].toInt(),
              (26 << 24) | 7);
    QVariantList isFree{(26 << 24) | 7};
    EXPECT_FALSE(a.conn.AppServer()->Call(ZDisp::MapNumberAuto_IsFree, isFree).toBool());
    isFree = {(26 << 24) | 8};
    EXPECT_TRUE(a.conn.AppServer()->Call(ZDisp::MapNumberAuto_IsFree, isFree).toBool());
}

TEST(VmSrCardService, SaveTouchesOnlyThePatientTheSessionHolds)
{
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    TClient a(standin.Port(), 1);
    const TClient::TReply refused =
        a.Call(ZDisp::Patient_SaveAll,
               {QVariant(SavePacket(Rename(50331653, QStringLiteral("Первая"), QStringLiteral("Новая"))))});
    EXPECT_EQ(refused[ZArgAny::Code].toInt(), 16385);
    EXPECT_TRUE(refused[ZArgAny::Text].toString().contains(QStringLiteral("Карта пациента не открыта для правки")));
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Первая"));

    ASSERT_EQ(a.Open(50331653, true), 0);
    // Another session's save of it is refused alike, whoever holds it.
    TClient b(standin.Port(), 2);
    const TClient::TReply held =
        b.Call(ZDisp::Patient_SaveAll,
               {QVariant(SavePacket(Rename(50331653, QStringLiteral("Первая"), QStringLiteral("Чужая"))))});
    EXPECT_EQ(held[ZArgAny::Code].toInt(), 16385);
    EXPECT_TRUE(held[ZArgAny::Text].toString().contains(QStringLiteral("Карта пациента не открыта для правки")));
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Первая"));

    // The packet of the locked patient may not carry another one's rows.
    const TClient::TReply other = a.Call(
        ZDisp::Patient_SaveId, {Rename(16777218, QStringLiteral("Вторая"), QStringLiteral("Чужая")), QVariant()});
    EXPECT_EQ(other[ZArgAny::Code].toInt(), 16385);
    EXPECT_EQ(Family(standin.DbFile(), 16777218), QStringLiteral("Вторая"));

    const TClient::TReply saved =
        a.Call(ZDisp::Patient_SaveAll,
               {QVariant(SavePacket(Rename(50331653, QStringLiteral("Первая"), QStringLiteral("Новая"))))});
    EXPECT_EQ(saved[ZArgAny::Code].toInt(), 0) << saved[ZArgAny::Text].toString().toStdString();
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Новая"));

    // A packet that names a table twice or an unknown one is refused whole.
    QVariantList bad = SavePacket(Rename(50331653, QStringLiteral("Новая"), QStringLiteral("Третья")));
    bad[13] = QVariant(QVariantList{12, QVariant()});
    EXPECT_EQ(a.Call(ZDisp::Patient_SaveAll, {QVariant(bad)})[ZArgAny::Code].toInt(), 16385);
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Новая"));
}

// The references' delete mode and the cards' edits keep each other out:
// the mode is refused (6) while another session holds a card for editing,
// and while it stands no other session opens a card for editing, saves or
// deletes one; its holder does, and viewing goes on.
TEST(VmSrCardService, DeleteModeAndOtherSessionsCardEditsKeepEachOtherOut)
{
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    TClient admin(standin.Port(), 1), petrov(standin.Port(), 3);
    const auto deleteModeOn = [&admin] { return admin.Call(ZDisp::DeleteMode_On, {})[ZArgAny::Code].toInt(); };
    const auto save = [](TClient &client, const QString &from, const QString &to) {
        return client.Call(ZDisp::Patient_SaveAll, {QVariant(SavePacket(Rename(50331653, from, to)))});
    };
    const QString viewOnly = QStringLiteral("Возможен только просмотр данных, поскольку один из пользователей "
                                            "включил режим удаления при редактировании одного из справочников");

    ASSERT_EQ(petrov.Open(50331653, true), 0);
    EXPECT_EQ(deleteModeOn(), 6);
    EXPECT_EQ(save(petrov, QStringLiteral("Первая"), QStringLiteral("Петрова"))[ZArgAny::Code].toInt(), 0);
    petrov.Close(50331653);
    ASSERT_EQ(deleteModeOn(), 0);

    const TClient::TReply open = petrov.Call(ZDisp::Patient_Open, {DBCD, 50331653, true});
    EXPECT_EQ(open[ZArgAny::Code].toInt(), 4);
    EXPECT_EQ(petrov.Open(50331653, false), 0);
    const TClient::TReply saved = save(petrov, QStringLiteral("Петрова"), QStringLiteral("Чужая"));
    EXPECT_EQ(saved[ZArgAny::Code].toInt(), 16385);
    EXPECT_EQ(saved[ZArgAny::Text].toString(), QStringLiteral("Ошибка при сохранении данных: ") + viewOnly);
    const TClient::TReply deleted = petrov.Call(ZDisp::Patient_Delete, {DBCD, 16777218});
    EXPECT_EQ(deleted[ZArgAny::Code].toInt(), 16385);
    EXPECT_EQ(deleted[ZArgAny::Text].toString(), viewOnly);
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Петрова"));
    EXPECT_EQ(Family(standin.DbFile(), 16777218), QStringLiteral("Вторая"));

    ASSERT_EQ(admin.Open(50331653, true), 0);
    EXPECT_EQ(save(admin, QStringLiteral("Петрова"), QStringLiteral("Своя"))[ZArgAny::Code].toInt(), 0);
    admin.Close(50331653);

    admin.Call(ZDisp::DeleteMode_Off, {});
    EXPECT_EQ(petrov.Open(50331653, true), 0);
    EXPECT_EQ(save(petrov, QStringLiteral("Своя"), QStringLiteral("Петрова"))[ZArgAny::Code].toInt(), 0);
    // The card he holds keeps the mode off; his session's end frees it.
    EXPECT_EQ(deleteModeOn(), 6);
    petrov.conn.Close();
    qint32 code = 6;
    VmTest::WaitFor([&] { return (code = deleteModeOn()) != 6; }, QStringLiteral("the delete mode after the session"));
    EXPECT_EQ(code, 0);
}

// A card moved from district 3 to district 4 in edit mode: its code takes
// the new district in the top byte, in the identification and patient rows
// of one save.
QVariantList MovePacket(qint32 from, qint32 to)
{
    TDeltaPacket id;
    id.Fields = {{QStringLiteral("DBCD"), ftInteger, 0, pfaKey}, {QStringLiteral("CD"), ftInteger, 0, pfaKey}};
    id.Changes = {{dkModify, {DBCD, from}, {false, true}, {DBCD, to}}};
    TDeltaPacket patient;
    patient.Fields = {{QStringLiteral("DBCD"), ftInteger, 0, pfaKey},
                      {QStringLiteral("CD"), ftInteger, 0, pfaKey},
                      {QStringLiteral("AreaCD"), ftSmallint, 0, 0}};
    patient.Changes = {{dkModify, {DBCD, from, 3}, {false, true, true}, {DBCD, to, 4}}};
    QVariantList rows = SavePacket(id.Encode());
    rows[1] = QVariant(QVariantList{1, patient.Encode()});
    return rows;
}

TEST(VmSrCardService, CardMovesToAnotherDistrictOfAUserWhoMayEditBoth)
{
    constexpr qint32 InArea3 = 0x03000005;
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        db.ExecScript(
            QStringLiteral("INSERT INTO Patient (DBCD, CD, AreaCD) VALUES (838860800, 50331653, 3);"
                           "INSERT INTO USERINFO (CD, UType, USysOpt) VALUES (7, 10, 153878014), (8, 10, 153878014);"
                           "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (7, 3), (7, 4), (8, 3);"
                           "INSERT INTO AREA (DBCD, CD, Name, ID, LocDBCD) VALUES (838860800, 4, 'Морской', '4', 1);"));
    }
    const auto stored = [&](const QString &sql) {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        TVmSrQuery query(db.Handle(), sql);
        QStringList rows;
        while (query.Step())
            rows << query.Value(0).toString();
        return rows;
    };
    const QStringList before =
        stored(QStringLiteral("SELECT CD || ':' || COALESCE(AreaCD, '') FROM Patient ORDER BY CD"));

    // The new code's number is the server's (call 4), its district the new one.
    const auto newCode = [](TClient &client) {
        return (4 << 24) | client.Call(ZDisp::Patient_NewKey, {})[ZArg::Patient_NewKey::PatientCD].toInt();
    };
    // A user of district 3 alone may not take the card out of his districts.
    TClient own(standin.Port(), 8);
    ASSERT_EQ(own.Open(InArea3, true), 0);
    const qint32 ownCode = newCode(own);
    const TClient::TReply refused = own.Call(ZDisp::Patient_SaveAll, {QVariant(MovePacket(InArea3, ownCode))});
    EXPECT_EQ(refused[ZArgAny::Code].toInt(), 16385);
    EXPECT_EQ(stored(QStringLiteral("SELECT CD || ':' || COALESCE(AreaCD, '') FROM Patient ORDER BY CD")), before);
    own.Close(InArea3);

    // Only the holder of the card's lock moves it.
    TClient both(standin.Port(), 7);
    const qint32 InArea4 = newCode(both);
    EXPECT_EQ(both.Call(ZDisp::Patient_SaveAll, {QVariant(MovePacket(InArea3, InArea4))})[ZArgAny::Code].toInt(),
              16385);
    ASSERT_EQ(both.Open(InArea3, true), 0);
    const TClient::TReply saved = both.Call(ZDisp::Patient_SaveAll, {QVariant(MovePacket(InArea3, InArea4))});
    EXPECT_EQ(saved[ZArgAny::Code].toInt(), 0) << saved[ZArgAny::Text].toString().toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT CD || ':' || AreaCD FROM Patient WHERE CD IN (50331653, %1)").arg(InArea4)),
              QStringList{QStringLiteral("%1:4").arg(InArea4)});
    EXPECT_EQ(stored(QStringLiteral("SELECT CD FROM Id WHERE CD IN (50331653, %1)").arg(InArea4)),
              QStringList{QString::number(InArea4)});

    // The lock went with the card: another editor waits for the new code,
    // the old one is free, and closing the new code frees it.
    EXPECT_EQ(own.Open(InArea3, true), 16387); // no longer stored
    TClient other(standin.Port(), 7);
    EXPECT_EQ(other.Open(InArea4, true), 3);
    both.Close(InArea4);
    const TClient::TReply r = other.Call(ZDisp::Patient_Open, {DBCD, InArea4, true});
    EXPECT_EQ(r[ZArgAny::Code].toInt(), 0) << r[ZArgAny::Text].toString().toStdString();
}

// Observation states of a patient, ObsCD the round, one row for each
// state code from 1 to count: a large card's save.
QVariantList ManyStates(qint32 cd, qint32 round, int count)
{
    TDeltaPacket states;
    states.Fields = {{QStringLiteral("DBCD"), ftInteger, 0, pfaKey},
                     {QStringLiteral("PatientCD"), ftInteger, 0, pfaKey},
                     {QStringLiteral("ObsCD"), ftSmallint, 0, pfaKey},
                     {QStringLiteral("ObsDsCD"), ftSmallint, 0, pfaKey},
                     {QStringLiteral("ObsDsState"), ftSmallint, 0, 0}};
    for (qint32 i = 1; i <= count; ++i)
        states.Changes.append({dkInsert, {}, {true, true, true, true, true}, {DBCD, cd, round, i, i % 7}});
    QVariantList rows = SavePacket(QByteArray());
    rows[0] = QVariant(QVariantList{0, QVariant()});
    for (QVariant &row : rows)
        if (row.toList().at(0).toInt() == 9)
            row = QVariant(QVariantList{9, states.Encode()});
    return rows;
}

// Four editors save large cards at once while another user opens a card to
// view it again and again: the saves are written one after another and all
// succeed, and a view-only open waits for none of them (the typical one
// takes a small part of one save; the slowest less than one save, or a
// quarter of a second where a save is quicker than that). An editor's save
// may wait for all the others, however slow the machine; a call that fails
// anyway is a failure with its reason.
TEST(VmSrCardService, AViewOnlyOpenDoesNotWaitForLargeSaves)
{
    constexpr int Editors = 4, Rounds = 2, Rows = 4000;
    TStandinThread standin(ZTestLogin);
    {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family) VALUES (838860800, 1, 'Первая'), "
                                     "(838860800, 2, 'Вторая'), (838860800, 3, 'Третья'), "
                                     "(838860800, 4, 'Четвертая'), (838860800, 5, 'Пятая');"
                                     "INSERT INTO USERINFO (CD, UType, USysOpt) VALUES (11, 30, 153878010), "
                                     "(12, 30, 153878010), (13, 30, 153878010), (14, 30, 153878010);"));
    }
    std::vector<std::unique_ptr<TClient>> editors;
    for (int i = 0; i < Editors; ++i) {
        editors.push_back(std::make_unique<TClient>(standin.Port(), 11 + i));
        ASSERT_EQ(editors.back()->Open(1 + i, true), 0);
    }
    const auto save = [&editors](int editor, qint32 round) {
        return editors.at(editor)
            ->Call(ZDisp::Patient_SaveAll, {QVariant(ManyStates(1 + editor, round, Rows))})[ZArgAny::Code]
            .toInt();
    };
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(save(0, 0), 0);
    const qint64 oneSave = timer.elapsed();
    for (const auto &editor : editors)
        editor->conn.SetCallTimeout(int(std::max<qint64>(editor->conn.CallTimeout(), 4 * Editors * Rounds * oneSave)));

    TClient viewer(standin.Port(), 1);
    std::atomic<int> saved = 0;
    std::atomic<int> running = Editors;
    std::mutex failedLock;
    QStringList failed;
    const auto attempt = [&](const std::function<void()> &call) {
        try {
            call();
        } catch (const Exception &e) {
            const std::lock_guard<std::mutex> guard(failedLock);
            failed << e.Message();
        }
    };
    std::vector<std::thread> saving;
    for (int i = 0; i < Editors; ++i)
        saving.emplace_back([&, i] {
            for (qint32 round = 1; round <= Rounds; ++round)
                attempt([&] { saved += save(i, round) == 0 ? 1 : 0; });
            --running;
        });
    std::vector<qint64> opens;
    attempt([&] {
        while (running > 0) {
            timer.restart();
            EXPECT_EQ(viewer.Open(5, false), 0);
            opens.push_back(timer.elapsed());
            viewer.Close(5);
        }
    });
    for (std::thread &thread : saving)
        thread.join();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(saved, Editors * Rounds);
    ASSERT_FALSE(opens.empty());
    std::sort(opens.begin(), opens.end());
    std::printf("[card] one save %lld ms; %zu view-only opens meanwhile: typical %lld ms, slowest %lld ms\n", oneSave,
                opens.size(), opens.at(opens.size() / 2), opens.back());
    EXPECT_LT(opens.at(opens.size() / 2), oneSave / 4);
    EXPECT_LT(opens.back(), std::max<qint64>(oneSave, 250));
}

} // namespace

// A dead patient's records end at the death, as the card's date rules hold
// them: a save that dates an operation or a stay after it is refused whole,
// the death day itself is accepted, and a date the save leaves as it was
// does not stop a save.
TEST(VmSrCardService, DatesAfterARecordedDeathAreRefused)
{
    TVmSrTestRegistry registry;
    constexpr qint32 CD = 16777218, Death = 23000;
    registry.Db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family) VALUES (838860800, 16777218, 'Умерший');"
                                          "INSERT INTO Patient (DBCD, CD, RegTP, DeathSDate) VALUES "
                                          "(838860800, 16777218, 1, 23000);"
                                          "INSERT INTO Oper (DBCD, PatientCD, OperCD, DsCD, OperSDate, OperCond) "
                                          "VALUES (838860800, 16777218, 1, 1, 23005, 1);"));
    TVmSrSession &admin = registry.As(1);
    ASSERT_EQ(ZDispOut(registry.Call(admin, ZDisp::Patient_Open, {DBCD, CD, true}).Args, ZArg::Patient_Open::Code), 0);
    const auto save = [&](qint32 tableNo, const TDeltaPacket &delta) {
        QVariantList rows = SavePacket(QByteArray());
        rows[0] = QVariant(QVariantList{0, QVariant()});
        for (QVariant &row : rows)
            if (row.toList().at(0).toInt() == tableNo)
                row = QVariant(QVariantList{tableNo, delta.Encode()});
        const TZReply reply = registry.Call(admin, ZDisp::Patient_SaveAll, {QVariant(rows)});
        return std::pair{ZDispOut(reply.Args, ZArg::Patient_SaveAll::Code).toInt(),
                         ZDispOut(reply.Args, ZArg::Patient_SaveAll::Text).toString()};
    };
    // A packet of one change of a card table: the patient's key columns,
    // the row's own key, then the named columns.
    const auto packet = [](const QString &key, const QStringList &columns, TDeltaChange change) {
        TDeltaPacket delta;
        delta.Fields = {{QStringLiteral("DBCD"), ftInteger, 0, pfaKey},
                        {QStringLiteral("PatientCD"), ftInteger, 0, pfaKey},
                        {key, ftSmallint, 0, pfaKey}};
        for (const QString &column : columns)
            delta.Fields.append({column, ftSmallint, 0, 0});
        delta.Changes = {change};
        return delta;
    };
    const QList<bool> all{true, true, true, true, true};
    const auto operation = [&](qint32 key, qint32 day) {
        return packet(QStringLiteral("OperCD"), {QStringLiteral("DsCD"), QStringLiteral("OperSDate")},
                      {dkInsert, {}, all, {DBCD, CD, key, 1, day}});
    };
    const TDeltaPacket stay = packet(QStringLiteral("CD"), {QStringLiteral("BegSDate"), QStringLiteral("EndSDate")},
                                     {dkInsert, {}, all, {DBCD, CD, 1, Death - 10, Death + 1}});
    const TDeltaPacket oldOperation = packet(
        QStringLiteral("OperCD"), {QStringLiteral("OperSDate"), QStringLiteral("OperCond")},
        {dkModify, {DBCD, CD, 1, Death + 5, 1}, {false, false, false, false, true}, {DBCD, CD, 1, Death + 5, 2}});

    const auto refused = save(3, operation(3, Death + 1));
    EXPECT_EQ(refused.first, 16385);
    EXPECT_EQ(refused.second, QStringLiteral("Ошибка при сохранении данных: Введенная дата больше даты смерти"));
    EXPECT_EQ(save(10, stay).first, 16385);
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM Oper")).toInt(), 1);
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM Hosp")).toInt(), 0);

    EXPECT_EQ(save(3, operation(3, Death)).first, 0);
    EXPECT_EQ(save(3, oldOperation).first, 0);
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT OperCond FROM Oper WHERE OperCD = 1")).toInt(), 2);
}
