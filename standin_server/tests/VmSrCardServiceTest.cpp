// The patient card calls between sessions: the edit lock, new codes and card
// numbers, and saves that may only touch a patient the session holds.
#include "StandinTestSupport.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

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
        return ZDispOut(ZDisp::Patient_Open, args, "Code").toInt();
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
        QVariant operator[](const char *name) const { return ZDispOut(DispId, Args, QLatin1String(name)); }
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
    QDeadlineTimer deadline(5000);
    qint32 code = 3;
    while ((code = b.Open(50331653, true)) == 3 && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(code, 0);
}

TEST(VmSrCardService, NewCodesAndCardNumbersAreAboveEveryOneInUse)
{
    TStandinThread standin(ZTestLogin);
    AddPatients(standin.DbFile());
    TClient a(standin.Port(), 1);
    TClient b(standin.Port(), 2);
    const TClient::TReply first = a.Call(ZDisp::Patient_NewKey, {});
    EXPECT_EQ(first["DBCD"].toInt(), DBCD);
    EXPECT_EQ(first["PatientCD"].toInt(), 6); // above 3 * 2^24 + 5
    EXPECT_EQ(first["Code"].toInt(), 0);
    EXPECT_EQ(b.Call(ZDisp::Patient_NewKey, {})["PatientCD"].toInt(), 7); // not yet saved, still taken

    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_New, {quint8(26)})["NewNumber"].toInt(), (26 << 24) | 8);
    EXPECT_EQ(b.Call(ZDisp::MapNumberAuto_New, {quint8(26)})["NewNumber"].toInt(), (26 << 24) | 9);
    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_New, {quint8(25)})["NewNumber"].toInt(), (25 << 24) | 1);
    EXPECT_EQ(a.Call(ZDisp::MapNumberAuto_Max, {quint8(26)})["MaxNumber"].toInt(), (26 << 24) | 7);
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
        a.Call(ZDisp::Patient_SaveAll, {QVariant(SavePacket(Rename(50331653, QStringLiteral("Первая"), QStringLiteral("Новая"))))});
    EXPECT_EQ(refused["Code"].toInt(), 16385);
    EXPECT_TRUE(refused["Text"].toString().contains(QStringLiteral("Карта пациента не открыта для правки")));
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Первая"));

    ASSERT_EQ(a.Open(50331653, true), 0);
    // The packet of the locked patient may not carry another one's rows.
    const TClient::TReply other =
        a.Call(ZDisp::Patient_SaveId, {Rename(16777218, QStringLiteral("Вторая"), QStringLiteral("Чужая")), QVariant()});
    EXPECT_EQ(other["Code"].toInt(), 16385);
    EXPECT_EQ(Family(standin.DbFile(), 16777218), QStringLiteral("Вторая"));

    const TClient::TReply saved =
        a.Call(ZDisp::Patient_SaveAll, {QVariant(SavePacket(Rename(50331653, QStringLiteral("Первая"), QStringLiteral("Новая"))))});
    EXPECT_EQ(saved["Code"].toInt(), 0) << saved["Text"].toString().toStdString();
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Новая"));

    // A packet that names a table twice or an unknown one is refused whole.
    QVariantList bad = SavePacket(Rename(50331653, QStringLiteral("Новая"), QStringLiteral("Третья")));
    bad[13] = QVariant(QVariantList{12, QVariant()});
    EXPECT_EQ(a.Call(ZDisp::Patient_SaveAll, {QVariant(bad)})["Code"].toInt(), 16385);
    EXPECT_EQ(Family(standin.DbFile(), 50331653), QStringLiteral("Новая"));
}

} // namespace
