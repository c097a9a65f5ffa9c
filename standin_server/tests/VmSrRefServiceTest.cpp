// Reference saves (10, 350) keep the rows that something refers to: in
// every reference that cards, accounts, population rows, districts, treating
// doctors, the system data or templates refer to, a changed code or a deleted
// row in use refuses the whole save, naming what refers to it, and leaves
// every table as stored; the question whether a row may go (11, 351) answers
// for the cards, which its refusal names, while the reference window's own
// changes (a new row, a new name, an unused row deleted) are saved. A save
// is judged by the rows it leaves: none of them names a row that is not
// stored, whatever the order of its changes. Population rows of zeros keep
// no district: they come and go with it. A district takes only a code that
// a patient's code can carry.
#include "StandinLoginClient.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrPopService.h"
#include "standin_server/VmSrProvider.h"
#include "testing/QueryRowTexts.h"
#include "testing/StandinServiceFixture.h"
#include <sqlite3.h>

namespace {

constexpr qint16 Ivanov = 2; // may edit references

struct TRefCase
{
    qint32 DispId;
    qint32 RefNo;
    const char *Table;
    const char *Rows;     // the condition that keeps to the reference's rows
    const char *InUseSql; // the code of a row something refers to
};

// Every table of the registry as its rows' texts.
std::map<QString, QStringList> Everything(TVmSrTestRegistry &registry)
{
    std::map<QString, QStringList> tables;
    for (const QString &table : registry.Texts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        TVmSrQuery rows(registry.Db.Handle(), QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        tables[table] = ZQueryRowTexts(rows);
    }
    return tables;
}

// A save's refusal; empty when it was saved.
QString Refusal(TVmSrTestRegistry &registry, qint16 user, qint32 dispId, const QVariantList &args)
{
    const TZReply reply = registry.Call(user, dispId, args);
    EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
    return ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt() == 0
               ? QString()
               : ZDispOut(dispId, reply.Args, ZArgAny::Text).toString();
}

void DeleteModeOn(TVmSrTestRegistry &registry)
{
    ASSERT_EQ(
        ZDispOut(ZDisp::DeleteMode_On, registry.Call(Ivanov, ZDisp::DeleteMode_On, {}).Args, ZArgAny::Code).toInt(), 0);
}

class RefService : public StandinServiceFixture
{
protected:
    RefService() : StandinServiceFixture(100) {}

    std::map<QString, QStringList> Everything() { return ::Everything(*this); }

    // The stored row of a code as the reference's provider gives it.
    TDataPacket Row(const TRefCase &c, qint32 code)
    {
        TVmSrQuery query(Db.Handle(),
                         QStringLiteral("SELECT * FROM %1 WHERE %2 AND CD = ?").arg(c.Table, QLatin1String(c.Rows)));
        query.Bind(1, code);
        return TDataPacket::Decode(ZVmSrQueryPacket(query, -1, TVmSrLimits(), {QStringLiteral("CD")}));
    }

    // The save's refusal; empty when it was saved.
    QString Save(const TRefCase &c, const QList<TPacketField> &fields, const TDeltaChange &change)
    {
        return Refusal(*this, Ivanov, c.DispId, {c.RefNo, TDeltaPacket{fields, {change}}.Encode()});
    }

    // Whether the row may go, as the reference window asks before it deletes.
    bool MayGo(const TRefCase &c, qint32 code)
    {
        if (c.DispId == ZDisp::RefUserZRef_Apply) {
            const TZReply reply = Call(Ivanov, ZDisp::RefUserZRef_Delete, {c.RefNo, code});
            return ZDispOut(ZDisp::RefUserZRef_Delete, reply.Args, ZArgAny::Code).toInt() == 0;
        }
        const TZReply reply = Call(Ivanov, ZDisp::RefUser_CanDelete, {c.RefNo, code});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return reply.Result.toBool();
    }

    static TDeltaChange Modify(const TDataPacket &row, const QString &field, const QVariant &value)
    {
        TDeltaChange change{dkModify, row.Rows.at(0), QList<bool>(row.Fields.size(), false), row.Rows.at(0)};
        const int i = PacketFieldIndex(row.Fields, field);
        change.Changed[i] = true;
        change.Cur[i] = value;
        return change;
    }
};

const TRefCase Cases[] = {
    {ZDisp::RefUser_Apply, 1, "POLCOMP", "1 = 1", "SELECT MIN(PolicyCompanyCD) FROM Id"},
    {ZDisp::RefUser_Apply, 2, "AREA", "1 = 1", "SELECT MIN(AreaCD) FROM Patient"},
    {ZDisp::RefUser_Apply, 3, "SUBAREA", "1 = 1", "SELECT MIN(SubAreaCD) FROM Patient"},
    {ZDisp::RefUser_Apply, 4, "OBSORG", "1 = 1", "SELECT MIN(ObserverCD) FROM Patient"},
    {ZDisp::RefUser_Apply, 5, "MEDORG", "1 = 1", "SELECT MIN(OperWhere) FROM Oper WHERE OperWhere > 0"},
    {ZDisp::RefUser_Apply, 6, "SURGDOC", "1 = 1", "SELECT MIN(OperWho) FROM Oper WHERE OperWho > 0"},
    {ZDisp::RefUser_Apply, 7, "SENDORG", "1 = 1", "SELECT MIN(SendOrg) FROM Hosp"},
    {ZDisp::RefUser_Apply, 8, "ZSECTION", "1 = 1", "SELECT MIN(Section) FROM Hosp"},
    {ZDisp::RefUser_Apply, 9, "USERPREP", "1 = 1",
     "SELECT MIN(PrepCD) FROM Prep WHERE PrepCD IN (SELECT CD FROM USERPREP)"},
    {ZDisp::RefUser_Apply, 12, "ZLOCDB", "1 = 1", "SELECT MIN(LocDBCD) FROM AREA"},
    {ZDisp::RefUser_Apply, 20, "ZLAB", "1 = 1", "SELECT MIN(TestLab) FROM ZIGX"},
    {ZDisp::RefUserZRef_Apply, 1, "ZREF", "RefCD = 1", "SELECT MIN(ZValue) FROM ZData WHERE RefCD = 1"},
};

// A column that refers to a reference, the rows of its table that may, and
// whose they are in the refusal.
struct THolderCase
{
    TRefCase Ref;
    const char *Table;
    const char *Column;
    const char *Rows;
    const char *Holders;
};

const THolderCase Holders[] = {
    {Cases[0], "Id", "PolicyCompanyCD", "1 = 1", "карты пациентов"},
    {Cases[1], "Patient", "AreaCD", "1 = 1", "карты пациентов"},
    {Cases[1], "USERAREA", "AreaCd", "1 = 1", "доступные районы пользователей"},
    {Cases[1], "POPDATA", "AreaCd", "AreaCd <> 0", "данные о численности населения"},
    {Cases[2], "Patient", "SubAreaCD", "1 = 1", "карты пациентов"},
    {Cases[3], "Patient", "ObserverCD", "1 = 1", "карты пациентов"},
    {Cases[4], "Oper", "OperWhere", "1 = 1", "карты пациентов"},
    {Cases[4], "Ray", "RayWhere", "1 = 1", "карты пациентов"},
    {Cases[4], "Chem", "ChemWhere", "1 = 1", "карты пациентов"},
    {Cases[4], "Horm", "HormWhere", "1 = 1", "карты пациентов"},
    {Cases[5], "Oper", "OperWho", "1 = 1", "карты пациентов"},
    {Cases[6], "Hosp", "SendOrg", "1 = 1", "карты пациентов"},
    {Cases[7], "Hosp", "Section", "1 = 1", "карты пациентов"},
    {Cases[8], "Prep", "PrepCD", "PrepCD >= 16384", "карты пациентов"}, // below: the drug vocabulary's own
    {Cases[9], "AREA", "LocDBCD", "1 = 1", "районы"},
    {Cases[9], "ZREF", "LocDBCD", "1 = 1", "лечащие врачи"},
    {Cases[9], "SYSINFO", "LocDBCD", "1 = 1", "системные данные"},
    {Cases[10], "ZIGX", "TestLab", "1 = 1", "карты пациентов"},
    {Cases[10], "ZIGXRES", "ResLab", "1 = 1", "карты пациентов"},
    {Cases[11], "ZData", "ZValue", "RefCD = 1", "карты пациентов"},
    {{ZDisp::RefUser_Apply, 18, "ZTMPS", "Tp = 3", ""},
     "ZTMPS",
     "SuppInfo",
     "Tp = 4",
     "шаблоны аналитических кросс-таблиц"},
};

} // namespace

// A new row that one column comes to refer to stays, and the save's refusal
// names what refers to it; the question before a deletion refuses only for
// the cards, as its refusal speaks of patients.
TEST_F(RefService, EveryColumnThatRefersToARowKeepsIt)
{
    DeleteModeOn(*this);
    for (const THolderCase &h : Holders) {
        const TRefCase &c = h.Ref;
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(h.Table), QLatin1String(h.Column)).toStdString());
        const TDataPacket first = Row(
            c, Scalar(QStringLiteral("SELECT MIN(CD) FROM %1 WHERE %2").arg(c.Table, QLatin1String(c.Rows))).toInt());
        ASSERT_EQ(first.Rows.size(), 1);
        const qint32 fresh = Scalar(QStringLiteral("SELECT MAX(CD) + 1 FROM %1").arg(c.Table)).toInt();
        QVariantList row = first.Rows.at(0);
        row[PacketFieldIndex(first.Fields, QStringLiteral("CD"))] = fresh;
        ASSERT_EQ(Save(c, first.Fields, TDeltaChange{dkInsert, {}, QList<bool>(row.size(), true), row}), QString());
        EXPECT_TRUE(MayGo(c, fresh));

