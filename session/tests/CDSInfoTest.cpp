// The dataset wrapper over in-memory datasets: opening per mode, filters, the
// remembered record, save points over the change log, key allocation, audit
// stamping at save time, Z-values; and the packed hospitalisation supplement.
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZEncryptComp.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/remote/IAppServer.h"
#include "session/TZCDSInfo.h"
#include "session/ZSysInfo.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Hands out one data packet per provider.
class TRowServer : public IAppServer
{
public:
    // Call does nothing. GetRecords encodes whatever packet is registered under the provider name,
    // or a default-constructed packet if none is.
    QVariant Call(qint32, QVariantList &) override { return QVariant(); }
    QByteArray GetRecords(const QString &providerName, qint32, bool) override
    {
        return Packets.value(providerName).Encode();
    }
    QMap<QString, TDataPacket> Packets;
};

// rgDefault builds the wrapper without system data. rgBasic and rgOther load system data with
// LocDBCD 1 or 2, which flips ZIsBasicLocDB.
enum TRegistry { rgDefault, rgBasic, rgOther };

// The operations table of a card: two parent columns, the key, the parent
// diagnosis, the condition and the audit columns.
const QList<TPacketField> OperFields = {
    {"DBCD", ftInteger},      {"PatientCD", ftInteger}, {"OperCD", ftInteger},
    {"DsCD", ftSmallint},     {"OperCond", ftSmallint}, {"SDate", ftSmallint},
    {"AddSDate", ftSmallint}, {"UserCD", ftSmallint},   {"AddUserCD", ftSmallint},
};
// Column indexes in OperFields order, used to read Cur and Orig values of a decoded change packet.
enum { cDBCD, cPatientCD, cOperCD, cDsCD, cOperCond, cSDate, cAddSDate, cUserCd, cAddUserCd };

QVariantList OperRow(qint32 operCD, qint16 dsCD, qint16 cond = 1)
{
    // Every row has DBCD 7, PatientCD 100, audit dates 10 and users 3. The audit test relies on
    // these to tell stamped columns from untouched ones.
    return {7, 100, operCD, dsCD, cond, 10, 10, 3, 3};
}

class CDSInfo : public ::testing::Test
{
protected:
    CDSInfo()
    {
        for (const TPacketField &f : OperFields)
            oper.AddField(f.Name, f.DataType, f.Size);
        // Default rows: keys 1, 3 and 8 (highest 8), with diagnoses 1, 2 and 2.
        SetOperRows({OperRow(1, 1), OperRow(3, 2), OperRow(8, 2)});
    }

    // Takes effect at the next Open, which fetches the rows again through GetRecords.
    void SetOperRows(const QList<QVariantList> &rows) { server.Packets["Provider_Oper"] = {OperFields, rows}; }

    // The system data of a database whose local registry is basic or not.
    std::unique_ptr<TZSysInfo> SysInfo(bool basic)
    {
        // One row of system data. Only LocDBCD depends on the argument, and it decides whether new
        // keys come out odd or even.
        server.Packets["Provider_SysInfo"] = {
            {{"RegionCD", ftSmallint},
             {"OrgName", ftString, 64},
             {"CurrYear", ftSmallint},
             {"MapNumberTP", ftSmallint},
             {"BoolValues", ftInteger},
             {"SuppInfo", ftBlob},
             {"DBCD", ftInteger},
             {"LocDBCD", ftSmallint},
             {"BasicLocDB", ftBoolean},
             {"DBVERINFO", ftInteger}},
            {{83, QString("Орг"), 2025, 2, 0, QByteArray(), 7, basic ? 1 : 2, true, 1}}};
        auto info = std::make_unique<TZSysInfo>(&sysCDS, &server, "Provider_SysInfo");
        info->Load();
        return info;
    }

