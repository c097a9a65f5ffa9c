// User references against a real stand-in server: the seed's rows load,
// an editor's additions, changes and deletions reach the server in one call
// (enciphered for a user with the encryption right) and survive a reload,
// a refused apply changes nothing and leaves the stored rows, and the
// delete mode is one session's.
#include "codec/TZRc6RApi.h"
#include "codec/ZSliceFormat.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "platform/remote/DispSignatures.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"

namespace {

constexpr qint32 Dbcd = 50 << 24;

class RefUserStandin : public StandinSession
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first so that Session() exists before LogIn uses it.
        StandinSession::SetUp();
        LogIn("IVANOV", "ivanov-2026"); // his packets travel enciphered
        // ASSERT stops the test here, because the later checks assume enciphered traffic.
        ASSERT_TRUE(Session().IsDataEncryption);
    }

    TZClientDataSet *NewDataSet(TZRefUserDataSet kind)
    {
        // The vector keeps each dataset alive for the whole test, since the reference only
        // receives a raw pointer.
        datasets.push_back(std::make_unique<TZClientDataSet>());
        TZClientDataSet *dataSet = datasets.back().get();
        dataSet->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
        ZDeclareRefUserFields(dataSet, kind);
        return dataSet;
    }
    std::unique_ptr<TZRefUser> Make(const TZRefUserEntry &entry, IAppServer *server)
    {
        // The entry's own dataset kind holds the main rows, and a second rdsZArea dataset is
        // passed as well; the 0 and 1 arguments are passed as they stand.
        return ZCreateRefUser(entry, NewDataSet(entry.DataSet), server, 0, 1, NewDataSet(rdsZArea));
    }
    std::unique_ptr<TZRefUser> Make(qint32 number, IAppServer *server, bool isZRef = false)
    {
        // The catalogue lookup is dereferenced unchecked, so the number must exist in the
        // catalogue.
        return Make(*ZFindRefUserEntry(number, isZRef), server);
    }
    // A reference as another client would read it now.
    std::unique_ptr<TZRefUser> Reread(qint32 number, bool isZRef = false)
    {
        // This always uses the session's own server, never an intercept wrapper, so it reads what
        // the server stored.
        auto ref = Make(number, Session().AppServer, isZRef);
        ref->Load(false, QString(), -1);
        // LoadItems fills the items that ItemCount and GetItemCaption read.
        ref->LoadItems(tvNone);
        return ref;
    }

    std::vector<std::unique_ptr<TZClientDataSet>> datasets;
};

TEST_F(RefUserStandin, EveryReferenceLoadsTheRegistrysRows)
{
    const struct
    {
        qint32 Number;
        bool IsZRef;
        int Rows;
    } expected[] = {
        {1, false, 3},  {2, false, 5},  {3, false, 3},  {4, false, 3},  {5, false, 3},  {6, false, 3},
        {7, false, 3},  {8, false, 3},  {9, false, 3},  {11, false, 3}, {12, false, 2}, {13, false, 3},
        {15, false, 1}, {18, false, 2}, {19, false, 1}, {20, false, 2}, {1, true, 3},
    };
    // The table must cover the whole catalogue, so adding a catalogue entry fails this until a row
    // is added here.
    ASSERT_EQ(std::size(expected), size_t(ZRefUserCatalogue().size()));
    for (const auto &e : expected) {
        const TZRefUserEntry *entry = ZFindRefUserEntry(e.Number, e.IsZRef);
        ASSERT_NE(entry, nullptr);
        auto ref = Make(*entry, Session().AppServer);
        // Each entry loads with its own filter and system-data index; afterwards the dataset must
        // not be left open.
        ref->Load(false, entry->Filter, entry->SysDataIndex);
        EXPECT_EQ(ref->ItemCount(), e.Rows) << e.Number;
        EXPECT_FALSE(ref->ZCDS()->Active());
    }
    EXPECT_TRUE(sink.Shown().isEmpty());

    auto insurers = Reread(1);
    EXPECT_EQ(insurers->GetItemCaption(2, false), "Ингосстрах-М");
    auto templates = Make(11, Session().AppServer);
    // The "TP=1" filter is used, and the DataVL blob of code 2 must match the bytes read straight
    // from QUERIES.
    templates->Load(false, "TP=1", -1);
    EXPECT_EQ(dynamic_cast<TZRefUserExtWithData &>(*templates).Get_DataVL(2),
              Stored("SELECT DataVL FROM QUERIES WHERE CD = 2").toByteArray());
}

