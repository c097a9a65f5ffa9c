/*
 * These tests check the result packets that ZVmSrQueryPacket builds from a prepared query. Each
 * field's type and size come from the column's declared type, and a named field is marked as the
 * key. A row count of -1 reads every row, a positive count reads at most that many, and 0 gives
 * the fields only. A query made after another connection adds a column still reports that column.
 * Provider fetches through the registry's dispatcher must fail once a packet passes the row or
 * byte limits set on the dispatcher.
 */
#include "standin_server/VmSrProvider.h"
#include "testing/StandinServiceFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VmSrProvider, PacketTakesTypesFromTheDeclaredColumns)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sqlite"));
    // The first row holds ordinary values of each type, the second only NULLs, and the third zeros
    // and empty values, so an empty string or blob can be told apart from NULL.
    TVmSrDatabase::Create(
        file,
        QStringLiteral(
            "CREATE TABLE T (S SMALLINT, I INTEGER, L BIGINT, B BOOLEAN, D DOUBLE, V VARCHAR(12), X BLOB, W TEXT);"
            "INSERT INTO T VALUES (-5, 16777217, 5000000000, 1, 2.5, 'Ёлкин', X'00FF', 'w');"
            "INSERT INTO T VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO T VALUES (7, 1, 1, 0, 0, '', X'', '');"));
    TVmSrDatabase db;
    db.Open(file);

    TVmSrQuery all(db.Handle(), QStringLiteral("SELECT T.*, I + 1 AS Expr FROM T ORDER BY rowid"));
    // The key list names "s" in lower case, yet field 0 (column S) is expected to get pfaKey, so
    // the key is matched to column S regardless of case.
    const TDataPacket packet = TDataPacket::Decode(ZVmSrQueryPacket(all, -1, TVmSrLimits(), {QStringLiteral("s")}));
    // DOUBLE maps to ftFloat and TEXT to ftString, while the expression I + 1, which has no
    // declared type, is expected as ftLargeint.
    const QList<TFieldType> types{ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat,
                                  ftString,   ftBlob,    ftString,   ftLargeint};
    ASSERT_EQ(packet.Fields.size(), types.size());
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(packet.Fields[i].DataType, types[i]) << i;
    EXPECT_EQ(packet.Fields[0].Attrs, pfaKey);
    EXPECT_EQ(packet.Fields[5].Size, 12);
    // TEXT declares no length, so its string field is expected to get size 255, whereas
    // VARCHAR(12) keeps its 12.
    EXPECT_EQ(packet.Fields[7].Size, 255);
    ASSERT_EQ(packet.Rows.size(), 3);
    EXPECT_EQ(packet.Rows[0][0], QVariant(-5));
    EXPECT_EQ(packet.Rows[0][2], QVariant(qint64(5000000000)));
    EXPECT_EQ(packet.Rows[0][3], QVariant(true));
    EXPECT_EQ(packet.Rows[0][5], QVariant(QStringLiteral("Ёлкин")));
    EXPECT_EQ(packet.Rows[0][6], QVariant(QByteArray("\x00\xff", 2)));
    for (const QVariant &v : packet.Rows[1])
        EXPECT_TRUE(v.isNull());
    // The third row's empty string must stay a value and not turn into NULL.
    EXPECT_FALSE(packet.Rows[2][5].isNull());

    TVmSrQuery two(db.Handle(), QStringLiteral("SELECT S FROM T"));
    // A count of 2 stops after two of the table's three rows.
    EXPECT_EQ(TDataPacket::Decode(ZVmSrQueryPacket(two, 2, TVmSrLimits())).Rows.size(), 2);
    TVmSrQuery none(db.Handle(), QStringLiteral("SELECT S, I + 1 FROM T"));
    // A count of 0 gives a packet marked MetadataOnly with no rows, yet both columns, including
    // the expression, are still described.
    const TDataPacket meta = TDataPacket::Decode(ZVmSrQueryPacket(none, 0, TVmSrLimits()));
    EXPECT_TRUE(meta.MetadataOnly);
    EXPECT_TRUE(meta.Rows.isEmpty());
    EXPECT_EQ(meta.Fields.size(), 2);
}