        // A row of the holder comes to refer to the new row (a new district's
        // population row of zeros gives way to it).

        TVmSrQuery refer(Db.Handle(), QStringLiteral("UPDATE OR REPLACE %1 SET %2 = ? WHERE rowid = (SELECT MIN(rowid) "
                                                     "FROM %1 WHERE %3)")
                                          .arg(QLatin1String(h.Table), QLatin1String(h.Column), QLatin1String(h.Rows)));
        refer.Bind(1, fresh);
        refer.Exec();
        ASSERT_EQ(sqlite3_changes(Db.Handle()), 1);

        const auto before = Everything();
        EXPECT_EQ(MayGo(c, fresh), QLatin1String(h.Holders) != QLatin1String("карты пациентов"));
        const TDataPacket stored = Row(c, fresh);
        const QString deleted = Save(c, stored.Fields, TDeltaChange{dkDelete, stored.Rows.at(0), {}, {}});
        EXPECT_TRUE(deleted.contains(QStringLiteral("Строку справочника с кодом %1 удалить невозможно: на нее "
                                                    "ссылаются %2")
                                         .arg(fresh)
                                         .arg(QString::fromUtf8(h.Holders))))
            << deleted.toStdString();
        const QString changed = Save(c, stored.Fields, Modify(stored, QStringLiteral("CD"), fresh + 1));
        EXPECT_TRUE(changed.contains(QString::fromUtf8(h.Holders))) << changed.toStdString();
        EXPECT_TRUE(Everything() == before);
    }
}

