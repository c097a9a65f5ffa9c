// Card saves against the keys they carry: a key is its column's integer for
// every check, a card moves to another code only with all its rows, a new
// or moved card takes only a code the server gave the session, and a row
// of a card not open is answered alike whatever is stored under its code.
// New codes and card numbers are given once, and a card's district is its
// code's.
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrPatientService.h"
#include "testing/QueryRowTexts.h"
#include "testing/StandinServiceFixture.h"
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr qint16 Admin = 1, Ivanov = 2, Petrov = 3;
constexpr qint64 Above32Bits = qint64(1) << 32;
const QString NotGiven =
    QStringLiteral("16385 Ошибка при сохранении данных: Карте пациента дается только новый код, полученный от сервера");
const QString NotOpen = QStringLiteral("16385 Ошибка при сохранении данных: Карта пациента не открыта для правки");

struct TPatient
{
    qint32 DBCD = 0;
    qint32 CD = 0;
};

// The fields of a change packet: the card table's key, then the columns given.
QList<TPacketField> KeyFields(const TVmSrCardTable &table, const QList<TPacketField> &more = {})
{
    QList<TPacketField> fields;
    for (const QString &key : table.Key)
        fields.append(
            {key, key == QLatin1String("DBCD") || key == table.PatientColumn ? ftInteger : ftSmallint, 0, pfaKey});
    return fields + more;
}

// The save call's packet rows: a change packet by table number, a null
// packet for every other table.
QVariantList SaveRows(const QMap<qint32, TDeltaPacket> &packets)
{
    QVariantList rows;
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        rows.append(QVariant(QVariantList{
            table.TableNo, packets.contains(table.TableNo) ? QVariant(packets[table.TableNo].Encode()) : QVariant()}));
    return rows;
}

class CardSave : public StandinServiceFixture
{
protected:
    CardSave() : StandinServiceFixture(60) {}

    // A patient of the district everyone's access level sees, with at least
    // one diagnosis, the n-th by code.
    TPatient PatientOf(qint32 area, int n = 0)
    {
        const QVariantList codes =
            Column(QStringLiteral("SELECT Id.CD FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD AND P.CD = Id.CD "
                                  "WHERE P.AreaCD = ? AND COALESCE(Id.GAccess, 0) = 0 AND Id.CD >> 24 = P.AreaCD "
                                  "AND EXISTS (SELECT 1 FROM Ds WHERE Ds.PatientCD = Id.CD) ORDER BY Id.CD"),
                   {area});
        EXPECT_GT(codes.size(), n);
        return {Scalar(QStringLiteral("SELECT DBCD FROM SYSINFO")).toInt(), codes.value(n).toInt()};
    }
    qint32 FirstDiagnosis(const TPatient &patient)
    {
        return Scalar(QStringLiteral("SELECT MIN(DsCD) FROM Ds WHERE PatientCD = ?"), {patient.CD}).toInt();
    }

    // Every row of every card table, in one text per table.
    QStringList CardRows()
    {
        QStringList tables;
        for (const TVmSrCardTable &table : ZVmSrCardTables()) {
            TVmSrQuery query(Db.Handle(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table.Table));
            tables << table.Table + QLatin1Char(':') + ZQueryRowTexts(query).join(QLatin1Char('\n'));
        }
        return tables;
    }

    // A code for a new card of the district, as the client makes it: the
    // number call 4 gives the user, the district in the top byte.
    qint32 NewCode(qint16 user, qint32 area)
    {
        const TZReply reply = Call(user, ZDisp::Patient_NewKey, {});
        EXPECT_EQ(ZDispOut(reply.Args, ZArg::Patient_NewKey::Code).toInt(), 0);
        return (area << 24) | ZDispOut(reply.Args, ZArg::Patient_NewKey::PatientCD).toInt();
    }

    qint32 Dbcd() { return Scalar(QStringLiteral("SELECT DBCD FROM SYSINFO")).toInt(); }
    // The automatic card number call 5 gives the user for the year.
    qint32 NewCardNumber(qint16 user, qint32 year)
    {
        const TZReply reply = Call(user, ZDisp::MapNumberAuto_New, {QVariant::fromValue(quint8(year))});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(ZDispOut(reply.Args, ZArg::MapNumberAuto_New::Code).toInt(), 0);
        return ZDispOut(reply.Args, ZArg::MapNumberAuto_New::NewNumber).toInt();
    }
    // A new card as the program saves it: its identification row with the
    // card number, and its patient row with the district.
    QMap<qint32, TDeltaPacket> NewCard(qint32 cd, const QVariant &area, const QVariant &cardNumber = QVariant())
    {
        return {
            {0,
             {KeyFields(Id, {{"Family", ftString, 24}, {"MapNumberAuto", ftInteger}}),
              {{dkInsert, {}, {true, true, true, true}, {Dbcd(), cd, QStringLiteral("НОВЫЙ"), cardNumber}}}}},
            {1,
             {KeyFields(Patient, {{"AreaCD", ftSmallint}}), {{dkInsert, {}, {true, true, true}, {Dbcd(), cd, area}}}}}};
    }
    qint32 Delete(qint16 user, qint32 cd)
    {
        return ZDispOut(Call(user, ZDisp::Patient_Delete, {Dbcd(), cd}).Args, ZArg::Patient_Delete::Code).toInt();
    }
    // Whether call 21 answers the card number free to the user.
    bool CardNumberFree(qint16 user, qint32 number)
    {
        return Call(user, ZDisp::MapNumberAuto_IsFree, {number}).Result.toBool();
    }

    qint32 Open(qint16 user, const TPatient &patient)
    {
        return ZDispOut(ZDisp::Patient_Open, Call(user, ZDisp::Patient_Open, {patient.DBCD, patient.CD, true}).Args,
                        ZArgAny::Code)
            .toInt();
    }
    // The save's answer: its code and text.
    QString Save(qint16 user, const QMap<qint32, TDeltaPacket> &packets)
    {
        const TZReply reply = Call(user, ZDisp::Patient_SaveAll, {QVariant(SaveRows(packets))});
        return QStringLiteral("%1 %2")
            .arg(ZDispOut(ZDisp::Patient_SaveAll, reply.Args, ZArgAny::Code).toInt())
            .arg(ZDispOut(ZDisp::Patient_SaveAll, reply.Args, ZArgAny::Text).toString());
    }

    // Before the user's first call, which loads his rights.
    void RestrictToDistrict3(qint16 user)
    {
        TVmSrQuery(Db.Handle(), QStringLiteral("INSERT INTO USERAREA (UserCd, AreaCd) VALUES (?, 3)"))
            .Bind(1, user)
            .Exec();
    }
    void TakeIdentificationRight(qint16 user)
    {
        TVmSrQuery(Db.Handle(), QStringLiteral("UPDATE USERINFO SET USysOpt = USysOpt | 8388608 WHERE CD = ?"))
            .Bind(1, user)
            .Exec();
    }

    const TVmSrCardTable &Id = *ZVmSrCardTable(0);
    const TVmSrCardTable &Patient = *ZVmSrCardTable(1);
    const TVmSrCardTable &Ds = *ZVmSrCardTable(2);
};

