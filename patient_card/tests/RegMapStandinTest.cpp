// The registration card against a real stand-in: the whole road of a card
// with a new diagnosis, observation and hospitalisation saved in one call and
// read back in a new session; cancel and the close box; a refused save that
// keeps the card open and reuses its key; the lock of a second client; the
// card's checks in their order.
#include "patient_card/tests/CardFixture.h"

#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/Ds.h"
#include "patient_card/Hosp.h"
#include "patient_card/Obs.h"
#include "patient_card/ObsDs.h"
#include "platform/remote/DispCatalogue.h"
#include "session/ZCommProc.h"
#include "testing/InterceptServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString TextLocked = QStringLiteral("С картой пациента работает другой пользователь.");

SDate Day(int y, int m, int d)
{
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(y, m, d), value);
    return value;
}

// The address text stored in the identification row of a patient.
QString StoredAddress(const QVariant &ASupp)
{
    TZPatientSuppInfo info;
    info.LoadFromString(ASupp.toByteArray(), ASupp.isNull());
    return UnicodeFromAnsi(info.Address);
}

} // namespace

TEST_F(CardStandin, CardWithNewDiagnosisObservationAndHospitalisationIsSavedAndReadBack)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    const qint64 obsBefore = Stored(QStringLiteral("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?"), {key.CD}).toLongLong();
    SDate today = ZNullSDate;
    {
        TCardClient client(ZAppServer, trees, vocs);
        TfrmRegMap &card = *client.regMap;
        today = client.pi->NowSDate();
        WhenModal([&] {
            today = client.pi->NowSDate();
            card.Memo_Address->setPlainText(QStringLiteral("ул. Новая, 5"));
            card.Edit_Phone->setText(QStringLiteral("55-12-34"));

            WhenModal([&] {
                TfrmDs &ds = *card.FrmDs();
                ds.ZMaskEditSDate_Ds->SetSDate(today);
                Choose(trees, card::Breast);
                ds.ChooseTop();
                Choose(trees, card::Ductal);
                ds.ChooseMorph();
                ds.ZComboBox_Plural->ZSetIndexFromCD(0);
                ds.ZComboBox_TNM_T->ZSetIndexFromCD(2);
                ds.ZComboBox_TNM_N->ZSetIndexFromCD(0);
                ds.ZComboBox_TNM_M->ZSetIndexFromCD(0);
                ds.ApplyStageFromTNM();
                EXPECT_EQ(TZCardEditor::ComboCode(ds.ZComboBox_Stage), 2);
                ds.Root_BitBtn_Ok()->click();
            });
            card.OpenDs(mdADD);

            WhenModal([&] {
                TfrmObs &obs = *card.FrmObs();
                obs.ZMaskEditSDate_Obs->SetSDate(today);
                emit obs.DateLeft(obs.ZMaskEditSDate_Obs);
                EXPECT_GT(obs.ZObsDsCount(), 0); // built from the malignant diagnoses, the new one included
                obs.ZComboBox_ObsState->ZSetIndexFromCD(1);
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
                hosp.ZMaskEditSDate_HospBeg->SetSDate(today);
                hosp.ZComboBox_HospAim->ZSetIndexFromCD(card::Aim);
                hosp.CheckBoxes[2]->click(); // surgery opens the radiation given with it
                hosp.CheckBoxes[5]->click();
                hosp.Memo_Singularity->setPlainText(QStringLiteral("Плановая"));
                hosp.Root_BitBtn_Ok()->click();
            });
            card.OpenHosp(mdADD);
            card.Root_BitBtn_Ok()->click();
        });
        ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    }

    EXPECT_EQ(StoredAddress(Stored(QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?"), {key.CD})),
              QStringLiteral("ул. Новая, 5"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?"), {key.CD}).toLongLong(), obsBefore + 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT Morph || '/' || Stage FROM Ds WHERE PatientCD = ? AND Top = ? AND DsSDate = ?"),
                     {key.CD, card::Breast, today})
                  .toString(),
              QStringLiteral("%1/2").arg(card::Ductal));
    EXPECT_EQ(Stored(QStringLiteral("SELECT ObsDsState FROM ObsDs JOIN Ds ON Ds.PatientCD = ObsDs.PatientCD AND "
                                    "Ds.DsCD = ObsDs.ObsDsCD WHERE Ds.PatientCD = ? AND Ds.DsSDate = ? AND Ds.Top = ?"),
                     {key.CD, today, card::Breast})
                  .toInt(),
              3);
    EXPECT_EQ(Stored(QStringLiteral("SELECT Treatment FROM Hosp WHERE PatientCD = ? AND BegSDate = ?"), {key.CD, today}).toInt(),
              36);

    // A new session reads it all back, stamped.
    ZDisconnectServer();
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TCardClient again(ZAppServer, trees, vocs);
    ASSERT_TRUE(again.pi->Load(mdVIEW, key.DBCD, key.CD));
    TClientDataSet *ds = again.pi->CDSI_Ds->CDS();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Top;DsSDate"), QVariantList{card::Breast, today}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DsRegTp"))->AsInteger(), 1); // forced "впервые"
    EXPECT_EQ(ds->FieldByName(QStringLiteral("AddSDate"))->AsInteger(), today);
    EXPECT_EQ(qAbs(ds->FieldByName(QStringLiteral("AddUserCD"))->AsInteger()), again.user.CD);
    TClientDataSet *hosp = again.pi->CDSI_Hosp->CDS();
    ASSERT_TRUE(hosp->Locate(QStringLiteral("BegSDate"), today));
    EXPECT_EQ(hosp->FieldByName(QStringLiteral("Z_Treatment"))->AsString().isEmpty(), false);
    EXPECT_EQ(again.pi->CDSI_Id->CDS()->FieldByName(QStringLiteral("Reserve"))->AsInteger(), today);
    EXPECT_TRUE(again.pi->UnLoad());
}

