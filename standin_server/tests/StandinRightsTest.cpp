// The rights of each kind of account against a real vmsr_standin: every
// saving, deleting and locking call allowed or refused as the account's
// rights say, the providers' rows and columns, the lost update, and a
// second login on one connection.
#include "StandinLoginClient.h"
#include "codec/ZSliceFormat.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinProcess.h"
#include <QTemporaryDir>

namespace {

// A logged-in account: calls by name, out-arguments by name.
class TAccount : public TLoginClient
{
public:
    // Connects to the given port, logs in at once and keeps the reply code instead of failing, so
    // each test checks LoginCode itself; a refused login leaves a nonzero code there, such as
    // 16387 for the blocked account later on.
    TAccount(quint16 port, const QString &login, const QString &password) : TLoginClient(port)
    {
        LoginCode = Login(login, password).Code;
    }

    // The arguments are taken by value, filled in place by Server().Call with the call's
    // out-arguments, and returned, so the result is the whole reply from which ZDispOut picks
    // outputs by name.
    QVariantList Call(qint32 dispId, QVariantList args)
    {
        Server().Call(dispId, args);
        return args;
    }
    // Reads the reply's code through ZArgAny::Code, which works for any dispatch id; the cases
    // below count 0 as allowed and any other value as refused.
    qint32 Code(qint32 dispId, const QVariantList &args)
    {
        return ZDispOut(dispId, Call(dispId, args), ZArgAny::Code).toInt();
    }
    // Fetches every record of the provider (-1 and false as passed) and decodes them, so what
    // Provider_Id returns depends on which card this connection last opened.
    TDataPacket Read(const QString &provider) { return TDataPacket::Decode(Server().GetRecords(provider, -1, false)); }

    // The third argument chooses plain viewing (false) or locking for editing (true).
    qint32 Open(qint32 dbcd, qint32 cd, bool edit) { return Code(ZDisp::Patient_Open, {dbcd, cd, edit}); }
    // The reply code is dropped, so a Close after a refused Open does not fail the test.
    void Close(qint32 dbcd, qint32 cd) { Code(ZDisp::Patient_Close, {dbcd, cd, true}); }
    // The patient's identification row as this account reads it.
    TDataPacket IdRow(qint32 dbcd, qint32 cd)
    {
        // The Open code is ignored, so a refused or hidden card gives an empty or null-filled
        // packet rather than an error; the card is opened for viewing only and takes no lock.
        Open(dbcd, cd, false);
        return Read(QStringLiteral("Provider_Id"));
    }
    // The delta goes with a null second argument, and only the reply code comes back; callers that
    // need the text use Call instead.
    qint32 SaveId(const QByteArray &delta) { return Code(ZDisp::Patient_SaveId, {delta, QVariant()}); }