// Keys sent as texts a check would read as 0 and SQLite as a code, or as
// 64-bit integers a check would read as their low 32 bits: beside a new
// card of such a key, no save reaches another district's patient, a card
// another user holds, or a code beyond its column. Each is refused whole.
TEST_F(CardSave, AKeyThatIsNotItsColumnsIntegerIsRefusedAndNothingIsWritten)
{
    RestrictToDistrict3(Petrov);
    const TPatient own = PatientOf(3), held = PatientOf(3, 1), other = PatientOf(1);
    ASSERT_EQ(Open(Petrov, own), 0);
    ASSERT_EQ(Open(Ivanov, held), 0);
    // The packet declares its own field types: a patient code as a text
    // that SQLite reads as the code, or as a 64-bit integer.
    const auto text = [](qint32 code) { return QVariant(QStringLiteral("%1.0").arg(code)); };
    const QVariant wide = QVariant(Above32Bits + own.CD);
    const auto sentAs = [](QList<TPacketField> fields, const char *column, TFieldType type) {
        for (TPacketField &field : fields)
            if (field.Name == QLatin1String(column))
                field.DataType = type;
        return fields;
    };
    const QList<TPacketField> idFields = KeyFields(Id, {{"Family", ftString, 24}});
    const QList<TPacketField> areaFields = KeyFields(Patient, {{"AreaCD", ftSmallint}});

    // A new card whose key a check would take for 0.
    const TDeltaChange newCard{dkInsert, {}, {true, true, true}, {own.DBCD, QStringLiteral("0"), QStringLiteral("Н")}};
    const auto withNewCard = [&](const QList<TDeltaChange> &idChanges) {
        return TDeltaPacket{sentAs(idFields, "CD", ftString), QList<TDeltaChange>{newCard} + idChanges};
    };
    const auto deleteDiagnosis = [&](const TPatient &patient) {
        return TDeltaPacket{sentAs(KeyFields(Ds), "PatientCD", ftString),
                            {{dkDelete, {patient.DBCD, text(patient.CD), FirstDiagnosis(patient)}, {}, {}}}};
    };
    const struct
    {
        const char *Name;
        QMap<qint32, TDeltaPacket> Packets;
    } cases[] = {
        {"another district's diagnosis deleted by a text key", {{0, withNewCard({})}, {2, deleteDiagnosis(other)}}},
        {"a diagnosis of a card another user holds deleted by a text key",
         {{0, withNewCard({})}, {2, deleteDiagnosis(held)}}},
        {"another district's patient renamed and pulled in by text keys",
         {{0, withNewCard({{dkModify,
                            {own.DBCD, text(other.CD), QVariant()},
                            {false, false, true},
                            {own.DBCD, text(other.CD), QStringLiteral("ЧУЖОЙ")}}})},
          {1,
           {sentAs(areaFields, "CD", ftString),
            {{dkModify, {own.DBCD, text(other.CD), 1}, {false, false, true}, {own.DBCD, text(other.CD), 3}}}}}}},
        {"another district's identification row deleted by a text key",
         {{0, withNewCard({{dkDelete, {own.DBCD, text(other.CD), QVariant()}, {}, {}}})}}},
        {"an identification row moved to a 64-bit code",
         {{0,
           {sentAs(idFields, "CD", ftLargeint),
            {{dkModify, {own.DBCD, own.CD, QVariant()}, {false, true, false}, {own.DBCD, wide, QVariant()}}}}}}},
        {"a patient row moved to a 64-bit code",
         {{1,
           {sentAs(areaFields, "CD", ftLargeint),
            {{dkModify, {own.DBCD, own.CD, 3}, {false, true, false}, {own.DBCD, wide, 3}}}}}}},
        {"a diagnosis inserted under a 64-bit code",
         {{2,
           {sentAs(KeyFields(Ds), "PatientCD", ftLargeint),
            {{dkInsert, {}, {true, true, true}, {own.DBCD, wide, 99}}}}}}},
        {"a diagnosis under a 64-bit database code",
         {{2,
           {sentAs(KeyFields(Ds), "DBCD", ftLargeint),
            {{dkInsert, {}, {true, true, true}, {Above32Bits + own.DBCD, own.CD, 99}}}}}}},
    };
    const QStringList before = CardRows();
    for (const auto &c : cases) {
        const QString answer = Save(Petrov, c.Packets);
        EXPECT_TRUE(answer.startsWith(QStringLiteral("16385 Ошибка при сохранении данных: Ключевое поле")))
            << c.Name << ": " << answer.toStdString();
        EXPECT_EQ(CardRows(), before) << c.Name;
    }
    // The same new card sent with its key as an integer is saved.
    const QVariant free = NewCode(Petrov, 3);
    const TDeltaChange typed{dkInsert, {}, {true, true, true}, {own.DBCD, free, QStringLiteral("Н")}};
    const TDeltaPacket patientRow{areaFields, {{dkInsert, {}, {true, true, true}, {own.DBCD, free, 3}}}};
    EXPECT_EQ(Save(Petrov, {{0, {idFields, {typed}}}, {1, patientRow}}), QStringLiteral("0 "));
}

// Every row of the patient in every card table as a change of its patient
// code, or only the identification and patient rows.
QMap<qint32, TDeltaPacket> MovePackets(TVmSrDatabase &db, const TPatient &from, qint32 to, bool whole)
{
    QMap<qint32, TDeltaPacket> packets;
    for (const TVmSrCardTable &table : ZVmSrCardTables()) {
        if (!whole && table.TableNo > 1)
            continue;
        TDeltaPacket packet{KeyFields(table), {}};
        TVmSrQuery rows(db.Handle(), QStringLiteral("SELECT %1 FROM %2 WHERE DBCD = ? AND %3 = ?")
                                         .arg(table.Key.join(QStringLiteral(", ")), table.Table, table.PatientColumn));
        rows.Bind(1, from.DBCD).Bind(2, from.CD);
        while (rows.Step()) {
            TDeltaChange change{dkModify, {}, {}, {}};
            for (int i = 0; i < table.Key.size(); ++i) {
                const bool patient = table.Key.at(i) == table.PatientColumn;
                change.Orig << QVariant(rows.Value(i).toInt());
                change.Cur << (patient ? QVariant(to) : change.Orig.last());
                change.Changed << patient;
            }
            packet.Changes << change;
        }
        if (!packet.Changes.isEmpty())
            packets.insert(table.TableNo, packet);
    }
    return packets;
}

