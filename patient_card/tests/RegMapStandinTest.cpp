// The registration card against a real stand-in: the whole road of a card
// whose identification is changed through its own editor and which gets a
// new diagnosis, observation and hospitalisation saved in one call, read
// back in a new session; cancel and the close box in every mode; a refused
// save that keeps the card open and reuses its key, also when another
// session held the card; the lock of a second client; the card's checks in
// their order; every text of the card at its stored length.
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/Ds.h"
#include "patient_card/Hosp.h"
#include "patient_card/ID_Check.h"
#include "patient_card/ID_Ext.h"
#include "patient_card/IGX.h"
#include "patient_card/IGXRES.h"
#include "patient_card/Obs.h"
#include "patient_card/ObsDs.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_ID_FB.h"
#include "patient_card/tests/CardFixture.h"
#include "platform/core/ScopeGuard.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "session/ZCommProc.h"
#include "testing/InterceptServer.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The message shown when another user holds a patient's card.
const QString TextLocked = QStringLiteral("С картой пациента работает другой пользователь.");

SDate Day(int y, int m, int d)
{
    // Starts from the null date, which ZDateToSDate then sets from the calendar date.
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(y, m, d), value);
    return value;
}

// A part (address or phone) of the supplement stored in the identification
// row of a patient.
QString StoredSupp(const QVariant &ASupp, QByteArray TZPatientSuppInfo::*APart)
{
    // The null flag of the stored value is passed along, so a NULL column loads as no supplement.
    // The member pointer picks which part is returned, converted from ANSI.
    TZPatientSuppInfo info;
    info.LoadFromString(ASupp.toByteArray(), ASupp.isNull());
    return UnicodeFromAnsi(info.*APart);
}

// A malignant diagnosis of today whose TNM gives stage II.
void FillDs(TfrmDs &ADs, TCardTrees &ATrees, SDate AToday)
{
    ADs.ZMaskEditSDate_Ds->SetSDate(AToday);
    // Each tree choice is queued just before the call that opens its tree, so the top is chosen
    // first and the morphology second.
    ATrees.NextChoice = card::Breast;
    ADs.ChooseTop();
    ATrees.NextChoice = card::Ductal;
    ADs.ChooseMorph();
    ADs.ZComboBox_Plural->ZSetIndexFromCD(0);
    ADs.ZComboBox_TNM_T->ZSetIndexFromCD(2);
    ADs.ZComboBox_TNM_N->ZSetIndexFromCD(0);
    ADs.ZComboBox_TNM_M->ZSetIndexFromCD(0);
    // The stage is worked out only after T, N and M are set; the caller then expects stage 2.
    ADs.ApplyStageFromTNM();
}

// What the identification editor and the first page give a new patient's
// card before it can be saved.
void FillNewCard(TZPatientInfo &API, TfrmRegMap &ACard)
{
    TClientDataSet *id = API.CDSI_Id->CDS();
    // The identification row is edited directly and posted, the way its editor would leave it.
    id->Edit();
    id->FieldByName(QStringLiteral("Family"))->SetAsString(QStringLiteral("НОВИКОВА"));
    id->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("АННА"));
    id->FieldByName(QStringLiteral("BirthSDate"))->SetAsInteger(Day(1960, 5, 1));
    id->FieldByName(QStringLiteral("Sex"))->SetAsInteger(2);
    id->Post();
    ACard.ZComboBox_Area_Supp->ZSetIndexFromCD(8);
    ACard.ZComboBox_AreaTP->ZSetIndexFromCD(1);
    ACard.ZMaskEditSDate_Reg->SetSDate(API.NowSDate());
    ACard.ZComboBox_RegTP->ZSetIndexFromCD(card::RegAliveFirst);
    // The phone number is checked again after a refused save, to show that the typed card is kept.
    ACard.Edit_Phone->setText(QStringLiteral("12-34-56"));
}

// The ways an editor in edit or add mode is closed.
enum TCloseBy { cbCancel, cbCtrlZ, cbCloseBox, cbEsc };

void CloseBy(TZFRoot_ &AEditor, TCloseBy AHow)
{
    switch (AHow) {
    case cbCancel:
        AEditor.Root_BitBtn_Cancel()->click();
        break;
    case cbCtrlZ:
        // Ctrl+Z is given to the editor itself, as the close-and-drop key.
        QTest::keyClick(&AEditor, Qt::Key_Z, Qt::ControlModifier);
        break;
    case cbCloseBox:
        // close() goes the way of the window's close box, not of a button.
        AEditor.close();
        break;
    case cbEsc:
        QTest::keyClick(&AEditor, Qt::Key_Escape);
        break;
    }
}

} // namespace