    // Holds -1 only until the constructor stores the login reply's code.
    qint32 LoginCode = -1;
};

// A change packet that sets one field of the first row read.
QByteArray Changed(const TDataPacket &read, const QString &field, const QVariant &value)
{
    // Original and current start as the same first row, so the packet differs from what was read
    // in one field alone and carries the read values as originals for the server to compare.
    TDeltaChange change;
    change.Kind = dkModify;
    change.Orig = read.Rows.value(0);
    change.Cur = change.Orig;
    // One flag per field, all false until the chosen field is marked.
    change.Changed = QList<bool>(read.Fields.size(), false);
    const int i = PacketFieldIndex(read.Fields, field);
    // A field not in the packet, or an empty read where value(0) yields an empty row, marks
    // nothing, and the packet then changes no field.
    if (i >= 0 && i < change.Cur.size()) {
        change.Cur[i] = value;
        change.Changed[i] = true;
    }
    return TDeltaPacket{read.Fields, {change}}.Encode();
}

// A new row for a plain reference.
QByteArray NewRefRow(qint32 cd)
{
    // CD is the only key field, so each account's row differs by its CD alone.
    const QList<TPacketField> fields = {
        {"DBCD", ftInteger}, {"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"ID", ftString, 8}};
    // An insert has no originals and flags all four fields; the DBCD is the fixed constant as
    // written, and CD comes from the caller (100, 101 or 102).
    TDeltaChange change{
        dkInsert, {}, {true, true, true, true}, {838860800, cd, QStringLiteral("Новая"), QStringLiteral("N")}};
    return TDeltaPacket{fields, {change}}.Encode();
}

// The two keys that name a patient card in every call below.
struct TPatient
{
    qint32 DBCD = 0;
    qint32 CD = 0;
};

class StandinRights : public ::testing::Test
{
protected:
    // Opens the running server's database file directly, so the tests can pick patients and check
    // stored rows behind the server's back.
    void SetUp() override
    {
        db.Open(standin.DbFile());
        // Patients of the access group everyone sees: the cases here are
        // about the accounts' rights.
        TVmSrQuery inside(db.Handle(), "SELECT Id.DBCD, Id.CD FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD "
                                       "AND P.CD = Id.CD WHERE P.AreaCD = 3 AND Id.GAccess = 0 ORDER BY Id.CD");
        // Area 3 patients with access group 0, in CD order, so indexes into district3 are stable
        // for every test.
        while (inside.Step())
            district3.append({inside.Value(0).toInt(), inside.Value(1).toInt()});
        TVmSrQuery outside(db.Handle(), "SELECT Id.DBCD, Id.CD FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD "
                                        "AND P.CD = Id.CD WHERE P.AreaCD = 1 AND Id.GAccess = 0 ORDER BY Id.CD");
        // At least one area 1 patient must exist; only the first is kept.
        ASSERT_TRUE(outside.Step());
        district1 = {outside.Value(0).toInt(), outside.Value(1).toInt()};
        // Seven are needed: index 0 is shared, and own(i, n) uses 1 + 2i + n, whose highest value
        // for account 2 and n = 1 is 6.
        ASSERT_GE(district3.size(), 7);
    }

    // Returns the first column of the first row, or -1 when the query yields no row.
    qint64 Count(const QString &sql)
    {
        TVmSrQuery query(db.Handle(), sql);
        return query.Step() ? query.Value(0).toLongLong() : -1;
    }

    // Declared before standin, since members are built in declaration order and standin's
    // initializer needs dir.path().
    QTemporaryDir dir;
    // Starts the server in the temporary directory with the demo-patient option set to 60.
    TStandinProcess standin{dir.path(), {}, {"--demo-patients", "60"}};
    // Opened on the server's file in SetUp.
    TVmSrDatabase db;
    QList<TPatient> district3;
    TPatient district1;
};

TEST_F(StandinRights, EachAccountAgainstEachSavingDeletingAndLockingCall)
{
    // Array order in accounts gives the index used by Allowed and own: 0 administrator, 1 editing
    // user, 2 analyst.
    TAccount admin(standin.Port(), "ADMIN", "velmora-admin");
    TAccount user(standin.Port(), "PETROV", "qzv80461");
    TAccount analyst(standin.Port(), "SIDOROV", "sidorov-2026");
    TAccount *accounts[] = {&admin, &user, &analyst};
    // Every later case assumes each account is logged in.
    for (TAccount *account : accounts)
        ASSERT_EQ(account->LoginCode, 0);

    // Each account works on patients of its own, so that the cases do not meet.
    auto own = [&](int account, int n) { return district3.at(1 + account * 2 + n); };
    // The shared patient is used only by cases that view or that every account is expected to be
    // refused, so no change lands on it.
    const TPatient shared = district3.at(0);
    // Each case names an action, the outcome expected for each account index, and an attempt that
    // returns the reply code.
    const struct
    {
        const char *Name;
        bool Allowed[3]; // administrator, editing user, read-only analyst
        std::function<qint32(TAccount &, int)> Attempt;
    } cases[] = {
        {"view a patient of district 3",
         {true, true, true},
         [&](TAccount &a, int) { return a.Open(shared.DBCD, shared.CD, false); }},
        {"view a patient of district 1",
         {true, true, false},
         [&](TAccount &a, int) {
             // A hidden card answers like an absent one, with code 0 and no rows, so code 0 with
             // an empty read is turned into -1 and counts as refused.
             const qint32 code = a.Open(district1.DBCD, district1.CD, false);
             return code == 0 && a.Read(QStringLiteral("Provider_Id")).Rows.isEmpty() ? -1 : code;
         }},
        {"lock a patient for editing",
         {true, true, false},
         [&](TAccount &a, int i) {
             // The lock is released at once, because the save-under-lock case locks the same
             // patient again and would otherwise meet its own lock.
             const qint32 code = a.Open(own(i, 0).DBCD, own(i, 0).CD, true);
             a.Close(own(i, 0).DBCD, own(i, 0).CD);
             return code;
         }},
        {"lock a patient that does not exist",
         {false, false, false},
         [&](TAccount &a, int) { return a.Open(shared.DBCD, 0x7FFFFF, true); }},
        {"save a patient without holding the lock",
         {false, false, false},
         [&](TAccount &a, int) {
             // The card is read without a lock and saved; since every account is expected to be
             // refused, no row should hold X-1 afterwards.
             return a.SaveId(Changed(a.IdRow(shared.DBCD, shared.CD), "MapNumber", QStringLiteral("X-1")));
         }},
        {"save a patient under the lock",
         {true, true, false},
         [&](TAccount &a, int i) {
             // Read before locking; an account refused the lock gets -1 and never sends the save.
             const TDataPacket row = a.IdRow(own(i, 0).DBCD, own(i, 0).CD);
             if (a.Open(own(i, 0).DBCD, own(i, 0).CD, true) != 0)
                 return -1;
             // Only the administrator and the editing user get here with a lock, which gives the
             // two X-2 rows counted below.
             const qint32 code = a.SaveId(Changed(row, "MapNumber", QStringLiteral("X-2")));
             a.Close(own(i, 0).DBCD, own(i, 0).CD);
             return code;
         }},
        {"insert a row over an existing patient",
         {false, false, false},
         [&](TAccount &a, int) {
             // The row is read through the administrator so it is complete even when the analyst
             // sends it, whose own read would hold nulls; an insert over a stored key is expected
             // to be refused for all.
             TDataPacket row = admin.IdRow(shared.DBCD, shared.CD);
             // Every field is flagged and the stored row is the current value, so only the key
             // clash can refuse it.
             TDeltaChange insert{dkInsert, {}, QList<bool>(row.Fields.size(), true), row.Rows.value(0)};
             return a.SaveId(TDeltaPacket{row.Fields, {insert}}.Encode());
         }},
        {"delete a patient",
         {true, true, false},
         [&](TAccount &a, int i) {
             // own(i, 1) is a second patient per account, untouched by the lock and save cases;
             // the analyst's one must survive.
             return a.Code(ZDisp::Patient_Delete, {own(i, 1).DBCD, own(i, 1).CD});
         }},
        {"save a vocabulary",
         {true, false, false},
         [&](TAccount &a, int) {
             // The arguments are passed exactly as written; only the administrator is expected to
             // succeed.
             return a.Code(ZDisp::Voc_SaveData, {14, 3, QByteArray("voc")});
         }},
        {"add a reference row",
         {true, false, false},
         [&](TAccount &a, int i) {
             // CD is 100 + i, so each account tries a distinct key, and only the administrator's
             // row should remain.
             return a.Code(ZDisp::RefUser_Apply, {1, NewRefRow(qint16(100 + i))});
         }},
        {"save a template's data",
         {true, false, false},
         [&](TAccount &a, int) {
             // The data is the slice format's magic followed by an empty object text.
             return a.Code(ZDisp::RefUserData_Save, {3, ZSliceMagic() + "{}"});
         }},
        {"switch the delete mode on",
         {true, false, false},
         [&](TAccount &a, int) {
             // Switched off again with the code ignored, so no account leaves the mode on for the
             // next.
             const qint32 code = a.Code(ZDisp::DeleteMode_On, {});
             a.Code(ZDisp::DeleteMode_Off, {});
             return code;
         }},
        {"open a reference for editing",
         {true, false, false},
         [&](TAccount &a, int) {
             // The edit is ended at once so a later account does not meet an open edit.
             const qint32 code = a.Code(ZDisp::RefUser_BeginEdit, {4});
             a.Code(ZDisp::RefUser_EndEdit, {4});
             return code;
         }},
        {"list the connected users",
         {true, false, false},
         [&](TAccount &a, int) { return a.Code(ZDisp::Users_GetState, {QString()}); }},
    };
    // Every case runs against every account in index order; EXPECT rather than ASSERT lets all
    // cases report, each with its name, index and code.
    for (const auto &c : cases)
        for (int i = 0; i < 3; ++i) {
            const qint32 code = c.Attempt(*accounts[i], i);
            EXPECT_EQ(code == 0, c.Allowed[i]) << c.Name << ", account " << i << ", code " << code;
        }
    // What was refused left the registry as it was.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE MapNumber = 'X-1'")), 0);
    // Two rows: the administrator's and the editing user's saves under the lock.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE MapNumber = 'X-2'")), 2);
    // One row: only the administrator's reference row at CD 100.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM POLCOMP WHERE CD >= 100")), 1);
    // The analyst's second patient, own(2, 1), is still stored after its refused delete.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = %1").arg(own(2, 1).CD)), 1);
    // The saved row carries the saving user and the server's day, whatever the client sent.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE MapNumber = 'X-2' AND UserCD IN (1, 3) "
                             "AND SDate = CAST(julianday('now', 'localtime') - julianday('1960-04-15') AS INTEGER)")),
        2);
}