// A card moves to a new code only with every row of every card table: a
// move of the identification and patient rows that leaves a diagnosis
// behind is refused and leaves every row as stored. Without the
// identification right a new card is never made under a code that still
// holds card rows.
TEST_F(CardSave, ACardMovesOnlyWithAllItsRows)
{
    const TPatient patient = PatientOf(3);
    const qint32 to = NewCode(Admin, 3);
    ASSERT_EQ(Open(Admin, patient), 0);
    const QStringList before = CardRows();
    const QMap<qint32, TDeltaPacket> idAndPatient = MovePackets(Db, patient, to, false);
    ASSERT_EQ(idAndPatient.size(), 2);
    const QString notWhole = QStringLiteral("16385 Ошибка при сохранении данных: Карта пациента переносится на "
                                            "новый код только целиком, со всеми ее записями");
    EXPECT_EQ(Save(Admin, idAndPatient), notWhole);
    EXPECT_EQ(CardRows(), before);
    EXPECT_EQ(Save(Admin, {{0, idAndPatient[0]}}), notWhole);
    EXPECT_EQ(CardRows(), before);

    const auto rowsUnder = [&](qint32 cd) {
        qint64 rows = 0;
        for (const TVmSrCardTable &table : ZVmSrCardTables())
            rows += Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table.Table, table.PatientColumn),
                           {cd})
                        .toLongLong();
        return rows;
    };
    const qint64 rows = rowsUnder(patient.CD);
    EXPECT_EQ(Save(Admin, MovePackets(Db, patient, to, true)), QStringLiteral("0 "));
    EXPECT_EQ(rowsUnder(patient.CD), 0);
    EXPECT_EQ(rowsUnder(to), rows);

    // Rows left under a code by other means are no new card's, even under
    // a code the server gave, and for a user without the identification
    // right too.
    TakeIdentificationRight(Petrov);
    const qint32 given = NewCode(Petrov, 3);
    TVmSrQuery(Db.Handle(), QStringLiteral("UPDATE Ds SET PatientCD = ? WHERE PatientCD = ?"))
        .Bind(1, given)
        .Bind(2, to)
        .Exec();
    const TDeltaPacket newCard{KeyFields(Id), {{dkInsert, {}, {true, true}, {patient.DBCD, given}}}};
    EXPECT_EQ(Save(Petrov, {{0, newCard}}), NotGiven);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = ?"), {given}).toInt(), 0);
}

// Codes are the server's to give: a new card, or his own card moved, under a
// code whose number call 4 did not give this session (or a card already
// took it) is refused in one answer before anything is written, whatever
// is stored under the code and whoever has it open, beside a packet that
// would fail for its own reason; a number it gave, put under a district
// not his, is refused naming the district. The codes it gave save.
TEST_F(CardSave, ACodeTheServerDidNotGiveTheSessionIsRefusedAlike)
{
    RestrictToDistrict3(Petrov);
    const TPatient own = PatientOf(3), stored = PatientOf(3, 1), heldOpen = PatientOf(3, 2), hidden = PatientOf(3, 3),
                   otherDistrict = PatientOf(1), otherHeld = PatientOf(1, 1);
    Db.ExecScript(QStringLiteral("UPDATE Id SET GAccess = 99 WHERE CD = %1").arg(hidden.CD));
    ASSERT_EQ(Open(Petrov, own), 0);
    ASSERT_EQ(Open(Admin, heldOpen), 0);
    ASSERT_EQ(Open(Admin, otherHeld), 0);
    const QList<TPacketField> idFields = KeyFields(Id, {{"Family", ftString, 24}});
    const QList<TPacketField> areaFields = KeyFields(Patient, {{"AreaCD", ftSmallint}});
    // A new card of district 3: its identification and patient rows.
    const auto newCard = [&](qint32 cd) {
        return QMap<qint32, TDeltaPacket>{
            {0, {idFields, {{dkInsert, {}, {true, true, true}, {own.DBCD, cd, QStringLiteral("Н")}}}}},
            {1, {areaFields, {{dkInsert, {}, {true, true, true}, {own.DBCD, cd, 3}}}}}};
    };
    const qint32 used = NewCode(Petrov, 3);
    ASSERT_EQ(Save(Petrov, newCard(used)).toStdString(), "0 ");
    const struct
    {
        const char *Name;
        qint32 CD;
        QString Answer = NotGiven;
    } codes[] = {
        {"stored", stored.CD},
        {"held open by another user", heldOpen.CD},
        {"hidden by access level", hidden.CD},
        {"stored in another district", otherDistrict.CD},
        {"held open in another district", otherHeld.CD},
        {"absent", (3 << 24) | 0xFFFFF0},
        {"absent in another district", (1 << 24) | 0xFFFFF0},
        {"given to another user", NewCode(Ivanov, 3)},
        // A number given to this session tells nothing of other cards: the
        // district he can change is named.
        {"given for another district", NewCode(Petrov, 1),
         QStringLiteral("16385 Ошибка при сохранении данных: Район «Центральный» не входит в районы пользователя")},
        {"given and taken by a card", used},
    };
    const struct
    {
        const char *Name;
        std::function<QMap<qint32, TDeltaPacket>(qint32)> Packets;
    } forms[] = {
        {"a new card beside a diagnosis of a card not open",
         [&](qint32 cd) {
             QMap<qint32, TDeltaPacket> packets = newCard(cd);
             packets.insert(2, {KeyFields(Ds), {{dkInsert, {}, {true, true, true}, {stored.DBCD, stored.CD, 99}}}});
             return packets;
         }},
        {"his own card moved onto it",
         [&](qint32 cd) {
             return QMap<qint32, TDeltaPacket>{
                 {0,
                  {idFields,
                   {{dkModify, {own.DBCD, own.CD, QVariant()}, {false, true, false}, {own.DBCD, cd, QVariant()}}}}}};
         }},
    };
    const QStringList before = CardRows();
    for (const auto &form : forms)
        for (const auto &code : codes)
            EXPECT_EQ(Save(Petrov, form.Packets(code.CD)), code.Answer) << form.Name << ", " << code.Name;
    EXPECT_EQ(CardRows(), before);

    // As the program saves a new card and moves a card to another code.
    EXPECT_EQ(Save(Petrov, newCard(NewCode(Petrov, 3))), QStringLiteral("0 "));
    EXPECT_EQ(Save(Petrov, MovePackets(Db, own, NewCode(Petrov, 3), true)), QStringLiteral("0 "));
}