TEST_F(CardStandin, CardWithNewDiagnosisObservationAndHospitalisationIsSavedAndReadBack)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // The count before the save, so that exactly one new observation can be checked afterwards.
    const qint64 obsBefore =
        Stored(QStringLiteral("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?"), {key.CD}).toLongLong();
    // The identity of another demo patient: the duplicate check lists him.
    const QVariantList other{
        Stored(QStringLiteral("SELECT Family FROM Id WHERE CD <> ? ORDER BY CD LIMIT 1"), {key.CD}),
        Stored(QStringLiteral("SELECT Name FROM Id WHERE CD <> ? ORDER BY CD LIMIT 1"), {key.CD}),
        Stored(QStringLiteral("SELECT Patronymic FROM Id WHERE CD <> ? ORDER BY CD LIMIT 1"), {key.CD})};
    // A birth date 365 less than the stored one, so that the identification changes.
    const SDate birth = SDate(Stored(QStringLiteral("SELECT BirthSDate FROM Id WHERE CD = ?"), {key.CD}).toInt() - 365);
    SDate today = ZNullSDate;
    {
        // The client lives only in this block, so its card and session objects are gone before the
        // stored rows are checked.
        TCardClient client(Session(), trees, vocs);
        TfrmRegMap &card = *client.regMap;
        today = client.pi->NowSDate();

        // The identification changes through its own editor, opened on the
        // patient as the list's "ИД" opens it, and is saved at once.
        TZWorkingList wl(client.pi.get(), &client.user, Session().AppServer);
        // The working list holds only this patient's code, the same as when "ИД" is opened from
        // the list.
        wl.Load_WL_Codes(QString::number(key.CD), {});
        T_dmID dmID;
        dmID.Load(Session().AppServer, &Session().Cipher, Session().IsDataEncryption);
        // The identification has to be loaded before its editor opens on it; it is released again
        // after the editor closes.
        ASSERT_TRUE(client.pi->Load_ID(key.DBCD, key.CD));
        {
            TfrmID id(client.pi.get(), &wl, &dmID);
            id.Load(mdVIEW);
            // The editor opens for viewing and is switched to editing, as the user would do.
            id.DoEdit();
            ASSERT_EQ(id.Mode(), mdEDIT);
            // Another patient's names, with a changed birth date, make the duplicate check list
            // that patient on OK.
            id.Edit_Family->setText(other.at(0).toString());
            id.Edit_Name->setText(other.at(1).toString());
            id.Edit_Patronymic->setText(other.at(2).toString());
            id.ZMaskEditSDate_BirthDate->SetSDate(birth);
            QString listTitle;
            // This handler runs while the duplicate list is the modal window. It records the title
            // and accepts.
            WhenModal([&] {
                auto *check = qobject_cast<TfrmId_Check *>(QApplication::activeModalWidget());
                ASSERT_NE(check, nullptr);
                listTitle = check->windowTitle();
                EXPECT_FALSE(check->BitBtn_Take->isVisible()); // nobody is taken instead of a stored patient
                check->BitBtn_Ok->click();
            });
            // OK first shows the duplicate list, then saves and closes the editor.
            id.Root_BitBtn_Ok()->click();
            EXPECT_EQ(id.ModalResult(), mrOk);
            EXPECT_EQ(listTitle,
                      QStringLiteral("Внимание! Следующие пациенты имеют похожие идентификационные данные:"));
        }
        EXPECT_TRUE(client.pi->UnLoad_ID());

        // Handles the card shown modally by ZShowRegMap. Inside it, every handler is set up before
        // the Open call that shows its editor.
        WhenModal([&] {
            today = client.pi->NowSDate();
            EXPECT_TRUE(card.RichEdit_Id->toPlainText().contains(other.at(0).toString()));
            card.Memo_Address->setPlainText(QStringLiteral("ул. Новая, 5"));
            card.Edit_Phone->setText(QStringLiteral("55-12-34"));

            WhenModal([&] {
                TfrmDs &ds = *card.FrmDs();
                EXPECT_TRUE(card.isHidden()); // the card waits hidden behind the diagnosis
                FillDs(ds, trees, today);
                EXPECT_EQ(TZCardEditor::ComboCode(ds.ZComboBox_Stage), 2);
                ds.Root_BitBtn_Ok()->click();
            });
            card.OpenDs(mdADD);

            WhenModal([&] {
                TfrmObs &obs = *card.FrmObs();
                EXPECT_TRUE(card.isVisible()); // and stays shown behind an observation
                obs.ZMaskEditSDate_Obs->SetSDate(today);
                // Emitting DateLeft builds the observation's tumour list, just as leaving the date
                // field does.
                emit obs.DateLeft(obs.ZMaskEditSDate_Obs);
                EXPECT_GT(obs.ZObsDsCount(), 0); // built from the malignant diagnoses, the new one included
                obs.ZComboBox_ObsState->ZSetIndexFromCD(1);
                // The tumour row of the new diagnosis is found by the current diagnosis code, and
                // its state editor is opened on it.
                ASSERT_TRUE(client.pi->CDSI_ObsDs->CDS()->Locate(QStringLiteral("ObsDsCD"), client.pi->CDSI_Ds->CD));
                WhenModal([] {
                    auto *state = qobject_cast<TfrmObsDs *>(QApplication::activeModalWidget());
                    ASSERT_NE(state, nullptr);
                    state->ZComboBox_ObsDsState->ZSetIndexFromCD(3);
                    state->Root_BitBtn_Ok()->click();
                });
                obs.OpenObsDs(mdEDIT);
                obs.Root_BitBtn_Ok()->click();
            });
            card.OpenObs(mdADD);

            WhenModal([&] {
                TfrmHosp &hosp = *card.FrmHosp();
                EXPECT_TRUE(card.isHidden());
                hosp.ZMaskEditSDate_HospBeg->SetSDate(today);
                hosp.ZComboBox_HospAim->ZSetIndexFromCD(card::Aim);
                hosp.CheckBoxes[2]->click(); // surgery opens the radiation given with it
                hosp.CheckBoxes[5]->click();
                hosp.Memo_Singularity->setPlainText(QStringLiteral("Плановая"));
                hosp.Root_BitBtn_Ok()->click();
            });
            card.OpenHosp(mdADD);
            // A single OK on the card saves the identification change, the diagnosis, the
            // observation and the hospitalisation together.
            card.Root_BitBtn_Ok()->click();
        });
        // The card shown in edit mode returns true because it was saved. No message was shown
        // along the way.
        ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    }

    EXPECT_EQ(StoredSupp(Stored(QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?"), {key.CD}),
                         &TZPatientSuppInfo::Address),
              QStringLiteral("ул. Новая, 5"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?"), {key.CD}).toLongLong(),
              obsBefore + 1);
    // The morphology and the stage of today's breast diagnosis are read together as one string,
    // "morph/stage".
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT Morph || '/' || Stage FROM Ds WHERE PatientCD = ? AND Top = ? AND DsSDate = ?"),
               {key.CD, card::Breast, today})
            .toString(),
        QStringLiteral("%1/2").arg(card::Ductal));
    EXPECT_EQ(Stored(QStringLiteral("SELECT ObsDsState FROM ObsDs JOIN Ds ON Ds.PatientCD = ObsDs.PatientCD AND "
                                    "Ds.DsCD = ObsDs.ObsDsCD WHERE Ds.PatientCD = ? AND Ds.DsSDate = ? AND Ds.Top = ?"),
                     {key.CD, today, card::Breast})
                  .toInt(),
              3);
    EXPECT_EQ(Stored(QStringLiteral("SELECT Treatment FROM Hosp WHERE PatientCD = ? AND BegSDate = ?"), {key.CD, today})
                  .toInt(),
              36);

    // A new session reads it all back, stamped.
    ZDisconnectServer(Session());
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TCardClient again(Session(), trees, vocs);
    ASSERT_TRUE(again.pi->Load(mdVIEW, key.DBCD, key.CD));
    TClientDataSet *ds = again.pi->CDSI_Ds->CDS();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Top;DsSDate"), QVariantList{card::Breast, today}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DsRegTp"))->AsInteger(), 1); // forced "впервые"
    EXPECT_EQ(ds->FieldByName(QStringLiteral("AddSDate"))->AsInteger(), today);
    // The user code is compared without its sign.
    EXPECT_EQ(qAbs(ds->FieldByName(QStringLiteral("AddUserCD"))->AsInteger()), again.user.CD);
    TClientDataSet *hosp = again.pi->CDSI_Hosp->CDS();
    ASSERT_TRUE(hosp->Locate(QStringLiteral("BegSDate"), today));
    EXPECT_EQ(hosp->FieldByName(QStringLiteral("Z_Treatment"))->AsString().isEmpty(), false);
    TClientDataSet *id = again.pi->CDSI_Id->CDS();
    // The identification row's Reserve column holds the save day.
    EXPECT_EQ(id->FieldByName(QStringLiteral("Reserve"))->AsInteger(), today);
    EXPECT_EQ(id->FieldByName(QStringLiteral("Family"))->AsString(), other.at(0).toString());
    EXPECT_EQ(id->FieldByName(QStringLiteral("Name"))->AsString(), other.at(1).toString());
    EXPECT_EQ(id->FieldByName(QStringLiteral("BirthSDate"))->AsInteger(), birth);
    // The patient row carries the new birth date as well as the identification row.
    EXPECT_EQ(again.pi->CDSI_Patient->CDS()->FieldByName(QStringLiteral("BirthSDate"))->AsInteger(), birth);
    EXPECT_TRUE(again.pi->UnLoad());
}