TEST_F(CardStandin, CancelSavesNothingAndTheCloseBoxSavesInEditMode)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    const QString phoneSql = QStringLiteral("SELECT SuppInfo FROM Id WHERE CD = ?");
    const QVariant before = Stored(phoneSql, {key.CD});
    TCardClient client(ZAppServer, trees, vocs);
    TfrmRegMap &card = *client.regMap;

    struct TCase
    {
        TZMode Mode;
        bool CloseBox;
        bool Saved;
    };
    for (const TCase &c : {TCase{mdEDIT, false, false}, TCase{mdVIEW, true, false}, TCase{mdEDIT, true, true}}) {
        SCOPED_TRACE(int(c.Mode) * 10 + int(c.CloseBox));
        WhenModal([&] {
            card.Edit_Phone->setText(QStringLiteral("99-%1").arg(int(c.Mode)));
            // A new diagnosis opened and cancelled leaves no row.
            const int rows = client.pi->CDSI_Ds->GetCount();
            if (c.Mode == mdEDIT) {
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
        EXPECT_EQ(ZShowRegMap(card, c.Mode, key.DBCD, key.CD), c.Saved);
        const QVariant now = Stored(phoneSql, {key.CD});
        EXPECT_EQ(now != before, c.Saved);
    }
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(CardStandin, RefusedSaveKeepsTheCardOpenAndTheRetryKeepsItsKey)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TInterceptServer server(ZAppServer);
    const QString refusal = QStringLiteral("Ошибка при сохранении данных: значение отклонено");
    server.Intercept = [&](qint32 dispId, int count, QVariantList &args) {
        if (dispId != ZDisp::Patient_SaveAll || count != 1)
            return false;
        args = QVariantList{args.value(0), 16385, refusal};
        return true;
    };
    TCardClient client(&server, trees, vocs);
    TfrmRegMap &card = *client.regMap;
    TZPatientInfo &pi = *client.pi;
    ASSERT_TRUE(pi.Load(mdADD, 0, 0));
    card.Load(mdADD);
    // The identification editor's part of a new card.
    TClientDataSet *id = pi.CDSI_Id->CDS();
    id->Edit();
    id->FieldByName(QStringLiteral("Family"))->SetAsString(QStringLiteral("НОВИКОВА"));
    id->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("АННА"));
    id->FieldByName(QStringLiteral("BirthSDate"))->SetAsInteger(Day(1960, 5, 1));
    id->FieldByName(QStringLiteral("Sex"))->SetAsInteger(2);
    id->Post();
    card.ZComboBox_Area_Supp->ZSetIndexFromCD(5);
    card.ZComboBox_AreaTP->ZSetIndexFromCD(1);
    card.ZMaskEditSDate_Reg->SetSDate(pi.NowSDate());
    card.ZComboBox_RegTP->ZSetIndexFromCD(card::RegAliveFirst);
    card.Edit_Phone->setText(QStringLiteral("12-34-56"));

    card.Root_BitBtn_Ok()->click();
    EXPECT_EQ(card.ModalResult(), mrNone); // still open
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, refusal);
    EXPECT_EQ(pi.PatientCD(), 0);
    EXPECT_EQ(card.Edit_Phone->text(), QStringLiteral("12-34-56"));
    EXPECT_EQ(id->FieldByName(QStringLiteral("Family"))->AsString(), QStringLiteral("НОВИКОВА"));
    EXPECT_EQ(id->FieldByName(QStringLiteral("CD"))->AsInteger(), 0);

    card.Root_BitBtn_Ok()->click();
    EXPECT_EQ(card.ModalResult(), mrOk);
    EXPECT_EQ(server.Calls.count(ZDisp::Patient_NewKey), 1);
    EXPECT_EQ(quint32(pi.PatientCD()) >> 24, 5u); // the area in the top byte
    EXPECT_EQ(Stored(QStringLiteral("SELECT Family FROM Id WHERE CD = ?"), {pi.PatientCD()}).toString(),
              QStringLiteral("НОВИКОВА"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT AreaCD FROM Patient WHERE CD = ?"), {pi.PatientCD()}).toInt(), 5);
    EXPECT_TRUE(pi.UnLoad());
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
        TCardClient first(ZAppServer, trees, vocs);
        TCardClient second(other.Server(), trees, vocs);
        WhenModal([&] {
            EXPECT_FALSE(ZShowRegMap(*second.regMap, mdEDIT, key.DBCD, key.CD));
            first.regMap->Root_BitBtn_Cancel()->click();
        });
        EXPECT_FALSE(ZShowRegMap(*first.regMap, mdEDIT, key.DBCD, key.CD));
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, TextLocked);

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
    TCardClient client(ZAppServer, trees, vocs);
    TfrmRegMap &card = *client.regMap;
    TZPatientInfo &pi = *client.pi;
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    qint32 absentTop = 0;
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
    const TCase cases[] = {
        {"area", [&] { card.ZComboBox_Area_Supp->setCurrentIndex(-1); }, QStringLiteral("Не заполнена графа \"4. Район\"!"),
         card.ZComboBox_Area_Supp},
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
         QStringLiteral("Так как введена причина снятия с учета,\r\nто следует также заполнить графу\r\n\"15. Дата снятия с "
                        "учета\"!"),
         card.ZMaskEditSDate_UnReg},
        {"died",
         [&] {
             card.ZMaskEditSDate_UnReg->SetSDate(today);
             card.ZComboBox_UnRegTp->ZSetIndexFromCD(card::UnRegDiedOfTumour);
         },
         QStringLiteral("Пациент снят с учета в связи со смертью (графа 16), поэтому следует ввести дату смерти (графа 17)!"),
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
             TClientDataSet *ds = pi.CDSI_Ds->CDS();
             for (bool found = ds->FindFirst(); found; found = ds->FindNext()) {
                 ds->Edit();
                 ds->FieldByName(QStringLiteral("Main"))->SetAsBoolean(false);
                 ds->Post();
             }
             pi.LoadDsList();
         },
         QStringLiteral("Ни в одном из диагнозов ЗНО не отмечен признак основной опухоли!"), nullptr},
    };
    card.show();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        card.Load(mdEDIT);
        EXPECT_TRUE(card.ZValidate());
        c.Set();
        sink.Clear();
        EXPECT_FALSE(card.ZValidate());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, c.Message);
        if (c.Focus) {
            EXPECT_EQ(card.focusWidget(), c.Focus);
        } else {
            EXPECT_EQ(card.PageControl_Patient->currentWidget(), card.TabSheet_Ds);
        }
    }
    card.hide();
    pi.UnLoad();
}