// A row of a card the session did not open for editing is refused as not
// open, whatever is stored under its code and whoever edits it. A card
// goes whole: its identification or patient row goes only with the
// patient, and rows moved away from a code never come back to a new card
// under it.
TEST_F(CardSave, ARowOfACardNotOpenIsAnsweredAlikeAndACardGoesWhole)
{
    RestrictToDistrict3(Petrov);
    const TPatient own = PatientOf(3), heldInDistrict = PatientOf(3, 1), elsewhere = PatientOf(3, 2),
                   hidden = PatientOf(3, 3), other = PatientOf(1), otherHeld = PatientOf(1, 1);
    Db.ExecScript(
        QStringLiteral("UPDATE Patient SET AreaCD = 1 WHERE CD = %1; UPDATE Id SET GAccess = 99 WHERE CD = %2")
            .arg(elsewhere.CD)
            .arg(hidden.CD));
    ASSERT_EQ(Open(Petrov, own), 0);
    ASSERT_EQ(Open(Ivanov, heldInDistrict), 0);
    ASSERT_EQ(Open(Admin, otherHeld), 0);
    // A new row of the table under the code: the patient's key, then 99.
    const auto newRow = [&](const TVmSrCardTable &table, qint32 cd) {
        const QList<TPacketField> fields = KeyFields(table);
        QVariantList values{own.DBCD, cd};
        while (values.size() < fields.size())
            values << 99;
        return QMap<qint32, TDeltaPacket>{
            {table.TableNo, {fields, {{dkInsert, {}, QList<bool>(fields.size(), true), values}}}}};
    };
    const struct
    {
        const char *Name;
        qint32 CD;
    } codes[] = {
        {"another district's, edited by another user", otherHeld.CD},
        {"another district's", other.CD},
        {"his district's, edited by another user", heldInDistrict.CD},
        {"his district's, of a patient in another district", elsewhere.CD},
        {"his district's, hidden by access level", hidden.CD},
        {"his district's, absent", (3 << 24) | 0xFFFFF0},
    };
    const QStringList before = CardRows();
    for (const TVmSrCardTable *table : {&Ds, ZVmSrCardTable(8)})
        for (const auto &code : codes)
            EXPECT_EQ(Save(Petrov, newRow(*table, code.CD)), NotOpen)
                << table->Table.toStdString() << ", " << code.Name;
    EXPECT_EQ(CardRows(), before);

    const QString wholeOnly = QStringLiteral("16385 Ошибка при сохранении данных: Пациент удаляется только целиком, "
                                             "вместе со всеми его данными, а не при сохранении карты");
    const auto deleted = [&](const TVmSrCardTable &table) {
        return TDeltaPacket{KeyFields(table), {{dkDelete, {own.DBCD, own.CD}, {}, {}}}};
    };
    EXPECT_EQ(Save(Petrov, {{1, deleted(Patient)}}), wholeOnly);
    EXPECT_EQ(Save(Petrov, {{0, deleted(Id)}}), wholeOnly);
    EXPECT_EQ(Save(Petrov, {{0, deleted(Id)}, {1, deleted(Patient)}}), wholeOnly);
    EXPECT_EQ(CardRows(), before);

    // Every row moved to a code the server gave; then a new card with names
    // he writes under the old code, and the rows moved back to it.
    const qint32 away = NewCode(Petrov, 3);
    ASSERT_EQ(Save(Petrov, MovePackets(Db, own, away, true)), QStringLiteral("0 "));
    const QStringList moved = CardRows();
    const TDeltaPacket named{KeyFields(Id, {{"Family", ftString, 24}}),
                             {{dkInsert, {}, {true, true, true}, {own.DBCD, own.CD, QStringLiteral("ЧУЖОЙ")}}}};
    EXPECT_EQ(Save(Petrov, {{0, named}}), NotGiven);
    EXPECT_EQ(Save(Petrov, MovePackets(Db, {own.DBCD, away}, own.CD, true)), NotGiven);
    EXPECT_EQ(CardRows(), moved);
}

// Calls 4 and 5 go on past the top: with a card stored under the largest
// number of a district and the largest automatic card number of a year,
// they give the lowest free numbers, each once, and still do after that
// card is deleted; a code they gave saves.
TEST_F(CardSave, NewCodesAndCardNumbersGoOnPastTheTopAndAfterItsDeletion)
{
    constexpr qint32 Year = 26, Top = (3 << 24) | 0xFFFFFF;
    Db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family, MapNumberAuto) "
                                 "SELECT DBCD, %1, 'ПОСЛЕДНИЙ', %2 FROM SYSINFO;"
                                 "INSERT INTO Patient (DBCD, CD, AreaCD) SELECT DBCD, %1, 3 FROM SYSINFO")
                      .arg(Top)
                      .arg((Year << 24) | 0xFFFFFF));
    const QString patientNumbers = QStringLiteral("SELECT CD & 16777215 FROM Id");
    const QString cardNumbers =
        QStringLiteral("SELECT MapNumberAuto & 16777215 FROM Id WHERE MapNumberAuto >> 24 = 26");
    // The lowest number above `after` that no card holds.
    const auto lowestFree = [&](const QString &numbers, qint32 after) {
        const QSet<qint32> held = Codes(numbers);
        qint32 n = after + 1;
        while (held.contains(n))
            ++n;
        return n;
    };
    const auto newNumber = [&] {
        const TZReply reply = Call(Petrov, ZDisp::MapNumberAuto_New, {QVariant::fromValue(quint8(Year))});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(ZDispOut(reply.Args, ZArg::MapNumberAuto_New::Code).toInt(), 0);
        return ZDispOut(reply.Args, ZArg::MapNumberAuto_New::NewNumber).toInt();
    };
    const qint32 first = NewCode(Petrov, 3), second = NewCode(Ivanov, 3);
    EXPECT_EQ(first & 0xFFFFFF, lowestFree(patientNumbers, 0));
    EXPECT_EQ(second & 0xFFFFFF, lowestFree(patientNumbers, first & 0xFFFFFF));
    const qint32 firstNumber = newNumber();
    EXPECT_EQ(firstNumber, (Year << 24) | lowestFree(cardNumbers, 0));
    EXPECT_EQ(newNumber(), (Year << 24) | lowestFree(cardNumbers, firstNumber & 0xFFFFFF));

    const qint32 dbcd = Scalar(QStringLiteral("SELECT DBCD FROM SYSINFO")).toInt();
    ASSERT_EQ(ZDispOut(Call(Admin, ZDisp::Patient_Delete, {dbcd, Top}).Args, ZArg::Patient_Delete::Code).toInt(), 0);
    const qint32 third = NewCode(Petrov, 3);
    EXPECT_FALSE(Codes(patientNumbers).contains(third & 0xFFFFFF));
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_FALSE(Codes(cardNumbers).contains(newNumber() & 0xFFFFFF));

    const QList<TPacketField> areaFields = KeyFields(Patient, {{"AreaCD", ftSmallint}});
    EXPECT_EQ(Save(Petrov, {{0, {KeyFields(Id), {{dkInsert, {}, {true, true}, {dbcd, third}}}}},
                            {1, {areaFields, {{dkInsert, {}, {true, true, true}, {dbcd, third, 3}}}}}}),
              QStringLiteral("0 "));
}

