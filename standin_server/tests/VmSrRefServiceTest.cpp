// Reference saves (10, 350) keep the rows the cards refer to: in every
// reference that patients or cards refer to, a changed code or a deleted row
// in use refuses the whole save and leaves every table as stored, while the
// reference window's own changes (a new row, a new name, an unused row
// deleted) are saved.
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

} // namespace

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