TEST_F(StandinRights, ProvidersGiveEachAccountItsRowsAndColumns)
{
    TAccount admin(standin.Port(), "ADMIN", "velmora-admin");
    TAccount analyst(standin.Port(), "SIDOROV", "sidorov-2026");
    // Every card in the registry, which the administrator's list is expected to match.
    const qint64 all = Count(QStringLiteral("SELECT COUNT(*) FROM Id"));
    // The rows the analyst is expected to see: areas 3 and 7 with an access group of at most 10, a
    // null group counting as 0.
    const qint64 visible =
        Count(QStringLiteral("SELECT COUNT(*) FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD AND "
                             "P.CD = Id.CD WHERE P.AreaCD IN (3, 7) AND COALESCE(Id.GAccess, 0) <= 10"));
    // Both bounds make the check meaningful: some rows are visible and some are not.
    ASSERT_GT(visible, 0);
    ASSERT_LT(visible, all);

    // WL_Prepare with 2 and a null argument must succeed before Provider_WL is read.
    for (TAccount *account : {&admin, &analyst})
        ASSERT_EQ(account->Code(ZDisp::WL_Prepare, {2, QVariant()}), 0);
    const TDataPacket adminList = admin.Read(QStringLiteral("Provider_WL"));
    const TDataPacket analystList = analyst.Read(QStringLiteral("Provider_WL"));
    EXPECT_EQ(adminList.Rows.size(), all);
    EXPECT_EQ(analystList.Rows.size(), visible);
    // The indexes come from the analyst's fields and are also used on the administrator's row, so
    // both lists are taken to share one field layout.
    const int family = PacketFieldIndex(analystList.Fields, "Family"),
              insurance = PacketFieldIndex(analystList.Fields, "InsuranceNum");
    for (const QVariantList &row : analystList.Rows) {
        EXPECT_TRUE(row.at(family).isNull());
        EXPECT_TRUE(row.at(insurance).isNull());
    }
    // The administrator's first row has a family, so the analyst's nulls come from rights, not
    // from empty data.
    EXPECT_FALSE(adminList.Rows.at(0).at(family).isNull());

    const TPatient patient = district3.at(0);
    const TDataPacket adminCard = admin.IdRow(patient.DBCD, patient.CD);
    const TDataPacket analystCard = analyst.IdRow(patient.DBCD, patient.CD);
    ASSERT_EQ(adminCard.Rows.size(), 1);
    ASSERT_EQ(analystCard.Rows.size(), 1);
    // Each identification column is filled for the administrator and null for the analyst on the
    // same card.
    for (const char *field : {"Family", "Name", "NewPasNum", "InsuranceNum", "SuppInfo", "PolicyNumber", "PolicySDate",
                              "PolicyCompanyCD"}) {
        EXPECT_FALSE(adminCard.Rows.at(0).at(PacketFieldIndex(adminCard.Fields, field)).isNull()) << field;
        EXPECT_TRUE(analystCard.Rows.at(0).at(PacketFieldIndex(analystCard.Fields, field)).isNull()) << field;
    }
    // A card outside the districts reads empty, as one not stored.
    EXPECT_EQ(analyst.Open(district1.DBCD, district1.CD, false), 0);
    // No row at all, the same as a card not stored.
    EXPECT_EQ(analyst.Read(QStringLiteral("Provider_Id")).Rows.size(), 0);
    // Five user rows for the administrator, one for the analyst.
    EXPECT_EQ(admin.Read(QStringLiteral("Provider_Users")).Rows.size(), 5);
    EXPECT_EQ(analyst.Read(QStringLiteral("Provider_Users")).Rows.size(), 1);

    // The blocked account's login is refused with code 16387; after that, calls throw
    // EAppServerError instead of returning a code.
    TAccount closed(standin.Port(), "BLOCKED", "blocked-2026");
    EXPECT_EQ(closed.LoginCode, 16387);
    EXPECT_THROW(closed.Read(QStringLiteral("Provider_WL")), EAppServerError);
    EXPECT_THROW(closed.Code(ZDisp::Patient_Delete, {patient.DBCD, patient.CD}), EAppServerError);
}