// A number is given once. A card stored just below the top of the patient
// numbers and a card number typed just below the top of its year; then the
// cards at the top saved and deleted. Through each step two sessions ask
// calls 4 and 5 in turn: every code and card number they get is one no
// card holds and no other answer gave, each saves once, and the card
// numbers given and saved are refused to any other card.
TEST_F(CardSave, ANumberIsGivenOnceAndSavesOnce)
{
    constexpr qint32 Year = 27, BelowTop = 0xFFFFFE, TopCode = (3 << 24) | 0xFFFFFF,
                     TopNumber = (Year << 24) | 0xFFFFFF;
    Db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family) SELECT DBCD, %1, 'ПРЕДПОСЛЕДНИЙ' FROM SYSINFO;"
                                 "INSERT INTO Patient (DBCD, CD, AreaCD) SELECT DBCD, %1, 3 FROM SYSINFO")
                      .arg((3 << 24) | BelowTop));
    struct TGiven
    {
        qint16 User;
        qint32 Code;
        qint32 CardNumber;
    };
    QList<TGiven> given, unsaved;
    const auto ask = [&] {
        for (int round = 0; round < 4; ++round)
            for (qint16 user : {Petrov, Ivanov})
                unsaved << TGiven{user, NewCode(user, 3), NewCardNumber(user, Year)};
        given << unsaved;
    };
    const auto saveGiven = [&] {
        for (const TGiven &g : std::as_const(unsaved))
            EXPECT_EQ(Save(g.User, NewCard(g.Code, 3, g.CardNumber)).toStdString(), "0 ")
                << g.Code << ", " << (g.CardNumber & 0xFFFFFF);
        unsaved.clear();
    };
    const struct
    {
        const char *Name;
        std::function<void()> Step;
    } steps[] = {
        {"a card number typed just below the top",
         [&] { EXPECT_EQ(Save(Petrov, NewCard(NewCode(Petrov, 3), 3, (Year << 24) | BelowTop)).toStdString(), "0 "); }},
        {"the cards at the top saved and deleted",
         [&] {
             saveGiven();
             for (const QVariant &cd :
                  Column(QStringLiteral("SELECT CD FROM Id WHERE CD = ? OR MapNumberAuto = ?"), {TopCode, TopNumber}))
                 EXPECT_EQ(Delete(Petrov, cd.toInt()), 0);
         }},
    };
    for (const auto &step : steps) {
        step.Step();
        ask();
        QSet<qint32> codes, cardNumbers;
        for (const TGiven &g : std::as_const(given)) {
            codes << (g.Code & 0xFFFFFF);
            cardNumbers << g.CardNumber;
        }
        EXPECT_EQ(codes.size(), given.size()) << step.Name;
        EXPECT_EQ(cardNumbers.size(), given.size()) << step.Name;
    }
    // Past the top: the codes and card numbers wrapped to the lowest ones.
    EXPECT_TRUE(std::any_of(given.cbegin(), given.cend(), [](const TGiven &g) { return (g.Code & 0xFFFFFF) < 1000; }));
    EXPECT_TRUE(
        std::any_of(given.cbegin(), given.cend(), [](const TGiven &g) { return (g.CardNumber & 0xFFFFFF) < 1000; }));

    // A card number given to the other session is free to it alone; one
    // given and saved, or given to the other session, goes to no other card.
    const TGiven ivanovs = unsaved.last();
    EXPECT_FALSE(CardNumberFree(Petrov, ivanovs.CardNumber));
    EXPECT_TRUE(CardNumberFree(Ivanov, ivanovs.CardNumber));
    const qint32 saved = given.at(1).CardNumber;
    EXPECT_FALSE(CardNumberFree(Petrov, saved));
    const QStringList before = CardRows();
    for (const qint32 number : {saved, ivanovs.CardNumber})
        EXPECT_EQ(Save(Petrov, NewCard(NewCode(Petrov, 3), 3, number)).toStdString(),
                  QStringLiteral("16385 Ошибка при сохранении данных: Номер регистрационной карты %1/27 уже занят")
                      .arg(number & 0xFFFFFF)
                      .toStdString());
    EXPECT_EQ(CardRows(), before);
    saveGiven();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT MapNumberAuto FROM Id WHERE MapNumberAuto > 0 "
                                    "GROUP BY MapNumberAuto HAVING COUNT(*) > 1)"))
                  .toInt(),
              0);
}

