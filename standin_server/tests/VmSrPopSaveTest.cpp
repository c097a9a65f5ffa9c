// A year's population save (301): the rows it changes carry the server's
// day and the saving user whatever the packet says, the rows it leaves keep
// their stamps, a row never moves to another registry, year, territory or
// sex, and a refused save leaves every row as stored; a year whose rows an
// earlier server let move is added and deleted in the users' words.
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDeltaApply.h"
#include "testing/QueryRowTexts.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>

namespace {

constexpr qint16 Admin = 1, Ivanov = 2, Petrov = 3;
constexpr qint32 Year = 2025;
// The stamps every row carries before a save: a day long past, the
// administrator.
constexpr qint16 OldDay = 20000;

using TValues = QList<QPair<QString, QVariant>>;

int FieldIndex(const QList<TPacketField> &fields, const QString &name)
{
    const int i = PacketFieldIndex(fields, name);
    if (i < 0)
        ADD_FAILURE() << "no field " << name.toStdString();
    return i;
}

// A change of one row read: the named fields take the given values.
TDeltaChange Changed(const TDataPacket &read, const QVariantList &row, const TValues &values)
{
    TDeltaChange change{dkModify, row, QList<bool>(read.Fields.size(), false), row};
    for (const auto &[name, value] : values) {
        const int i = FieldIndex(read.Fields, name);
        change.Cur[i] = value;
        change.Changed[i] = true;
    }
    return change;
}

class PopSave : public StandinServiceFixture
{
protected:
    PopSave()
    {
        for (const char *table : {"POPINFO", "POPDATA"})
            TVmSrQuery(Db.Handle(), QStringLiteral("UPDATE %1 SET SDate = ?, UserCd = ?").arg(QLatin1String(table)))
                .Bind(1, OldDay)
                .Bind(2, Admin)
                .Exec();
    }

    // The year's list row and rows as the user's editor reads them.
    TDataPacket ReadYear(qint16 user, const QString &provider)
    {
        Call(user, ZDisp::PopYear_Select, {Year});
        return Read(As(user), provider);
    }
    // The row of a territory and sex among the rows read.
    static QVariantList RowOf(const TDataPacket &data, qint32 area, qint32 sex)
    {
        for (const QVariantList &row : data.Rows)
            if (row.value(FieldIndex(data.Fields, "AreaCd")).toInt() == area
                && row.value(FieldIndex(data.Fields, "Sex")).toInt() == sex)
                return row;
        ADD_FAILURE() << "no row " << area << "/" << sex;
        return {};
    }

    // A call's answer: its code and text, or the text of a server fault.
    QString Answer(qint16 user, qint32 method, const QVariantList &args)
    {
        const TZReply reply = Call(user, method, args);
        if (reply.Status != TZReplyStatus::Ok)
            return QStringLiteral("fault ") + reply.ErrorText;
        return QStringLiteral("%1 %2")
            .arg(ZDispOut(method, reply.Args, ZArgAny::Code).toInt())
            .arg(ZDispOut(method, reply.Args, ZArgAny::Text).toString());
    }
    QString Save(qint16 user, const QVariant &info, const QVariant &data)
    {
        return Answer(user, ZDisp::PopData_Save, {info, data});
    }

