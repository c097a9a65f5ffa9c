/*
 * Tests applying an encoded packet of inserts, modifies and deletes to an SQLite table through
 * ZVmSrApplyDelta. The fixture creates table T with rows 1, 2 and 3 keyed by K and points a
 * TVmSrDeltaTarget at it. Each test applies a packet and reads the table back as "K:A:B" strings.
 * Refusals are checked twice: once for the error text and once for a table that is unchanged.
 * Standalone tests cover NOT NULL columns, audit columns the server stamps, and a history save
 * made through a test registry.
 */
#include "standin_server/VmSrDeltaApply.h"
#include "platform/remote/DispSignatures.h"
#include "testing/StandinServiceFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DeltaApply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString file = dir.filePath("registry.sqlite");
        // Every test expects "1:one:10", "2:two:20", "3:three:30" as its starting rows.
        TVmSrDatabase::Create(file, "CREATE TABLE T (K INTEGER PRIMARY KEY, A VARCHAR(10), B INTEGER);"
                                    "INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30);");
        db.Open(file);
        target.Table = "T";
        // A change's key values are looked up in T through K.
        target.KeyFields = {"K"};
    }

    // The rows as "K:A:B", in key order.
    QStringList Rows()
    {
        QStringList rows;
        TVmSrQuery query(db.Handle(), "SELECT K, A, B FROM T ORDER BY K");
        while (query.Step())
            rows.append(QStringLiteral("%1:%2:%3")
                            .arg(query.Value(0).toString(), query.Value(1).toString(), query.Value(2).toString()));
        return rows;
    }

    // Applies in a transaction, as the services do.
    void Apply(const TDeltaPacket &delta)
    {
        // Commit runs only when the apply returns; on a throw the tests expect none of the
        // packet's earlier changes to remain.
        TVmSrTransaction transaction(db);
        ZVmSrApplyDelta(db, target, delta.Encode());
        transaction.Commit();
    }

    // The third field's name is a parameter so that a refusal case can name a column T lacks, or
    // text that is no column name at all.
    static TDeltaPacket Packet(const QList<TDeltaChange> &changes, const QString &thirdField = "B")
    {
        return {{{"k", ftInteger, 0, pfaKey}, {"A", ftString, 10}, {thirdField, ftInteger}}, changes};
    }

    QTemporaryDir dir;
    TVmSrDatabase db;
    TVmSrDeltaTarget target;
};

// Row 3 moves to key 4 because it is found by its original key while its current key is marked
// changed. Deleting key 7, which T lacks, is not an error.
TEST_F(DeltaApply, DeletesModifiesByOriginalKeyAndInserts)
{
    Apply(Packet({
        {dkInsert, {}, {true, true, true}, {9, QString("nine"), 90}},
        {dkModify, {2, QString("two"), 20}, {false, true, false}, {2, QString("два"), 20}},
        {dkModify, {3, QString("three"), 30}, {true, false, false}, {4, QString("three"), 30}}, // key moves
        {dkDelete, {1, QString("one"), 10}, {}, {}},
        {dkDelete, {7, QString("gone"), 70}, {}, {}}, // already gone
    }));
    EXPECT_EQ(Rows(), (QStringList{"2:два:20", "4:three:30", "9:nine:90"}));
}

// Each packet is refused; the first and last cases show a refusal still undoes a change that came
// before it, such as deleting row 2.
TEST_F(DeltaApply, RefusalsChangeNothing)
{
    const struct
    {
        TDeltaPacket Delta;
        const char *Reason;
    } cases[] = {
        {Packet({{dkModify, {5, QString("x"), 1}, {false, true, false}, {5, QString("y"), 1}}}),
         "другим пользователем"},
        // Stale originals: another user changed B since this one read the row.
        {Packet({{dkModify, {2, QString("two"), 21}, {false, true, false}, {2, QString("y"), 21}}}),
         "Запись изменена или удалена другим пользователем"},
        {Packet({{dkDelete, {1, QString("one"), 10}, {}, {}}}, "C"), "Поле C"},
        {Packet({{dkDelete, {1, QString("one"), 10}, {}, {}}}, "B = 0; DROP TABLE T; --"), "отсутствует"},
        {Packet(
             {{dkDelete, {2, QString("two"), 20}, {}, {}}, {dkInsert, {}, {true, true, true}, {1, QString("dup"), 0}}}),
         "Запись с таким ключом уже есть (K = 1)"},
    };
    // All cases share one table, so the row check after each case also proves the earlier refusals
    // left nothing behind.
    for (const auto &c : cases) {
        try {
            Apply(c.Delta);
            // Reaching here means the packet was applied; the expected reason then serves as the
            // failure text.
            ADD_FAILURE() << c.Reason;
        } catch (const EDatabaseError &e) {
            // The message need only contain the reason, so it may carry more text around it.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Reason))) << e.Message().toStdString();
        }
        EXPECT_EQ(Rows(), (QStringList{"1:one:10", "2:two:20", "3:three:30"}));
    }
}