// Calls 4, 5, 6 and 21 run while saves wait: every statement they run
// reads the identification table through an index, at a first call, in
// turn and past the top, never the whole table.
TEST_F(CardSave, NewNumbersAreChosenThroughIndexes)
{
    constexpr qint32 Year = 26;
    Db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, MapNumberAuto) SELECT DBCD, %1, %2 FROM SYSINFO")
                      .arg((3 << 24) | 0xFFFFFF)
                      .arg((Year << 24) | 0xFFFFFF));
    QSet<QString> statements;
    sqlite3_trace_v2(
        Db.Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *texts, void *, void *sql) {
            static_cast<QSet<QString> *>(texts)->insert(QString::fromUtf8(static_cast<const char *>(sql)));
            return 0;
        },
        &statements);
    for (int i = 0; i < 3; ++i) {
        NewCode(Petrov, 3);
        CardNumberFree(Petrov, NewCardNumber(Ivanov, Year));
    }
    Call(Petrov, ZDisp::MapNumberAuto_Max, {QVariant::fromValue(quint8(Year))});
    sqlite3_trace_v2(Db.Handle(), 0, nullptr, nullptr);

    int read = 0;
    for (const QString &sql : std::as_const(statements)) {
        TVmSrQuery plan(Db.Handle(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (plan.Step()) {
            const QString step = plan.Value(3).toString();
            if (!step.startsWith(QStringLiteral("SCAN Id")) && !step.startsWith(QStringLiteral("SEARCH Id")))
                continue;
            ++read;
            EXPECT_TRUE(step.contains(QStringLiteral(" INDEX ")) && !step.startsWith(QStringLiteral("SCAN")))
                << sql.toStdString() << ": " << step.toStdString();
        }
    }
    EXPECT_GE(read, 4);
}

// A card's district is its code's top byte. A new card is saved with its
// patient row, whose district is its code's and one of the user's (for a
// user of every district, one of the registry's); a district changes only
// with the code, as the program moves a card. Anything else is refused
// with its cause and every row stays as stored; the program's roads save,
// also for a card stored with a district other than its code's.
TEST_F(CardSave, ACardsDistrictIsItsCodes)
{
    RestrictToDistrict3(Petrov);
    const TPatient own = PatientOf(3), other = PatientOf(3, 1), noDistrict = PatientOf(3, 2),
                   mismatched = PatientOf(3, 3);
    Db.ExecScript(QStringLiteral("UPDATE Patient SET AreaCD = NULL WHERE CD = %1;"
                                 "UPDATE Patient SET AreaCD = 2 WHERE CD = %2")
                      .arg(noDistrict.CD)
                      .arg(mismatched.CD));
    ASSERT_EQ(Open(Petrov, own), 0);
    for (const TPatient &patient : {other, noDistrict, mismatched})
        ASSERT_EQ(Open(Admin, patient), 0);
    const QList<TPacketField> areaFields = KeyFields(Patient, {{"AreaCD", ftSmallint}});
    // The patient row's district changed from `from` to `to`, on its code
    // or moved to another, or deleted and inserted again.
    const auto changed = [&](const TPatient &p, const QVariant &from, const QVariant &to, qint32 cd) {
        return QMap<qint32, TDeltaPacket>{
            {1, {areaFields, {{dkModify, {p.DBCD, p.CD, from}, {false, cd != p.CD, true}, {p.DBCD, cd, to}}}}}};
    };
    const auto reinserted = [&](const TPatient &p, qint32 from, qint32 to) {
        return QMap<qint32, TDeltaPacket>{
            {1,
             {areaFields,
              {{dkDelete, {p.DBCD, p.CD, from}, {}, {}}, {dkInsert, {}, {true, true, true}, {p.DBCD, p.CD, to}}}}}};
    };
    // Every row of the card moved to the code, its district set to `area`.
    const auto moved = [&](const TPatient &p, qint32 cd, qint32 area) {
        QMap<qint32, TDeltaPacket> packets = MovePackets(Db, p, cd, true);
        TDeltaPacket &patient = packets[1];
        patient.Fields << TPacketField{QStringLiteral("AreaCD"), ftSmallint};
        for (TDeltaChange &change : patient.Changes) {
            change.Orig << 3;
            change.Cur << area;
            change.Changed << true;
        }
        return packets;
    };
    const QString noPatientRow = QStringLiteral("Карта пациента с новым кодом сохраняется только вместе с разделом "
                                                "«Пациент», в котором указан ее район");
    const auto notItsCode = [](const QString &area, const QString &code) {
        return QStringLiteral("Район карты (%1) не совпадает с районом, для которого получен код пациента (%2)")
            .arg(area, code);
    };
    const auto notWithItsCode = [](const QString &after, const QString &before) {
        return QStringLiteral("Район пациента меняется только с переносом карты на новый код пациента (был %1, "
                              "выбран %2)")
            .arg(before, after);
    };
    const struct
    {
        const char *Name;
        qint16 User;
        std::function<QMap<qint32, TDeltaPacket>()> Packets;
        QString Answer;
    } refused[] = {
        {"a new card without its patient row", Petrov,
         [&] {
             return QMap<qint32, TDeltaPacket>{{0, NewCard(NewCode(Petrov, 3), 3)[0]}};
         },
         noPatientRow},
        {"a new card without a district", Petrov, [&] { return NewCard(NewCode(Petrov, 3), QVariant()); },
         notItsCode(QStringLiteral("не указан"), QStringLiteral("«Заречный»"))},
        {"a new card whose district is not its code's", Admin, [&] { return NewCard(NewCode(Admin, 3), 2); },
         notItsCode(QStringLiteral("«Ленинский»"), QStringLiteral("«Заречный»"))},
        {"a new card of a district outside his under his district's code", Petrov,
         [&] { return NewCard(NewCode(Petrov, 3), 1); },
         notItsCode(QStringLiteral("«Центральный»"), QStringLiteral("«Заречный»"))},
        {"a new card under a code of no district", Admin,
         [&] { return NewCard(NewCode(Admin, 0) | qint32(0xFF000000u), 0xFF); },
         QStringLiteral("Района с кодом 255 нет в справочнике районов")},
        {"a card moved to another district's code keeping its district", Admin,
         [&] { return moved(other, NewCode(Admin, 1), 3); },
         notItsCode(QStringLiteral("«Заречный»"), QStringLiteral("«Центральный»"))},
        {"a district changed on the code", Admin, [&] { return changed(other, 3, 2, other.CD); },
         notWithItsCode(QStringLiteral("«Ленинский»"), QStringLiteral("«Заречный»"))},
        {"a district changed to one outside his on the code", Petrov, [&] { return changed(own, 3, 1, own.CD); },
         notWithItsCode(QStringLiteral("«Центральный»"), QStringLiteral("«Заречный»"))},
        {"a district changed by the patient row deleted and inserted again", Admin,
         [&] { return reinserted(other, 3, 1); },
         notWithItsCode(QStringLiteral("«Центральный»"), QStringLiteral("«Заречный»"))},
        {"a district given on the code to a card without one", Admin,
         [&] { return changed(noDistrict, QVariant(), 3, noDistrict.CD); },
         notWithItsCode(QStringLiteral("«Заречный»"), QStringLiteral("не указан"))},
        {"a code's own district given to a card stored with another", Admin,
         [&] { return changed(mismatched, 2, 3, mismatched.CD); },
         notWithItsCode(QStringLiteral("«Заречный»"), QStringLiteral("«Ленинский»"))},
    };
    const QStringList before = CardRows();
    for (const auto &c : refused) {
        const QString answer = Save(c.User, c.Packets());
        EXPECT_EQ(answer.toStdString(), ("16385 Ошибка при сохранении данных: " + c.Answer).toStdString()) << c.Name;
        EXPECT_EQ(CardRows(), before) << c.Name;
    }

    // The program's roads: a new card, one in a district of another local
    // registry, a card moved to another district, the identification
    // editor's birth date and sex, and a card stored with a district other
    // than its code's saved as it is.
    const auto birth = [&](const TPatient &p) {
        const QList<TPacketField> fields = KeyFields(Patient, {{"BirthSDate", ftSmallint}, {"Sex", ftSmallint}});
        const QVariant day = Scalar(QStringLiteral("SELECT BirthSDate FROM Patient WHERE CD = ?"), {p.CD});
        const QVariant sex = Scalar(QStringLiteral("SELECT Sex FROM Patient WHERE CD = ?"), {p.CD});
        return QMap<qint32, TDeltaPacket>{{1,
                                           {fields,
                                            {{dkModify,
                                              {p.DBCD, p.CD, day, sex},
                                              {false, false, true, true},
                                              {p.DBCD, p.CD, day.toInt() + 1, sex}}}}}};
    };
    const struct
    {
        const char *Name;
        qint16 User;
        std::function<QMap<qint32, TDeltaPacket>()> Packets;
    } saved[] = {
        {"a new card", Petrov, [&] { return NewCard(NewCode(Petrov, 3), 3); }},
        {"a new card of another local registry's district", Admin, [&] { return NewCard(NewCode(Admin, 7), 7); }},
        {"a card moved to another district", Admin, [&] { return moved(other, NewCode(Admin, 2), 2); }},
        {"birth date and sex", Petrov, [&] { return birth(own); }},
        {"a card stored with a district other than its code's", Admin, [&] { return birth(mismatched); }},
    };
    for (const auto &c : saved)
        EXPECT_EQ(Save(c.User, c.Packets()).toStdString(), "0 ") << c.Name;
}

// A save writes no code its reference does not store: each is refused
// naming the reference and the code, and nothing of the save is written,
// while a stored code is taken (a drug's, of its vocabulary or of the
// supplement). A code a row held before the save, which
// its reference lacks (older data), does not stop a save of other columns.
TEST_F(CardSave, ACodeWrittenAnewNamesARowOfItsReference)
{
    const TPatient p = PatientOf(3);
    ASSERT_EQ(Open(Admin, p), 0);
    const auto write = [&](const TVmSrCardTable &table, const QString &column, const QVariant &code) {
        const QVariant stored = Scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE DBCD = ? AND CD = ?").arg(column, table.Table), {p.DBCD, p.CD});
        const TDeltaChange change{dkModify, {p.DBCD, p.CD, stored}, {false, false, true}, {p.DBCD, p.CD, code}};
        return Save(Admin, {{table.TableNo, {KeyFields(table, {{column, ftSmallint}}), {change}}}});
    };
    const struct
    {
        const TVmSrCardTable &Table;
        const char *Column;
        const char *RefTable;
        const char *RefName;
        qint32 Absent;
    } columns[] = {
        {Patient, "SubAreaCD", "SUBAREA", "НАСЕЛЕННЫЕ ПУНКТЫ", 9999},
        {Patient, "ObserverCD", "OBSORG", "НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ", 9998},
        {Id, "PolicyCompanyCD", "POLCOMP", "СТРАХОВЫЕ КОМПАНИИ", 9997},
    };
    for (const auto &c : columns) {
        const QString column = QString::fromLatin1(c.Column);
        const QStringList before = CardRows();
        EXPECT_EQ(write(c.Table, column, c.Absent),
                  QStringLiteral("16385 Ошибка при сохранении данных: В справочнике «%1» нет строки с кодом %2, а на "
                                 "нее ссылаются карты пациентов")
                      .arg(QString::fromUtf8(c.RefName))
                      .arg(c.Absent))
            << c.Column;
        EXPECT_EQ(CardRows(), before) << c.Column;
        const QVariant stored = Scalar(QStringLiteral("SELECT MAX(CD) FROM %1").arg(QLatin1String(c.RefTable)));
        ASSERT_FALSE(stored.isNull()) << c.RefTable;
        EXPECT_EQ(write(c.Table, column, stored).toStdString(), "0 ") << c.Column;
    }

    // A drug names the supplement's rows from its first code on; below it,
    // the drug vocabulary's codes.
    const TVmSrCardTable &prep = *ZVmSrCardTable(7);
    const auto addDrug = [&](qint16 row, qint32 code) {
        const TDeltaChange insert{dkInsert, {}, {true, true, true, true}, {p.DBCD, p.CD, row, code}};
        return Save(Admin, {{prep.TableNo, {KeyFields(prep, {{"PrepCD", ftSmallint}}), {insert}}}}).toStdString();
    };
    EXPECT_EQ(addDrug(900, 5), "0 ");
    EXPECT_EQ(addDrug(901, 16999), "16385 Ошибка при сохранении данных: В справочнике «ПРЕПАРАТЫ (дополнение)» нет "
                                   "строки с кодом 16999, а на нее ссылаются карты пациентов");

    Db.ExecScript(QStringLiteral("UPDATE Patient SET SubAreaCD = 9999 WHERE CD = %1").arg(p.CD));
    EXPECT_EQ(write(Patient, QStringLiteral("ObserverCD"), Scalar(QStringLiteral("SELECT MIN(CD) FROM OBSORG")))
                  .toStdString(),
              "0 ");
}

// The rows a save leaves are judged whole, against each row as stored
// before the save: a code written by one change of a row and carried on by
// another that gives the row another key, in every column that holds a
// reference's codes, and a supplementary value whose kind changes to name
// a treating doctor, are each refused naming the reference, and nothing is
// written. A row that keeps an old code its reference lacks is renumbered
// as before, and a row renumbered onto a key the card holds is refused as
// an insert on it is.
TEST_F(CardSave, TheRowsASaveLeavesAreJudgedAgainstTheRowsAsStoredBefore)
{
    const TPatient p = PatientOf(3);
    ASSERT_EQ(Open(Admin, p), 0);
    const QString refused = QStringLiteral("16385 Ошибка при сохранении данных: В справочнике «%1» нет строки с "
                                           "кодом %2, а на нее ссылаются карты пациентов");
    // Row 900 of the table holding the code.
    const auto storeRow = [&](const TVmSrCardTable &table, const QString &column, const QVariant &code) {
        Db.ExecScript(QStringLiteral("INSERT INTO %1 (DBCD, PatientCD, %2, %3) VALUES (%4, %5, 900, %6)")
                          .arg(table.Table, table.Key.last(), column)
                          .arg(p.DBCD)
                          .arg(p.CD)
                          .arg(code.isNull() ? QStringLiteral("NULL") : code.toString()));
    };
    // Its code written anew, then the row given key 901 by a second change.
    const auto twoChanges = [&](const TVmSrCardTable &table, const QString &column, const QVariant &stored,
                                const QVariant &written) {
        const TDeltaChange write{
            dkModify, {p.DBCD, p.CD, 900, stored}, {false, false, false, true}, {p.DBCD, p.CD, 900, written}};
        const TDeltaChange renumber{
            dkModify, {p.DBCD, p.CD, 900, written}, {false, false, true, false}, {p.DBCD, p.CD, 901, written}};
        return Save(Admin, {{table.TableNo, {KeyFields(table, {{column, ftSmallint}}), {write, renumber}}}});
    };
    const struct
    {
        qint32 TableNo;
        const char *Column;
        const char *RefName;
        qint32 Absent;
    } columns[] = {
        {3, "OperWhere", "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ", 9999},
        {3, "OperWho", "ХИРУРГИ", 9999},
        {4, "RayWhere", "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ", 9999},
        {5, "ChemWhere", "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ", 9999},
        {6, "HormWhere", "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ", 9999},
        {10, "SendOrg", "НАПРАВЛЯЮЩИЕ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИИ", 9999},
        {10, "Section", "ОТДЕЛЕНИЯ СТАЦИОНАРА", 9999},
        {7, "PrepCD", "ПРЕПАРАТЫ (дополнение)", 16999},
        {13, "TestLab", "ЛАБОРАТОРИИ", 9999},
        {14, "ResLab", "ЛАБОРАТОРИИ", 9999},
    };
    for (const auto &c : columns) {
        const TVmSrCardTable &table = *ZVmSrCardTable(c.TableNo);
        const QString column = QString::fromLatin1(c.Column);
        storeRow(table, column, QVariant());
        const QStringList before = CardRows();
        EXPECT_EQ(twoChanges(table, column, QVariant(), c.Absent).toStdString(),
                  refused.arg(QString::fromUtf8(c.RefName)).arg(c.Absent).toStdString())
            << c.Column;
        EXPECT_EQ(CardRows(), before) << c.Column;
        Db.ExecScript(QStringLiteral("DELETE FROM %1 WHERE PatientCD = %2 AND %3 = 900")
                          .arg(table.Table)
                          .arg(p.CD)
                          .arg(table.Key.last()));
    }
    // An old code the reference lacks stays with its row through both changes.
    const TVmSrCardTable &oper = *ZVmSrCardTable(3);
    storeRow(oper, QStringLiteral("OperWhere"), 9999);
    EXPECT_EQ(twoChanges(oper, QStringLiteral("OperWhere"), 9999, 9999).toStdString(), "0 ");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT OperWhere FROM Oper WHERE PatientCD = ? AND OperCD = 901"), {p.CD}),
              QVariant(9999));

    // A supplementary value of another kind, then made a treating doctor.
    const TVmSrCardTable &zdata = *ZVmSrCardTable(11);
    const qint32 ds = FirstDiagnosis(p);
    const QList<TPacketField> zFields = KeyFields(zdata, {{"ZValue", ftInteger}});
    const TDeltaChange otherKind{dkInsert, {}, QList<bool>(7, true), {p.DBCD, p.CD, ds, 0, 0, 2, 9999}};
    ASSERT_EQ(Save(Admin, {{zdata.TableNo, {zFields, {otherKind}}}}).toStdString(), "0 ");
    const QStringList before = CardRows();
    const TDeltaChange doctor{dkModify,
                              {p.DBCD, p.CD, ds, 0, 0, 2, 9999},
                              {false, false, false, false, false, true, false},
                              {p.DBCD, p.CD, ds, 0, 0, 1, 9999}};
    EXPECT_EQ(Save(Admin, {{zdata.TableNo, {zFields, {doctor}}}}).toStdString(),
              refused.arg(QStringLiteral("ЛЕЧАЩИЕ ВРАЧИ")).arg(9999).toStdString());
    EXPECT_EQ(CardRows(), before);

    // Onto a key the card holds, as an insert on it.
    const TVmSrCardTable &prep = *ZVmSrCardTable(7);
    Db.ExecScript(QStringLiteral("INSERT INTO Prep (DBCD, PatientCD, CD) VALUES (%1, %2, 910), (%1, %2, 911)")
                      .arg(p.DBCD)
                      .arg(p.CD));
    const QStringList held = CardRows();
    const TDeltaChange onto{dkModify, {p.DBCD, p.CD, 910}, {false, false, true}, {p.DBCD, p.CD, 911}};
    EXPECT_EQ(Save(Admin, {{prep.TableNo, {KeyFields(prep), {onto}}}}).toStdString(),
              QStringLiteral("16385 Ошибка при сохранении данных: Запись с таким ключом уже есть (DBCD = %1, "
                             "PatientCD = %2, CD = 911)")
                  .arg(p.DBCD)
                  .arg(p.CD)
                  .toStdString());
    EXPECT_EQ(CardRows(), held);
}