    // Every row of both tables as stored, audit columns included.
    QStringList Stored()
    {
        QStringList rows;
        for (const char *table : {"POPINFO", "POPDATA"}) {
            TVmSrQuery query(Db.Handle(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            rows << ZQueryRowTexts(query);
        }
        return rows;
    }
    // The rows a query gives, one text each.
    QString Text(const QString &sql)
    {
        TVmSrQuery query(Db.Handle(), sql);
        return ZQueryRowTexts(query).join(QLatin1Char('\n'));
    }
};

} // namespace

TEST_F(PopSave, ChangedRowsCarryTheServersDayAndUserAndRefusalsKeepEveryRow)
{
    const TDataPacket info = ReadYear(Ivanov, "Provider_PopInfo");
    const TDataPacket data = ReadYear(Ivanov, "Provider_PopData");
    const QVariantList year = info.Rows.value(0);
    const QVariantList regionMen = RowOf(data, 0, 1), areaWomen = RowOf(data, 1, 2), regionWomen = RowOf(data, 0, 2);
    const qint32 men85 = regionMen.value(FieldIndex(data.Fields, "G_85")).toInt();
    const qint32 mCount = year.value(FieldIndex(info.Fields, "MCount")).toInt();
    // As the editor sends them: the changed rows stamped by the client, here
    // with a day and a user the server must not take.
    const TValues forged = {{"SDate", OldDay + 1}, {"UserCd", Admin}};
    const QByteArray infoDelta =
        TDeltaPacket{info.Fields, {Changed(info, year, TValues{{"MCount", mCount + 10}} + forged)}}.Encode();
    const TDeltaChange men = Changed(data, regionMen, TValues{{"G_85", men85 + 10}} + forged);
    const TDeltaChange women = Changed(data, areaWomen, TValues{{"G_15", 777}} + forged);
    // A row whose stamp alone is sent as changed is no change.
    const TDeltaChange stampOnly = Changed(data, regionWomen, forged);
    const QByteArray dataDelta = TDeltaPacket{data.Fields, {men, women, stampOnly}}.Encode();

    TDeltaChange stale = men;
    stale.Orig[FieldIndex(data.Fields, "G_85")] = men85 - 1;
    TDeltaChange inserted = women;
    inserted.Kind = dkInsert;
    inserted.Cur[FieldIndex(data.Fields, "AreaCd")] = 99;
    const QString failed = QStringLiteral("16385 Ошибка при сохранении данных о численности населения: ");
    const struct
    {
        const char *Case;
        qint16 User;
        QVariant Data;
        QString Answer;
    } refused[] = {
        {"no right", Petrov, dataDelta, "16385 Нет прав на изменение данных о численности населения"},
        {"a row another user changed", Ivanov, TDeltaPacket{data.Fields, {women, stale}}.Encode(),
         failed + "Запись изменена или удалена другим пользователем"},
        {"a new row", Ivanov, TDeltaPacket{data.Fields, {women, inserted}}.Encode(),
         failed + "Данные о численности населения можно только изменять"},
        {"not a packet", Ivanov, QByteArray("garbage"), failed + "Неверный формат пакета данных"},
        {"a figure left empty", Ivanov,
         TDeltaPacket{data.Fields, {women, Changed(data, regionMen, {{"G_5", QVariant()}})}}.Encode(),
         failed + "Значение поля G_5 не может быть пустым"},
    };
    const QStringList before = Stored();
    for (const auto &c : refused) {
        EXPECT_TRUE(Save(c.User, infoDelta, c.Data).startsWith(c.Answer)) << c.Case;
        EXPECT_EQ(Stored(), before) << c.Case;
    }

    const QString added = QStringLiteral("SELECT AddSDate, AddUserCd FROM %1 ORDER BY rowid");
    const QString addedInfo = Text(added.arg("POPINFO")), addedData = Text(added.arg("POPDATA"));
    ASSERT_EQ(Save(Ivanov, infoDelta, dataDelta), "0 ");
    const QString stamped = QStringLiteral("%1|%2").arg(ZVmSrToday()).arg(Ivanov);
    const struct
    {
        QString Table;
        QString Row;
        QString Value;
        qint32 Expected;
    } changed[] = {
        {"POPINFO", "Year_ = 2025", "MCount", mCount + 10},
        {"POPDATA", "AreaCd = 0 AND Sex = 1", "G_85", men85 + 10},
        {"POPDATA", "AreaCd = 1 AND Sex = 2", "G_15", 777},
    };
    for (const auto &c : changed)
        EXPECT_EQ(Text(QStringLiteral("SELECT %1, SDate, UserCd FROM %2 WHERE %3").arg(c.Value, c.Table, c.Row)),
                  QStringLiteral("%1|").arg(c.Expected) + stamped)
            << c.Table.toStdString() << " " << c.Row.toStdString();
    // Every other row keeps its stamp, also the one sent with a new stamp
    // alone; no row changes who added it and when.
    EXPECT_EQ(
        Text(QStringLiteral("SELECT COUNT(*) FROM POPDATA WHERE SDate = %1 AND UserCd = %2").arg(OldDay).arg(Admin)),
        QString::number(data.Rows.size() - 2));
    EXPECT_EQ(Text(added.arg("POPINFO")), addedInfo);
    EXPECT_EQ(Text(added.arg("POPDATA")), addedData);
}

// A modify of a row's key would move its figures out of every rate: each is
// refused whole, whatever else the packet changes.
TEST_F(PopSave, ARowKeepsItsRegistryYearTerritoryAndSex)
{
    const TDataPacket info = ReadYear(Ivanov, "Provider_PopInfo");
    const TDataPacket data = ReadYear(Ivanov, "Provider_PopData");
    const QVariantList year = info.Rows.value(0);
    const TDeltaChange figure = Changed(data, RowOf(data, 1, 1), {{"G_15", 555}});
    QList<TDeltaChange> wholeYear;
    for (const QVariantList &row : data.Rows)
        wholeYear << Changed(data, row, {{"Year_", 2099}});
    const struct
    {
        const char *Case;
        QVariant Info;
        QList<TDeltaChange> Data;
    } cases[] = {
        {"a district's row to district 99", QVariant(), {figure, Changed(data, RowOf(data, 1, 2), {{"AreaCd", 99}})}},
        {"the region's row to 98", QVariant(), {Changed(data, RowOf(data, 0, 1), {{"AreaCd", 98}})}},
        {"a row to sex 3", QVariant(), {Changed(data, RowOf(data, 0, 2), {{"Sex", 3}})}},
        {"a row to 1900", QVariant(), {Changed(data, RowOf(data, 3, 1), {{"Year_", 1900}, {"G_0", 1}})}},
        {"a row to another registry", QVariant(), {Changed(data, RowOf(data, 3, 2), {{"DBCD", 838860801}})}},
        {"the whole year to 2099", TDeltaPacket{info.Fields, {Changed(info, year, {{"Year_", 2099}})}}.Encode(),
         wholeYear},
        {"the year's list row to 2026",
         TDeltaPacket{info.Fields, {Changed(info, year, {{"Year_", 2026}})}}.Encode(),
         {figure}},
    };
    const QStringList before = Stored();
    for (const auto &c : cases) {
        EXPECT_EQ(Save(Ivanov, c.Info, TDeltaPacket{data.Fields, c.Data}.Encode()),
                  "16385 Ошибка при сохранении данных о численности населения: Строку данных о численности "
                  "населения нельзя перенести в другой год, район, пол или регистр: изменяются только численности")
            << c.Case;
        EXPECT_EQ(Stored(), before) << c.Case;
    }
    // A key sent as changed but as it was is no move.
    ASSERT_EQ(
        Save(Ivanov, QVariant(),
             TDeltaPacket{data.Fields, {Changed(data, RowOf(data, 1, 1), {{"G_15", 555}, {"AreaCd", 1}})}}.Encode()),
        "0 ");
    EXPECT_EQ(Text("SELECT G_15 FROM POPDATA WHERE AreaCd = 1 AND Sex = 1 AND Year_ = 2025"), "555");
}

// Rows of a year without its list row, as a move of an earlier server left
// them: the year is not added over them, with the users' words, and is
// deleted whole.
TEST_F(PopSave, AYearLeftWithoutItsListRowIsRefusedAsStoredAndDeleted)
{
    Db.ExecScript(QStringLiteral("INSERT INTO POPDATA (Sex, AreaCd, Year_, DBCD, G_0) "
                                 "SELECT Sex, AreaCd, 2026, DBCD, G_0 FROM POPDATA WHERE Year_ = 2025"));
    const QStringList before = Stored();
    EXPECT_EQ(Answer(Ivanov, ZDisp::PopYear_Add, {2026}), "16385 Данные о численности населения за 2026 год уже есть");
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Answer(Ivanov, ZDisp::PopYear_Delete, {2026}), "0 ");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM POPDATA WHERE Year_ = 2026"), "0");
    EXPECT_EQ(Answer(Ivanov, ZDisp::PopYear_Add, {2026}), "0 ");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM POPINFO WHERE Year_ = 2026"), "1");
}