// The first read after another connection added a column: the statement,
// kept from before, is prepared again by its first step, and the packet
// has the new column in its fields and its rows alike.
TEST(VmSrProvider, PacketOfAStatementPreparedBeforeAColumnWasAdded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sqlite"));
    TVmSrDatabase::Create(file, QStringLiteral("CREATE TABLE T (K INTEGER); INSERT INTO T VALUES (1);"));
    TVmSrDatabase db;
    db.Open(file);
    const QString sql = QStringLiteral("SELECT * FROM T");
    for (int read = 0; read < 2; ++read) {
        TVmSrQuery query(db.Handle(), sql);
        ZVmSrQueryPacket(query, -1, TVmSrLimits());
    }
    {
        TVmSrDatabase other;
        other.Open(file);
        // The block closes the other connection before db reads again.
        other.ExecScript(QStringLiteral("ALTER TABLE T ADD COLUMN V VARCHAR(4) DEFAULT 'new'"));
    }
    TVmSrQuery query(db.Handle(), sql);
    const TDataPacket packet = TDataPacket::Decode(ZVmSrQueryPacket(query, -1, TVmSrLimits()));
    ASSERT_EQ(packet.Fields.size(), 2);
    EXPECT_EQ(packet.Fields[1].Name, QStringLiteral("V"));
    ASSERT_EQ(packet.Rows.size(), 1);
    // The row stored before the change reads the new column's default.
    EXPECT_EQ(packet.Rows[0][1], QVariant(QStringLiteral("new")));
}

// Every provider's packet stops at the result limits while it is written:
// a read-only user's drug report over a cross join (its topography a
// derived table of pairs of patients) and a plain reference alike.
TEST(VmSrProvider, PacketsStopAtTheResultLimitsWhileTheyAreWritten)
{
    constexpr qint16 Sidorov = 5;
    TVmSrTestRegistry registry(50);
    const QString crossJoin = QStringLiteral("JOIN Prep AS H ON H.DBCD = A.DBCD AND H.PatientCD = A.CD "
                                             "JOIN (SELECT X.CD * 100000 + Y.CD AS Top FROM Id X, Id Y) AS C ON 1 = 1");
    // The join must be prepared for this user before the DSP_Prep providers are fetched.
    ASSERT_EQ(registry.Call(Sidorov, ZDisp::Rep_Prep1_Prepare, {crossJoin, QString()}).Status, TZReplyStatus::Ok);
    TVmSrLimits rows, bytes;
    rows.MaxResultRows = 100;
    bytes.MaxResultBytes = 4096;
    const struct
    {
        const char *Provider;
        TVmSrLimits Limits;
        qint64 AllowedRows; // the limits' rows, 0 where bytes stop the packet
    } cases[] = {
        {"DSP_Prep_DP", rows, 100},
        {"DSP_Prep_DP", bytes, 0},
        {"DSP_Prep_CC", rows, 100},
        {"Provider_PolicyCompany",
         [] {
             TVmSrLimits two;
             two.MaxResultRows = 2;
             return two;
         }(),
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Provider) + " " + std::to_string(c.AllowedRows));
        // Each case first fetches under default limits and expects Ok, so the failure that follows
        // comes from the case's limits alone.
        registry.Dispatcher.SetLimits(TVmSrLimits());
        EXPECT_EQ(registry.Fetch(registry.As(Sidorov), QLatin1String(c.Provider)).Status, TZReplyStatus::Ok);
        registry.Dispatcher.SetLimits(c.Limits);
        const TZReply reply = registry.Fetch(registry.As(Sidorov), QLatin1String(c.Provider));
        // In every case, including the byte limit, the fetch must fail with a server exception
        // whose text starts with the "query result too large" message.
        EXPECT_EQ(reply.Status, TZReplyStatus::ServerException);
        EXPECT_TRUE(reply.ErrorText.startsWith(QStringLiteral("Результат запроса слишком велик")))
            << reply.ErrorText.toStdString();
    }
}