TEST_F(RefService, RowsInUseKeepTheirCodesAndStayWhileTheWindowsChangesAreSaved)
{
    DeleteModeOn(*this);
    for (const TRefCase &c : Cases) {
        SCOPED_TRACE(c.Table);
        const qint32 inUse = Scalar(QLatin1String(c.InUseSql)).toInt();
        ASSERT_GT(inUse, 0);
        const TDataPacket used = Row(c, inUse);
        ASSERT_EQ(used.Rows.size(), 1);
        const qint32 free = Scalar(QStringLiteral("SELECT MAX(CD) + 100 FROM %1").arg(c.Table)).toInt();

        const auto before = Everything();
        const QString changed = Save(c, used.Fields, Modify(used, QStringLiteral("CD"), free));
        EXPECT_TRUE(
            changed.contains(QStringLiteral("Код строки справочника изменить нельзя (%1 на %2)").arg(inUse).arg(free)))
            << changed.toStdString();
        const QString deleted = Save(c, used.Fields, TDeltaChange{dkDelete, used.Rows.at(0), {}, {}});
        EXPECT_TRUE(deleted.contains(
            QStringLiteral("Строку справочника с кодом %1 удалить невозможно: на нее ссылаются %2")
                .arg(inUse)
                .arg(c.RefNo == 12 && c.DispId == ZDisp::RefUser_Apply ? "районы" : "карты пациентов")))
            << deleted.toStdString();
        EXPECT_TRUE(Everything() == before);

        // What the reference window sends: a new row, a new name, an unused row deleted.
        QVariantList fresh = used.Rows.at(0);
        fresh[PacketFieldIndex(used.Fields, QStringLiteral("CD"))] = free;
        fresh[PacketFieldIndex(used.Fields, QStringLiteral("Name"))] = QStringLiteral("Новая строка");
        EXPECT_EQ(Save(c, used.Fields, TDeltaChange{dkInsert, {}, QList<bool>(fresh.size(), true), fresh}), QString());
        EXPECT_EQ(Save(c, used.Fields, Modify(used, QStringLiteral("Name"), QStringLiteral("Другое название"))),
                  QString());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM %1 WHERE %2 AND CD = ?").arg(c.Table, QLatin1String(c.Rows)),
                         {inUse}),
                  QStringLiteral("Другое название"));
        const TDataPacket added = Row(c, free);
        ASSERT_EQ(added.Rows.size(), 1);
        EXPECT_EQ(Save(c, added.Fields, TDeltaChange{dkDelete, added.Rows.at(0), {}, {}}), QString());
        EXPECT_TRUE(Row(c, free).Rows.isEmpty());
    }
}

