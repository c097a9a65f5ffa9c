// The card's model parts and editors over small fixtures on a fresh card of
// a stand-in session: monitoring of diagnoses at observations, the
// consistency checks, the diagnosis editor's checks in their order, the
// topography against the morphology and the patient's age, the delete cascade of a diagnosis, undo across sub-editors,
// the cancel's question, the ambulatory flag a saved diagnosis keeps, and
// the hospitalisation's treatment boxes.
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/Chem.h"
#include "patient_card/Ds.h"
#include "patient_card/Hosp.h"
#include "patient_card/tests/CardFixture.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// Converts a calendar date to the SDate form the model stores, starting from ZNullSDate. Tests
// compare the result directly with integer field values.
SDate Day(int y, int m, int d)
{
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(y, m, d), value);
    return value;
}

} // namespace

// Each test starts from a new card in add mode for user IVANOV. AddDs and AddObs insert rows
// straight into the model's tables without an editor.
class CardModel : public CardStandin
{
protected:
    void SetUp() override
    {
        CardStandin::SetUp();
        LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
        client = std::make_unique<TCardClient>(Session(), trees, vocs);
        pi = client->pi.get();
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(pi->Load(mdADD, 0, 0));
    }
    void TearDown() override
    {
        // The card is unloaded before the client is reset, because pi points into the client's
        // model.
        pi->UnLoad();
        client.reset();
        CardStandin::TearDown();
    }
    qint32 AddDs(SDate ADate, qint32 ATop, bool AMain = false)
    {
        // LoadDsList is called after each insert so the model's diagnosis list includes the new
        // row before any check reads it.
        const qint32 cd = pi->CDSI_Ds->ZNext_MaxCD();
        pi->CDSI_Ds->InsertRecord({0, 0, cd, ADate, AMain, ATop});
        pi->LoadDsList();
        return cd;
    }
    qint32 AddObs(SDate ADate)
    {
        const qint32 cd = pi->CDSI_Obs->ZNext_MaxCD();
        // Unlike AddDs, nothing is reloaded here; the observation-diagnosis rows appear only when
        // Test_ObsDs or a rebuild creates them.
        pi->CDSI_Obs->InsertRecord({0, 0, cd, ADate, -1});
        return cd;
    }
    bool HasObsDs(qint32 AObs, qint32 ADs)
    {
        // True when a row links the given observation to the given diagnosis.
        return pi->CDSI_ObsDs->CDS()->Locate(QStringLiteral("ObsCD;ObsDsCD"), QVariantList{AObs, ADs});
    }

    std::unique_ptr<TCardClient> client;
    TZPatientInfo *pi = nullptr;
};

