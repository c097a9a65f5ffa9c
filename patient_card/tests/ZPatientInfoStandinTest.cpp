// The card model against a real stand-in server with generated patients:
// a card opened for editing, changed in several tables and saved in one
// call comes back stamped; an unchanged card sends nothing; a second
// session is refused the edit lock; a refused save leaves the registry and
// the card's changes as they were; save points undo in memory.
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "patient_card/RefUser.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispCatalogue.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ClientModel.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"

namespace {

// Texts of the refusals as the sink records them; they are compared exactly.
const QString TextLocked = QStringLiteral("С картой пациента работает другой пользователь.");
const QString TextNotFound =
    QStringLiteral("Пациент не найден в базе данных! Возможно он был удален другим пользователем.");

// A card's key pair: the same DBCD with CD identifies the patient in every registry query below.
struct TKey
{
    qint32 DBCD;
    qint32 CD;
};

class PatientInfoStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("30")}; }

    qint64 Count(const QString &table, const TKey &key)
    {
        // The table name is spliced into the SQL, so only the fixed names used by these tests are
        // passed in.
        const QString column = table == QLatin1String("Id") ? QStringLiteral("CD") : QStringLiteral("PatientCD");
        return Stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DBCD = ? AND %2 = ?").arg(table, column),
                      {key.DBCD, key.CD})
            .toLongLong();
    }
    // A living demo patient with diagnoses and observations: his card may
    // take records of today.
    TKey PatientWithObservations()
    {
        // Opens the database file itself, without any session, so it may run before logging in.
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        // Among patients with observations and diagnoses whose death date is at or below the
        // filter value, takes the one with the lowest PatientCD.
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT DBCD, PatientCD FROM Obs WHERE PatientCD IN "
                                                     "(SELECT PatientCD FROM Ds) AND PatientCD IN (SELECT CD FROM "
                                                     "Patient WHERE DeathSDate <= -32767) ORDER BY PatientCD LIMIT 1"));
        // EXPECT rather than ASSERT because the helper returns a value.
        EXPECT_TRUE(query.Step());
        return {query.Value(0).toInt(), query.Value(1).toInt()};
    }

    // Shorthand for a field of the data set behind a table info.
    static TField *F(TZCDSInfo *info, const char *name) { return info->CDS()->FieldByName(QLatin1String(name)); }
};