// A new district gets population rows of zeros in every stored year, of
// each sex the year's rows have, as a new year gives every district: its
// population can be typed. They keep no district and go with it; a row with
// any figure keeps it, and the save, not the question about the cards, says
// so.
TEST_F(RefService, PopulationRowsOfZerosComeAndGoWithTheirDistrict)
{
    DeleteModeOn(*this);
    const TRefCase &districts = Cases[1];
    constexpr qint32 Mistake = 20;
    // A stored year whose rows have one sex only.
    ASSERT_EQ(Refusal(*this, Ivanov, ZDisp::PopYear_Add, {2039}), QString());
    Db.ExecScript(QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2039 AND Sex = 2"));
    const QString sexesOfYears =
        QStringLiteral("SELECT DISTINCT Year_ || '/' || Sex FROM POPDATA WHERE AreaCd <> %1 ORDER BY 1").arg(Mistake);
    const QStringList expected = Texts(sexesOfYears);
    ASSERT_GE(expected.size(), 3);
    const TDataPacket first = Row(districts, 1);
    QVariantList row = first.Rows.at(0);
    row[PacketFieldIndex(first.Fields, QStringLiteral("CD"))] = Mistake;
    ASSERT_EQ(Save(districts, first.Fields, TDeltaChange{dkInsert, {}, QList<bool>(row.size(), true), row}), QString());
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT Year_ || '/' || Sex FROM POPDATA WHERE AreaCd = %1 AND %2 AND SDate = %3 AND "
                             "AddSDate = %3 AND UserCd = %4 AND AddUserCd = %4 ORDER BY 1")
                  .arg(Mistake)
                  .arg(ZVmSrPopRowEmptySql())
                  .arg(ZVmSrToday())
                  .arg(Ivanov)),
        expected);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM POPDATA WHERE AreaCd = %1").arg(Mistake)).toInt(),
              expected.size());
    ASSERT_EQ(Refusal(*this, Ivanov, ZDisp::PopYear_Add, {2040}), QString());
    const QString rowsOfMistake = QStringLiteral("SELECT COUNT(*) FROM POPDATA WHERE AreaCd = %1").arg(Mistake);
    ASSERT_EQ(Scalar(rowsOfMistake + QStringLiteral(" AND Year_ = 2040")).toInt(), 2);
    const auto figure = [this](qint32 value) {
        TVmSrQuery set(Db.Handle(), QStringLiteral("UPDATE POPDATA SET G_40 = ? WHERE AreaCd = ? AND Sex = 2"));
        set.Bind(1, value).Bind(2, Mistake);
        set.Exec();
    };
    const TDataPacket stored = Row(districts, Mistake);
    const TDeltaChange deletion{dkDelete, stored.Rows.at(0), {}, {}};

    figure(1);
    EXPECT_TRUE(MayGo(districts, Mistake));
    const auto before = Everything();
    EXPECT_TRUE(Save(districts, stored.Fields, deletion)
                    .contains(QStringLiteral("Строку справочника с кодом %1 удалить невозможно: на нее ссылаются "
                                             "данные о численности населения")
                                  .arg(Mistake)));
    EXPECT_TRUE(Everything() == before);

    figure(0);
    EXPECT_TRUE(MayGo(districts, Mistake));
    const QString others =
        QStringLiteral("SELECT * FROM POPDATA WHERE AreaCd <> %1 ORDER BY Year_, AreaCd, Sex").arg(Mistake);
    TVmSrQuery othersBefore(Db.Handle(), others);
    const QStringList kept = ZQueryRowTexts(othersBefore);
    EXPECT_EQ(Save(districts, stored.Fields, deletion), QString());
    EXPECT_TRUE(Row(districts, Mistake).Rows.isEmpty());
    EXPECT_EQ(Scalar(rowsOfMistake).toInt(), 0);
    TVmSrQuery othersAfter(Db.Handle(), others);
    EXPECT_EQ(ZQueryRowTexts(othersAfter), kept);
}