TEST_F(CardModel, MonitoringFollowsDiagnosesAndObservationDates)
{
    // Two of these three count for GetDsCount_ZNO, and only Breast and InSitu end up monitored at
    // April's observation.
    const qint32 breast = AddDs(Day(2015, 3, 10), card::Breast, true);
    const qint32 inSitu = AddDs(Day(2015, 3, 10), card::InSitu);
    const qint32 benign = AddDs(Day(2015, 1, 1), card::Benign);
    const qint32 march = AddObs(Day(2015, 3, 1));
    const qint32 april = AddObs(Day(2015, 4, 1));
    pi->CDSI_ObsDs->InsertRecord({0, 0, april, benign, 2}); // superfluous, with a recorded state
    EXPECT_EQ(pi->GetDsCount_ZNO(), 2);

    const int rows = pi->CDSI_ObsDs->GetCount();
    QString notice;
    EXPECT_FALSE(pi->Test_ObsDs(false, &notice));
    EXPECT_EQ(pi->CDSI_ObsDs->GetCount(), rows); // nothing corrected
    EXPECT_TRUE(notice.isEmpty());

    // With true, the same check corrects the rows. April gains both diagnoses of 10 March, and
    // March, which precedes them, gains none. The superfluous benign row is removed despite its
    // recorded state, and the notice is filled.
    EXPECT_FALSE(pi->Test_ObsDs(true, &notice));
    EXPECT_TRUE(HasObsDs(april, breast));
    EXPECT_TRUE(HasObsDs(april, inSitu));
    EXPECT_FALSE(HasObsDs(march, breast));
    EXPECT_FALSE(HasObsDs(april, benign));
    EXPECT_EQ(notice, QStringLiteral("Мониторинг данного диагноза был автоматически откорректирован!"));
    // A second check after the correction finds nothing to fix.
    EXPECT_TRUE(pi->Test_ObsDs(false));

    // Moving April's observation before the diagnoses and back, then clearing it.
    pi->CDSI_Obs->CDS()->Locate(QStringLiteral("CD"), april);
    // Both the dataset cursor and the info object's CD point at April before LoadObsDs.
    pi->CDSI_Obs->CD = april;
    pi->LoadObsDs();
    // Moving 1 April to 1 February puts the observation before both diagnoses of 10 March. Every
    // row goes, and because the flag is true the notice text is returned.
    EXPECT_EQ(pi->RebuildObsDs_ChangeObsSDate(Day(2015, 4, 1), Day(2015, 2, 1), true),
              QStringLiteral("Дата наблюдения была изменена, \r\nв связи с этим из таблицы \"Состояния опухолевых "
                             "процессов\"\r\nбыли удалены диагнозы, не подлежащие на данную дату мониторингу"));
    EXPECT_EQ(pi->CDSI_ObsDs->GetCount(), 0);
    // Moving back to 1 April without the notice rebuilds both rows with state -1 and returns an
    // empty text.
    EXPECT_TRUE(pi->RebuildObsDs_ChangeObsSDate(Day(2015, 2, 1), Day(2015, 4, 1), false).isEmpty());
    EXPECT_EQ(pi->CDSI_ObsDs->GetCount(), 2);
    EXPECT_EQ(pi->CDSI_ObsDs->CDS()->FieldByName(QStringLiteral("ObsDsState"))->AsInteger(), -1);
    // A null new date drops every row, again without a notice.
    EXPECT_TRUE(pi->RebuildObsDs_ChangeObsSDate(Day(2015, 4, 1), ZNullSDate, false).isEmpty());
    EXPECT_EQ(pi->CDSI_ObsDs->GetCount(), 0);
    // None of these calls showed a message box; their notices came back only as return values.
    EXPECT_TRUE(sink.Shown().isEmpty());
    // Rebuilt for April, and the current row is given state 2 so the monitoring list below has a
    // state to show.
    pi->RebuildObsDs_ChangeObsSDate(ZNullSDate, Day(2015, 4, 1), false);
    pi->CDSI_ObsDs->CDS()->Edit();
    pi->CDSI_ObsDs->CDS()->FieldByName(QStringLiteral("ObsDsState"))->SetAsInteger(2);
    pi->CDSI_ObsDs->CDS()->Post();
    pi->CDSI_ObsDs->UnLoad_Filter();

    const QList<TZMonItem> mon = pi->LoadMon(breast);
    ASSERT_EQ(mon.size(), 1);
    // LoadMon formats the date as dd.MM.yy, so 1 April 2015 gives "01.04.15".
    EXPECT_EQ(mon.at(0).Date, QStringLiteral("01.04.15"));
    EXPECT_FALSE(mon.at(0).State.isEmpty());
    // Reports one removed row, after which the diagnosis has no monitoring left.
    EXPECT_EQ(pi->DeleteObsDsOfDs(breast), 1);
    EXPECT_EQ(pi->LoadMon(breast).size(), 0);
}

