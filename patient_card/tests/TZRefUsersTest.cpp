// Opening a user reference's editor: the mode by registry, administrator
// and reference, the server's edit bracket around it, the reload of what
// the server reports changed, and Ctrl+Ins on a reference's combo box.
#include "patient_card/TZRefUsers.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "patient_card/tests/FakeRefUserEditor.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/ResultCodes.h"
#include "session/T_dmCON.h"
#include "session/ZDataProc.h"
#include "session/ZSysInfo.h"
#include "testing/ScriptedServer.h"
#include <QHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds an encoded packet of reference rows with the eight common reference fields. Each pair
// supplies CD and Name, and ID is the CD as text. DBCD, the two dates and the two user codes are
// the same fixed values in every row. For example, {5, "Заречье"} becomes {1, 5, "Заречье", "5",
// 24000, 24000, 1, 1}, the same shape the tests later insert by hand.
QByteArray RuPacket(const QList<QPair<int, QString>> &rows)
{
    TDataPacket packet;
    packet.Fields = {{"DBCD", ftInteger},    {"CD", ftSmallint},       {"Name", ftString, 50},
                     {"ID", ftString, 8},    {"SDate", ftSmallint},    {"AddSDate", ftSmallint},
                     {"UserCd", ftSmallint}, {"AddUserCd", ftSmallint}};
    for (const auto &row : rows)
        packet.Rows.append({1, row.first, row.second, QString::number(row.first), 24000, 24000, 1, 1});
    return packet.Encode();
}

// Districts, all of local registry 1.
QByteArray AreaPacket(const QList<QPair<int, QString>> &rows)
{
    // Has the same columns as RuPacket plus a trailing LocDBCD, so the packet fits a dataset
    // declared with the district fields.
    TDataPacket packet;
    packet.Fields = {{"DBCD", ftInteger},    {"CD", ftSmallint},        {"Name", ftString, 50},
                     {"ID", ftString, 8},    {"SDate", ftSmallint},     {"AddSDate", ftSmallint},
                     {"UserCd", ftSmallint}, {"AddUserCd", ftSmallint}, {"LocDBCD", ftSmallint}};
    for (const auto &row : rows)
        packet.Rows.append({1, row.first, row.second, QString::number(row.first), 24000, 24000, 1, 1, 1});
    return packet.Encode();
}

// Wires the references under test to a scripted server, one session and a fake editor. Each test
// then fills the server's packets and hooks, calls TZRefUsers, and checks the server's recorded
// Calls and Reads, the editor's recorded Modes and the shown messages.
class RefUsers : public ::testing::Test
{
protected:
    // The references' routines and their edit bracket on the server are
    // given this session.
    void SetUp() override { session.AppServer = &server; }

    // Creates reference `number` from its registry entry, over a fresh dataset declared with that
    // entry's fields. The fixture keeps the new reference alive until teardown and returns a raw
    // pointer to it. A null entry is reported by EXPECT_NE, but the test still goes on.
    TZRefUser *Make(qint32 number, bool isZRef = false)
    {
        const TZRefUserEntry *entry = ZFindRefUserEntry(number, isZRef);
        EXPECT_NE(entry, nullptr);
        auto cds = std::make_unique<TZClientDataSet>();
        ZDeclareRefUserFields(cds.get(), entry->DataSet);
        TZClientDataSet *areas = nullptr;
        // Only number 12 gets a second dataset, declared as rdsZArea, passed as ZCreateRefUser's
        // last argument. For every other number that argument is null.
        if (number == 12) {
            datasets.push_back(std::make_unique<TZClientDataSet>());
            areas = datasets.back().get();
            ZDeclareRefUserFields(areas, rdsZArea);
        }
        refs.push_back(ZCreateRefUser(*entry, cds.get(), &server, 0, 1, areas));
        // The dataset is moved into the fixture only after ZCreateRefUser has its address. Moving
        // the unique_ptr does not move the object, so that pointer still names the same dataset.
        datasets.push_back(std::move(cds));
        TZRefUser *ref = refs.back().get();
        // Binds every made reference to the one fake editor. Its Modes then record each opening
        // and its Result decides how the opening ends.
        refUsers.SetEditor(ref, &editor);
        return ref;
    }