// Every text of the card and its editors fits where it is stored: a field
// bound to a registry column takes as many characters as the column is
// declared with; a text packed into a supplement (address, telephone, the
// particulars of a hospitalisation) takes 255, typed or pasted, and the
// card saved with them at that length keeps them whole.
TEST_F(CardStandin, EveryCardTextTakesItsStoredLengthAndNoMore)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // Reads the declared type of a column from SQLite and returns the number inside the
    // parentheses. For example, a type written as VARCHAR(30) gives 30.
    const auto declared = [&](const char *ATable, const char *AColumn) {
        const QString type = Stored(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"),
                                    {QLatin1String(ATable), QLatin1String(AColumn)})
                                 .toString();
        return type.section(QLatin1Char('('), 1).chopped(1).toInt();
    };
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    {
        TZWorkingList wl(client.pi.get(), &client.user, Session().AppServer);
        T_dmID dmID;
        dmID.Load(Session().AppServer, &Session().Cipher, Session().IsDataEncryption);
        TfrmID id(client.pi.get(), &wl, &dmID);
        // The examination editor and its result editor sit inside the diagnosis editor.
        TfrmIGX &igx = *card.FrmDs()->FrmIGX();
        const struct
        {
            QLineEdit *Edit;
            const char *Table;
            const char *Column;
        } columns[] = {
            {id.Edit_MapNumber, "Id", "MapNumber"},
            {id.Edit_ID, "Id", "ID"},
            {id.Edit_PolicyNumber, "Id", "PolicyNumber"},
            {id.Edit_Family, "Id", "Family"},
            {id.Edit_Name, "Id", "Name"},
            {id.Edit_Patronymic, "Id", "Patronymic"},
            {igx.Edit_IGX_TestId, "ZIGX", "TestId"},
            {igx.FrmRes()->Edit_ResGenInfo, "ZIGXRES", "ResGenInfo"},
        };
        for (const auto &c : columns) {
            // The column has to have a declared length before the edit's maximum length is
            // compared with it.
            ASSERT_GT(declared(c.Table, c.Column), 0) << c.Column;
            EXPECT_EQ(c.Edit->maxLength(), declared(c.Table, c.Column)) << c.Column;
        }
    }

    // The length of every text packed into a supplement.
    constexpr int packed = 255;
    const QString address(packed, QLatin1Char('a'));
    const QString phone(packed, QLatin1Char('7'));
    QString particulars;
    WhenModal([&] {
        // Typed one past the end; pasted past the end of what is there.
        card.Memo_Address->clear();
        card.Memo_Address->setFocus();
        // One character past 255 is typed, and the last keystroke is refused.
        QTest::keyClicks(card.Memo_Address, address + QStringLiteral("b"));
        EXPECT_EQ(card.Memo_Address->toPlainText(), address);
        card.Edit_Phone->clear();
        QTest::keyClicks(card.Edit_Phone, phone + QStringLiteral("8"));
        EXPECT_EQ(card.Edit_Phone->text(), phone);
        WhenModal([&] {
            TfrmHosp &hosp = *card.FrmHosp();
            hosp.ZMaskEditSDate_HospBeg->SetSDate(client.pi->NowSDate());
            hosp.ZComboBox_HospAim->ZSetIndexFromCD(card::Aim);
            // 250 characters are already there, so of the pasted 23 only the first five fit.
            hosp.Memo_Singularity->setPlainText(QString(packed - 5, QLatin1Char('x')));
            hosp.Memo_Singularity->moveCursor(QTextCursor::End);
            hosp.Memo_Singularity->insertPlainText(QStringLiteral("Плановая госпитализация"));
            particulars = hosp.Memo_Singularity->toPlainText();
            hosp.Root_BitBtn_Ok()->click();
        });
        card.OpenHosp(mdADD);
        card.Root_BitBtn_Ok()->click();
    });
    // The card is saved with the texts at full length. Then the stored supplements are decoded and
    // compared with what the editors held.
    ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(particulars, QString(packed - 5, QLatin1Char('x')) + QStringLiteral("Плано"));

    const QVariant supp = Stored(QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?"), {key.CD});
    EXPECT_EQ(StoredSupp(supp, &TZPatientSuppInfo::Address), address);
    EXPECT_EQ(StoredSupp(supp, &TZPatientSuppInfo::Phone), phone);
    TZHospSuppInfo hosp;
    hosp.LoadFromString(Stored(QStringLiteral("SELECT SuppInfo FROM Hosp WHERE PatientCD = ? AND BegSDate = ?"),
                               {key.CD, client.pi->NowSDate()})
                            .toByteArray(),
                        false);
    EXPECT_EQ(hosp.Singularity, particulars);
}