TEST_F(RefUserStandin, AdditionChangeAndDeletionGoInOneCallAndSurviveAReload)
{
    TInterceptServer server(Session().AppServer);
    // Going through the intercept records every dispatch call made by the apply.
    auto surgeons = Make(6, &server);
    surgeons->Load(false, QString(), -1);
    TZClientDataSet *cds = surgeons->ZCDS();
    surgeons->Open(false);
    // Delete mode is needed for the deletion below; without it the server refuses deletes, as the
    // refusal test shows.
    ASSERT_EQ(ZDeleteMode_On(Session().AppServer), 0);

    const TZValueResult<qint32> key = surgeons->GetNewCounterKey();
    ASSERT_TRUE(key.HasValue());
    const qint32 newCode = key.Value();
    // The seed holds three surgeons, so the next key is 4.
    EXPECT_EQ(newCode, 4);
    cds->InsertRecord({Dbcd, newCode, "Новиков Петр Ильич", "4", 24100, 24100, 2, 2});
    ASSERT_TRUE(cds->Locate("CD", 1));
    cds->Edit();
    cds->FieldByName("Name")->SetAsString("Соколов Андрей Викторович, зав. отделением");
    cds->Post();
    ASSERT_TRUE(cds->Locate("CD", 3));
    cds->Delete();

    // Clearing Calls means only the apply's calls are counted: the insert, edit and delete must
    // all travel in a single RefUser_Apply.
    server.Calls.clear();
    EXPECT_TRUE(surgeons->ZApplyUpdatesAndReload().Notes.isEmpty());
    EXPECT_EQ(server.Calls, QList<qint32>{ZDisp::RefUser_Apply});
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A successful apply marks the reference Modified, and the reload leaves the dataset closed.
    EXPECT_TRUE(surgeons->Modified);
    EXPECT_FALSE(cds->Active());
    surgeons->LoadItems(tvNone);
    // The count is 3 seeded + 1 inserted − 1 deleted = 3.
    EXPECT_EQ(surgeons->ItemCount(), 3);
    EXPECT_EQ(surgeons->GetItemCaption(4, false), "Новиков Петр Ильич");

    auto reread = Reread(6);
    EXPECT_EQ(reread->ItemCount(), 3);
    EXPECT_EQ(reread->GetItemCaption(1, false), "Соколов Андрей Викторович, зав. отделением");
    EXPECT_EQ(reread->GetItemCaption(4, false), "Новиков Петр Ильич");
    // -1 means code 3 is gone on the server side.
    EXPECT_EQ(reread->CdToIndex(3), -1);
    // The next code stays above every code handed out.
    EXPECT_EQ(surgeons->GetNewCounterKey().Value(), 5);
    // The mode is released so that other sessions can take it.
    ZDeleteMode_Off(Session().AppServer);
}