TEST_F(StandinRights, StaleOriginalsAreAConflictAndTheFirstSaveStays)
{
    TAccount first(standin.Port(), "ADMIN", "velmora-admin");
    TAccount second(standin.Port(), "PETROV", "qzv80461");
    const TPatient patient = district3.at(0);
    // Read before the first save, so its originals go stale once the first account writes.
    const TDataPacket read = second.IdRow(patient.DBCD, patient.CD); // read before the first save

    // The first account takes the lock before reading, so its originals are current.
    ASSERT_EQ(first.Open(patient.DBCD, patient.CD, true), 0);
    const TDataPacket fresh = first.IdRow(patient.DBCD, patient.CD);
    ASSERT_EQ(first.SaveId(Changed(fresh, "Family", QStringLiteral("ПЕРВЫЙ"))), 0);
    // Releasing the lock lets the second account lock the card.
    first.Close(patient.DBCD, patient.CD);

    ASSERT_EQ(second.Open(patient.DBCD, patient.CD, true), 0);
    // Sent through Call so the reply's text can be checked as well as its code.
    const QVariantList reply =
        second.Call(ZDisp::Patient_SaveId, {Changed(read, "Family", QStringLiteral("ВТОРОЙ")), QVariant()});
    // The stale save is refused with 16385 and the conflict text.
    EXPECT_EQ(ZDispOut(reply, ZArg::Patient_SaveId::Code).toInt(), 16385);
    EXPECT_EQ(ZDispOut(reply, ZArg::Patient_SaveId::Text).toString(),
              QStringLiteral("Ошибка при сохранении данных: Запись изменена или удалена другим пользователем"));
    // The first save is still stored; the second did not overwrite it.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = %1 AND Family = 'ПЕРВЫЙ'").arg(patient.CD)), 1);
}

