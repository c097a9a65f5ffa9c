// Reference saves (10, 350) keep the rows that something refers to: in
// every reference that cards, accounts, population rows, districts, treating
// doctors, the system data or templates refer to, a changed code or a deleted
// row in use refuses the whole save and leaves every table as stored, and
// the question whether a row may go (11, 351) answers by the same rule,
// while the reference window's own changes (a new row, a new name, an unused
// row deleted) are saved.
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrProvider.h"
#include "testing/QueryRowTexts.h"
#include "testing/StandinServiceFixture.h"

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

class RefService : public StandinServiceFixture
{
protected:
    RefService() : StandinServiceFixture(100) {}

    // Every table of the registry as its rows' texts.
    std::map<QString, QStringList> Everything()
    {
        std::map<QString, QStringList> tables;
        for (const QString &table : Texts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            TVmSrQuery rows(Db.Handle(), QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            tables[table] = ZQueryRowTexts(rows);
        }
        return tables;
    }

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
        const TZReply reply = Call(Ivanov, c.DispId, {c.RefNo, TDeltaPacket{fields, {change}}.Encode()});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return ZDispOut(c.DispId, reply.Args, ZArgAny::Code).toInt() == 0
                   ? QString()
                   : ZDispOut(c.DispId, reply.Args, ZArgAny::Text).toString();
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
    {Cases[8], "Prep", "PrepCD", "1 = 1", "карты пациентов"},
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

// A new row that one column comes to refer to: the question and the save
// agree that it stays, and the refusal names what refers to it.
TEST_F(RefService, EveryColumnThatRefersToARowKeepsIt)
{
    ASSERT_EQ(ZDispOut(ZDisp::DeleteMode_On, Call(Ivanov, ZDisp::DeleteMode_On, {}).Args, ZArgAny::Code).toInt(), 0);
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

        TVmSrQuery refer(Db.Handle(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = (SELECT MIN(rowid) FROM %1 "
                                                     "WHERE %3)")
                                          .arg(QLatin1String(h.Table), QLatin1String(h.Column), QLatin1String(h.Rows)));
        refer.Bind(1, fresh);
        refer.Exec();
        ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                             .arg(QLatin1String(h.Table), QLatin1String(h.Column)),
                         {fresh})
                      .toInt(),
                  1);

        const auto before = Everything();
        EXPECT_FALSE(MayGo(c, fresh));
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
    ASSERT_EQ(ZDispOut(ZDisp::DeleteMode_On, Call(Ivanov, ZDisp::DeleteMode_On, {}).Args, ZArgAny::Code).toInt(), 0);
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