// A save whose session the server ends while it runs (a restart elsewhere,
// an administrator's close) stores nothing and answers the end: the delete
// mode, which no longer waits for it, finds no card changed under it.
TEST_F(CardSave, ASaveWhoseSessionEndsWhileItRunsStoresNothingAndAnswersTheEnd)
{
    const QString end = QStringLiteral("Сеанс завершен: выполнен вход с другого компьютера");
    const qint32 cd = NewCode(Petrov, 3);
    QMap<qint32, TDeltaPacket> card = NewCard(cd, 3);
    TDeltaPacket diagnoses{KeyFields(Ds), {}};
    for (qint16 ds = 1; ds <= 3; ++ds)
        diagnoses.Changes << TDeltaChange{dkInsert, {}, {true, true, true}, {Dbcd(), cd, ds}};
    card.insert(Ds.TableNo, diagnoses);
    const QStringList before = CardRows();
    As(Ivanov);
    qint32 mode = -1;
    OnStatement(
        [&] {
            Dispatcher.EndByServer(As(Petrov), TVmSrSession::TEndReason::Restarted, end);
            mode = ZDispOut(ZDisp::DeleteMode_On, Call(Ivanov, ZDisp::DeleteMode_On, {}).Args, ZArgAny::Code).toInt();
        },
        QStringLiteral("INSERT INTO Ds"));
    EXPECT_EQ(Save(Petrov, card).toStdString(), (QStringLiteral("8 ") + end).toStdString());
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(CardRows(), before);
}