// The server gives a new district no code that a patient's code cannot
// carry.
TEST_F(RefService, TheDistrictsCounterEndsWithTheLastCodeACardCarries)
{
    Db.ExecScript(QStringLiteral("INSERT OR REPLACE INTO REFGEN (Name, LastCD) VALUES ('AREA', 126)"));
    const auto next = [this] {
        const TZReply reply = Call(Ivanov, ZDisp::RefUser_NewCounterKey, {2});
        return std::pair(ZDispOut(ZDisp::RefUser_NewCounterKey, reply.Args, ZArgAny::NewCode).toInt(),
                         ZDispOut(ZDisp::RefUser_NewCounterKey, reply.Args, ZArgAny::Text).toString());
    };
    EXPECT_EQ(next(), std::pair(127, QString()));
    EXPECT_EQ(next(), std::pair(0, QStringLiteral("Свободные коды справочника закончились")));
}

// A treating doctor's code is never given again, not even that of the
// highest doctor once he is deleted, though the counter never gave it.
TEST_F(RefService, ADeletedDoctorsCodeIsNeverGivenAgain)
{
    DeleteModeOn(*this);
    const TRefCase &doctors = Cases[std::size(Cases) - 1];
    const qint32 top = Scalar(QStringLiteral("SELECT MAX(CD) + 5 FROM ZREF WHERE RefCD = 1")).toInt();
    Db.ExecScript(QStringLiteral("CREATE TEMP TABLE Doctor AS SELECT * FROM ZREF WHERE RefCD = 1 LIMIT 1; "
                                 "UPDATE Doctor SET CD = %1, Name = 'Громов Илья Сергеевич'; "
                                 "INSERT INTO ZREF SELECT * FROM Doctor;")
                      .arg(top));
    const TDataPacket stored = Row(doctors, top);
    ASSERT_EQ(stored.Rows.size(), 1);
    ASSERT_EQ(Save(doctors, stored.Fields, TDeltaChange{dkDelete, stored.Rows.at(0), {}, {}}), QString());
    const TZReply reply = Call(Ivanov, ZDisp::RefUserZRef_NewCounterKey, {1});
    EXPECT_GT(ZDispOut(ZDisp::RefUserZRef_NewCounterKey, reply.Args, ZArgAny::NewCode).toInt(), top);
}

namespace {

// The rows of one column that name a row its reference does not store
// ("table.column = code; ..."), by the table of holders above: the cards'
// columns, the accounts' districts, the population, the districts' and
// doctors' registries, the system data's and the cross-tables' field lists.
std::string Dangling(TVmSrTestRegistry &registry)
{
    QStringList dangling;
    for (const THolderCase &h : Holders) {
        const QString sql =
            QStringLiteral("SELECT %2 FROM %1 WHERE %3 AND %2 IS NOT NULL AND %2 NOT IN (0, -1) AND %2 NOT IN "
                           "(SELECT CD FROM %4 WHERE %5)")
                .arg(QLatin1String(h.Table), QLatin1String(h.Column), QLatin1String(h.Rows), QLatin1String(h.Ref.Table),
                     QLatin1String(h.Ref.Rows));
        for (const QVariant &code : registry.Column(sql))
            dangling
                << QStringLiteral("%1.%2 = %3").arg(QLatin1String(h.Table), QLatin1String(h.Column), code.toString());
    }
    return dangling.join(QStringLiteral("; ")).toStdString();
}

// One change of a packet: the stored row the condition finds before the
// packet is sent, deleted, changed, or copied as a new row, with the values
// given.
struct TChange
{
    TDeltaKind Kind;
    const char *Row;
    QList<std::pair<const char *, QVariant>> Set = {};
    // Values sent in the row but not marked changed, which write nothing.
    QList<std::pair<const char *, QVariant>> Unmarked = {};
};

struct TPacketCase
{
    const char *Name;
    qint32 DispId;
    qint32 RefNo;
    const char *Table;
    QList<TChange> Changes;
    const char *Refusal;          // what the refusal says; null: saved
    const char *Stored = nullptr; // rows written by SQL before the packet is made
};

// A district of a code no save gives, as a registry made before codes were
// bounded may hold.
const char *const District200 = "INSERT INTO AREA VALUES (838860800, 200, 'Прежний', '200', 24000, 24000, 1, 1, 1)";

TDeltaPacket PacketOf(TVmSrTestRegistry &registry, const TPacketCase &c)
{
    TDeltaPacket packet;
    for (const TChange &change : c.Changes) {
        TVmSrQuery query(
            registry.Db.Handle(),
            QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QLatin1String(c.Table), QLatin1String(change.Row)));
        const TDataPacket stored =
            TDataPacket::Decode(ZVmSrQueryPacket(query, -1, TVmSrLimits(), {QStringLiteral("CD")}));
        EXPECT_EQ(stored.Rows.size(), 1) << change.Row;
        packet.Fields = stored.Fields;
        const QVariantList row = stored.Rows.value(0);
        TDeltaChange delta{change.Kind, {}, {}, {}};
        if (change.Kind != dkInsert)
            delta.Orig = row;
        if (change.Kind != dkDelete) {
            delta.Changed = QList<bool>(row.size(), change.Kind == dkInsert);
            delta.Cur = row;
        }
        for (const auto &[field, value] : change.Set) {
            const int i = PacketFieldIndex(stored.Fields, QLatin1String(field));
            delta.Cur[i] = value;
            delta.Changed[i] = true;
        }
        for (const auto &[field, value] : change.Unmarked)
            delta.Cur[PacketFieldIndex(stored.Fields, QLatin1String(field))] = value;
        packet.Changes.append(delta);
    }
    return packet;
}