    std::unique_ptr<TZCDSInfo> Wrapper(TRegistry registry, bool keyCorrected = true, bool isSuppInfo = true)
    {
        std::unique_ptr<TZCDSInfo> info;
        if (registry == rgDefault) {
            info = std::make_unique<TZCDSInfo>(true);
        } else {
            const auto sysInfo = SysInfo(registry == rgBasic);
            info = std::make_unique<TZCDSInfo>(false, sysInfo.get());
        }
        // Binds the dataset, server and provider, with OperCD as key, DsCD as parent column,
        // OperCond as condition column, then the key-correction and audit flags.
        info->Load(&oper, &server, "Provider_Oper", "OperCD", "DsCD", "OperCond", nullptr, keyCorrected, "",
                   isSuppInfo);
        return info;
    }

    QList<qint32> Keys()
    {
        QList<qint32> keys;
        // Walks the rows under whatever filter is active, so callers switch filtering off first
        // when they need every key.
        for (oper.First(); !oper.Eof(); oper.Next())
            keys.append(oper.FieldByName("OperCD")->AsInteger());
        return keys;
    }

    // Each Edit and Post adds an entry to the dataset's change log, which the save point tests
    // count.
    void EditValue(const char *field, const QVariant &value)
    {
        oper.Edit();
        oper.FieldByName(field)->SetValue(value);
        oper.Post();
    }

    TRowServer server;
    TClientDataSet sysCDS;
    TZClientDataSet oper;
};

// View mode opens with a highest key of 0. Edit and add open the table and scan it to 8. Delete
// and none leave the table closed and keep the preloaded 5.
TEST_F(CDSInfo, OpenPerModeTakesTheHighestKeyOfAllRowsAndResetsSavePoints)
{
    struct
    {
        TZMode Mode;
        bool Active;
        qint32 MaxCD;
    } const cases[] = {
        {mdVIEW, true, 0}, {mdEDIT, true, 8}, {mdADD, true, 8}, {mdDEL, false, 5}, {mdNONE, false, 5},
    };
    const auto info = Wrapper(rgOther);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // Preloaded before each Open so that modes which skip the scan show it unchanged.
        info->ZLoad_MaxCD(5);
        info->Open(c.Mode, "DsCD");
        EXPECT_EQ(oper.Active(), c.Active);
        EXPECT_EQ(info->ZMaxCD(), c.MaxCD);
        EXPECT_EQ(info->SavePointLevel(), 0);
        EXPECT_EQ(oper.IndexFieldNames(), "DsCD");
        info->Close();
        EXPECT_TRUE(oper.IndexFieldNames().isEmpty());
    }

    // A filter left over from earlier work hides the highest key; it still
    // counts, whether the filter narrows the rows or only steers the finds.
    for (const bool filtered : {false, true}) {
        // The scan covers every row whether or not the filter is active, and Open restores the
        // filter text and the Filtered flag afterwards.
        oper.SetFilter("(DsCD=1)");
        oper.SetFiltered(filtered);
        info->Open(mdEDIT, "");
        EXPECT_EQ(info->ZMaxCD(), 8) << filtered;
        EXPECT_EQ(oper.Filter(), "(DsCD=1)");
        EXPECT_EQ(oper.Filtered(), filtered);
        info->Close();
    }

    // Save points of the last card do not outlive the next Open.
    info->Open(mdEDIT, "");
    // The edit and save point 2 belong to the previous opening. After reopening, a single new edit
    // counts as a change after level 2, so the old log position was not kept.
    EditValue("OperCond", 2);
    info->LoadSavePoint(2);
    info->Close();
    info->Open(mdEDIT, "");
    EXPECT_EQ(info->SavePointLevel(), 0);
    EditValue("OperCond", 2);
    EXPECT_TRUE(info->IsChangeAfterSavePoint(2));
}

