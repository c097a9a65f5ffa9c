// Saving the system data: administrators only, one region for life, and a
// database code that follows the region.
#include "StandinTestSupport.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "testing/QueryRowTexts.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The region the stored system row holds; the database code carries it in its top byte, so region
// 50 gives DBCD 50 << 24 = 838860800, and 51 << 24 is the code of another region.
constexpr qint32 Region = 50;
constexpr qint32 DBCD = Region << 24;

struct TClient : TTestLoginClient
{
    using TTestLoginClient::TTestLoginClient;

    // One modified row of RegionCD, DBCD and OrgName; the code and text.
    std::pair<qint32, QString> Save(qint32 region, qint32 dbcd, const QString &name, bool firstTime)
    {
        // One modify row whose Orig is the stored row; region and code are flagged changed only
        // when they differ from the stored ones, and the name is always flagged.
        TDeltaPacket delta;
        delta.Fields = {{"RegionCD", ftSmallint}, {"DBCD", ftInteger}, {"OrgName", ftString, 64}};
        TDeltaChange change;
        change.Kind = dkModify;
        change.Orig = {Region, DBCD, QStringLiteral("Областной онкологический диспансер")};
        change.Cur = {region, dbcd, name};
        change.Changed = {region != Region, dbcd != DBCD, true};
        delta.Changes = {change};
        // The reply's Code and Text are then read back out of args by their ZArg positions, after
        // the call has run.
        QVariantList args{delta.Encode(), region, firstTime, QVariant(), QVariant()};
        conn.AppServer()->Call(ZDisp::SysInfo_Save, args);
        return {ZDispOut(args, ZArg::SysInfo_Save::Code).toInt(), ZDispOut(args, ZArg::SysInfo_Save::Text).toString()};
    }
    // Row 0's OrgName, with the column found by name without regard to case; an empty string if
    // the packet has no such column.
    QString StoredName()
    {
        const TDataPacket packet = TDataPacket::Decode(conn.AppServer()->GetRecords("Provider_SysInfo", -1, false));
        for (int i = 0; i < packet.Fields.size(); ++i)
            if (packet.Fields.at(i).Name.compare("OrgName", Qt::CaseInsensitive) == 0)
                return packet.Rows.value(0).value(i).toString();
        return QString();
    }
};

TEST(VmSrSysSettingsService, OnlyConsistentChangesByAnAdministratorAreStored)
{
    struct Case
    {
        const char *name;
        qint32 user;
        qint32 region;
        qint32 dbcd;
        bool firstTime;
        QString refusal; // part of the refusal text; empty when stored
    };
    // One server serves every case in turn, and each refused case expects the original name still
    // stored, so the only case that stores must come last.
    const QList<Case> cases = {
        {"not an administrator", 2, Region, DBCD, false, "только администратор"},
        {"another region", 1, 51, 51 << 24, false, "Регион уже задан"},
        {"region set again as the first time", 1, Region, DBCD, true, "Регион уже задан"},
        {"database code of another region", 1, Region, 51 << 24, false, "Код базы данных"},
        {"name only", 1, Region, DBCD, false, ""},
    };
    TStandinThread standin(ZTestLogin);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new login for each case as c.user; the refusal texts show user 1 may save and user 2
        // may not.
        TClient client(standin.Port(), c.user);
        const QString name = QStringLiteral("Диспансер: ") + QString::fromLatin1(c.name);
        const auto [code, text] = client.Save(c.region, c.dbcd, name, c.firstTime);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(code, 0) << text.toStdString();
            EXPECT_EQ(client.StoredName(), name);
        } else {
            // A refusal comes back as code 16385 with its reason in the text, not as a failed
            // call.
            EXPECT_EQ(code, 16385);
            EXPECT_TRUE(text.contains(c.refusal)) << text.toStdString();
            EXPECT_EQ(client.StoredName(), QStringLiteral("Областной онкологический диспансер"));
        }
    }
}

// A crafted save that writes the row's constant key or a value of another
// type is refused in the server's words, never SQLite's, and stores nothing.
TEST(VmSrSysSettingsService, ACraftedSaveIsRefusedInTheServersWords)
{
    constexpr qint16 Admin = 1;
    constexpr const char *OneRow = "Номер строки системных данных (ONE) всегда равен 1";
    struct TCase
    {
        const char *Name;
        TPacketField Field;
        QVariant Value;
        const char *Refusal;
    };
    const TCase cases[] = {
        {"the row's number made 2", {"ONE", ftInteger}, 2, OneRow},
        {"the row's number made null", {"ONE", ftInteger}, QVariant(), OneRow},
        {"the row's number made a real number",
         {"ONE", ftFloat},
         1.5,
         "Значение поля ONE не соответствует типу столбца"},
    };
    // A registry called directly; the whole SYSINFO row is captured once, before any case, and
    // compared after each one to show that nothing was stored.
    TVmSrTestRegistry registry;
    const QString stored = QStringLiteral("SELECT * FROM SYSINFO");
    TVmSrQuery before(registry.Db.Handle(), stored);
    const QStringList rows = ZQueryRowTexts(before);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDeltaPacket delta{{{"RegionCD", ftSmallint}, {"DBCD", ftInteger}, c.Field}, {}};
        // Orig must hold the stored value of the field under test; only that field is flagged
        // changed, and region and code are sent unchanged.
        TVmSrQuery original(registry.Db.Handle(), QStringLiteral("SELECT %1 FROM SYSINFO").arg(c.Field.Name));
        ASSERT_TRUE(original.Step());
        delta.Changes = {{dkModify, {Region, DBCD, original.Value(0)}, {false, false, true}, {Region, DBCD, c.Value}}};
        const TZReply reply = registry.Call(Admin, ZDisp::SysInfo_Save, {delta.Encode(), Region, false});
        // The call itself must succeed: the refusal has to arrive as ZVmSr_Error with the server's
        // own text prefixed to the reason, never as an error passed up from SQLite.
        ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(ZDispOut(ZDisp::SysInfo_Save, reply.Args, ZArgAny::Code).toInt(), ZVmSr_Error);
        EXPECT_EQ(ZDispOut(ZDisp::SysInfo_Save, reply.Args, ZArgAny::Text).toString().toStdString(),
                  "Ошибка при сохранении системных данных: " + std::string(c.Refusal));
        TVmSrQuery after(registry.Db.Handle(), stored);
        EXPECT_EQ(ZQueryRowTexts(after), rows);
    }
}

} // namespace