// One-packet roads of the reference windows, and probes no window sends.
// Seed: field lists 1 and 2 (Tp 3), cross-table 3 (Tp 4) on field list 2;
// district registries 1 and 2; districts 1, 2, 3 (registry 1), 7, 8
// (registry 2); treating doctors 1, 2 (registry 1) and 3 (registry 2).
const TPacketCase PacketCases[] = {
    {"a cross-table, its field list and the cross-table again",
     ZDisp::RefUser_Apply,
     18,
     "ZTMPS",
     {{dkDelete, "CD = 3"}, {dkDelete, "CD = 2"}, {dkInsert, "CD = 3"}},
     "Строку справочника с кодом 2 удалить невозможно: на нее ссылаются шаблоны аналитических кросс-таблиц"},
    {"a cross-table moved off its field list, and the field list",
     ZDisp::RefUser_Apply,
     19,
     "ZTMPS",
     {{dkDelete, "CD = 2"}, {dkModify, "CD = 3", {{"SuppInfo", 1}}}},
     nullptr},
    {"a cross-table and its field list",
     ZDisp::RefUser_Apply,
     18,
     "ZTMPS",
     {{dkDelete, "CD = 2"}, {dkDelete, "CD = 3"}},
     nullptr},
    {"a field list and a cross-table on it, both new",
     ZDisp::RefUser_Apply,
     18,
     "ZTMPS",
     {{dkInsert, "CD = 3", {{"CD", 11}, {"SuppInfo", 10}}}, {dkInsert, "CD = 1", {{"CD", 10}}}},
     nullptr},
    {"a cross-table on field list 99",
     ZDisp::RefUser_Apply,
     19,
     "ZTMPS",
     {{dkInsert, "CD = 3", {{"CD", 10}, {"SuppInfo", 99}}}},
     "В справочнике «ШАБЛОНЫ СПИСКА ПОЛЕЙ» нет строки с кодом 99, а на нее ссылаются шаблоны аналитических "
     "кросс-таблиц"},
    {"a cross-table moved onto a cross-table",
     ZDisp::RefUser_Apply,
     19,
     "ZTMPS",
     {{dkModify, "CD = 3", {{"SuppInfo", 3}}}},
     "В справочнике «ШАБЛОНЫ СПИСКА ПОЛЕЙ» нет строки с кодом 3"},
    {"a field list made a cross-table on nothing",
     ZDisp::RefUser_Apply,
     18,
     "ZTMPS",
     {{dkModify, "CD = 1", {{"Tp", 4}}}},
     nullptr},
    {"a field list in use made a cross-table",
     ZDisp::RefUser_Apply,
     18,
     "ZTMPS",
     {{dkModify, "CD = 2", {{"Tp", 4}}}},
     "Строку справочника с кодом 2 удалить невозможно: на нее ссылаются шаблоны аналитических кросс-таблиц"},
    {"a district of registry 99",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkInsert, "CD = 1", {{"CD", 20}, {"LocDBCD", 99}}}},
     "В справочнике «РАЙОННЫЕ ВЕЛМОРЫ» нет строки с кодом 99, а на нее ссылаются районы"},
    {"a district moved to registry 99",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkModify, "CD = 1", {{"LocDBCD", 99}}}},
     "В справочнике «РАЙОННЫЕ ВЕЛМОРЫ» нет строки с кодом 99, а на нее ссылаются районы"},
    {"a district moved to registry 2",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkModify, "CD = 1", {{"LocDBCD", 2}}}},
     nullptr},
    {"a district moved to registry 99, its row sent with another district's code unmarked",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkModify, "CD = 1", {{"LocDBCD", 99}}, {{"CD", 2}}}},
     "В справочнике «РАЙОННЫЕ ВЕЛМОРЫ» нет строки с кодом 99, а на нее ссылаются районы"},
    {"districts of no registry",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkInsert, "CD = 1", {{"CD", 20}, {"LocDBCD", QVariant(QMetaType::fromType<qint16>())}}},
      {dkInsert, "CD = 1", {{"CD", 21}, {"LocDBCD", -1}}}},
     nullptr},
    // A patient's code carries his district in its top byte, as a signed number.
    {"a district coded 0",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkInsert, "CD = 1", {{"CD", 0}}}},
     "Район «Центральный» не сохранен: код района должен быть от 1 до 127 (указан 0)"},
    {"a district coded -1", ZDisp::RefUser_Apply, 2, "AREA", {{dkInsert, "CD = 1", {{"CD", -1}}}}, "(указан -1)"},
    {"a district coded 127", ZDisp::RefUser_Apply, 2, "AREA", {{dkInsert, "CD = 1", {{"CD", 127}}}}, nullptr},
    {"a district coded 128", ZDisp::RefUser_Apply, 2, "AREA", {{dkInsert, "CD = 1", {{"CD", 128}}}}, "(указан 128)"},
    {"a district coded 255", ZDisp::RefUser_Apply, 2, "AREA", {{dkInsert, "CD = 1", {{"CD", 255}}}}, "(указан 255)"},
    {"a district coded 32767",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkInsert, "CD = 1", {{"CD", 32767}}}},
     "(указан 32767)"},
    {"a district stored as 200, renamed",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkModify, "CD = 200", {{"Name", QStringLiteral("Заречный-2")}}}},
     nullptr,
     District200},
    {"a district stored as 200, given code 201",
     ZDisp::RefUser_Apply,
     2,
     "AREA",
     {{dkModify, "CD = 200", {{"CD", 201}}}},
     "(указан 201)",
     District200},
    {"a district registry in use",
     ZDisp::RefUser_Apply,
     12,
     "ZLOCDB",
     {{dkDelete, "CD = 2"}},
     "Строку справочника с кодом 2 удалить невозможно: на нее ссылаются районы, лечащие врачи"},
    {"a district registry in use, deleted and stored again",
     ZDisp::RefUser_Apply,
     12,
     "ZLOCDB",
     {{dkDelete, "CD = 2"}, {dkInsert, "CD = 2", {{"Name", QStringLiteral("Северная велмора")}}}},
     nullptr},
    {"a doctor moved to registry 99",
     ZDisp::RefUserZRef_Apply,
     1,
     "ZREF",
     {{dkModify, "RefCD = 1 AND CD = 1", {{"LocDBCD", 99}}}},
     "В справочнике «РАЙОННЫЕ ВЕЛМОРЫ» нет строки с кодом 99, а на нее ссылаются лечащие врачи"},
    {"a new doctor of no registry and one of registry 2",
     ZDisp::RefUserZRef_Apply,
     1,
     "ZREF",
     {{dkInsert, "RefCD = 1 AND CD = 1", {{"CD", 20}, {"LocDBCD", 0}}},
      {dkInsert, "RefCD = 1 AND CD = 1", {{"CD", 21}, {"LocDBCD", 2}}}},
     nullptr},
};

} // namespace