// Basic registry: the next odd number above the value (6→7, 7→9, -2→-1). Other registry: the next
// even number (7→8, -1→0). Default: plus one. ZNext_MaxCD never stores its result.
TEST_F(CDSInfo, NextKeyFollowsTheParityOfTheLocalRegistry)
{
    struct
    {
        TRegistry Registry;
        qint32 From, Next;
    } const cases[] = {
        {rgBasic, 6, 7},   {rgBasic, 7, 9},   {rgBasic, 0, 1},    {rgBasic, -1, 1}, {rgBasic, -2, -1},
        {rgOther, 6, 8},   {rgOther, 7, 8},   {rgOther, 0, 2},    {rgOther, -1, 0}, {rgOther, -3, -2},
        {rgDefault, 7, 8}, {rgDefault, 6, 7}, {rgDefault, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("registry %1 from %2").arg(c.Registry).arg(c.From).toStdString());
        const auto info = Wrapper(c.Registry);
        EXPECT_EQ(info->ZIsDefaultMaxCD(), c.Registry == rgDefault);
        EXPECT_EQ(info->ZIsBasicLocDB(), c.Registry != rgOther);
        EXPECT_EQ(info->ZNext_CD(c.From), c.Next);
        info->ZLoad_MaxCD(c.From);
        EXPECT_EQ(info->ZNext_MaxCD(), c.Next);
        EXPECT_EQ(info->ZMaxCD(), c.From);
    }
    // A registry wrapper needs the system data to know its parity.
    EXPECT_THROW(TZCDSInfo(false, nullptr), EZRuntimeError);
}

// The filter shows only key 1, yet new keys start after the hidden 8. Every insert raises ZMaxCD
// to the key just used, and with correction on it also sets CD.
TEST_F(CDSInfo, InsertedRowsNeverRepeatAKey)
{
    struct
    {
        TRegistry Registry;
        bool KeyCorrected;
        QList<qint32> NewKeys;
    } const cases[] = {
        {rgBasic, true, {9, 11, 13}},
        {rgOther, true, {10, 12, 14}},
        {rgDefault, true, {9, 10, 11}},
        // Without client-side correction the caller's keys still move the
        // highest key on.
        {rgOther, false, {10, 12, 14}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("registry %1, corrected %2").arg(c.Registry).arg(c.KeyCorrected).toStdString());
        const auto info = Wrapper(c.Registry, c.KeyCorrected);
        oper.SetFilter("(DsCD=1)");
        oper.SetFiltered(true);
        info->Open(mdEDIT, "");
        QList<qint32> added;
        for (int i = 0; i < 3; ++i) {
            const qint32 key = info->ZNext_MaxCD();
            info->InsertRecord(OperRow(key, 1));
            added.append(key);
            EXPECT_EQ(info->ZMaxCD(), key);
            if (c.KeyCorrected) {
                EXPECT_EQ(info->CD, key);
            }
        }
        EXPECT_EQ(added, c.NewKeys);
        oper.SetFiltered(false);
        const QList<qint32> keys = Keys();
        // A set no smaller than the list means no key appears twice.
        EXPECT_EQ(QSet<qint32>(keys.begin(), keys.end()).size(), keys.size());
        info->Close();
        oper.SetFilter("");
        info->CD = 0;
    }
}

TEST_F(CDSInfo, RemembersTheRecordByKeyAndByBookmark)
{
    const auto info = Wrapper(rgOther);
    SetOperRows({});
    info->Open(mdEDIT, "");
    info->CD = 5;
    info->Load_CD();
    // On an empty table Load_CD leaves CD at 0 rather than keeping the 5.
    EXPECT_EQ(info->CD, 0);
    info->Close();

    SetOperRows({OperRow(1, 1), OperRow(3, 2), OperRow(8, 2)});
    info->Open(mdEDIT, "");
    oper.Last();
    info->Load_CD();
    EXPECT_EQ(info->CD, 8);
    oper.First();
    info->Goto_CD();
    EXPECT_EQ(oper.FieldByName("OperCD")->AsInteger(), 8);

    // With CD 0, Goto_CD does not move the cursor, which stays on row 1.
    info->CD = 0;
    oper.First();
    info->Goto_CD();
    EXPECT_EQ(oper.RecNo(), 1);

    // The bookmark survives a new sort order and edits of other rows.
    oper.Next();
    // The bookmark is on key 3. The new sort order OperCond;OperCD puts key 1 first, and editing
    // its condition to 9 moves it last. GotoBookmark still finds key 3. After UnLoad_Bookmark,
    // GotoBookmark leaves the cursor on the last row, key 1.
    info->Load_Bookmark();
    oper.SetIndexFieldNames("OperCond;OperCD");
    oper.First();
    EditValue("OperCond", 9);
    oper.Last();
    info->GotoBookmark();
    EXPECT_EQ(oper.FieldByName("OperCD")->AsInteger(), 3);
    info->UnLoad_Bookmark();
    oper.Last();
    info->GotoBookmark();
    EXPECT_EQ(oper.FieldByName("OperCD")->AsInteger(), 1);
}