TEST_F(CardStandin, CancelSavesNothingAndTheCloseBoxSavesInEditMode)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // The whole supplement of the identification row is read, so any save of the changed phone
    // makes it differ.
    const QString phoneSql = QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?");
    const QVariant before = Stored(phoneSql, {key.CD});
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;

    struct TCase
    {
        TZMode Mode;
        bool CloseBox;
        bool Saved;
    };
    // The cases are: edit mode closed by Cancel, which is not saved; view mode closed by the close
    // box, which is not saved; and edit mode closed by the close box, which is saved.
    for (const TCase &c : {TCase{mdEDIT, false, false}, TCase{mdVIEW, true, false}, TCase{mdEDIT, true, true}}) {
        // The trace value is the mode times ten plus the close-box flag.
        SCOPED_TRACE(int(c.Mode) * 10 + int(c.CloseBox));
        WhenModal([&] {
            // The phone differs by mode, so a save is bound to change the stored value.
            card.Edit_Phone->setText(QStringLiteral("99-%1").arg(int(c.Mode)));
            // A new diagnosis opened and cancelled leaves no row.
            const int rows = client.pi->CDSI_Ds->GetCount();
            if (c.Mode == mdEDIT) {
                // The handler for the new diagnosis is set before OpenDs, and it cancels at once.
                WhenModal([&] { card.FrmDs()->Root_BitBtn_Cancel()->click(); });
                card.OpenDs(mdADD);
                EXPECT_EQ(client.pi->CDSI_Ds->GetCount(), rows);
                EXPECT_EQ(card.ZDsCount(), rows);
            }
            if (c.CloseBox)
                card.close();
            else
                card.Root_BitBtn_Cancel()->click();
        });
        // ZShowRegMap returns whether the card was saved, and the stored value agrees with it.
        EXPECT_EQ(ZShowRegMap(card, c.Mode, key.DBCD, key.CD), c.Saved);
        const QVariant now = Stored(phoneSql, {key.CD});
        EXPECT_EQ(now != before, c.Saved);
    }
    // The cancel of the changed card asked nothing.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