TEST_F(CardModel, ConsistencyChecks)
{
    // With no diagnoses at all, the main-diagnosis check passes.
    EXPECT_TRUE(pi->Check_DsMain());
    AddDs(Day(2015, 3, 10), card::Stomach);
    struct TCase
    {
        const char *Name;
        bool Result;
        bool Expected;
    };
    // Each check runs while the array is built, so all of them see only the single Stomach
    // diagnosis added above.
    const TCase before[] = {
        {"malignant cause among the diagnoses", pi->Check_DeathCause(card::Stomach), true},
        {"malignant cause not among them", pi->Check_DeathCause(card::Breast), false},
        {"benign cause", pi->Check_DeathCause(card::Benign), true},
        {"no cause", pi->Check_DeathCause(0), true},
        {"malignant without a main one", pi->Check_DsMain(), false},
        {"sex fits every site", pi->Check_Sex_DsList(2), true},
    };
    for (const TCase &c : before)
        EXPECT_EQ(c.Result, c.Expected) << c.Name;
    // Adding MaleOnly as main satisfies the main check and makes sex 2 conflict, while sex 1 and
    // the unknown code 3 pass.
    AddDs(Day(2015, 3, 10), card::MaleOnly, true);
    EXPECT_TRUE(pi->Check_DsMain());
    EXPECT_FALSE(pi->Check_Sex_DsList(2));
    EXPECT_TRUE(pi->Check_Sex_DsList(1));
    EXPECT_TRUE(pi->Check_Sex_DsList(3)); // unknown sex never conflicts
    // Returns the main diagnosis's topography, not its diagnosis code.
    EXPECT_EQ(pi->GetDsMain(), card::MaleOnly);
    // On this model the call throws EZRuntimeError instead of returning a flag.
    EXPECT_THROW(pi->GetOnlyAmbulantOfLoadedDs(), EZRuntimeError);
}

TEST_F(CardModel, DiagnosisChecksComeInTheirOrder)
{
    TfrmRegMap &card = *client->regMap;
    card.Load(mdADD);
    TfrmDs &ds = *card.FrmDs();
    const SDate today = pi->NowSDate();
    struct TCase
    {
        const char *Name;
        std::function<void()> Set;
        QString Message;
        QWidget *Focus;
    };
    const QString plural = QStringLiteral("8. Первично-множественная опухоль");
    // Cases run in order, and each Set builds on the state the earlier ones left. Each case fixes
    // the previous failure and exposes exactly the next check, so reordering them changes which
    // message appears.
    const TCase cases[] = {
        {"date", [] {}, QStringLiteral("Не заполнена графа \"2. Дата установления диагноза\"!"), ds.ZMaskEditSDate_Ds},
        {"topography", [&] { ds.ZMaskEditSDate_Ds->SetSDate(today); },
         QStringLiteral("Не заполнена графа \"3. Топография опухоли\"!"), nullptr},
        {"plural required",
         [&] {
             // Choose only records Breast; ChooseTop opens the tree, and its host ticks that code.
             Choose(trees, card::Breast);
             ds.ChooseTop();
         },
         QStringLiteral("Не заполнена графа \"8.Первично-множественная опухоль\"!"), ds.ZComboBox_Plural},
        {"plural of a first malignant one", [&] { ds.ZComboBox_Plural->ZSetIndexFromCD(2); },
         QStringLiteral("Неверно заполнена графа \"%1\"!").arg(plural), ds.ZComboBox_Plural},
        {"start of special treatment",
         [&] {
             // Plurality 0 is accepted; an end date without a start date is the next failure.
             ds.ZComboBox_Plural->ZSetIndexFromCD(0);
             ds.ZMaskEditSDate_EndSpecTreat->SetSDate(today);
         },
         QStringLiteral("Не заполнена графа \"1. Дата начала специального лечения\"!"), ds.ZMaskEditSDate_BegSpecTreat},
        {"primary treatment", [&] { ds.ZMaskEditSDate_BegSpecTreat->SetSDate(today); },
         QStringLiteral("Не заполнена графа \"3. Проведенное лечение первичной опухоли\"!"), ds.ZComboBox_PrimaryTreat},
        {"end date forbidden", [&] { ds.ZComboBox_PrimaryTreat->ZSetIndexFromCD(3); },
         QStringLiteral("Неверно заполнена графа \"3. Проведенное лечение первичной опухоли\" или\r\nграфа \"2. Дата "
                        "окончания специального лечения\"!"),
         ds.ZComboBox_PrimaryTreat},
        {"end date required",
         [&] {
             // Treatment 1 needs an end date, whereas treatment 3 above forbade one, so clearing
             // the date fails next.
             ds.ZComboBox_PrimaryTreat->ZSetIndexFromCD(1);
             ds.ZMaskEditSDate_EndSpecTreat->SetSDate(ZNullSDate);
         },
         QStringLiteral("Не заполнена графа \"2. Дата окончания специального лечения\"!"),
         ds.ZMaskEditSDate_EndSpecTreat},
        {"plural of a benign one",
         [&] {
             // With the end date restored, Benign replaces Breast, and the plurality set
             // afterwards becomes the error.
             ds.ZMaskEditSDate_EndSpecTreat->SetSDate(today);
             Choose(trees, card::Benign);
             ds.ChooseTop();
             ds.ZComboBox_Plural->ZSetIndexFromCD(1);
         },
         // The field is hidden for a benign diagnosis, so nothing takes the focus.
         QStringLiteral("Графа \"%1\"\r\nдля незлокачественного диагноза заполняться не должна!").arg(plural), nullptr},
    };
    ds.Load(mdADD);
    ds.show();
    // sink is cleared after Set, so messages shown while choosing a topography are not counted;
    // each ZValidate must show exactly one.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        sink.Clear();
        EXPECT_FALSE(ds.ZValidate());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, c.Message);
        if (c.Focus) {
            EXPECT_EQ(ds.focusWidget(), c.Focus);
        }
    }
    // Clearing the plurality combo is the last thing the benign diagnosis needs to pass.
    ds.ZComboBox_Plural->setCurrentIndex(-1);
    EXPECT_TRUE(ds.ZValidate());
    // The benign choice is kept with only its date and topography.
    EXPECT_FALSE(ds.ZTop_IsZNO());
    EXPECT_FALSE(ds.ZComboBox_Side->isVisible());
    // Cancelling in add mode leaves no diagnosis row behind.
    ds.Root_BitBtn_Cancel()->click();
    EXPECT_EQ(pi->CDSI_Ds->GetCount(), 0);
}