TEST_F(PatientInfoStandin, EditedCardIsSavedInOneCallWithAuditStamps)
{
    // This user's session must use data encryption, which the next line asserts.
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    ASSERT_TRUE(Session().IsDataEncryption);
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();
    // Counted before loading, so the final count shows that exactly one observation is gone.
    const qint64 obsBefore = Count(QStringLiteral("Obs"), key);

    // Edit mode takes the card's edit lock, and UnLoad releases it.
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    ASSERT_NE(pi.NowSDate(), ZNullSDate);
    // The card's date of today; every audit stamp checked below must equal it.
    const SDate today = pi.NowSDate();
    pi.CDSI_Id->CDS()->Edit();
    F(pi.CDSI_Id, "Family")->SetAsString(QStringLiteral("Сохранённая"));
    pi.CDSI_Id->CDS()->Post();
    // ZNext_MaxCD gives the next free code. The same dsCD becomes the operation's parent, so the
    // new operation belongs to the new diagnosis in the same save.
    const qint32 dsCD = pi.CDSI_Ds->ZNext_MaxCD();
    pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, dsCD, today});
    const qint32 operCD = pi.CDSI_Oper->ZNext_MaxCD();
    pi.CDSI_Oper->InsertRecord({key.DBCD, key.CD, operCD, dsCD, 7, today});
    // The code is read before Delete, so the test can later check that exactly this record is
    // gone.
    const qint32 obsCD = F(pi.CDSI_Obs, "CD")->AsInteger();
    pi.CDSI_Obs->Delete();

    // A single Save_Ext writes all three tables' changes and shows no message.
    EXPECT_TRUE(pi.Save_Ext());
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A successful save puts the card into the user history; Code takes CD before DBCD.
    EXPECT_GE(pi.UH()->Codes().IndexOf(TZUserHist::Code(key.CD, key.DBCD)), 0);
    EXPECT_TRUE(pi.UnLoad());
    EXPECT_EQ(pi.Mode(), mdNONE);

    // After UnLoad the card is loaded again in view mode, so these values come back from the
    // server.
    ASSERT_TRUE(pi.Load(mdVIEW, key.DBCD, key.CD));
    EXPECT_EQ(F(pi.CDSI_Id, "Family")->AsString(), QStringLiteral("Сохранённая"));
    // Both SDate and Reserve of the Id row get today's date, although only Family was changed.
    EXPECT_EQ(F(pi.CDSI_Id, "SDate")->AsInteger(), today);
    EXPECT_EQ(F(pi.CDSI_Id, "Reserve")->AsInteger(), today);
    // Only the magnitude of the stored user code is compared, so a sign on the stored value does
    // not matter.
    EXPECT_EQ(qAbs(F(pi.CDSI_Id, "UserCD")->AsInteger()), client.user.CD);
    ASSERT_TRUE(pi.CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
    EXPECT_EQ(F(pi.CDSI_Ds, "AddSDate")->AsInteger(), today);
    EXPECT_EQ(qAbs(F(pi.CDSI_Ds, "AddUserCD")->AsInteger()), client.user.CD);
    ASSERT_TRUE(pi.CDSI_Oper->CDS()->Locate(QStringLiteral("OperCD"), operCD));
    EXPECT_EQ(F(pi.CDSI_Oper, "DsCD")->AsInteger(), dsCD);
    EXPECT_EQ(F(pi.CDSI_Oper, "AddSDate")->AsInteger(), today);
    EXPECT_FALSE(pi.CDSI_Obs->CDS()->Locate(QStringLiteral("CD"), obsCD));
    EXPECT_EQ(pi.CDSI_Obs->GetCount(), obsBefore - 1);
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(PatientInfoStandin, SavePacketCarriesEveryTableInOrderAndNothingWhenUnchanged)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // The hook copies the save packet and returns false, so every call still reaches the real
    // server.
    TInterceptServer server(Session().AppServer);
    QVariantList packet;
    server.Intercept = [&](qint32 dispId, int, QVariantList &args) {
        if (dispId == ZDisp::Patient_SaveAll)
            packet = args.value(0).toList();
        return false;
    };
    TClientModel client(Session(), &server);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();

    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    EXPECT_TRUE(pi.Save_Ext());
    // Saving an unchanged card succeeds without any call to dispatch 373.
    EXPECT_FALSE(server.Calls.contains(373));

    // A new drug alone still sends the identification row, stamped today.
    pi.CDSI_Prep->InsertRecord({key.DBCD, key.CD, 1, 1, pi.CDSI_Prep->ZNext_MaxCD()});
    EXPECT_TRUE(pi.Save_Ext());
    // The packet holds 14 rows, each a pair of table number and data. The numbers list gives the
    // order the tables must come in, which is not ascending.
    ASSERT_EQ(packet.size(), 14);
    const QList<qint32> numbers{0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 13, 14, 11};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const QVariantList row = packet.at(i).toList();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row.at(0).toInt(), numbers.at(i));
        // Only the identification row at index 0 and the changed table at index 7 carry data;
        // every other table sends null.
        EXPECT_EQ(row.at(1).isNull(), i != 0 && i != 7);
    }
    // Reserve is stamped with today both in memory and, after UnLoad, in the registry.
    EXPECT_EQ(F(pi.CDSI_Id, "Reserve")->AsInteger(), pi.NowSDate());
    EXPECT_TRUE(pi.UnLoad());
    // Stored returns a qint64, so the expected value is widened to match.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Reserve FROM Id WHERE DBCD = ? AND CD = ?"), {key.DBCD, key.CD}),
              QVariant(qint64(pi.NowSDate())));

    // A patient that is gone is not locked: the server refuses with the
    // text the client shows.
    server.Calls.clear();
    EXPECT_FALSE(ZShowResult(pi.Load(mdEDIT, key.DBCD, 0x7FFFFF)));
    // The failed load ends with no Patient_Close call, so no lock was taken on that key.
    EXPECT_EQ(server.Calls.count(ZDisp::Patient_Close), 0);
    ASSERT_FALSE(sink.Shown().isEmpty());
    EXPECT_EQ(sink.Shown().last().Text, TextNotFound);
}