// Whatever the order of its changes, an accepted packet leaves no column
// naming a row that is not stored; a refused one names the row and leaves
// every table as stored.
TEST(RefPackets, AreJudgedByTheRowsTheyLeave)
{
    for (const TPacketCase &c : PacketCases) {
        SCOPED_TRACE(c.Name);
        TVmSrTestRegistry registry;
        if (c.Stored)
            registry.Db.ExecScript(QString::fromUtf8(c.Stored));
        ASSERT_EQ(Dangling(registry), "");
        DeleteModeOn(registry);
        const TDeltaPacket packet = PacketOf(registry, c);
        const auto before = Everything(registry);
        const QString refusal = Refusal(registry, Ivanov, c.DispId, {c.RefNo, packet.Encode()});
        if (c.Refusal) {
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.Refusal))) << refusal.toStdString();
            EXPECT_TRUE(Everything(registry) == before);
        } else {
            EXPECT_EQ(refusal, QString());
            EXPECT_FALSE(Everything(registry) == before);
        }
        EXPECT_EQ(Dangling(registry), "");
    }
}

// The accounts' districts (17, 36) and the system data's district registry
// (307) name stored rows too.
TEST(RefPackets, AccountsAndTheSystemDataNameStoredRows)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Admin = 1;
    const auto before = Everything(registry);

    TDeltaPacket sys;
    sys.Fields = {{"RegionCD", ftSmallint}, {"DBCD", ftInteger}, {"LocDBCD", ftSmallint}};
    const auto sysSave = [&](qint32 locDb) {
        sys.Changes = {TDeltaChange{dkModify, {50, 50 << 24, 1}, {false, false, true}, {50, 50 << 24, locDb}}};
        return Refusal(registry, Admin, ZDisp::SysInfo_Save, {sys.Encode(), 50, false});
    };
    EXPECT_TRUE(sysSave(99).contains(
        QStringLiteral("В справочнике «РАЙОННЫЕ ВЕЛМОРЫ» нет строки с кодом 99, а на нее ссылаются системные данные")));
    EXPECT_TRUE(Everything(registry) == before);
    EXPECT_EQ(sysSave(2), QString());
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT LocDBCD FROM SYSINFO")).toInt(), 2);

    constexpr qint16 Sidorov = 5;
    const auto accountSave = [&](const QList<qint32> &areas) {
        const QVariantList secrets =
            AccountSecrets(registry.Call(Admin, ZDisp::GetLoginKeys, {}).Args,
                           {QStringLiteral("Сидоров С. С."), QStringLiteral("SIDOROV"), QString()});
        return Refusal(registry, Admin, ZDisp::User_Save,
                       QVariantList{Sidorov, QVariant::fromValue(qint16(20)), 8912921,
                                    QVariant::fromValue(TZVarArray::OfIntegers(areas))}
                           + secrets);
    };
    const auto stored = Everything(registry);
    EXPECT_TRUE(accountSave({3, 99}).contains(QStringLiteral(
        "В справочнике «РАЙОНЫ» нет строки с кодом 99, а на нее ссылаются доступные районы пользователей")));
    EXPECT_TRUE(Everything(registry) == stored);
    EXPECT_EQ(accountSave({3, 8}), QString());
    EXPECT_EQ(registry.Codes(QStringLiteral("SELECT AreaCd FROM USERAREA WHERE UserCd = 5")), (QSet<qint32>{3, 8}));
    EXPECT_EQ(Dangling(registry), "");
}