// The first insert of key 9 is kept; repeating it, or inserting row 1's own values, is refused.
TEST_F(DeltaApply, InsertOfATakenKeyIsRefusedEvenWithTheSameValues)
{
    const TDeltaPacket insert = Packet({{dkInsert, {}, {true, true, true}, {9, QString("nine"), 90}}});
    Apply(insert);
    EXPECT_THROW(Apply(insert), EDatabaseError);
    EXPECT_THROW(Apply(Packet({{dkInsert, {}, {true, true, true}, {1, QString("one"), 10}}})), EDatabaseError);
    EXPECT_EQ(Rows(), (QStringList{"1:one:10", "2:two:20", "3:three:30", "9:nine:90"}));
}

TEST_F(DeltaApply, CheckRefusesAChange)
{
    // Check sees each change before it is written; a throw refuses the whole packet. Here the
    // delete of row 2 passes, the delete of row 1 throws, and all three rows remain.
    target.Check = [](const TDeltaPacket &packet, const TDeltaChange &change) {
        if (ZVmSrDeltaValue(packet, change.Orig, "K").toInt() == 1)
            throw EDatabaseError("строка 1 защищена");
    };
    EXPECT_THROW(
        Apply(Packet({{dkDelete, {2, QString("two"), 20}, {}, {}}, {dkDelete, {1, QString("one"), 10}, {}, {}}})),
        EDatabaseError);
    EXPECT_EQ(Rows().size(), 3);
}

TEST_F(DeltaApply, PacketsAboveTheLimitsAreRefusedBeforeTheyAreApplied)
{
    const TDeltaPacket three = Packet({{dkDelete, {1, QString("one"), 10}, {}, {}},
                                       {dkDelete, {2, QString("two"), 20}, {}, {}},
                                       {dkDelete, {3, QString("three"), 30}, {}, {}}});
    // Each limit set lowers one bound below what the three-row packet needs: 2 rows against 3, 8
    // cells against 9.
    TVmSrLimits rows;
    rows.MaxDeltaRows = 2;
    TVmSrLimits cells;
    cells.MaxDeltaCells = 8; // three rows of three fields
    // These calls run outside a transaction, so three rows left afterwards shows the limits are
    // checked before anything is written.
    for (const TVmSrLimits &limits : {rows, cells})
        EXPECT_THROW(ZVmSrApplyDelta(db, target, three.Encode(), limits), EDatabaseError);
    TVmSrLimits blob;
    // The six-character string of the insert exceeds this limit.
    blob.MaxStoredBlob = 10; // five characters
    EXPECT_THROW(ZVmSrApplyDelta(db, target,
                                 Packet({{dkInsert, {}, {true, true, true}, {8, QString("eight!"), 8}}}).Encode(),
                                 blob),
                 EDatabaseError);
    EXPECT_EQ(Rows().size(), 3);
}

// A null for a NOT NULL column is refused in the server's words, the
// column named; an insert's null takes the column's default where it has
// one.
TEST(DeltaApplyNotNull, ANullForARequiredColumnIsRefusedInTheServersWords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.sqlite");
    TVmSrDatabase::Create(file, "CREATE TABLE T (K INTEGER PRIMARY KEY, Needed INTEGER NOT NULL, "
                                "Counted INTEGER NOT NULL DEFAULT 0); INSERT INTO T VALUES (1, 10, 100);");
    TVmSrDatabase db;
    db.Open(file);
    TVmSrDeltaTarget target;
    target.Table = "T";
    target.KeyFields = {"K"};
    // No field here carries a default; the default comes only from the table's DEFAULT 0.
    const QList<TPacketField> fields = {{"K", ftInteger, 0, pfaKey}, {"Needed", ftInteger}, {"Counted", ftInteger}};
    const auto rows = [&db] {
        QStringList texts;
        TVmSrQuery query(db.Handle(), "SELECT K, Needed, Counted FROM T ORDER BY K");
        while (query.Step())
            texts << QStringLiteral("%1:%2:%3")
                         .arg(query.Value(0).toInt())
                         .arg(query.Value(1).toInt())
                         .arg(query.Value(2).toInt());
        return texts;
    };
    // Matches the seeded row, so the modify cases pass correct originals and fail only on the
    // null.
    const QVariantList stored{1, 10, 100};
    const struct
    {
        const char *Case;
        TDeltaChange Change;
        QString Refusal; // none: applied
        QStringList Rows;
    } cases[] = {
        {"a modify empties a column",
         {dkModify, stored, {false, true, false}, {1, QVariant(), 100}},
         "Значение поля Needed не может быть пустым",
         {"1:10:100"}},
        {"a modify empties a column with a default",
         {dkModify, stored, {false, false, true}, {1, 10, QVariant()}},
         "Значение поля Counted не может быть пустым",
         {"1:10:100"}},
        {"an insert leaves a column without a default empty",
         {dkInsert, {}, {true, true, true}, {2, QVariant(), 5}},
         "Значение поля Needed не может быть пустым",
         {"1:10:100"}},
        {"an insert leaves a column with a default empty",
         {dkInsert, {}, {true, true, true}, {3, 30, QVariant()}},
         QString(),
         {"1:10:100", "3:30:0"}},
    };
    for (const auto &c : cases) {
        // Stays empty when the change applies, which matches the applied case's empty refusal.
        QString refusal;
        try {
            TVmSrTransaction transaction(db);
            ZVmSrApplyDelta(db, target, TDeltaPacket{fields, {c.Change}}.Encode());
            transaction.Commit();
        } catch (const EDatabaseError &e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal.toStdString(), c.Refusal.toStdString()) << c.Case;
        EXPECT_EQ(rows(), c.Rows) << c.Case;
    }
}