TEST_F(CDSInfo, FiltersNarrowOrSteerTheFinds)
{
    const auto info = Wrapper(rgOther);
    info->Open(mdEDIT, "");

    // With filtering off the parent filter steers the finds only.
    info->Load_Filter(2);
    // Load_Filter builds "(DsCD=2)" and moves to the first match, key 3. With Filtered off, Count
    // still sees all 3 rows; with it on, 2.
    EXPECT_EQ(oper.Filter(), "(DsCD=2)");
    EXPECT_EQ(oper.FieldByName("OperCD")->AsInteger(), 3);
    EXPECT_EQ(info->Count(), 3);
    oper.SetFiltered(true);
    EXPECT_EQ(info->Count(), 2);
    EXPECT_TRUE(info->NoEmpty());
    // No row has diagnosis -1, so the filtered table is empty.
    info->Load_Filter(-1);
    EXPECT_FALSE(info->NoEmpty());

    // Multi-value filter: one term per column, in order.
    info->ZSetMultiFilter({4});
    EXPECT_EQ(oper.Filter(), "(DsCD=-1)") << "no columns: the filter stays";
    info->Load_FilterFields({"DsCD", "OperCond"});
    // Values pair with the filter columns in order, one bracketed term each, joined by AND.
    info->Load_MultiFilter({2, 1});
    EXPECT_EQ(oper.Filter(), "(DsCD=2) AND (OperCond=1)");
    EXPECT_EQ(info->GetCount(), 2);
    // One value for two columns throws and leaves the previous filter in place.
    EXPECT_THROW(info->ZSetMultiFilter({2}), EZRuntimeError);
    EXPECT_EQ(oper.Filter(), "(DsCD=2) AND (OperCond=1)");

    // Save_Filter remembers the text and the flag. UnLoad_Filter clears only the text. Rest_Filter
    // restores both, even after Filtered was switched off.
    info->Save_Filter();
    info->UnLoad_Filter();
    EXPECT_TRUE(oper.Filter().isEmpty());
    EXPECT_TRUE(oper.Filtered());
    oper.SetFiltered(false);
    info->Rest_Filter();
    EXPECT_EQ(oper.Filter(), "(DsCD=2) AND (OperCond=1)");
    EXPECT_TRUE(oper.Filtered());
}