TEST_F(CardModel, TopographyIsCheckedAgainstTheMorphologyAndTheAge)
{
    // Born 1 May 1960, sex 2. With the diagnosis date of 1 March 1968 she is seven (seven years
    // and ten months), which the child-only site accepts.
    TClientDataSet *id = pi->CDSI_Id->CDS();
    id->Edit();
    id->FieldByName(QStringLiteral("BirthSDate"))->SetAsInteger(Day(1960, 5, 1));
    id->FieldByName(QStringLiteral("Sex"))->SetAsInteger(2);
    id->Post();
    TfrmRegMap &card = *client->regMap;
    card.Load(mdADD);
    TfrmDs &ds = *card.FrmDs();
    ds.Load(mdADD);
    ds.show();
    ds.ZMaskEditSDate_Ds->SetSDate(Day(1968, 3, 1));
    const QString wrong = QStringLiteral("Выбранный морфологический тип не соответствует топографии пациента!");
    const QString rare = QStringLiteral("Внимание! Маловероятное сочетание морфологического типа и топографии!");
    const QString age = QStringLiteral("У пациента данного возраста такая топография маловероятао!");
    const auto top = [&](qint32 ACode) {
        Choose(trees, ACode);
        ds.ChooseTop();
    };
    const auto morph = [&](qint32 ACode) {
        Choose(trees, ACode);
        ds.ChooseMorph();
    };
    struct TCase
    {
        const char *Name;
        std::function<void()> Act;
        qint32 Top, Morph;
        QStringList Shown;
    };
    // Cases share one editor and run in order; Top and Morph are the editor's values after each
    // act.
    const TCase cases[] = {
        {"a morphology before any topography", [&] { morph(card::Ductal); }, 0, card::Ductal, {}},
        {"a topography the morphology allows", [&] { top(card::Breast); }, card::Breast, card::Ductal, {}},
        {"an unlikely one is taken with a warning", [&] { top(card::Stomach); }, card::Stomach, card::Ductal, {rare}},
        {"one the morphology rules out is refused", [&] { top(2000); }, card::Stomach, card::Ductal, {wrong}},
        {"a morphology against the topography stands with its message",
         [&] { morph(card::Lobular); },
         card::Stomach,
         card::Lobular,
         {wrong}},
        {"a child's tumour at seven passes",
         [&] {
             // With no morphology, only the age rule applies when ChildOnly is chosen.
             morph(0);
             top(card::ChildOnly);
         },
         card::ChildOnly,
         0,
         {}},
        {"the same date left again asks nothing",
         [&] { emit ds.DateLeft(ds.ZMaskEditSDate_Ds); },
         card::ChildOnly,
         0,
         {}},
        {"a changed date brings the age warning",
         [&] {
             // On 1 March 2020 she is 59, so leaving the changed date warns about the child-only
             // site while keeping it.
             ds.ZMaskEditSDate_Ds->SetSDate(Day(2020, 3, 1));
             emit ds.DateLeft(ds.ZMaskEditSDate_Ds);
         },
         card::ChildOnly,
         0,
         {age}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Clear();
        c.Act();
        EXPECT_EQ(ds.ZTop(), c.Top);
        EXPECT_EQ(ds.ZMorph(), c.Morph);
        QStringList shown;
        for (const TZMessageRequest &box : sink.Shown())
            shown << box.Text;
        EXPECT_EQ(shown, c.Shown);
    }
    // The editor is closed without saving.
    ds.Root_BitBtn_Cancel()->click();
}

TEST_F(CardModel, DeletedDiagnosisTakesItsRowsAndLeavesTheOthers)
{
    TfrmRegMap &card = *client->regMap;
    const qint32 first = AddDs(Day(2015, 3, 10), card::Breast, true);
    const qint32 second = AddDs(Day(2016, 3, 10), card::Stomach);
    const qint32 obs = AddObs(Day(2017, 1, 1));
    // Builds the monitoring rows so the observation links both diagnoses before the delete.
    pi->Test_ObsDs(true);
    for (qint32 ds : {first, second}) {
        // Each diagnosis gets one operation 11, one chemotherapy course, and drug 101 (Cisplatin)
        // in that course.
        pi->CDSI_Oper->InsertRecord({0, 0, pi->CDSI_Oper->ZNext_MaxCD(), ds, 11});
        const qint32 chem = pi->CDSI_Chem->ZNext_MaxCD();
        pi->CDSI_Chem->InsertRecord({0, 0, chem, ds});
        pi->CDSI_Prep->InsertRecord({0, 0, 3, chem, pi->CDSI_Prep->ZNext_MaxCD(), 101});
    }
    card.Load(mdEDIT);
    // DeleteDs acts on the current row, so locating the second diagnosis chooses which one is
    // deleted.
    ASSERT_TRUE(pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), second));
    card.DeleteDs();
    // One row of each kind survives: the first diagnosis's operation, course and drug.
    for (TZCDSInfo *t : {pi->CDSI_Oper, pi->CDSI_Chem, pi->CDSI_Prep})
        EXPECT_EQ(t->GetCount(), 1);
    EXPECT_TRUE(pi->CDSI_Oper->CDS()->Locate(QStringLiteral("DsCD"), first));
    EXPECT_TRUE(HasObsDs(obs, first));
    EXPECT_FALSE(HasObsDs(obs, second));
    // The one diagnosis left is main by its topography and stays so.
    EXPECT_EQ(card.ZDsCount(), 1);
    EXPECT_TRUE(pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("Main"))->AsBoolean());
    EXPECT_FALSE(card.FrmDs()->CheckBox_Main->isEnabled());
}