TEST(DeltaApplyAudit, TheServerStampsTheAuditColumns)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.sqlite");
    TVmSrDatabase::Create(file, "CREATE TABLE T (K INTEGER PRIMARY KEY, A VARCHAR(10), SDate SMALLINT, "
                                "UserCd SMALLINT, AddSDate SMALLINT, AddUserCd SMALLINT);"
                                "INSERT INTO T VALUES (1, 'one', 100, 7, 100, 7), (4, 'four', 100, 7, 100, 7);");
    TVmSrDatabase db;
    db.Open(file);
    // Every change is stamped as user 3 on day 24000, whatever the packet says.
    TVmSrDeltaTarget target{"T", {"K"}, {}, TVmSrAuditStamp{3, 24000}};
    const QList<TPacketField> fields = {{"K", ftInteger, 0, pfaKey},
                                        {"A", ftString, 10},
                                        {"SDate", ftSmallint},
                                        {"UserCd", ftSmallint},
                                        {"AddUserCd", ftSmallint}};
    // The client claims another user and day, and tries to rewrite who
    // added rows 1 and 4. A negative code (the basic local registry's form)
    // keeps its sign: the row gets the session user's code negated.
    const TDeltaPacket forged{
        fields,
        {{dkModify, {1, QString("one"), 100, 7, 7}, {false, true, true, true, true}, {1, QString("uno"), 5, 9, 9}},
         {dkModify, {4, QString("four"), 100, 7, 7}, {false, true, true, true, true}, {4, QString("vier"), 5, -9, -9}},
         {dkInsert, {}, {true, true, true, true, true}, {2, QString("two"), 5, 9, 9}},
         {dkInsert, {}, {true, true, true, true, true}, {3, QString("three"), 5, -9, -9}}}};
    // Expected: the modifies take SDate 24000 and UserCd 3 (or -3 for a negative code) but keep
    // AddSDate 100 and AddUserCd 7; the inserts also take 24000 and the same code as their add
    // stamps.
    ZVmSrApplyDelta(db, target, forged.Encode());
    TVmSrQuery query(db.Handle(), "SELECT K, A, SDate, UserCd, AddSDate, AddUserCd FROM T ORDER BY K");
    QStringList rows;
    while (query.Step()) {
        QStringList values;
        // Six columns: K, A, SDate, UserCd, AddSDate, AddUserCd.
        for (int i = 0; i < 6; ++i)
            values << query.Value(i).toString();
        rows << values.join(':');
    }
    EXPECT_EQ(rows, (QStringList{"1:uno:24000:3:100:7", "2:two:24000:3:24000:3", "3:three:24000:-3:24000:-3",
                                 "4:vier:24000:-3:100:7"}));
}

// The history row is kept by its user's code: a history save whose row
// comes with the code negated, as the basic local registry stamps rows,
// changes the history and leaves the row under its key.
TEST(DeltaApplyAudit, AHistorySaveNeverMovesItsKey)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Petrov = 3;
    TVmSrSession &session = registry.As(Petrov);
    // The negated key must be ignored both when it is marked changed and when it is not.
    for (const bool markedChanged : {false, true}) {
        const TDataPacket read = registry.Read(session, QStringLiteral("Provider_UserHist"));
        ASSERT_EQ(read.Rows.size(), 1);
        // Column 1 is the row's count; raising it by one each pass makes every save a real change
        // whose result can be checked.
        const qint32 count = read.Rows.at(0).at(1).toInt() + 1;
        // Cur starts as a copy of the read row with nothing marked changed.
        TDeltaChange change{dkModify, read.Rows.at(0), QList<bool>(read.Fields.size(), false), read.Rows.at(0)};
        // Column 0 holds the user code; -3 is the negated form of Petrov's code.
        change.Cur[0] = -Petrov;
        change.Changed[0] = markedChanged;
        change.Cur[1] = count;
        change.Changed[1] = true;
        const TZReply reply =
            registry.Call(session, ZDisp::UserHist_Save, {TDeltaPacket{read.Fields, {change}}.Encode()});
        EXPECT_EQ(ZDispOut(ZDisp::UserHist_Save, reply.Args, ZArgAny::Code).toInt(), 0);
        // Rows with either sign are selected, so exactly one row under 3 with the new count shows
        // the key did not move to -3.
        EXPECT_EQ(
            registry.Texts(QStringLiteral("SELECT UserCd || ':' || CodeCount FROM USERHIST WHERE UserCd IN (3, -3)")),
            QStringList{QStringLiteral("3:%1").arg(count)});
    }
}

} // namespace