TEST_F(CDSInfo, SavePointsRollBackNestedEditsInsertsAndDeletes)
{
    const auto info = Wrapper(rgOther);
    info->Open(mdEDIT, "OperCD");
    const auto cond = [this](qint32 key) {
        oper.Locate("OperCD", key);
        return oper.FieldByName("OperCond")->AsInteger();
    };

    // Level 0: the state right after Open.
    EXPECT_FALSE(info->IsChangeAfterSavePoint());
    oper.Locate("OperCD", 1);
    EditValue("OperCond", 5);
    EXPECT_TRUE(info->IsChangeAfterSavePoint());

    // Each LoadSavePoint(n) records the current log position for level n.
    // IsChangeAfterSavePoint(n) is true once the log has grown past it.
    info->LoadSavePoint(1);
    oper.Locate("OperCD", 3);
    EditValue("OperCond", 6);
    info->LoadSavePoint(2);
    EXPECT_FALSE(info->IsChangeAfterSavePoint(2));
    info->InsertRecord(OperRow(info->ZNext_MaxCD(), 2));
    oper.Locate("OperCD", 8);
    info->Delete();
    oper.Locate("OperCD", 3);
    EditValue("OperCond", 7);
    EditValue("OperCond", 8);
    EXPECT_TRUE(info->IsChangeAfterSavePoint(2));
    EXPECT_TRUE(info->IsChangeAfterSavePoint(4));

    // Rolls back the four entries after level 2 (insert, delete and two edits). The log keeps the
    // edits of rows 1 and 3, and the deleted key 8 returns.
    info->UndoToSavePoint(2);
    EXPECT_EQ(oper.ChangeCount(), 2);
    EXPECT_EQ(info->SavePointLevel(), 2);
    EXPECT_FALSE(info->IsChangeAfterSavePoint(2));
    EXPECT_TRUE(info->IsChangeAfterSavePoint(1));
    EXPECT_EQ(Keys(), (QList<qint32>{1, 3, 8}));
    EXPECT_EQ(cond(3), 6);
    EXPECT_EQ(cond(1), 5);

    // The editors' change probe: a post that writes the same values changes
    // nothing; a real change is seen and taken back.
    info->LoadSavePoint(4);
    oper.Locate("OperCD", 3);
    // Writing 6 over 6 leaves no change past level 4, while 9 does. Undo then restores 6.
    EditValue("OperCond", 6);
    EXPECT_FALSE(info->IsChangeAfterSavePoint(4));
    EditValue("OperCond", 9);
    EXPECT_TRUE(info->IsChangeAfterSavePoint(4));
    info->UndoToSavePoint(4);
    EXPECT_EQ(cond(3), 6);

    // Undoing to level 1 removes the edit of row 3, so its condition returns to the loaded 1. Row
    // 1 keeps 5.
    info->UndoToSavePoint(1);
    EXPECT_EQ(oper.ChangeCount(), 1);
    EXPECT_EQ(cond(3), 1);
    EXPECT_EQ(cond(1), 5);

    // A table edited without save points rolls back to the state of Open.
    info->Open(mdEDIT, "OperCD");
    EXPECT_TRUE(info->IsChangeAfterSavePoint());
    info->UndoToLastSavePoint();
    EXPECT_EQ(oper.ChangeCount(), 0);
    EXPECT_EQ(cond(1), 1);

    // Levels 0 to 4 are accepted; 5 and -1 throw.
    EXPECT_THROW(info->LoadSavePoint(5), EZRuntimeError);
    EXPECT_THROW(info->IsChangeAfterSavePoint(-1), EZRuntimeError);
}

TEST_F(CDSInfo, RollBackToASavePointPastTheLogStopsAtTheLog)
{
    const auto info = Wrapper(rgOther);
    info->Open(mdEDIT, "");
    EditValue("OperCond", 5);
    EditValue("OperCond", 6);
    // Level 3 is recorded at a log length of 2.
    info->LoadSavePoint(3);
    // The log shrinks below the save point behind the wrapper's back.
    oper.UndoLastChange(true);
    oper.UndoLastChange(true);
    EXPECT_FALSE(info->IsChangeAfterSavePoint(3));
    info->UndoToSavePoint(3);
    // Undoing past a log that is already shorter removes nothing further. The next edit still
    // counts as a change after level 3, so the level follows the shortened log.
    EXPECT_EQ(oper.ChangeCount(), 0);
    EditValue("OperCond", 7);
    EXPECT_TRUE(info->IsChangeAfterSavePoint(3));
}

// The audit values of one row of a change packet.
struct TStamp
{
    QVariant SDate, AddSDate, UserCd, AddUserCd, DBCD;
};

TStamp StampOf(const TDeltaChange &change)
{
    // Cur holds the values after the change. Delete entries are read only through Orig.
    return {change.Cur[cSDate], change.Cur[cAddSDate], change.Cur[cUserCd], change.Cur[cAddUserCd], change.Cur[cDBCD]};
}