TEST_F(CardModel, CancelledSubEditorDropsItsEditsUnaskedAndKeepsThoseAcceptedBefore)
{
    TfrmRegMap &card = *client->regMap;
    const qint32 first = AddDs(Day(2015, 3, 10), card::Breast, true);
    const qint32 second = AddDs(Day(2016, 3, 10), card::Stomach);
    card.Load(mdEDIT);
    TfrmDs &ds = *card.FrmDs();
    // WhenModal is set up before OpenDs opens the editor modally. The action changes plurality,
    // registration type and date, then closes with Ok or Cancel.
    const auto edit = [&](qint32 ADs, TModalResult AResult) {
        ASSERT_TRUE(pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), ADs));
        WhenModal([&] {
            ds.ZComboBox_Plural->ZSetIndexFromCD(1);
            ds.ZComboBox_DsRegTp->ZSetIndexFromCD(1);
            ds.ZMaskEditSDate_Ds->SetSDate(Day(2018, 1, 1));
            (AResult == mrOk ? ds.Root_BitBtn_Ok() : ds.Root_BitBtn_Cancel())->click();
        });
        card.OpenDs(mdEDIT);
    };
    // The first edit is accepted and the second cancelled, so the two dates show whether the later
    // cancel undid the earlier accepted change.
    edit(first, mrOk);
    edit(second, mrCancel);
    // Moves the dataset cursor as a side effect.
    const auto dateOf = [&](qint32 ADs) {
        pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), ADs);
        return pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsSDate"))->AsInteger();
    };
    EXPECT_EQ(dateOf(first), Day(2018, 1, 1));
    EXPECT_EQ(dateOf(second), Day(2016, 3, 10));
    // The cancel of the changed diagnosis asked nothing.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