// An editing user without the identification right reads the names as
// nulls: a save whose originals guess a name, plain or folded, answers the
// same whether the guess is right or wrong, no save writes a name, and the
// save his card editor sends (the names back as empty texts) changes only
// what he changed.
TEST_F(StandinRights, AnEditorWithoutTheIdentificationRightNeitherLearnsNorWritesNames)
{
    // Changed before the account logs in, so the login sees the new option value.
    TVmSrQuery(db.Handle(), "UPDATE USERINFO SET USysOpt = USysOpt | 8388608 WHERE UName = 'PETROV'").Exec();
    TAccount user(standin.Port(), "PETROV", "qzv80461");
    ASSERT_EQ(user.LoginCode, 0);
    const TPatient patient = district3.at(0);
    // Reads one column straight from the database, or a null value when the card has no row.
    const auto stored = [&](const QString &column) {
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT %1 FROM Id WHERE DBCD = ? AND CD = ?").arg(column));
        query.Bind(1, patient.DBCD).Bind(2, patient.CD);
        return query.Step() ? query.Value(0) : QVariant();
    };
    const QString family = stored(QStringLiteral("Family")).toString();
    // A sex value different from the stored one: stored 1 gives 2, anything else gives 1.
    const qint32 sex = stored(QStringLiteral("Sex")).toInt() == 1 ? 2 : 1;
    const TDataPacket read = user.IdRow(patient.DBCD, patient.CD);
    // The editor reads the family as null; a non-null value would make the later guesses
    // meaningless.
    ASSERT_TRUE(read.Rows.value(0).value(PacketFieldIndex(read.Fields, "Family")).isNull());
    ASSERT_EQ(user.Open(patient.DBCD, patient.CD, true), 0);

    // The row read, with the column's original value.
    const auto withOriginal = [&](const QString &column, const QVariant &original) {
        TDataPacket with = read;
        if (PacketFieldIndex(with.Fields, column) < 0) {
            with.Fields.append({column, ftString, 24});
            with.Rows[0].append(QVariant());
        }
        with.Rows[0][PacketFieldIndex(with.Fields, column)] = original;
        return with;
    };
    // Each guess changes only Sex, so the sole difference from a plain save is the guessed
    // original.
    const auto guessing = [&](const QString &column, const QString &guess) {
        return Changed(withOriginal(column, guess), "Sex", sex);
    };
    const struct
    {
        const char *Name;
        QByteArray Delta;
    } refused[] = {
        {"the right family", guessing("Family", family)},
        {"a wrong family", guessing("Family", QStringLiteral("НЕТТАКОЙ"))},
        {"the right folded family", guessing("FamilyFold", family.toUpper())},
        {"a wrong folded family", guessing("FamilyFold", QStringLiteral("НЕТТАКОЙ"))},
        {"a new family", Changed(read, "Family", QStringLiteral("НОВАЯ"))},
        {"a new folded family", Changed(withOriginal("FamilyFold", QVariant()), "FamilyFold", QStringLiteral("НОВАЯ"))},
    };
    for (const auto &c : refused) {
        const QVariantList reply = user.Call(ZDisp::Patient_SaveId, {c.Delta, QVariant()});
        EXPECT_EQ(ZDispOut(reply, ZArg::Patient_SaveId::Code).toInt(), 16385) << c.Name;
        EXPECT_EQ(ZDispOut(reply, ZArg::Patient_SaveId::Text).toString(),
                  QStringLiteral("Ошибка при сохранении данных: Недостаточно прав для изменения идентификационных "
                                 "данных пациента"))
            << c.Name;
    }
    // None of the refused saves wrote the family or the sex.
    EXPECT_EQ(stored(QStringLiteral("Family")).toString(), family);
    EXPECT_NE(stored(QStringLiteral("Sex")).toInt(), sex);

    // Modelled on the card editor's save: the read row as originals, and the names sent back as
    // empty texts.
    TDeltaChange edited{dkModify, read.Rows.value(0), QList<bool>(read.Fields.size(), false), read.Rows.value(0)};
    for (const char *field : {"Sex", "Family", "Name", "Patronymic"}) {
        const int i = PacketFieldIndex(read.Fields, field);
        // Sex takes the new value; each name field becomes an empty string and is flagged as
        // changed.
        edited.Cur[i] = i == PacketFieldIndex(read.Fields, "Sex") ? QVariant(sex) : QVariant(QString(""));
        edited.Changed[i] = true;
    }
    // Accepted; the new sex is stored while the family keeps its stored value rather than the
    // empty text.
    EXPECT_EQ(user.SaveId(TDeltaPacket{read.Fields, {edited}}.Encode()), 0);
    EXPECT_EQ(stored(QStringLiteral("Family")).toString(), family);
    EXPECT_EQ(stored(QStringLiteral("Sex")).toInt(), sex);
}