// Whether a row may go is asked of the cards by lookups: a delete of many
// unused rows runs as many steps of SQLite beside many cards as beside few,
// so that it holds the registry's write lock no longer on a large registry.
TEST(RefPackets, ADeleteCostsByTheRowsDeletedNotByTheCards)
{
    const auto steps = [](int patients) {
        TVmSrTestRegistry registry(patients);
        registry.Db.ExecScript(
            QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 20000 UNION ALL SELECT n + 1 FROM c WHERE n < 20199) "
                           "INSERT INTO MEDORG (DBCD, CD, Name, ID) SELECT 1, n, 'Больница ' || n, n FROM c"));
        TVmSrQuery unused(registry.Db.Handle(), QStringLiteral("SELECT * FROM MEDORG WHERE CD >= 20000"));
        const TDataPacket rows = TDataPacket::Decode(ZVmSrQueryPacket(unused, -1, TVmSrLimits(), {"CD"}));
        TDeltaPacket deletion{rows.Fields, {}};
        for (const QVariantList &row : rows.Rows)
            deletion.Changes.append({dkDelete, row, {}, {}});
        DeleteModeOn(registry);
        qint64 counted = 0;
        const auto count = [](void *n) {
            ++*static_cast<qint64 *>(n);
            return 0;
        };
        sqlite3_progress_handler(registry.Db.Handle(), 100, count, &counted);
        EXPECT_EQ(Refusal(registry, Ivanov, ZDisp::RefUser_Apply, {5, deletion.Encode()}), QString());
        sqlite3_progress_handler(registry.Db.Handle(), 0, nullptr, nullptr);
        EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM MEDORG WHERE CD >= 20000")).toInt(), 0);
        return counted;
    };
    const qint64 few = steps(20);
    const qint64 many = steps(500);
    EXPECT_LT(many, few * 3 / 2) << "beside 20 patients " << few << ", beside 500 " << many;
}