// In add mode Cancel and Ctrl+Z leave nothing behind and the close box and
// Esc count as OK, without a question: a new patient's card, and a new
// diagnosis, observation and hospitalisation of a card.
TEST_F(CardStandin, AddModeKeepsItsNewRowOnlyWhenClosedAsOk)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    TZPatientInfo &pi = *client.pi;
    const struct
    {
        TCloseBy How;
        bool Kept;
    } closes[] = {{cbCancel, false}, {cbCtrlZ, false}, {cbCloseBox, true}, {cbEsc, true}};

    // The patient is loaded and the card filled in edit mode without being shown, so each editor's
    // Open is the only modal window.
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    card.Load(mdEDIT);
    const SDate today = pi.NowSDate();
    // For each editor: how it is filled, how it is opened in add mode, its rows and the count the
    // card shows.
    const struct
    {
        const char *Name;
        TZFRoot_ *Editor;
        std::function<void()> Fill;
        std::function<void()> Open;
        TZCDSInfo *Rows;
        std::function<int()> Count;
    } editors[] = {
        {"diagnosis", card.FrmDs(), [&] { FillDs(*card.FrmDs(), trees, today); }, [&] { card.OpenDs(mdADD); },
         pi.CDSI_Ds, [&] { return card.ZDsCount(); }},
        {"observation", card.FrmObs(),
         [&] {
             card.FrmObs()->ZMaskEditSDate_Obs->SetSDate(today);
             emit card.FrmObs()->DateLeft(card.FrmObs()->ZMaskEditSDate_Obs);
             card.FrmObs()->ZComboBox_ObsState->ZSetIndexFromCD(1);
         },
         [&] { card.OpenObs(mdADD); }, pi.CDSI_Obs, [&] { return card.ZObsCount(); }},
        {"hospitalisation", card.FrmHosp(),
         [&] {
             card.FrmHosp()->ZMaskEditSDate_HospBeg->SetSDate(today);
             card.FrmHosp()->ZComboBox_HospAim->ZSetIndexFromCD(card::Aim);
         },
         [&] { card.OpenHosp(mdADD); }, pi.CDSI_Hosp, [&] { return card.ZHospCount(); }},
    };
    for (const auto &e : editors) {
        for (const auto &c : closes) {
            SCOPED_TRACE(testing::Message() << e.Name << " closed by " << int(c.How));
            // The counts before each close, compared with the counts after it.
            const int rows = e.Rows->GetCount();
            const int obsDs = pi.CDSI_ObsDs->GetCount();
            WhenModal([&] {
                e.Fill();
                CloseBy(*e.Editor, c.How);
            });
            e.Open();
            // The rows grow by one only when the close counts as OK, and the card's list keeps up
            // with the rows.
            EXPECT_EQ(e.Rows->GetCount(), rows + int(c.Kept));
            EXPECT_EQ(e.Count(), e.Rows->GetCount());
            if (!c.Kept) {
                EXPECT_EQ(pi.CDSI_ObsDs->GetCount(), obsDs); // tumour states of a dropped row go with it
            }
        }
    }
    EXPECT_TRUE(pi.UnLoad());

    // Counts every patient, to tell whether a new card reached the database.
    const auto patients = [this] { return Stored(QStringLiteral("SELECT COUNT(*) FROM Id")).toInt(); };
    for (const auto &c : closes) {
        SCOPED_TRACE(testing::Message() << "new card closed by " << int(c.How));
        const int before = patients();
        WhenModal([&] {
            // A new card shown in add mode with no key is filled and closed the given way.
            FillNewCard(pi, card);
            CloseBy(card, c.How);
        });
        EXPECT_EQ(ZShowRegMap(card, mdADD, 0, 0), c.Kept);
        EXPECT_EQ(patients(), before + int(c.Kept));
    }
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
}