TEST_F(CDSInfo, AuditColumnsAreStampedAtSaveNotAtPost)
{
    for (const TRegistry registry : {rgBasic, rgOther}) {
        SCOPED_TRACE(int(registry));
        // User 12 is stored as -12 for a basic registry and as 12 for any other.
        const qint16 storedUser = registry == rgBasic ? -12 : 12;
        const auto info = Wrapper(registry);
        info->Open(mdEDIT, "");
        // Row 1 modified, 3 left alone, 8 deleted, a new row inserted; the
        // new row and the change of row 1 are hidden by a filter at save.
        oper.Locate("OperCD", 1);
        EditValue("OperCond", 2);
        oper.Locate("OperCD", 8);
        info->Delete();
        // The new row has DBCD and PatientCD 0, diagnosis 1, condition 1 and empty audit columns.
        info->InsertRecord({0, 0, info->ZNext_MaxCD(), 1, 1});
        oper.Locate("OperCD", 1);
        EXPECT_EQ(oper.FieldByName("SDate")->AsInteger(), 10) << "posting stamps nothing";
        oper.SetFilter("(DsCD=2)");
        oper.SetFiltered(true);

        // Arguments are the wrapper, date 500, user 12, stamping on, and DBCD 77 for inserted
        // rows. All three changes are packed even though the filter hides two of them, and the
        // filter comes back unchanged.
        const QVariant delta = ZGetStampedDelta(info.get(), 500, 12, true, 77);
        EXPECT_EQ(oper.Filter(), "(DsCD=2)");
        EXPECT_TRUE(oper.Filtered());
        const TDeltaPacket packet = TDeltaPacket::Decode(delta.toByteArray());
        // Row 3 was never changed, so only the modify, insert and delete appear.
        ASSERT_EQ(packet.Changes.size(), 3);
        for (const TDeltaChange &change : packet.Changes) {
            const TStamp s = change.Kind == dkDelete ? TStamp{} : StampOf(change);
            switch (change.Kind) {
            case dkModify:
                EXPECT_EQ(change.Cur[cOperCD].toInt(), 1);
                EXPECT_EQ(s.SDate.toInt(), 500);
                EXPECT_EQ(s.UserCd.toInt(), storedUser);
                EXPECT_EQ(s.AddSDate.toInt(), 10);
                EXPECT_EQ(s.AddUserCd.toInt(), 3);
                EXPECT_EQ(s.DBCD.toInt(), 7);
                break;
            case dkInsert:
                EXPECT_EQ(s.SDate.toInt(), 500);
                EXPECT_EQ(s.AddSDate.toInt(), 500);
                EXPECT_EQ(s.UserCd.toInt(), storedUser);
                EXPECT_EQ(s.AddUserCd.toInt(), storedUser);
                EXPECT_EQ(s.DBCD.toInt(), 77);
                break;
            case dkDelete:
                EXPECT_EQ(change.Orig[cOperCD].toInt(), 8);
                break;
            }
        }
        info->Close();
        oper.SetFilter("");
        oper.SetFiltered(false);
    }
}

TEST_F(CDSInfo, StampedDeltaWithoutStampingOrChanges)
{
    // With the audit flag off, no audit columns are bound.
    const auto info = Wrapper(rgOther, true, false);
    info->Open(mdEDIT, "");
    // With no pending changes the result is a null variant.
    EXPECT_TRUE(ZGetStampedDelta(info.get(), 500, 12, true, 77).isNull());
    EXPECT_FALSE(info->ZIsChange());

    info->InsertRecord({0, 0, info->ZNext_MaxCD(), 1, 1});
    EXPECT_TRUE(info->ZIsChange());
    // With stamping off, the inserted row keeps its empty SDate and its DBCD of 0.
    const TDeltaPacket packet = TDeltaPacket::Decode(ZGetStampedDelta(info.get(), 500, 12, false, 77).toByteArray());
    ASSERT_EQ(packet.Changes.size(), 1);
    EXPECT_TRUE(packet.Changes[0].Cur[cSDate].isNull());
    EXPECT_EQ(packet.Changes[0].Cur[cDBCD].toInt(), 0);
    // Stamping needs the audit columns bound.
    EXPECT_THROW(ZGetStampedDelta(info.get(), 500, 12, true, 77), EZRuntimeError);
}

TEST_F(CDSInfo, NewPatientKeyReachesEveryRow)
{
    const auto info = Wrapper(rgOther);
    info->ZCorrect_DBCD_Patient(9, 900); // closed: nothing to do
    info->Open(mdEDIT, "DBCD;OperCD");
    oper.SetFilter("(DsCD=2)");
    oper.SetFiltered(true);
    // Rewrites all three rows even though key 1 is filtered out. The filter text is cleared and
    // the Filtered flag kept, so every row stays visible.
    info->ZCorrect_DBCD_Patient(9, 900);
    EXPECT_TRUE(oper.Filter().isEmpty());
    EXPECT_TRUE(oper.Filtered());
    EXPECT_EQ(info->GetCount(), 3);
    for (oper.First(); !oper.Eof(); oper.Next()) {
        EXPECT_EQ(oper.FieldByName("DBCD")->AsInteger(), 9);
        EXPECT_EQ(oper.FieldByName("PatientCD")->AsInteger(), 900);
    }
}