// A refusal drops the pending changes: the open rows are what is stored,
// and nothing refused is left to be sent again.
TEST_F(RefUserStandin, RefusedApplyChangesNothingAndShowsTheStoredRows)
{
    // Each case also edits the name of code 2 first, so the checks prove that this acceptable edit
    // is dropped along with the refused change.
    const struct
    {
        bool DeleteMode;
        std::function<void(TClientDataSet &)> Change;
        QString Reason;
    } refusals[] = {
        {true,
         [](TClientDataSet &cds) {
             // Delete mode is on here, so the refusal comes from the duplicate key CD = 1 and not
             // from a missing mode.
             cds.InsertRecord({Dbcd, 1, "Дубликат", "1", 24100, 24100, 2, 2});
         },
         "Запись с таким ключом уже есть (CD = 1)"},
        {false,
         [](TClientDataSet &cds) {
             // This deletion runs without delete mode, which the server refuses.
             ASSERT_TRUE(cds.Locate("CD", 3));
             cds.Delete();
         },
         "Удалять записи справочника можно только в режиме удаления"},
    };
    for (const auto &refusal : refusals) {
        // The sink is cleared so that each case checks only its own messages.
        sink.Clear();
        auto insurers = Make(1, Session().AppServer);
        TZClientDataSet *cds = insurers->ZCDS();
        insurers->Open(false);
        if (refusal.DeleteMode) {
            ASSERT_EQ(ZDeleteMode_On(Session().AppServer), 0);
        }
        ASSERT_TRUE(cds->Locate("CD", 2));
        cds->Edit();
        cds->FieldByName("Name")->SetAsString("Изменено");
        cds->Post();
        refusal.Change(*cds);

        // The refused apply comes back as one error note carrying the server's reason, with
        // nothing shown through the sink.
        const TZResult applied = insurers->ZApplyUpdatesAndReload();
        EXPECT_FALSE(applied.Ok);
        ASSERT_EQ(applied.Notes.size(), 1);
        EXPECT_EQ(applied.Notes.at(0).Kind, TZNote::nkError);
        EXPECT_TRUE(applied.Notes.at(0).Text.contains(refusal.Reason)) << applied.Notes.at(0).Text.toStdString();
        EXPECT_TRUE(sink.Shown().isEmpty());
        // The dataset stays open with no pending changes and the stored three rows, including the
        // original name of code 2.
        EXPECT_TRUE(cds->Active());
        EXPECT_EQ(cds->ChangeCount(), 0);
        EXPECT_EQ(cds->RecordCount(), 3);
        ASSERT_TRUE(cds->Locate("CD", 2));
        EXPECT_EQ(cds->FieldByName("Name")->AsString(), "Ингосстрах-М");
        // An apply with nothing pending succeeds, which shows nothing refused remains to be
        // resent.
        EXPECT_TRUE(insurers->ZApplyUpdatesRU().Ok);
        insurers->Close();
        // Off is called in both cases; in the second case the mode was never taken.
        ZDeleteMode_Off(Session().AppServer);

        auto reread = Reread(1);
        EXPECT_EQ(reread->ItemCount(), 3);
        EXPECT_EQ(reread->GetItemCaption(2, false), "Ингосстрах-М");
    }
}

TEST_F(RefUserStandin, DeleteModeBelongsToOneSessionAtATime)
{
    ASSERT_EQ(ZDeleteMode_On(Session().AppServer), 0);
    // When the holder asks again it still gets 0.
    EXPECT_EQ(ZDeleteMode_On(Session().AppServer), 0); // again by its holder
    IAppServer *firstServer = Session().AppServer;

    TStandinClient second;
    ASSERT_EQ(LogInOther(second, "ADMIN", "velmora-admin"), lcOk);
    IAppServer *secondServer = second.Server();

    // 7 is the refusal returned to a session that does not hold the mode; ZDeleteModeRefusalText
    // turns it into the server's text.
    EXPECT_EQ(ZDeleteMode_On(secondServer), 7);
    EXPECT_EQ(ZDeleteModeRefusalText(7), "Только один пользователь может включить режим удаления при "
                                         "редактировании справочника!\r\nТакой пользователь уже есть");
    ZDeleteMode_Off(secondServer); // not the holder: changes nothing
    EXPECT_EQ(ZDeleteMode_On(secondServer), 7);
    ZDeleteMode_Off(firstServer);
    // Once the holder releases the mode, the other session gets it and the first session is
    // refused in turn.
    EXPECT_EQ(ZDeleteMode_On(secondServer), 0);
    EXPECT_EQ(ZDeleteMode_On(firstServer), 7);
    ZDeleteMode_Off(secondServer);

    second.Con.SocketConnection().SetConnected(false);
    // The mode was freed at the line above, so the first session takes it again while the second
    // client is marked disconnected.
    EXPECT_EQ(ZDeleteMode_On(firstServer), 0);
    ZDeleteMode_Off(firstServer);
}