TEST_F(PatientInfoStandin, SecondSessionIsRefusedTheEditLock)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // Another user who may edit cards.
    TStandinClient other;
    ASSERT_EQ(LogInOther(other, QStringLiteral("PETROV"), QStringLiteral("qzv80461")), lcOk);
    // Clears the sink so only the messages of the loads below are counted.
    sink.Clear();

    {
        TClientModel client(Session(), Session().AppServer);
        TClientModel second(Session(), other.Server());
        const TKey key = PatientWithObservations();
        ASSERT_TRUE(client.pi->Load(mdEDIT, key.DBCD, key.CD));

        // The second session's edit load fails with exactly one message, the locked text.
        EXPECT_FALSE(ZShowResult(second.pi->Load(mdEDIT, key.DBCD, key.CD)));
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, TextLocked);
        // Viewing is not refused.
        EXPECT_TRUE(second.pi->Load(mdVIEW, key.DBCD, key.CD));
        EXPECT_TRUE(second.pi->UnLoad());

        // Once the first model unloads, the lock is free and the second session can take it.
        EXPECT_TRUE(client.pi->UnLoad());
        EXPECT_TRUE(second.pi->Load(mdEDIT, key.DBCD, key.CD));
        EXPECT_TRUE(second.pi->UnLoad());
    }
}

// A card another user holds for editing keeps the references' delete mode
// off; once he closes it and the mode stands, the card opens for viewing
// only, with the reason shown.
TEST_F(PatientInfoStandin, DeleteModeOfAnotherUserLeavesCardsForViewingOnly)
{
    LogIn(QStringLiteral("PETROV"), QStringLiteral("qzv80461"));
    TStandinClient admin;
    ASSERT_EQ(LogInOther(admin, QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")), lcOk);
    sink.Clear();
    TClientModel client(Session(), Session().AppServer);
    const TKey key = PatientWithObservations();

    ASSERT_TRUE(client.pi->Load(mdEDIT, key.DBCD, key.CD));
    // While this user holds the card for editing, the request answers 6 and leaves the mode off.
    // After UnLoad it answers 0 and the mode stands.
    EXPECT_EQ(ZDeleteMode_On(admin.Server()), 6);
    EXPECT_TRUE(client.pi->UnLoad());
    ASSERT_EQ(ZDeleteMode_On(admin.Server()), 0);

    EXPECT_FALSE(ZShowResult(client.pi->Load(mdEDIT, key.DBCD, key.CD)));
    ASSERT_EQ(sink.Shown().size(), 1);
    // The expected text keeps its \r\n breaks and is compared exactly.
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Возможен только просмотр данных, поскольку\r\nодин из "
                                                      "пользователей включил режим удаления\r\nпри редактировании "
                                                      "одного из справочников"));
    EXPECT_TRUE(client.pi->Load(mdVIEW, key.DBCD, key.CD));
    EXPECT_TRUE(client.pi->UnLoad());

    // With the mode turned off, edit loads succeed again.
    ZDeleteMode_Off(admin.Server());
    EXPECT_TRUE(client.pi->Load(mdEDIT, key.DBCD, key.CD));
    EXPECT_TRUE(client.pi->UnLoad());
}