// "Отмена" and Ctrl+Z close the diagnosis editor at once, edited or not,
// and leave the row as stored: here one that holds an IsInfo the editor
// derives otherwise (drugs, though the diagnosis has only an operation) and
// no plurality yet, as older rows may.
TEST_F(CardModel, CancelAndCtrlZCloseTheDiagnosisEditorUnaskedAndKeepTheStoredRow)
{
    TfrmRegMap &card = *client->regMap;
    const qint32 key = AddDs(Day(2015, 3, 10), card::Breast, true);
    pi->CDSI_Oper->InsertRecord({0, 0, pi->CDSI_Oper->ZNext_MaxCD(), key, 11});
    TClientDataSet *rows = pi->CDSI_Ds->CDS();
    rows->Edit();
    // IsInfo 8 is the chemotherapy bit, yet the only course is an operation. The stored 8
    // therefore survives only if the editor writes nothing back.
    rows->FieldByName(QStringLiteral("IsInfo"))->SetAsInteger(8);
    rows->Post();
    card.Load(mdEDIT);
    TfrmDs &ds = *card.FrmDs();
    struct TCase
    {
        const char *Name;
        std::function<void()> Edit;
        bool CtrlZ;
    };
    const auto choosePlural = [&] { ds.ZComboBox_Plural->ZSetIndexFromCD(1); };
    // Two cases change the plurality, so closing an edited editor must also ask nothing and store
    // nothing.
    const TCase cases[] = {
        {"untouched, Отмена", [] {}, false},
        {"plurality chosen, Отмена", choosePlural, false},
        {"plurality chosen, Ctrl+Z", choosePlural, true},
    };
    // The diagnosis is located before each opening, since OpenDs edits the current row.
    for (const TCase &c : cases) {
        sink.Clear();
        ASSERT_TRUE(rows->Locate(QStringLiteral("DsCD"), key));
        WhenModal([&] {
            c.Edit();
            if (c.CtrlZ)
                QTest::keyClick(&ds, Qt::Key_Z, Qt::ControlModifier);
            else
                ds.Root_BitBtn_Cancel()->click();
        });
        // Returns once the action inside the modal loop has closed the editor.
        card.OpenDs(mdEDIT);
        EXPECT_FALSE(ds.isVisible()) << c.Name;
        EXPECT_TRUE(sink.Shown().isEmpty()) << c.Name;
        ASSERT_TRUE(rows->Locate(QStringLiteral("DsCD"), key));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("IsInfo"))->AsInteger(), 8) << c.Name;
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("Plural"))->IsNull()) << c.Name;
    }
}