// A patient outside the user's districts is answered exactly as a code not
// stored, by viewing, editing, deleting and a new card saved under his code,
// and his card reads empty.
TEST_F(StandinRights, AHiddenPatientIsAnsweredAsAnAbsentOne)
{
    // Gives user code 3 area 3 before the accounts log in.
    TVmSrQuery(db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (3, 3)").Exec();
    TAccount user(standin.Port(), "PETROV", "qzv80461");
    TAccount analyst(standin.Port(), "SIDOROV", "sidorov-2026");
    ASSERT_EQ(user.LoginCode, 0);
    // CD 0x7FFFFF, which the final count confirms is not stored.
    const TPatient absent{district1.DBCD, 0x7FFFFF};
    const TPatient seen = district3.at(0);
    // Each case pairs an account with one dispatch id and, for Open, the edit flag.
    const struct
    {
        const char *Name;
        TAccount &Account;
        qint32 DispId;
        bool Edit;
    } cases[] = {
        {"an editor views", user, ZDisp::Patient_Open, false},
        {"an analyst views", analyst, ZDisp::Patient_Open, false},
        {"an editor edits", user, ZDisp::Patient_Open, true},
        {"an analyst edits", analyst, ZDisp::Patient_Open, true},
        {"an editor deletes", user, ZDisp::Patient_Delete, false},
        {"an editor saves a new card", user, ZDisp::Patient_SaveId, false},
    };
    // Builds arguments per dispatch id: Open takes the keys and flag, Delete the keys, and any
    // other id a one-row insert packet for SaveId.
    const auto argsOf = [](qint32 dispId, const TPatient &patient, bool edit) {
        if (dispId == ZDisp::Patient_Open)
            return QVariantList{patient.DBCD, patient.CD, edit};
        if (dispId == ZDisp::Patient_Delete)
            return QVariantList{patient.DBCD, patient.CD};
        // A new card with only the keys and a family, inserted under the patient's code.
        const QList<TPacketField> fields = {{"DBCD", ftInteger}, {"CD", ftInteger}, {"Family", ftString, 24}};
        const TDeltaChange insert{
            dkInsert, {}, {true, true, true}, {patient.DBCD, patient.CD, QStringLiteral("Новый")}};
        return QVariantList{TDeltaPacket{fields, {insert}}.Encode(), QVariant()};
    };
    for (const auto &c : cases) {
        QStringList answers;
        // The same call is made for the hidden district 1 patient and for the absent code, and the
        // two answers must match.
        for (const TPatient &patient : {district1, absent}) {
            // Opens the visible card first, so both runs start from the same state and the read
            // afterwards shows whether the call changed the open card.
            c.Account.Open(seen.DBCD, seen.CD, false);
            const QVariantList reply = c.Account.Call(c.DispId, argsOf(c.DispId, patient, c.Edit));
            // The answer joins code, text and the rows Provider_Id then returns, so any difference
            // among the three shows as unequal strings.
            answers << QStringLiteral("%1 %2 %3")
                           .arg(ZDispOut(c.DispId, reply, ZArgAny::Code).toInt())
                           .arg(ZDispOut(c.DispId, reply, ZArgAny::Text).toString())
                           .arg(c.Account.Read(QStringLiteral("Provider_Id")).Rows.size());
        }
        EXPECT_EQ(answers.at(0), answers.at(1)) << c.Name;
    }
    // The hidden patient still has exactly one row, so the delete and the new card changed
    // nothing.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = %1").arg(district1.CD)), 1);
    // No card was created under the absent code.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = %1").arg(absent.CD)), 0);
}

// A patient is deleted with all his tables by the delete call, never by a
// card save: whoever saves, a save that deletes an identification row and
// does not insert it again is refused. Without the identification right a
// save deletes none, nor inserts one over a stored key, so that the columns
// he reads as nulls are never lost; the row stays whole.
TEST_F(StandinRights, ACardSaveKeepsTheIdentificationRowWhole)
{
    // Changed before either account logs in.
    TVmSrQuery(db.Handle(), "UPDATE USERINFO SET USysOpt = USysOpt | 8388608 WHERE UName = 'PETROV'").Exec();
    TAccount admin(standin.Port(), "ADMIN", "velmora-admin");
    TAccount user(standin.Port(), "PETROV", "qzv80461");
    ASSERT_EQ(user.LoginCode, 0);
    const TPatient patient = district3.at(0);
    // Reads the whole stored row as a map keyed by column name, empty if no row, so refused saves
    // can be checked column by column.
    const auto stored = [&] {
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT * FROM Id WHERE DBCD = ? AND CD = ?"));
        query.Bind(1, patient.DBCD).Bind(2, patient.CD);
        QVariantMap row;
        if (query.Step())
            for (int i = 0; i < query.ColumnCount(); ++i)
                row.insert(query.ColumnName(i), query.Value(i));
        return row;
    };
    const QVariantMap before = stored();
    ASSERT_FALSE(before.value(QStringLiteral("Family")).isNull());
    ASSERT_FALSE(before.value(QStringLiteral("InsuranceNum")).isNull());
    // Counts the patient's rows in Patient and Ds, to show that a refused save removed none of his
    // other tables.
    const auto otherRows = [&] {
        return Count(QStringLiteral("SELECT (SELECT COUNT(*) FROM Patient WHERE CD = %1) + "
                                    "(SELECT COUNT(*) FROM Ds WHERE PatientCD = %1)")
                         .arg(patient.CD));
    };
    // Taken before any save, for the check after the refused cases.
    const qint64 rows = otherRows();

    // The row as the account read it, deleted and/or inserted again.
    const auto save = [&](TAccount &account, bool remove, bool insert) {
        // Reads as the account sees it, so the editor's row carries nulls in the columns hidden
        // from him.
        const TDataPacket read = account.IdRow(patient.DBCD, patient.CD);
        QList<TDeltaChange> changes;
        if (remove)
            changes.append({dkDelete, read.Rows.value(0), QList<bool>(read.Fields.size(), false), {}});
        if (insert)
            changes.append({dkInsert, {}, QList<bool>(read.Fields.size(), true), read.Rows.value(0)});
        // Returns a marker text, so a refused lock shows up as a text mismatch instead of a save.
        if (account.Open(patient.DBCD, patient.CD, true) != 0)
            return QStringLiteral("not locked");
        const QVariantList reply =
            account.Call(ZDisp::Patient_SaveId, {TDeltaPacket{read.Fields, changes}.Encode(), QVariant()});
        account.Close(patient.DBCD, patient.CD);
        // Only the reply text is returned; an accepted save gives an empty text.
        return ZDispOut(reply, ZArg::Patient_SaveId::Text).toString();
    };
    const QString prefix = QStringLiteral("Ошибка при сохранении данных: ");
    const QString identification =
        prefix + QStringLiteral("Недостаточно прав для изменения идентификационных данных пациента");
    const struct
    {
        const char *Name;
        TAccount &Account;
        bool Delete;
        bool Insert;
        QString Text;
    } refused[] = {
        {"without the right, deleted and inserted again", user, true, true, identification},
        {"without the right, deleted", user, true, false, identification},
        {"without the right, inserted over the stored key", user, false, true,
         prefix + QStringLiteral("Карте пациента дается только новый код, полученный от сервера")},
        {"with the right, deleted", admin, true, false,
         prefix
             + QStringLiteral(
                 "Пациент удаляется только целиком, вместе со всеми его данными, а не при сохранении карты")},
    };
    // Each refusal must come with its own text and leave the stored row exactly as before.
    for (const auto &c : refused) {
        EXPECT_EQ(save(c.Account, c.Delete, c.Insert), c.Text) << c.Name;
        EXPECT_EQ(stored(), before) << c.Name;
    }
    // No refused save removed a row from Patient or Ds.
    EXPECT_EQ(otherRows(), rows);
    // With the right the row read whole may be written again whole.
    EXPECT_EQ(save(admin, true, true), QString());
    const QVariantMap after = stored();
    // Only these columns are compared, chosen columns that must keep their stored values through
    // the rewrite.
    for (const char *column : {"ID", "MapNumber", "Family", "Name", "InsuranceNum", "SuppInfo", "FamilyFold"})
        EXPECT_EQ(after.value(QLatin1String(column)), before.value(QLatin1String(column))) << column;
}

// A stay's supplement is the stay's free text, no identification data: a
// user without the identification right reads and writes it, while the
// identification row's address stays hidden from him.
TEST_F(StandinRights, AStaysSupplementIsNoIdentificationData)
{
    // Changed before the account logs in.
    TVmSrQuery(db.Handle(), "UPDATE USERINFO SET USysOpt = USysOpt | 8388608 WHERE UName = 'PETROV'").Exec();
    const TPatient patient = district3.at(0);
    // The patient's stays are cleared first, so exactly one stay with code 1 exists.
    TVmSrQuery(db.Handle(), QStringLiteral("DELETE FROM Hosp WHERE PatientCD = %1").arg(patient.CD)).Exec();
    // SuppInfo is stored as bytes, which the later read compares as a byte array.
    TVmSrQuery(db.Handle(), "INSERT INTO Hosp (DBCD, PatientCD, CD, SuppInfo) VALUES (?, ?, 1, ?)")
        .Bind(1, patient.DBCD)
        .Bind(2, patient.CD)
        .Bind(3, QByteArray("палата 5"))
        .Exec();
    TAccount user(standin.Port(), "PETROV", "qzv80461");
    ASSERT_EQ(user.LoginCode, 0);
    // The card is locked before its stays are read and saved.
    ASSERT_EQ(user.Open(patient.DBCD, patient.CD, true), 0);
    const TDataPacket stays = user.Read(QStringLiteral("Provider_Hosp"));
    ASSERT_EQ(stays.Rows.size(), 1);
    // The stay's free text reaches the editor unchanged.
    EXPECT_EQ(stays.Rows.at(0).value(PacketFieldIndex(stays.Fields, "SuppInfo")).toByteArray(), QByteArray("палата 5"));
    const TDataPacket id = user.Read(QStringLiteral("Provider_Id"));
    // On the identification row the same-named column stays null for him.
    EXPECT_TRUE(id.Rows.value(0).value(PacketFieldIndex(id.Fields, "SuppInfo")).isNull());

    // SaveAll takes a list of entries, each an integer as passed (10 here) followed by a delta,
    // here the stays packet with SuppInfo changed.
    const QVariantList packets{QVariant(QVariantList{10, Changed(stays, "SuppInfo", QByteArray("палата 7"))})};
    const QVariantList reply = user.Call(ZDisp::Patient_SaveAll, {QVariant(packets)});
    // On failure the server's text is printed with the code.
    EXPECT_EQ(ZDispOut(reply, ZArg::Patient_SaveAll::Code).toInt(), 0)
        << ZDispOut(reply, ZArg::Patient_SaveAll::Text).toString().toStdString();
    // Compared as a blob, since the text was sent as bytes.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM Hosp WHERE PatientCD = %1 AND SuppInfo = CAST('палата 7' AS BLOB)")
                  .arg(patient.CD)),
        1);
}