TEST_F(PatientInfoStandin, RefusedSaveChangesNothingAndKeepsTheCardsChanges)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();
    // The stored values are read before any change, so they can be compared after the refused
    // save.
    const QVariant family =
        Stored(QStringLiteral("SELECT Family FROM Id WHERE DBCD = ? AND CD = ?"), {key.DBCD, key.CD});
    const qint64 dsBefore = Count(QStringLiteral("Ds"), key);
    const qint64 obsBefore = Count(QStringLiteral("Obs"), key);

    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    pi.CDSI_Id->CDS()->Edit();
    F(pi.CDSI_Id, "Family")->SetAsString(QStringLiteral("Несохранённая"));
    pi.CDSI_Id->CDS()->Post();
    pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, pi.CDSI_Ds->ZNext_MaxCD(), pi.NowSDate()});
    pi.CDSI_Obs->Delete();
    // An observation without its key breaks a constraint of the registry
    // after the earlier tables were written.
    pi.CDSI_Obs->InsertRecord({key.DBCD, key.CD, QVariant()});

    // The save fails with a single message.
    EXPECT_FALSE(ZShowResult(pi.Save_Ext()));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().at(0).Text.startsWith(QStringLiteral("Ошибка при сохранении данных")))
        << sink.Shown().at(0).Text.toStdString();
    // A failed save adds nothing to the user history.
    EXPECT_LT(pi.UH()->Codes().IndexOf(TZUserHist::Code(key.CD, key.DBCD)), 0);

    // The registry is unchanged, even in the tables written before the failing row, so nothing of
    // the save remains.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Family FROM Id WHERE DBCD = ? AND CD = ?"), {key.DBCD, key.CD}), family);
    EXPECT_EQ(Count(QStringLiteral("Ds"), key), dsBefore);
    EXPECT_EQ(Count(QStringLiteral("Obs"), key), obsBefore);

    // The card stays open in edit mode with all its in-memory changes, ready to be saved again.
    EXPECT_EQ(pi.Mode(), mdEDIT);
    EXPECT_EQ(F(pi.CDSI_Id, "Family")->AsString(), QStringLiteral("Несохранённая"));
    bool isChangeId = false, isChange = false;
    // IsChange_Ext reports through its two reference arguments; isChangeId shows that the Id row
    // changed.
    pi.IsChange_Ext(isChangeId, isChange);
    EXPECT_TRUE(isChangeId);
    EXPECT_GT(pi.CDSI_Ds->CDS()->ChangeCount(), 0);
    EXPECT_EQ(pi.CDSI_Obs->GetCount(), obsBefore); // one deleted, one added
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(PatientInfoStandin, SavePointsUndoTheEditorsChangesInMemory)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    // Counts taken before any editor opens, to compare after each undo.
    const int ds = pi.CDSI_Ds->GetCount(), prep = pi.CDSI_Prep->GetCount(), obs = pi.CDSI_Obs->GetCount();

    // A diagnosis editor with a course editor inside it.
    pi.LoadSavePoint_Ds();
    const qint32 dsCD = pi.CDSI_Ds->ZNext_MaxCD();
    pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, dsCD, pi.NowSDate()});
    pi.CDSI_Oper->InsertRecord({key.DBCD, key.CD, pi.CDSI_Oper->ZNext_MaxCD(), dsCD});
    // The drug table's save point is taken inside the diagnosis one. UndoCourseChanges then
    // reverts only back to it: the drug goes and the new diagnosis stays.
    pi.CDSI_Prep->LoadSavePoint(2);
    pi.CDSI_Prep->InsertRecord({key.DBCD, key.CD, 1, 1, pi.CDSI_Prep->ZNext_MaxCD()});
    pi.UndoCourseChanges();
    EXPECT_EQ(pi.CDSI_Prep->GetCount(), prep);
    EXPECT_EQ(pi.CDSI_Ds->GetCount(), ds + 1);
    // UndoDsChanges also reverts the operation inserted after the diagnosis save point, leaving
    // the operation table with no changes.
    pi.UndoDsChanges();
    EXPECT_EQ(pi.CDSI_Ds->GetCount(), ds);
    EXPECT_EQ(pi.CDSI_Oper->CDS()->ChangeCount(), 0);

    // An observation editor.
    pi.CDSI_Obs->LoadSavePoint(1);
    pi.CDSI_ObsDs->LoadSavePoint(1);
    pi.CDSI_Obs->Delete();
    pi.UndoObsChanges();
    EXPECT_EQ(pi.CDSI_Obs->GetCount(), obs);

    // Both flags start true, so a false isChange proves IsChange_Ext wrote it.
    bool isChangeId = true, isChange = true;
    pi.IsChange_Ext(isChangeId, isChange);
    EXPECT_FALSE(isChange);
    EXPECT_TRUE(pi.UnLoad());
}