class ZValues : public ::testing::Test
{
protected:
    // Z-values are identified by DBCD, CD and four codes. The one loaded row has RefCD 2 and value
    // 44.
    ZValues() : info(true)
    {
        const QList<TPacketField> fields = {{"DBCD", ftInteger},     {"CD", ftInteger},      {"DsCD", ftSmallint},
                                            {"TreatCD", ftSmallint}, {"PrepCD", ftSmallint}, {"RefCD", ftSmallint},
                                            {"ZValue", ftInteger}};
        for (const TPacketField &f : fields)
            zdata.AddField(f.Name, f.DataType);
        server.Packets["Provider_ZData"] = {fields, {{7, 100, 0, 0, 0, 2, 44}}};
        info.Load(&zdata, &server, "Provider_ZData", "CD", "", "", nullptr, false, "", false);
        info.Open(mdEDIT, "");
    }

    TRowServer server;
    TZClientDataSet zdata;
    TZCDSInfo info;
};

TEST_F(ZValues, SetInsertsEditsAndDeletesOneValue)
{
    // -1 marks a missing value: the getter returns it for no match, and the setter treats it as a
    // delete.
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 1), -1);
    info.ZSet_Data_ZValue(7, 100, 0, 0, 0, 1, -1);
    EXPECT_EQ(zdata.ChangeCount(), 0) << "nothing to delete";

    info.ZSet_Data_ZValue(7, 100, 0, 0, 0, 1, 15);
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 1), 15);
    // A second set on the same identity overwrites the value, so the row count stays 2.
    info.ZSet_Data_ZValue(7, 100, 0, 0, 0, 1, 40000);
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 1), 40000);
    EXPECT_EQ(info.GetCount(), 2);
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 2), 44);

    info.ZSet_Data_ZValue(7, 100, 0, 0, 0, 1, -1);
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 1), -1);
    EXPECT_EQ(info.GetCount(), 1);
    // Another patient's key matches no row: a new one is added.
    info.ZSet_Data_ZValue(7, 101, 0, 0, 0, 2, 5);
    EXPECT_EQ(info.GetCount(), 2);
}

TEST_F(ZValues, FilterOfTheTableIsKept)
{
    // The filter hides the new row (RefCD 1), yet it is still set and read back. The filter
    // survives, and GetCount under it sees only the stored row.
    zdata.SetFilter("(RefCD=2)");
    zdata.SetFiltered(true);
    info.ZSet_Data_ZValue(7, 100, 0, 0, 0, 1, 15);
    EXPECT_EQ(info.ZGet_Data_ZValue(0, 0, 0, 1), 15);
    EXPECT_EQ(zdata.Filter(), "(RefCD=2)");
    EXPECT_TRUE(zdata.Filtered());
    EXPECT_EQ(info.GetCount(), 1);
}

TEST_F(CDSInfo, BindingLooksUpColumnsAndBindsTheGrid)
{
    TZCDSInfo info(true);
    // An unknown key column throws, and so does a missing name in the ninth argument when the last
    // flag is false.
    EXPECT_THROW(info.Load(&oper, &server, "Provider_Oper", "NoSuchKey", "", "", nullptr, true, "", false),
                 EDatabaseError);
    EXPECT_THROW(info.Load(&oper, &server, "Provider_Oper", "OperCD", "", "", nullptr, true, "Missing", false),
                 EDatabaseError);
    // The key name matches regardless of case. With the last flag true, the missing ninth name is
    // not checked.
    info.Load(&oper, &server, "Provider_Oper", "operCD", "DsCD", "OperCond", nullptr, true, "Missing", true);
    EXPECT_EQ(info.Field_Key(), oper.FieldByName("OperCD"));
    EXPECT_EQ(info.Field_Cond(), oper.FieldByName("OperCond"));

    TDataSetTableModel model(&oper);
    TDBGrid grid;
    // Binds the model to the grid. An empty condition name leaves Field_Cond null.
    info.Load_Full(&oper, &server, "Provider_Oper", "OperCD", "DsCD", "", nullptr, true, &model, &grid, "SDate");
    EXPECT_EQ(grid.model(), &model);
    EXPECT_EQ(info.Field_Cond(), nullptr);
    TClientDataSet other;
    TDataSetTableModel otherModel(&other);
    // A model over a different dataset is refused.
    EXPECT_THROW(info.Load_DataSource(&otherModel, &grid), EZRuntimeError);

    // Disabling twice is undone by one re-enable; Close disables once.
    oper.EnableControls();
    info.DisableControls();
    info.DisableControls();
    info.ReEnableControls();
    EXPECT_FALSE(oper.ControlsDisabled());
    info.Open(mdVIEW, "");
    // The second Close on a closed wrapper does not disable controls again, so one
    // ReEnableControls is enough.
    info.Close();
    info.Close();
    info.ReEnableControls();
    EXPECT_FALSE(oper.ControlsDisabled());
}