    // The system data: the region set or not, the basic local registry or not.
    void SysInfo(bool regionSet, bool basic)
    {
        TDataPacket packet;
        packet.Fields = {{"RegionCD", ftSmallint},    {"OrgName", ftString, 64}, {"CurrYear", ftSmallint},
                         {"MapNumberTP", ftSmallint}, {"BoolValues", ftInteger}, {"SuppInfo", ftBlob},
                         {"DBCD", ftInteger},         {"LocDBCD", ftSmallint},   {"BasicLocDB", ftBoolean},
                         {"DBVERINFO", ftInteger}};
        // Only RegionCD and LocDBCD depend on the flags. RegionCD is zero when regionSet is false,
        // which gives the "no region" message below. LocDBCD is 1 for a basic registry and 2
        // otherwise, while BasicLocDB is true in both cases.
        packet.Rows = {{regionSet ? 83 : 0, QString("Орг"), 2025, 2, 0, QByteArray(), 7, basic ? 1 : 2, true, 1}};
        server.Packets["Provider_SysInfo"] = packet.Encode();
        // Each call replaces the previous system info. The session is then pointed at the new
        // object, so earlier pointers held in the session are not used again.
        sysInfo = std::make_unique<TZSysInfo>(&sysCDS, &server, "Provider_SysInfo");
        sysInfo->Load();
        session.SysInfo = sysInfo.get();
    }

    // The surgeons with these rows and the medical institutions, loaded;
    // the surgeons.
    TZRefUser *LoadSurgeons(const QList<QPair<int, QString>> &rows)
    {
        // Region set and basic registry, so the surgeons can be opened for editing.
        SysInfo(true, true);
        TZRefUser *surgeons = Make(6);
        refUsers.SetRefUser(TZRefUserID::Surgeons, surgeons);
        refUsers.SetRefUser(TZRefUserID::MedicalInstitutions, Make(5));
        server.Packets["Provider_MedOrg"] = RuPacket({{1, "Больница"}});
        server.Packets["Provider_SurgDoc"] = RuPacket(rows);
        refUsers.Load(session);
        return surgeons;
    }

    // The server takes the surgeons' changes and stores these rows then.
    void ApplySurgeonsAs(const QList<QPair<int, QString>> &rows)
    {
        // Replaces any earlier hook. On RefUser_Apply it writes ZVmSr_Ok into args[2] and swaps
        // the surgeon packet, so the reload that follows the apply reads the new rows. Every other
        // dispatch ID is left untouched. The rows are captured by value because the hook outlives
        // this call.
        server.OnCall = [this, rows](qint32 dispId, QVariantList &args) {
            if (dispId != ZDisp::RefUser_Apply)
                return;
            args[2] = ZVmSr_Ok;
            server.Packets["Provider_SurgDoc"] = RuPacket(rows);
        };
    }

    // Serves Packets by provider name and records the dispatch IDs in Calls and the provider names
    // in Reads. OnCall can rewrite a call's arguments.
    TScriptedServer server;
    TZSession session;
    TZRefUsers refUsers;
    TFakeRefUserEditor editor;
    TClientDataSet sysCDS;
    std::unique_ptr<TZSysInfo> sysInfo;
    // Declared before refs. Members are destroyed in reverse order, so the references go before
    // the datasets that were handed to them.
    std::vector<std::unique_ptr<TZClientDataSet>> datasets;
    std::vector<std::unique_ptr<TZRefUser>> refs;
    // The tests read the messages shown during a call from here and clear it between cases.
    TZRecordingMessageSink sink;
};