TEST_F(RefUserStandin, TreatingDoctorsAreAppliedThroughTheirOwnCall)
{
    TInterceptServer server(Session().AppServer);
    // true selects the ZRef catalogue entry numbered 1.
    auto doctors = Make(1, &server, true);
    doctors->Load(false, QString(), -1);
    EXPECT_EQ(doctors->ItemCount(), 3);
    doctors->Open(false);
    const qint32 code = doctors->GetNewCounterKey().Value();
    EXPECT_EQ(code, 4);
    // This row has more fields than a plain reference row, and the new code goes in the third
    // position.
    doctors->ZCDS()->InsertRecord({Dbcd, 1, 1, code, "Громов Илья Сергеевич", "4", 0, 0, 24100, 24100, 2, 2});
    server.Calls.clear();
    EXPECT_TRUE(doctors->ZApplyUpdatesAndReload().Notes.isEmpty());
    EXPECT_TRUE(sink.Shown().isEmpty());
    // The treating doctors go through RefUserZRef_Apply only, never through RefUser_Apply.
    EXPECT_EQ(server.Calls.count(ZDisp::RefUserZRef_Apply), 1);
    EXPECT_EQ(server.Calls.count(ZDisp::RefUser_Apply), 0);
    doctors->Close(); // the editor's own close after its reload

    // Rows are there only between the open and the close.
    EXPECT_EQ(TDataPacket::Decode(Session().AppServer->GetRecords("ZDSP_Work", -1, false)).Rows.size(), 0);
    auto reread = Reread(1, true);
    // The count is 3 seeded + 1 added = 4.
    EXPECT_EQ(reread->ItemCount(), 4);
    EXPECT_EQ(reread->GetItemCaption(4, false), "Громов Илья Сергеевич");
}

TEST_F(RefUserStandin, SystemDataPackets)
{
    const struct
    {
        qint32 PacketNo;
        qint32 Code;
        QList<QVariantList> Rows;
    } packets[] = {
        {4, 0, {{6, 15601, 18157}, {7, 18158, 20714}, {8, 20715, QVariant()}}},
        {9, 16385, {}},
    };
    for (const auto &packet : packets) {
        QVariantList args{packet.PacketNo};
        Session().AppServer->Call(ZDisp::SysData_Get, args);
        EXPECT_EQ(ZDispOut(args, ZArg::SysData_Get::Code).toInt(), packet.Code);
        // The packet is decoded only when the code is 0; otherwise it must be empty.
        if (packet.Code == 0) {
            EXPECT_EQ(TDataPacket::Decode(ZDispOut(args, ZArg::SysData_Get::DataPacket).toByteArray()).Rows,
                      packet.Rows);
        } else {
            EXPECT_TRUE(ZDispOut(args, ZArg::SysData_Get::DataPacket).toByteArray().isEmpty());
        }
    }
}

TEST_F(RefUserStandin, SupplementaryBlobOfATemplate)
{
    auto slices = Make(19, Session().AppServer);
    // This is a reference cast, so it throws std::bad_cast if reference 19 is not a
    // TZRefUserExtWithData.
    auto &templates = dynamic_cast<TZRefUserExtWithData &>(*slices);
    // The seed's cross-table template (code 3) with its layout.
    const TZValueResult<QByteArray> seeded = templates.Load_SuppDataVL(3);
    ASSERT_TRUE(seeded.HasValue());
    EXPECT_EQ(seeded.Value(), Stored(QStringLiteral("SELECT SuppDataVL FROM ZTMPS WHERE CD = 3")).toByteArray());
    EXPECT_FALSE(seeded.Value().isEmpty());

    // A stored layout of a template he added (only its author or an
    // administrator may replace it): the tag line and one JSON object, kept
    // byte for byte.
    Stored(
        QStringLiteral("UPDATE ZTMPS SET AddUserCd = (SELECT CD FROM USERINFO WHERE UName = 'IVANOV') WHERE CD = 3"));
    // The payload holds an escaped NUL and raw non-ASCII bytes, so the round trip checks exact
    // bytes.
    const QByteArray slice = ZSliceMagic() + QByteArray("{\"k\": \"\\u0000\xC3\xBF\"}\r\n");
    EXPECT_TRUE(templates.Save_SuppDataVL(3, slice).Notes.isEmpty());
    EXPECT_EQ(templates.Load_SuppDataVL(3).Value(), slice);

    // A missing row is refused with the server's text, for information.
    const QList<TZNote> missing{
        {TZNote::nkInfo, QStringLiteral("Шаблон аналитической кросс-таблицы с кодом 99 не найден")}};
    const TZResult saved = templates.Save_SuppDataVL(99, slice);
    // In a boolean context the refused result is false, and it carries the server's text as an
    // information note.
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Notes, missing);
    const TZValueResult<QByteArray> loaded = templates.Load_SuppDataVL(99);
    EXPECT_FALSE(loaded.HasValue());
    // Loading the missing row gives no value and the same information note.
    EXPECT_EQ(loaded.Notes, missing);
}

} // namespace