// An operation of the diagnosis after the end of its special treatment is
// listed in a warning; one before it, or a diagnosis without that end, is
// not.
TEST_F(PatientInfoStandin, TreatmentAfterTheSpecialTreatmentIsListedInAWarning)
{
    // The key is picked before logging in, since the helper needs no session.
    const TKey key = PatientWithObservations();
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    // With end 30 days before today, the diagnosis falls 60 days before end and the two operations
    // 10 days before and after it.
    const SDate end = pi.NowSDate() - 30;
    const qint32 dsCD = pi.CDSI_Ds->ZNext_MaxCD();
    pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, dsCD, end - 60});
    for (const SDate day : {end - 10, end + 10})
        pi.CDSI_Oper->InsertRecord({key.DBCD, key.CD, pi.CDSI_Oper->ZNext_MaxCD(), dsCD, 7, day});
    ASSERT_TRUE(pi.CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
    // The new diagnosis is made current before LoadDs, because Check_Ds_TreatAim checks the loaded
    // diagnosis.
    pi.LoadDs();

    // Without an end of special treatment the check passes with no notes.
    const TZResult open = pi.Check_Ds_TreatAim();
    EXPECT_TRUE(open);
    EXPECT_TRUE(open.Notes.isEmpty());

    pi.CDSI_Ds->CDS()->Edit();
    // The end date is set without Post, and Cancel afterwards restores the record, so the later
    // steps see no end date.
    F(pi.CDSI_Ds, "EndSpecTreatSDate")->SetAsInteger(end);
    const TZResult late = pi.Check_Ds_TreatAim();
    pi.CDSI_Ds->CDS()->Cancel();
    EXPECT_FALSE(late);
    ASSERT_EQ(late.Notes.size(), 1);
    EXPECT_EQ(late.Notes.front().Kind, TZNote::nkWarning);
    const QString text = late.Notes.front().Text;
    // Days in the warning are written in the dd.MM.yy format.
    const auto shown = [](SDate day) { return ZSDateToDate(day).toString(QStringLiteral("dd.MM.yy")); };
    EXPECT_TRUE(text.startsWith(QStringLiteral("У данного диагноза есть курсы лечения"))) << text.toStdString();
    // Only the operation after end is listed after the heading, and the two are joined by \r\n.
    EXPECT_TRUE(text.contains(QStringLiteral("СПИСОК ТАКИХ КУРСОВ ЛЕЧЕНИЯ.\r\nПроведено: ") + shown(end + 10)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(shown(end - 10))) << text.toStdString();
    // UnLoadDs pairs with the earlier LoadDs and comes before UnLoad.
    pi.UnLoadDs();
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(PatientInfoStandin, NewCardGetsKeyAndCardNumberAndIsSavedWhole)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    // The session's own value is kept and restored right after ZBefore_Save_Id, its only use here.
    const qint32 savedAuto = Session().CD_MapNumberTP_Auto;
    // The system data's card-number type counts as the automatic one.
    Session().CD_MapNumberTP_Auto = client.sysInfo.MapNumberTP();

    // Add mode takes no key; the new codes come from Load_NewValues.
    ASSERT_TRUE(pi.Load(mdADD));
    qint32 dbcd = 0, cd = 0, mapNumberAuto = 0;
    QString mapNumber;
    ASSERT_TRUE(pi.Load_NewValues(dbcd, cd, mapNumberAuto, mapNumber));
    EXPECT_EQ(dbcd, client.sysInfo.DBCD());
    // The top byte of the automatic number must equal the current year modulo 100. The values are
    // compared unsigned, so the shift brings in no sign bits.
    EXPECT_EQ(quint32(mapNumberAuto) >> 24, quint32(client.sysInfo.CurrYear() % 100));
    EXPECT_EQ(mapNumber, ZMapNumberAutoCardText(mapNumberAuto));
    // The new number is reported as free now, and no longer once the card is saved.
    EXPECT_TRUE(pi.Check_MapNumberAuto(mapNumberAuto));
    // Adds 3 from bit 24 up in the card code; AreaCD is set to the same 3 below.
    cd += 3 << 24; // the district

    pi.CDSI_Id->CDS()->Edit();
    // Writes the new keys and card number into the Id row while it is in edit.
    pi.ZBefore_Save_Id(dbcd, cd, mapNumberAuto, mapNumber);
    Session().CD_MapNumberTP_Auto = savedAuto;
    F(pi.CDSI_Id, "Family")->SetAsString(QStringLiteral("Новая"));
    pi.CDSI_Id->CDS()->Post();
    // The card's district is its code's, as the card's district field gives it.
    pi.CDSI_Patient->CDS()->Edit();
    F(pi.CDSI_Patient, "AreaCD")->SetAsInteger(3);
    pi.CDSI_Patient->CDS()->Post();
    // The other tables get the keys next, and Load_DBCD_And_PatientCD gives them to the card
    // before the save.
    pi.ZBefore_Save(dbcd, cd);
    pi.Load_DBCD_And_PatientCD(dbcd, cd);
    EXPECT_TRUE(pi.Save_Ext());
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_TRUE(pi.UnLoad());

    ASSERT_TRUE(pi.Load(mdVIEW, dbcd, cd));
    EXPECT_EQ(F(pi.CDSI_Id, "Family")->AsString(), QStringLiteral("Новая"));
    EXPECT_EQ(F(pi.CDSI_Id, "MapNumber")->AsString(), mapNumber);
    EXPECT_EQ(F(pi.CDSI_Id, "MapNumberAuto")->AsInteger(), mapNumberAuto);
    // The saved card has exactly one Patient row.
    EXPECT_EQ(pi.CDSI_Patient->GetCount(), 1);
    EXPECT_FALSE(pi.Check_MapNumberAuto(mapNumberAuto));
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(PatientInfoStandin, TextsAndClearedDeathInfoOfTheOpenCard)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TClientModel client(Session(), Session().AppServer);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));

    TZClientDataSet *id = pi.CDSI_Id->CDS();
    id->Edit();
    F(pi.CDSI_Id, "Family")->SetAsString(QStringLiteral("Петрова"));
    F(pi.CDSI_Id, "Name")->SetAsString(QStringLiteral("Анна"));
    F(pi.CDSI_Id, "Patronymic")->SetAsString(QStringLiteral("Ивановна"));
    F(pi.CDSI_Id, "OldPasSer1")->SetAsInteger(12);
    F(pi.CDSI_Id, "OldPasSer2")->SetAsString(QStringLiteral("АБ"));
    F(pi.CDSI_Id, "OldPasNum")->SetAsInteger(345);
    F(pi.CDSI_Id, "NewPasSer1")->SetAsString(QStringLiteral("45"));
    F(pi.CDSI_Id, "NewPasSer2")->SetAsString(QStringLiteral("07"));
    F(pi.CDSI_Id, "NewPasNum")->SetAsInteger(12345);
    id->Post();
    EXPECT_EQ(pi.GetFIO(), QStringLiteral("Петрова Анна Ивановна"));
    // A series of 12 is shown as XII, and the number 345 is padded to six digits as 000345. The
    // new number 12345 is padded the same way to 012345.
    EXPECT_EQ(pi.GetOldPass(), QStringLiteral("серия XII-АБ № 000345"));
    EXPECT_EQ(pi.GetNewPass(), QStringLiteral("45-07-012345"));
    id->Edit();
    // Clearing one part of each series makes the whole passport text empty.
    F(pi.CDSI_Id, "OldPasSer2")->SetValue(QVariant());
    F(pi.CDSI_Id, "NewPasSer1")->SetValue(QVariant());
    id->Post();
    EXPECT_EQ(pi.GetOldPass(), QString());
    EXPECT_EQ(pi.GetNewPass(), QString());

    // Two new diagnoses are added to at least one existing one, hence at least three rows.
    for (int i = 0; i < 2; ++i)
        pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, pi.CDSI_Ds->ZNext_MaxCD(), pi.NowSDate()});
    // ClearDeathInfo sets ResAutopsy to -1 on every diagnosis row, both loaded and new.
    pi.ClearDeathInfo();
    TZClientDataSet *ds = pi.CDSI_Ds->CDS();
    ASSERT_GE(ds->RecordCount(), 3);
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_EQ(F(pi.CDSI_Ds, "ResAutopsy")->AsInteger(), -1);
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(PatientInfoStandin, EverySaveAnswerButSuccessKeepsTheCardOpen)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TInterceptServer server(Session().AppServer);
    QVariant answerCode;
    QString answerText;
    // The hook answers only save and new-number calls, and only while answerCode is valid. It
    // replaces the arguments with the answer and returns true, so the real server is skipped.
    server.Intercept = [&](qint32 dispId, int, QVariantList &args) {
        if ((dispId != ZDisp::Patient_SaveAll && dispId != ZDisp::MapNumberAuto_New) || !answerCode.isValid())
            return false;
        if (dispId == ZDisp::Patient_SaveAll)
            args = {args.value(0), answerCode, answerText};
        else
            args = {args.value(0), 0, answerCode};
        return true;
    };
    TClientModel client(Session(), &server);
    TZPatientInfo &pi = *client.pi;
    const TKey key = PatientWithObservations();
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    pi.CDSI_Ds->InsertRecord({key.DBCD, key.CD, pi.CDSI_Ds->ZNext_MaxCD(), pi.NowSDate()});

    // Each row gives the code and text the server answers and the message the client must show. An
    // empty text shows the generic message.
    const struct
    {
        qint32 Code;
        const char *Text;
        const char *Shown;
    } refusals[] = {
        {16385, "Запись изменена другим пользователем", "Запись изменена другим пользователем"},
        {16385, "", "Неизвестная ошибка"},
        {3, "", "Неизвестная ошибка"}, // a refusal is never taken for a save
        {1, "Ресурсы заняты", "Ресурсы заняты"},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.Code);
        sink.Clear();
        answerCode = refusal.Code;
        answerText = QString::fromUtf8(refusal.Text);
        EXPECT_FALSE(ZShowResult(pi.Save_Ext()));
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, QString::fromUtf8(refusal.Shown));
        EXPECT_EQ(pi.Mode(), mdEDIT);
        // The changes survive each refusal, so the same card is saved again in the next round.
        EXPECT_GT(pi.CDSI_Ds->CDS()->ChangeCount(), 0);
        EXPECT_LT(pi.UH()->Codes().IndexOf(TZUserHist::Code(key.CD, key.DBCD)), 0);
    }

    // A card number the server refused is no number at all.
    sink.Clear();
    answerCode = 1;
    qint32 number = -1;
    // Answer code 1 makes the request return false and leaves number as it was; 16385 throws
    // EZRuntimeError_NoSave.
    EXPECT_FALSE(pi.DoGetNewMapNumberAuto(26, number));
    EXPECT_EQ(number, -1);
    answerCode = 16385;
    EXPECT_THROW(pi.DoGetNewMapNumberAuto(26, number), EZRuntimeError_NoSave);

    // An invalid answer lets calls reach the real server again, and this save succeeds.
    answerCode = QVariant();
    EXPECT_TRUE(pi.Save_Ext());
    EXPECT_GE(pi.UH()->Codes().IndexOf(TZUserHist::Code(key.CD, key.DBCD)), 0);
    EXPECT_TRUE(pi.UnLoad());
}

} // namespace