// A save that meets its session's end before its checks answers the end,
// whatever check the end made fail: the new codes it gave back, the edit
// lock it freed.
TEST_F(CardSave, ASaveMetByItsSessionsEndAnswersTheEndWhateverCheckRefusesIt)
{
    const QString end = QStringLiteral("Сеанс закрыт администратором: конец смены");
    const TPatient open = PatientOf(3);
    const struct
    {
        const char *Name;
        std::function<QMap<qint32, TDeltaPacket>()> Card;
    } cases[] = {
        {"a new card", [&] { return NewCard(NewCode(Petrov, 3), 3); }},
        {"a diagnosis added to a card open for editing",
         [&] {
             EXPECT_EQ(Open(Petrov, open), 0);
             return QMap<qint32, TDeltaPacket>{
                 {Ds.TableNo, {KeyFields(Ds), {{dkInsert, {}, {true, true, true}, {open.DBCD, open.CD, 900}}}}}};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TVmSrSession &petrov = As(Petrov);
        petrov.LogIn(Petrov, petrov.Rights());
        const QMap<qint32, TDeltaPacket> card = c.Card();
        const QStringList before = CardRows();
        OnStatement([&] { Dispatcher.EndByServer(petrov, TVmSrSession::TEndReason::ClosedByAdmin, end); },
                    QStringLiteral("pragma_table_info"));
        EXPECT_EQ(Save(Petrov, card).toStdString(), (QStringLiteral("8 ") + end).toStdString());
        EXPECT_TRUE(petrov.EndTold());
        EXPECT_EQ(CardRows(), before);
    }
}

// A delete whose session ends while it runs deletes nothing and answers the
// end, as a save does.
TEST_F(CardSave, ADeleteWhoseSessionEndsWhileItRunsDeletesNothing)
{
    const QString end = QStringLiteral("Сеанс завершен: выполнен вход с другого компьютера");
    const TPatient card = PatientOf(3);
    const QStringList before = CardRows();
    OnStatement([&] { Dispatcher.EndByServer(As(Petrov), TVmSrSession::TEndReason::Restarted, end); },
                QStringLiteral("DELETE FROM"));
    const TZReply reply = Call(Petrov, ZDisp::Patient_Delete, {card.DBCD, card.CD});
    EXPECT_EQ(ZDispOut(ZDisp::Patient_Delete, reply.Args, ZArgAny::Code).toInt(), 8);
    EXPECT_EQ(ZDispOut(ZDisp::Patient_Delete, reply.Args, ZArgAny::Text).toString().toStdString(), end.toStdString());
    EXPECT_EQ(CardRows(), before);
}

// An end waits for a commit under way, so a save that found its session
// running is stored before the end completes, never after it: the end,
// sent from another thread as the commit starts, sees the card stored.
TEST_F(CardSave, AnEndWaitsForTheSaveCommitUnderWay)
{
    const qint32 cd = NewCode(Petrov, 3);
    sqlite3 *opened = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().toUtf8().constData(), &opened, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> reader(opened, sqlite3_close);
    const auto storedCards = [&] {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(reader.get(), "SELECT COUNT(*) FROM Id WHERE CD = ?", -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, cd);
        const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    };
    TVmSrSession &petrov = As(Petrov);
    std::future<int> storedAtEnd;
    OnStatement(
        [&] {
            storedAtEnd = std::async(std::launch::async, [&] {
                Dispatcher.EndByServer(petrov, TVmSrSession::TEndReason::ClosedByAdmin,
                                       QStringLiteral("Сеанс закрыт администратором"));
                return storedCards();
            });
            // An end that did not wait for the commit would complete here.
            storedAtEnd.wait_for(std::chrono::milliseconds(500));
        },
        QStringLiteral("COMMIT"));
    EXPECT_EQ(Save(Petrov, NewCard(cd, 3)).toStdString(), "0 ");
    ASSERT_TRUE(storedAtEnd.valid());
    EXPECT_EQ(storedAtEnd.get(), 1);
}

// What a call takes after its session was ended under it (a card's edit
// lock, a card number) is freed as the call ends, not when its connection
// closes.
TEST_F(CardSave, WhatACallTakesAfterItsSessionEndedIsFreedWhenItEnds)
{
    const auto endedDuring = [&](qint16 user, const std::function<void()> &call) {
        TVmSrSession &session = As(user);
        OnStatement([&] {
            Dispatcher.EndByServer(session, TVmSrSession::TEndReason::ClosedByAdmin,
                                   QStringLiteral("Сеанс закрыт администратором"));
        });
        call();
        EXPECT_EQ(session.EndReason(), TVmSrSession::TEndReason::ClosedByAdmin);
    };
    const TPatient card = PatientOf(3);
    endedDuring(Admin, [&] { EXPECT_EQ(Open(Admin, card), 0); });
    EXPECT_EQ(Open(Ivanov, card), 0);

    qint32 number = 0;
    endedDuring(Petrov, [&] { number = NewCardNumber(Petrov, 26); });
    EXPECT_TRUE(CardNumberFree(Ivanov, number));
}

} // namespace