// IsInfo as the diagnosis editor writes it: one bit per kind of treatment
// the diagnosis has, and bit 4 while every course of it was ambulatory
// (the fixture's "амбулаторно" is code 2, "стационар" code 1).
TEST_F(CardModel, DiagnosisKeepsItsAmbulatoryFlagWhenSaved)
{
    // Codes of the 11/1 vocabulary; none leaves the Cond field unset.
    constexpr qint32 inHospital = 1, ambulatory = 2, none = -1;
    TfrmRegMap &card = *client->regMap;
    // Appends a course dated 1 April 2015. Operations get only date and conditions, radiation adds
    // an aim, and chemotherapy and hormone courses also get a kind.
    const auto addCourse = [&](TZCDSInfo *ATable, const char *APrefix, qint32 ADs, qint32 ACond) {
        const QString prefix = QLatin1String(APrefix);
        const qint32 key = ATable->ZNext_MaxCD();
        ATable->ZLoad_MaxCD(key);
        TClientDataSet *rows = ATable->CDS();
        rows->Append();
        rows->FieldByName(QStringLiteral("DBCD"))->SetAsInteger(0);
        rows->FieldByName(QStringLiteral("PatientCD"))->SetAsInteger(0);
        rows->FieldByName(prefix + QStringLiteral("CD"))->SetAsInteger(key);
        rows->FieldByName(QStringLiteral("DsCD"))->SetAsInteger(ADs);
        rows->FieldByName(prefix + QStringLiteral("SDate"))->SetAsInteger(Day(2015, 4, 1));
        if (ATable != pi->CDSI_Oper) {
            rows->FieldByName(prefix + QStringLiteral("Aim"))->SetAsInteger(1);
            if (ATable != pi->CDSI_Ray)
                rows->FieldByName(prefix + QStringLiteral("Kind"))->SetAsInteger(1);
        }
        if (ACond != none)
            rows->FieldByName(prefix + QStringLiteral("Cond"))->SetAsInteger(ACond);
        rows->Post();
    };
    const auto isInfo = [&](qint32 ADs) {
        EXPECT_TRUE(pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), ADs));
        return pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("IsInfo"))->AsInteger();
    };
    // "Правка" on the diagnosis, then whatever AInDs does, then "Ok".
    const auto saveDs = [&](qint32 ADs, const std::function<void(TfrmDs &)> &AInDs) {
        ASSERT_TRUE(pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), ADs));
        WhenModal([&] {
            AInDs(*card.FrmDs());
            card.FrmDs()->Root_BitBtn_Ok()->click();
        });
        // OpenDs returns after the action has pressed Ok inside the modal loop.
        card.OpenDs(mdEDIT);
        EXPECT_FALSE(card.FrmDs()->isVisible());
    };
    struct TCourse
    {
        TZCDSInfo *Table;
        const char *Prefix;
        qint32 Cond;
    };
    struct TCase
    {
        const char *Name;
        QList<TCourse> Courses;
        qint32 Expected;
    };
    // Operation and radiation take bits 1 and 2, hormones 4, chemotherapy 8, and 16 means every
    // course is ambulatory. For example, chemotherapy ambulatory plus hormones in hospital gives 4
    // | 8 = 12 without 16. With no course at all, every course is trivially ambulatory, so the
    // result is 16 alone.
    const TCase cases[] = {
        {"one ambulatory chemotherapy course", {{pi->CDSI_Chem, "Chem", ambulatory}}, 8 | 16},
        {"two ambulatory chemotherapy courses",
         {{pi->CDSI_Chem, "Chem", ambulatory}, {pi->CDSI_Chem, "Chem", ambulatory}},
         8 | 16},
        {"ambulatory operation, radiation and hormone course",
         {{pi->CDSI_Oper, "Oper", ambulatory}, {pi->CDSI_Ray, "Ray", ambulatory}, {pi->CDSI_Horm, "Horm", ambulatory}},
         1 | 2 | 4 | 16},
        {"an ambulatory course beside one in hospital",
         {{pi->CDSI_Chem, "Chem", ambulatory}, {pi->CDSI_Horm, "Horm", inHospital}},
         4 | 8},
        {"a course without its conditions", {{pi->CDSI_Chem, "Chem", none}}, 8},
        {"no course at all", {}, 16},
    };
    QList<qint32> keys;
    for (const TCase &c : cases) {
        // Only the first diagnosis is marked main.
        const qint32 ds = AddDs(Day(2015, 3, 10), card::Breast, keys.isEmpty());
        keys.append(ds);
        TClientDataSet *rows = pi->CDSI_Ds->CDS();
        ASSERT_TRUE(rows->Locate(QStringLiteral("DsCD"), ds));
        rows->Edit();
        // Registration type and plurality are filled, as the editor's checks require of a
        // malignant diagnosis before Ok can save.
        rows->FieldByName(QStringLiteral("DsRegTp"))->SetAsInteger(1);
        rows->FieldByName(QStringLiteral("Plural"))->SetAsInteger(0);
        rows->FieldByName(QStringLiteral("IsInfo"))->SetAsInteger(c.Expected);
        rows->Post();
        for (const TCourse &course : c.Courses)
            addCourse(course.Table, course.Prefix, ds, course.Cond);
    }
    card.Load(mdEDIT);
    // Each save presses Ok with no edit, so IsInfo comes from the courses the diagnosis has.
    for (size_t i = 0; i < std::size(cases); ++i) {
        saveDs(keys[qsizetype(i)], [](TfrmDs &) {});
        EXPECT_EQ(isInfo(keys[qsizetype(i)]), cases[i].Expected) << cases[i].Name;
    }

    // The conditions of the one course changed in its editor, then back.
    for (const std::pair<qint32, qint32> &step : {std::pair{inHospital, 8}, std::pair{ambulatory, 8 | 16}}) {
        // Switching the single course to hospital drops bit 16, leaving 8; switching back to
        // ambulatory restores it, giving 24.
        const qint32 cond = step.first;
        saveDs(keys[0], [&](TfrmDs &ds) {
            // The inner WhenModal is set up before the course list's Edit opens the chemotherapy
            // editor inside the diagnosis editor's modal loop.
            WhenModal([&] {
                TfrmChem &chem = *ds.FrmChem();
                chem.ZComboBox_Cond->ZSetIndexFromCD(cond);
                chem.Root_BitBtn_Ok()->click();
            });
            ds.List(TfrmDs::lsChem).Edit->click();
        });
        EXPECT_EQ(isInfo(keys[0]), step.second) << cond;
    }
    // A course in hospital added beside the ambulatory one.
    saveDs(keys[0], [&](TfrmDs &) { addCourse(pi->CDSI_Chem, "Chem", keys[0], inHospital); });
    // The hospital course added while the editor was open takes bit 16 away on Ok.
    EXPECT_EQ(isInfo(keys[0]), 8);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