TEST_F(RefUsers, ModeByReferenceRegistryAndAdministrator)
{
    const struct
    {
        qint32 number;
        bool zref;
        bool basic;
        bool admin;
        TZMode mode;
    } cases[] = {
        {2, false, true, true, mdEDIT},    {2, false, true, false, mdVIEW},   {2, false, false, true, mdVIEW},
        {12, false, true, true, mdEDIT},   {12, false, false, true, mdVIEW},  {3, false, true, false, mdEDIT},
        {3, false, false, true, mdVIEW},   {1, false, false, false, mdVIEW},  {9, false, false, false, mdVIEW},
        {11, false, false, false, mdEDIT}, {20, false, false, false, mdEDIT}, {1, true, false, false, mdVIEW},
        {1, true, true, false, mdEDIT},
    };
    for (const auto &c : cases) {
        TZRefUser *ref = Make(c.number, c.zref);
        EXPECT_EQ(ZRefUserMode(*ref, mdEDIT, c.basic, c.admin), c.mode) << c.number << c.zref << c.basic << c.admin;
        // Only the view/not-view split is compared for mdEDIT_UNDELETE, not the mode that is
        // returned.
        EXPECT_EQ(ZRefUserMode(*ref, mdEDIT_UNDELETE, c.basic, c.admin) == mdVIEW, c.mode == mdVIEW);
    }
}

TEST_F(RefUsers, ShowRefUserBracketsTheEditorOnTheServer)
{
    // Codes of the bracket calls and of RefUser_GetChanged, and the mask it reports.
    QHash<qint32, qint32> codes;
    qint32 changedMask = 0;
    // Answers every call with its code from `codes`, which is 0 when the ID is absent.
    // RefUser_GetChanged returns the mask in args[1] and its code in args[2]. Every other call
    // puts its code in args[1].
    server.OnCall = [&](qint32 dispId, QVariantList &args) {
        if (dispId == ZDisp::RefUser_GetChanged)
            args[1] = changedMask;
        args[dispId == ZDisp::RefUser_GetChanged ? 2 : 1] = codes.value(dispId);
    };
    const QString noRegion = QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!\r\n"
                                            "Это должен сделать Администратор");
    const struct
    {
        const char *name;
        bool basic, region;
        qint32 beginCode;
        int editorResult;
        qint32 mask;
        bool result;
        TZMode mode;
        QList<qint32> calls;
        QString message;
    } cases[] = {
        {"district registry views without a call", false, true, 0, mrOk, 0, true, mdVIEW, {}, {}},
        {"edit accepted", true, true, 0, mrOk, 0, true, mdEDIT, {ZDisp::RefUser_BeginEdit, ZDisp::RefUser_EndEdit}, {}},
        {"edit cancelled, nothing changed",
         true,
         true,
         0,
         mrCancel,
         0,
         false,
         mdEDIT,
         {ZDisp::RefUser_BeginEdit, ZDisp::RefUser_GetChanged, ZDisp::RefUser_EndEdit},
         {}},
        {"edit cancelled, others changed refs",
         true,
         true,
         0,
         mrCancel,
         1 << 6,
         true,
         mdEDIT,
         {ZDisp::RefUser_BeginEdit, ZDisp::RefUser_GetChanged, ZDisp::RefUser_EndEdit},
         {}},
        {"bracket refused",
         true,
         true,
         7,
         mrOk,
         0,
         true,
         mdVIEW,
         {ZDisp::RefUser_BeginEdit},
         QStringLiteral("Справочник редактирует другой пользователь")},
        {"no region", true, false, 0, mrCancel, 0, false, mdVIEW, {ZDisp::RefUser_GetChanged}, noRegion},
    };
    for (const auto &c : cases) {
        // New references are made on every pass. Older ones stay alive in the fixture, but only
        // this pass's surgeons are registered.
        SysInfo(c.region, c.basic);
        TZRefUser *ref = Make(3);
        TZRefUser *surgeons = Make(6);
        refUsers.SetRefUser(TZRefUserID::Surgeons, surgeons);
        server.Packets["Provider_SurgDoc"] = RuPacket({{1, "Соколов"}});
        // Clears everything the previous case recorded, so each case's expectations see only its
        // own Show.
        server.Calls.clear();
        server.Reads.clear();
        editor.Modes.clear();
        editor.Result = c.editorResult;
        codes[ZDisp::RefUser_BeginEdit] = c.beginCode;
        changedMask = c.mask;
        sink.Clear();

        EXPECT_EQ(refUsers.Show(session, *ref, mdEDIT, nullptr), c.result) << c.name;
        EXPECT_EQ(editor.Modes, QList<TZMode>{c.mode}) << c.name;
        EXPECT_EQ(server.Calls, c.calls) << c.name;
        // The only nonzero mask here, 1 << 6, is one that makes the surgeons be read again and
        // filled with the one scripted row. A zero mask leaves them unread and empty.
        EXPECT_EQ(server.Reads.contains("Provider_SurgDoc"), c.mask != 0) << c.name;
        EXPECT_EQ(surgeons->ItemCount(), c.mask ? 1 : 0) << c.name;
        ASSERT_EQ(sink.Shown().size(), c.message.isEmpty() ? 0 : 1) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(sink.Shown()[0].Text, c.message);
        }
    }

    // The bracket closes also when the editor fails.
    SysInfo(true, true);
    server.Calls.clear();
    // The editor throws instead of returning. The expected calls show EndEdit still follows
    // BeginEdit, and the exception still reaches the caller.
    editor.OnShow = [] { throw EZRuntimeError(QStringLiteral("сбой окна")); };
    codes[ZDisp::RefUser_BeginEdit] = 0;
    EXPECT_THROW(refUsers.Show(session, *Make(3), mdEDIT, nullptr), EZRuntimeError);
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::RefUser_BeginEdit, ZDisp::RefUser_EndEdit}));
}