// A save the server refuses, and one that fails on the way, leave the card
// open as it was typed, without the key the save wrote into it; the retry
// saves with the number obtained the first time, under the district chosen
// for the retry.
TEST_F(CardStandin, RefusedOrFailedSaveKeepsTheCardOpenAndTheRetryKeepsItsKey)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const QString refusal = QStringLiteral("Ошибка при сохранении данных: значение отклонено");
    QStringList handled;
    // Exceptions that reach the program's handler are recorded instead; the finally guard puts the
    // previous handler back when the test leaves.
    const TZExceptionHandler previous =
        ZSetExceptionHandler([&](const std::exception &e) { handled << ZExceptionMessage(e); });
    const auto restore = ZFinally([&] { ZSetExceptionHandler(previous); });
    // The first pass refuses with a reply code, and the second throws a server error during the
    // call.
    for (const bool raises : {false, true}) {
        TInterceptServer server(Session().AppServer);
        // Only the first Patient_SaveAll is intercepted; any other call goes on to the real
        // server.
        server.Intercept = [&](qint32 dispId, int count, QVariantList &args) {
            if (dispId != ZDisp::Patient_SaveAll || count != 1)
                return false;
            if (raises)
                throw EAppServerError(TZReplyStatus::ServerException, refusal);
            // The reply echoes the first argument and carries code 16385 and the refusal text.
            args = QVariantList{args.value(0), 16385, refusal};
            return true;
        };
        TCardClient client(&server, Session(), trees, vocs);
        TfrmRegMap &card = *client.regMap;
        TZPatientInfo &pi = *client.pi;
        // A new patient in add mode, so that the save has to obtain a new key.
        ASSERT_TRUE(pi.Load(mdADD, 0, 0));
        card.Load(mdADD);
        FillNewCard(pi, card);
        TClientDataSet *id = pi.CDSI_Id->CDS();
        sink.Clear();
        handled.clear();

        card.Root_BitBtn_Ok()->click();
        EXPECT_EQ(card.ModalResult(), mrNone) << raises; // still open
        // An error on the way is the card's message as a refusal is, never
        // the program's handler, which would end the program.
        EXPECT_TRUE(handled.isEmpty()) << raises;
        ASSERT_EQ(sink.Shown().size(), 1) << raises;
        // Only the first two lines of the message are compared. A thrown error adds the line
        // saying the card was not saved.
        EXPECT_EQ(sink.Shown().at(0).Text.section(QStringLiteral("\r\n"), 0, 1),
                  raises ? refusal + QStringLiteral("\r\nРегистрационная карта не сохранена!") : refusal);
        // The key the save wrote is taken back out of both the patient and its identification row.
        EXPECT_EQ(pi.PatientCD(), 0) << raises;
        EXPECT_EQ(card.Edit_Phone->text(), QStringLiteral("12-34-56"));
        EXPECT_EQ(id->FieldByName(QStringLiteral("Family"))->AsString(), QStringLiteral("НОВИКОВА"));
        EXPECT_EQ(id->FieldByName(QStringLiteral("CD"))->AsInteger(), 0) << raises;

        // The retry goes under district 2.
        card.ZComboBox_Area_Supp->ZSetIndexFromCD(2);
        card.Root_BitBtn_Ok()->click();
        EXPECT_EQ(card.ModalResult(), mrOk) << raises;
        // The retry reuses the number obtained the first time, so exactly one new key is asked
        // for.
        EXPECT_EQ(server.Calls.count(ZDisp::Patient_NewKey), 1);
        // The district is in the top byte of the key: with district 2, the code shifted right by
        // 24 is 2.
        EXPECT_EQ(quint32(pi.PatientCD()) >> 24, 2u); // the area in the top byte
        EXPECT_EQ(Stored(QStringLiteral("SELECT Family FROM Id WHERE CD = ?"), {pi.PatientCD()}).toString(),
                  QStringLiteral("НОВИКОВА"));
        EXPECT_EQ(Stored(QStringLiteral("SELECT AreaCD FROM Patient WHERE CD = ?"), {pi.PatientCD()}).toInt(), 2);
        EXPECT_TRUE(pi.UnLoad());
    }
}