TEST_F(StandinRights, ASecondLoginOnOneConnectionStartsClean)
{
    // The first login locks a card, so the second login has a lock to clear.
    TAccount connection(standin.Port(), "PETROV", "qzv80461");
    const TPatient patient = district3.at(0);
    // The lock that the second login must release.
    ASSERT_EQ(connection.Open(patient.DBCD, patient.CD, true), 0);
    // A second login on the same connection succeeds.
    ASSERT_EQ(connection.Login("SIDOROV", "sidorov-2026").Code, 0);
    // The card, its lock and the first user's login are gone with him.
    EXPECT_EQ(connection.Read(QStringLiteral("Provider_Id")).Rows.size(), 0);
    // A fresh connection for the first account can lock the card again, which shows the old lock
    // is gone.
    TAccount again(standin.Port(), "PETROV", "qzv80461");
    ASSERT_EQ(again.LoginCode, 0);
    EXPECT_EQ(again.Open(patient.DBCD, patient.CD, true), 0);
    // A failed login on a logged-in connection leaves it logged out.
    EXPECT_EQ(connection.Login("SIDOROV", "wrong").Code, 1);
    // The connection is then logged out, so reading throws instead of returning rows.
    EXPECT_THROW(connection.Read(QStringLiteral("Provider_Id")), EAppServerError);
}

} // namespace