TEST_F(RefUsers, CtrlInsKeepsTheComboBoxCode)
{
    SysInfo(true, true);
    // Ignores every call and leaves the arguments as they were passed.
    server.OnCall = [](qint32, QVariantList &) {};
    TZRefUser *ref = Make(4);
    TZComboBox combo;
    combo.AddItem(QStringLiteral("первая"), 5);
    combo.AddItem(QStringLiteral("вторая"), 9);
    // Selects the item with code 9, which must be selected again after the editor's reload has
    // cleared the box.
    combo.ZSetIndexFromCD(9);
    editor.Result = mrOk;
    // The editor's reload refills the box.
    editor.OnShow = [&combo] { combo.setCurrentIndex(-1); };

    // Shift+Insert opens nothing, so the modifier must be exactly Control.
    refUsers.KeyDown(session, *ref, 2, &combo, nullptr, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(editor.Modes.isEmpty());
    refUsers.KeyDown(session, *ref, 2, &combo, nullptr, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(editor.Modes, QList<TZMode>{mdEDIT_UNDELETE});
    // The code chosen before the editor opened is restored even though the editor left the box
    // with no selection.
    EXPECT_EQ(ZCB_GetCode(&combo), 9);
    // Only the third argument differs from the call above, 1 instead of 2, and with it the editor
    // opens in view instead.
    refUsers.KeyDown(session, *ref, 1, &combo, nullptr, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(editor.Modes.last(), mdVIEW);
}

TEST_F(RefUsers, LoadRefUsersReadsEachKindOfRowsAndFillsTheBoxes)
{
    SysInfo(true, true);
    server.Packets["Provider_SurgDoc"] = RuPacket({{1, "Соколов"}, {2, "Морозов"}});
    TDataPacket areas;
    areas.Fields = {{"DBCD", ftInteger},    {"CD", ftSmallint},        {"Name", ftString, 50},
                    {"ID", ftString, 8},    {"SDate", ftSmallint},     {"AddSDate", ftSmallint},
                    {"UserCd", ftSmallint}, {"AddUserCd", ftSmallint}, {"LocDBCD", ftSmallint}};
    // The second district belongs to LocDBCD 2. The system data below has LocDBCD 1, so only
    // district 1 is expected in the local districts.
    areas.Rows = {{1, 1, "Центральный", "1", 1, 1, 1, 1, 1}, {1, 7, "Северный", "7", 1, 1, 1, 1, 2}};
    server.Packets["Provider_Area"] = areas.Encode();
    TDataPacket qlt;
    qlt.Fields = {{"CD", ftSmallint}, {"Name", ftString, 50},   {"ID", ftString, 8},
                  {"Tp", ftSmallint}, {"IdNumber", ftSmallint}, {"DataVL", ftBlob}};
    // One packet serves both query-list templates and formula templates. The expectations show the
    // split by Tp: row CD 1 (Tp 1) goes to the queries and row CD 2 (Tp 2) to the formulas.
    qlt.Rows = {{1, "Список", "1", 1, 1, QByteArray()}, {2, "Формула", "1", 2, 1, QByteArray()}};
    server.Packets["Provider_QLT"] = qlt.Encode();

    TZRefUser *surgeons = Make(6);
    TZRefUser *queries = Make(11);
    TZRefUser *formulas = Make(15);
    TZRefUser *locAreas = Make(2);
    refUsers.SetRefUser(TZRefUserID::Surgeons, surgeons);
    refUsers.SetRefUser(TZRefUserID::QueryListTemplates, queries);
    refUsers.SetRefUser(TZRefUserID::FormulaTemplates, formulas);
    refUsers.SetRefUser(TZRefUserID::LocalDistricts, locAreas);
    TZComboBox box;
    // The box is bound to the surgeons before loading, so FillComboBoxes puts both loaded surgeons
    // into it.
    surgeons->LoadComboBoxs({&box});

    refUsers.Load(session);
    EXPECT_EQ(surgeons->ItemCount(), 2);
    ASSERT_EQ(queries->ItemCount(), 1);
    EXPECT_EQ(queries->Item(0)->CD, 1);
    ASSERT_EQ(formulas->ItemCount(), 1);
    EXPECT_EQ(formulas->Item(0)->CD, 2);
    ASSERT_EQ(locAreas->ItemCount(), 1);
    EXPECT_EQ(locAreas->Item(0)->CD, 1);

    refUsers.FillComboBoxes();
    EXPECT_EQ(box.count(), 2);

    // The districts changed: this registry's districts are read again.
    server.Reads.clear();
    // Mask bit 2 rereads only the districts. A zero mask reads nothing, so the count stays at 1.
    refUsers.ReloadChanged(1 << 2, tvNone, session.SysInfo);
    EXPECT_EQ(server.Reads, QStringList{"Provider_Area"});
    refUsers.ReloadChanged(0, tvNone, session.SysInfo);
    EXPECT_EQ(server.Reads.size(), 1);
}

// Rows the server took from a reference's window are at once in the
// vocabulary trees built from it: its own tree, and for the districts the
// tree of this registry's own districts.
TEST_F(RefUsers, AnAppliedReferenceRebuildsTheTreesThatShowIt)
{
    SysInfo(true, true);
    const struct
    {
        const char *Name;
        qint32 Number;
        TZRefUserID Key, TreeKey;
        QString Provider;
        std::function<QByteArray(const QList<QPair<int, QString>> &)> Packet;
        QVariantList NewRow;
    } cases[] = {
        {"settlements",
         3,
         TZRefUserID::Settlements,
         TZRefUserID::Settlements,
         "Provider_SubArea",
         RuPacket,
         {1, 5, "Заречье", "5", 24000, 24000, 1, 1}},
        {"own districts",
         2,
         TZRefUserID::Districts,
         TZRefUserID::LocalDistricts,
         "Provider_Area",
         AreaPacket,
         {1, 5, "Заречье", "5", 24000, 24000, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty set of registered references.
        refUsers.Clear();
        TZRefUser *ref = Make(c.Number);
        refUsers.SetRefUser(c.Key, ref);
        // For the districts, the tree hangs on the local-districts key. That key needs its own
        // reference, made from the same number, next to the one the user edits.
        if (c.TreeKey != c.Key)
            refUsers.SetRefUser(c.TreeKey, Make(c.Number));
        TZCheckedVocTree tree;
        refUsers.SetTree(c.TreeKey, &tree, tvNone);
        server.Packets[c.Provider] = c.Packet({{1, "Центр"}});
        refUsers.Load(session);
        // Load has already filled the tree from the first packet, so the later check sees what the
        // apply added.
        ASSERT_EQ(tree.GetNodeTextOfCD_(1), "Центр");

        ref->Open(false);
        ref->ZCDS()->InsertRecord(c.NewRow);
        // Capturing `c` by reference is fine because the hook runs only inside this loop body,
        // during Apply.
        server.OnCall = [&](qint32 dispId, QVariantList &args) {
            if (dispId != ZDisp::RefUser_Apply)
                return;
            args[2] = ZVmSr_Ok;
            server.Packets[c.Provider] = c.Packet({{1, "Центр"}, {5, "Заречье"}});
        };
        // The tree already shows the new row as soon as Apply returns, with no separate reload
        // call.
        EXPECT_TRUE(refUsers.Apply(*ref, session));
        EXPECT_EQ(tree.GetNodeTextOfCD_(5), "Заречье");
    }
}

// A window that follows the reloads is told once before and once after,
// however many references one road reloads (a reported change, a window's
// applied rows), and sees the names before in between.
TEST_F(RefUsers, AWatcherIsToldOnceAroundEachReload)
{
    class TWatcher : public IZRefReloadWatcher
    {
    public:
        explicit TWatcher(const TZRefUsers &ARefUsers) : FRefUsers(ARefUsers) {}
        void ZBeforeReload() override { Seen << QStringLiteral("до: ") + Name(); }
        void ZAfterReload() override { Seen << QStringLiteral("после: ") + Name(); }
        QStringList Seen;

    private:
        // Reads the caption when notified, so the before notification shows the name before the
        // reload and the after notification the name after it.
        QString Name() const { return FRefUsers.ItemCaption(TZRefUserID::Surgeons, 1); }
        const TZRefUsers &FRefUsers;
    };
    TZRefUser *surgeons = LoadSurgeons({{1, "Соколов"}});
    TWatcher watcher(refUsers);
    refUsers.Watch(&watcher);

    server.Packets["Provider_SurgDoc"] = RuPacket({{1, "Морозов"}});
    // The mask sets two bits and so reloads two references, yet the watcher expects a single
    // before/after pair.
    refUsers.ReloadChanged((1 << 5) | (1 << 6), tvNone, session.SysInfo);
    EXPECT_EQ(watcher.Seen, (QStringList{"до: Соколов", "после: Морозов"}));

    watcher.Seen.clear();
    surgeons->Open(false);
    surgeons->ZCDS()->InsertRecord({1, 2, "Лебедев", "2", 24000, 24000, 1, 1});
    // The server stores a different name for row 1 than the one the user had. The after
    // notification shows the server's name, Волков.
    ApplySurgeonsAs({{1, "Волков"}, {2, "Лебедев"}});
    EXPECT_TRUE(refUsers.Apply(*surgeons, session));
    EXPECT_EQ(watcher.Seen, (QStringList{"до: Морозов", "после: Волков"}));

    watcher.Seen.clear();
    refUsers.Unwatch(&watcher);
    // After Unwatch, a reload that changes the surgeons notifies nothing.
    refUsers.ReloadChanged(1 << 6, tvNone, session.SysInfo);
    EXPECT_TRUE(watcher.Seen.isEmpty());
}

// A window that fails while it is told of a reload stops neither the other
// windows nor the later reloads.
TEST_F(RefUsers, EveryWatcherIsToldWhateverAnotherDoes)
{
    class TWatcher : public IZRefReloadWatcher
    {
    public:
        explicit TWatcher(bool AFails) : FFails(AFails) {}
        void ZBeforeReload() override { Step(QStringLiteral("до")); }
        void ZAfterReload() override { Step(QStringLiteral("после")); }
        QStringList Seen;

    private:
        void Step(const QString &AName)
        {
            Seen << AName;
            if (FFails)
                throw EZRuntimeError(QStringLiteral("Окно не смогло показать справочник"));
        }
        bool FFails;
    };
    LoadSurgeons({{1, "Соколов"}});
    TWatcher failing(true), other(false);
    refUsers.Watch(&failing);
    refUsers.Watch(&other);
    int handled = 0;
    // Replaces the global exception handler with a counting one and returns the previous handler,
    // which is put back after the reloads. The count of 4 shows that each of the failing watcher's
    // two notifications, in each of two reloads, reached the handler instead of stopping the
    // reload.
    const TZExceptionHandler previous = ZSetExceptionHandler([&](const std::exception &) { ++handled; });
    for (int reload = 0; reload < 2; ++reload)
        refUsers.ReloadChanged(1 << 6, tvNone, session.SysInfo);
    ZSetExceptionHandler(previous);
    const QStringList twice{"до", "после", "до", "после"};
    EXPECT_EQ(failing.Seen, twice);
    EXPECT_EQ(other.Seen, twice);
    EXPECT_EQ(handled, 4);
}

// While the windows are told of the reload an applied reference window
// brings, the rows the user changed there are his own; another user's
// change of another row, brought by the same reload, is not.
TEST_F(RefUsers, TheRowsTheUserChangedHimselfAreKnownDuringTheirReload)
{
    class TWatcher : public IZRefReloadWatcher
    {
    public:
        explicit TWatcher(const TZRefUsers &ARefUsers) : FRefUsers(ARefUsers) {}
        void ZBeforeReload() override {}
        void ZAfterReload() override
        {
            // Asks about the row the user edited, a row only the server changed, and a medical
            // institution that no one changed.
            for (const auto &[id, code] : {std::pair{TZRefUserID::Surgeons, 1}, std::pair{TZRefUserID::Surgeons, 2},
                                           std::pair{TZRefUserID::MedicalInstitutions, 1}})
                Own << FRefUsers.IsOwnChange(id, code);
        }
        QList<bool> Own;

    private:
        const TZRefUsers &FRefUsers;
    };
    TZRefUser *surgeons = LoadSurgeons({{1, "Соколов"}, {2, "Лебедев"}});
    TWatcher watcher(refUsers);
    refUsers.Watch(&watcher);

    surgeons->Open(false);
    // Edits surgeon 1 in the reference's own dataset and posts it locally. This is the row the
    // apply then sends.
    ASSERT_TRUE(surgeons->ZCDS()->Locate(QStringLiteral("CD"), 1));
    surgeons->ZCDS()->Edit();
    surgeons->ZCDS()->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Морозов"));
    surgeons->ZCDS()->Post();
    // The server also changes surgeon 2, which the user never touched, so that reload brings a
    // change that is not the user's own.
    ApplySurgeonsAs({{1, "Морозов"}, {2, "Волков"}});
    EXPECT_TRUE(refUsers.Apply(*surgeons, session));
    EXPECT_EQ(watcher.Own, (QList<bool>{true, false, false}));
    // Once Apply has returned, nothing counts as the user's own change any more.
    EXPECT_FALSE(refUsers.IsOwnChange(TZRefUserID::Surgeons, 1));

    watcher.Own.clear();
    // A reload triggered by a reported change brings none of the user's own rows, so every answer
    // is false.
    refUsers.ReloadChanged(1 << 5, tvNone, session.SysInfo);
    EXPECT_EQ(watcher.Own, (QList<bool>{false, false, false}));
}

} // namespace