TEST_F(CardStandin, SaveRefusedWhileAnotherSessionHoldsTheCardSavesOnceItIsReleased)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // A second user who is logged into a session of their own.
    TStandinClient other;
    ASSERT_EQ(LogInOther(other, QStringLiteral("PETROV"), QStringLiteral("qzv80461")), lcOk);
    sink.Clear();
    const TKey key = DemoPatient();
    // Nothing is intercepted; the wrapper only counts the calls.
    TInterceptServer server(Session().AppServer);
    TCardClient first(&server, Session(), trees, vocs);
    TCardClient second(other.Server(), Session(), trees, vocs);
    TfrmRegMap &card = *first.regMap;
    ASSERT_TRUE(first.pi->Load(mdEDIT, key.DBCD, key.CD));
    card.Load(mdEDIT);
    // A move to another area: the save needs a new key.
    ASSERT_TRUE(card.ZComboBox_Area_Supp->isEnabled());
    // Picks a district other than the current one: 7 if it is 8, otherwise 8.
    const qint32 area = TZCardEditor::ComboCode(card.ZComboBox_Area_Supp) == 8 ? 7 : 8;
    card.ZComboBox_Area_Supp->ZSetIndexFromCD(area);
    card.Edit_Phone->setText(QStringLiteral("77-00-11"));

    // The server lets the first session's lock go; the second takes the card.
    QVariantList close{key.DBCD, key.CD, true};
    Session().AppServer->Call(ZDisp::Patient_Close, close);
    ASSERT_TRUE(second.pi->Load(mdEDIT, key.DBCD, key.CD));

    // The save finds the card not open for this session; the card's next
    // try to take it back is told who holds it.
    const QString refusals[] = {QStringLiteral("Ошибка при сохранении данных: Карта пациента не открыта для правки"),
                                TextLocked};
    // The first OK finds the card not open for this session. The second finds it held by the other
    // user.
    for (const QString &refusal : refusals) {
        sink.Clear();
        card.Root_BitBtn_Ok()->click();
        EXPECT_EQ(card.ModalResult(), mrNone); // still open, every change kept
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, refusal);
        // Each refusal keeps the old key, the phone and the chosen district.
        EXPECT_EQ(first.pi->PatientCD(), key.CD);
        EXPECT_EQ(card.Edit_Phone->text(), QStringLiteral("77-00-11"));
        EXPECT_EQ(TZCardEditor::ComboCode(card.ZComboBox_Area_Supp), area);
    }

    // Once the second session releases the card, the same OK saves it.
    EXPECT_TRUE(second.pi->UnLoad());
    sink.Clear();
    card.Root_BitBtn_Ok()->click();
    EXPECT_EQ(card.ModalResult(), mrOk);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // One new key is asked for in all three tries, and the row under the old key is gone.
    EXPECT_EQ(server.Calls.count(ZDisp::Patient_NewKey), 1);
    const qint32 moved = first.pi->PatientCD();
    EXPECT_EQ(quint32(moved) >> 24, quint32(area));
    EXPECT_EQ(Stored(QStringLiteral("SELECT AreaCD FROM Patient WHERE CD = ?"), {moved}).toInt(), area);
    EXPECT_EQ(
        StoredSupp(Stored(QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?"), {moved}), &TZPatientSuppInfo::Phone),
        QStringLiteral("77-00-11"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Id WHERE CD = ?"), {key.CD}).toInt(), 0);
    EXPECT_TRUE(first.pi->UnLoad());
}

TEST_F(CardStandin, SecondClientIsRefusedTheCardUntilTheFirstClosesIt)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // Another user who may edit cards.
    TStandinClient other;
    ASSERT_EQ(LogInOther(other, QStringLiteral("PETROV"), QStringLiteral("qzv80461")), lcOk);
    sink.Clear();
    {
        const TKey key = DemoPatient();
        TCardClient first(Session(), trees, vocs);
        TCardClient second(other.Server(), Session(), trees, vocs);
        // While the first card is shown, the second client is refused the same card and shows the
        // lock message; then the first card is cancelled.
        WhenModal([&] {
            EXPECT_FALSE(ZShowRegMap(*second.regMap, mdEDIT, key.DBCD, key.CD));
            first.regMap->Root_BitBtn_Cancel()->click();
        });
        // The first card was cancelled, so it returns false. The one message is the second
        // client's refusal.
        EXPECT_FALSE(ZShowRegMap(*first.regMap, mdEDIT, key.DBCD, key.CD));
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, TextLocked);

        // Now the second client gets the card in edit mode, and no further message is shown.
        WhenModal([&] {
            EXPECT_EQ(second.pi->Mode(), mdEDIT);
            second.regMap->Root_BitBtn_Cancel()->click();
        });
        ZShowRegMap(*second.regMap, mdEDIT, key.DBCD, key.CD);
        EXPECT_EQ(sink.Shown().size(), 1);
    }
}

TEST_F(CardStandin, CardChecksComeInTheirOrderWithMessageAndFocus)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    TZPatientInfo &pi = *client.pi;
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    qint32 absentTop = 0;
    // The first of these top codes that is not among the patient's diagnoses; it serves as a
    // tumour cause of death that the list lacks.
    for (qint32 top : {1609, 1807, 2000, 3401, 4403, 5004, 5309, 5401, 6400, 6709, 7300})
        if (absentTop == 0 && !pi.CDSI_Ds->CDS()->Locate(QStringLiteral("Top"), top))
            absentTop = top;
    const SDate today = pi.NowSDate();

    struct TCase
    {
        const char *Name;
        std::function<void()> Set;
        QString Message;
        QWidget *Focus;
    };
    // Each case fills what the checks before it need, then leaves empty the one thing its own
    // check looks for, in the order the card checks them.
    const TCase cases[] = {
        {"area", [&] { card.ZComboBox_Area_Supp->setCurrentIndex(-1); },
         QStringLiteral("Не заполнена графа \"4. Район\"!"), card.ZComboBox_Area_Supp},
        {"resident", [&] { card.ZComboBox_AreaTP->setCurrentIndex(-1); },
         QStringLiteral("Не заполнена графа \"8. Житель\"!"), card.ZComboBox_AreaTP},
        {"registration date", [&] { card.ZMaskEditSDate_Reg->SetSDate(ZNullSDate); },
         QStringLiteral("Не заполнена графа \"13. Дата взятия на учет в ООД\"!"), card.ZMaskEditSDate_Reg},
        {"registration type", [&] { card.ZComboBox_RegTP->setCurrentIndex(-1); },
         QStringLiteral("Не заполнена графа \"14. Взят на учет в ООД\"!"), card.ZComboBox_RegTP},
        {"posthumous", [&] { card.ZComboBox_RegTP->ZSetIndexFromCD(card::RegDeadKnown); },
         QStringLiteral("Пациент взят на учет посмертно (графа 14), поэтому следует ввести дату смерти (графа 17)!"),
         card.ZMaskEditSDate_Death},
        {"removal reason",
         [&] {
             card.ZMaskEditSDate_UnReg->SetSDate(today);
             card.ZComboBox_UnRegTp->setCurrentIndex(-1);
         },
         QStringLiteral("Не заполнена графа \"16. Причина снятия с учета\"!"), card.ZComboBox_UnRegTp},
        {"removal date", [&] { card.ZComboBox_UnRegTp->ZSetIndexFromCD(card::UnRegLeft); },
         QStringLiteral(
             "Так как введена причина снятия с учета,\r\nто следует также заполнить графу\r\n\"15. Дата снятия с "
             "учета\"!"),
         card.ZMaskEditSDate_UnReg},
        {"died",
         [&] {
             card.ZMaskEditSDate_UnReg->SetSDate(today);
             card.ZComboBox_UnRegTp->ZSetIndexFromCD(card::UnRegDiedOfTumour);
         },
         QStringLiteral(
             "Пациент снят с учета в связи со смертью (графа 16), поэтому следует ввести дату смерти (графа 17)!"),
         card.ZMaskEditSDate_Death},
        {"autopsy",
         [&] {
             card.ZMaskEditSDate_Death->SetSDate(today);
             card.ZComboBox_Autopsy->setCurrentIndex(-1);
         },
         QStringLiteral("Не заполнена графа \"19. Аутопсия\"!"), card.ZComboBox_Autopsy},
        {"death cause",
         [&] {
             card.ZMaskEditSDate_Death->SetSDate(today);
             card.ZComboBox_Autopsy->ZSetIndexFromCD(1);
             card.DeathCause.Set(absentTop);
         },
         QStringLiteral("Причина смерти пациента есть ЗНО, которое отсутствует в списке диагнозов!"),
         card.DeathCause.Button},
        {"main diagnosis",
         [&] {
             // Malignant tumours as this vocabulary knows them, none main.
             TClientDataSet *ds = pi.CDSI_Ds->CDS();
             // Every diagnosis row becomes a breast tumour and none is marked main. LoadDsList
             // then refreshes the card's list from these rows.
             for (bool found = ds->FindFirst(); found; found = ds->FindNext()) {
                 ds->Edit();
                 ds->FieldByName(QStringLiteral("Top"))->SetAsInteger(card::Breast);
                 ds->FieldByName(QStringLiteral("Main"))->SetAsBoolean(false);
                 ds->Post();
             }
             pi.LoadDsList();
         },
         QStringLiteral("Ни в одном из диагнозов ЗНО не отмечен признак основной опухоли!"), nullptr},
    };
    // The card is shown so that focusWidget reports where a failed check put the focus.
    card.show();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a freshly loaded card that passes every check.
        card.Load(mdEDIT);
        EXPECT_TRUE(card.ZValidate());
        c.Set();
        sink.Clear();
        EXPECT_FALSE(card.ZValidate());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, c.Message);
        // A check with no widget of its own shows the diagnosis page instead.
        if (c.Focus) {
            EXPECT_EQ(card.focusWidget(), c.Focus);
        } else {
            EXPECT_EQ(card.PageControl_Patient->currentWidget(), card.TabSheet_Ds);
        }
    }
    card.hide();
    pi.UnLoad();
}

TEST_F(CardStandin, MaximisingTheCardMaximisesTheDiagnosisHospitalisationAndExaminationEditors)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    // These editors follow the card's maximised state; the observation editor does not.
    QWidget *const followers[] = {card.FrmDs(), card.FrmHosp(), card.FrmDs()->FrmIGX(),
                                  card.FrmDs()->FrmIGX()->FrmRes()};
    for (const bool maximised : {true, false}) {
        card.setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        for (QWidget *editor : followers)
            EXPECT_EQ(editor->isMaximized(), maximised) << editor->windowTitle().toStdString();
        EXPECT_FALSE(card.FrmObs()->isMaximized());
    }
}