TEST(HospSuppInfo, StoredFormRoundTrips)
{
    const QString cyr = QStringLiteral("Ёж в пути");
    struct
    {
        QString Text;
        bool IsNull;
        QByteArray Stored;
    } const cases[] = {
        {"ab", false,
         QByteArray("\x02"
                    "ab",
                    3)},
        {"ab", true,
         QByteArray("\x02"
                    "ab",
                    3)},
        {"", false, QByteArray(1, '\0')},
        {"", true, QByteArray()},
        {cyr, false, QByteArray(1, char(cyr.size())) + QByteArray::fromHex("a8e620e220eff3f2e8")},
        {QString(200, u'я'), false, QByteArray(1, char(200)) + QByteArray(200, char(0xff))},
        // Longer than a length byte can say: the text is still kept whole.
        {QString(300, u'x'), false, QByteArray(1, char(255)) + QByteArray(300, 'x')},
    };
    // The stored form is one length byte followed by one byte per character. The null flag does
    // not change the bytes for non-empty text, while empty text stores a single zero byte, or
    // nothing at all when null. Past 255 characters the length byte stays 255 and all characters
    // are still written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.left(10).toStdString());
        TZHospSuppInfo info;
        // Earlier contents are loaded first, so each case overwrites a non-empty record.
        info.LoadFromString(QByteArray("\x01z"), c.IsNull);
        info.Singularity = c.Text;
        EXPECT_EQ(info.GetDataAsString(), c.Stored);
        TZHospSuppInfo back;
        back.LoadFromString(c.Stored, c.IsNull);
        EXPECT_EQ(back.Singularity, c.Text);
        EXPECT_EQ(back.IsEmpty(), c.Text.isEmpty());
    }
}

TEST(HospSuppInfo, MalformedStoredFormsReadSafely)
{
    struct
    {
        QByteArray Stored;
        QString Text;
    } const cases[] = {
        {QByteArray(), ""},
        {QByteArray(1, '\0'), ""},
        {QByteArray("\x05"), ""},
        {QByteArray("\x09"
                    "abc"),
         "abc"},
        {QByteArray("\x00"
                    "a\x00"
                    "b",
                    4),
         QString("a") + QChar(0) + "b"},
    };
    // Reading takes every byte after the first, whatever the length byte says: a short length
    // still yields the whole tail, a long length yields only what exists, and a lone byte yields
    // empty text. Earlier text is always replaced.
    for (const auto &c : cases) {
        TZHospSuppInfo info;
        info.Singularity = "old";
        info.LoadFromString(c.Stored, false);
        EXPECT_EQ(info.Singularity, c.Text);
    }
    TZHospSuppInfo info;
    info.LoadFromString(QByteArray("\x02"
                                   "ab"),
                        true);
    // ZIsNull reports the flag given at load. Clear empties the text and resets the flag, after
    // which the stored form is a single zero byte.
    EXPECT_TRUE(info.ZIsNull());
    info.Clear();
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_FALSE(info.ZIsNull());
    EXPECT_EQ(info.GetDataAsString(), QByteArray(1, '\0'));
}

} // namespace