// ZHospTreatmentClick takes the boxes ticked before, the clicked box and its new state, and
// returns the word after the exclusions. For example, ticking box 2 over boxes 0, 1 and 7 (value
// 131) leaves box 2 alone (value 4).
TEST(HospTreatment, BoxesUntickWhatTheyExclude)
{
    // Builds a word from box positions: {2, 5, 8} gives 4 + 32 + 256 = 292.
    constexpr auto bit = [](std::initializer_list<int> bits) {
        quint16 w = 0;
        for (int b : bits)
            w |= quint16(1u << b);
        return w;
    };
    struct TCase
    {
        quint16 Before;
        int Bit;
        bool Checked;
        quint16 After;
    };
    // The last case ticks a box that excludes nothing, so the word only gains that bit.
    const TCase cases[] = {
        {bit({2, 5, 8}), 0, true, bit({0})},     // delayed: only itself
        {bit({0, 7, 11}), 1, true, bit({1})},    // not provided: only itself
        {bit({0, 1, 7}), 2, true, bit({2})},     // surgery drops the examination and radiation
        {bit({2, 3, 4}), 7, true, bit({7})},     // radiation drops surgery and what came with it
        {bit({0, 2}), 9, true, bit({2, 9})},     // hormones drop only the examination
        {bit({2, 3, 5, 8}), 2, false, bit({8})}, // no surgery: no radiation with it
        {bit({2, 3, 8}), 8, false, bit({2, 3})}, // other boxes untick alone
        {bit({2}), 5, true, bit({2, 5})},
    };
    // The box and its state are streamed on failure to tell the cases apart.
    for (const TCase &c : cases)
        EXPECT_EQ(ZHospTreatmentClick(c.Before, c.Bit, c.Checked), c.After) << c.Bit << ' ' << c.Checked;
}
