// The treatment and examination editors of a diagnosis against a real
// stand-in: a new diagnosis with an operation, a radiation course, a
// chemotherapy and a hormone course with their drugs and an examination
// with its results, saved with the card and read back in a new session;
// the editors' rules on an open card; the deletion of a diagnosis with all
// that belongs to it.
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/Chem.h"
#include "patient_card/Ds.h"
#include "patient_card/Horm.h"
#include "patient_card/IGX.h"
#include "patient_card/IGXRES.h"
#include "patient_card/Oper.h"
#include "patient_card/Prep.h"
#include "patient_card/Ray.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/tests/CardFixture.h"
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>

namespace {

// Result kind codes as ZDict_ResKind keys them; a new breast examination starts with these four
// results in this order.
constexpr qint32 Ki67 = 25, ProgesteroneReceptors = 35, OestrogenReceptors = 36, Her2Ihc = 26;

// Builds the message an editor shows for an empty field, with its caption in quotes.
QString NotFilled(const char *ACaption)
{
    return QStringLiteral("Не заполнена графа \"%1\"!").arg(QString::fromUtf8(ACaption));
}

// Empty when nothing was shown, so an expected empty message means no message at all.
QString LastText(const TZRecordingMessageSink &ASink)
{
    return ASink.Shown().isEmpty() ? QString() : ASink.Shown().last().Text;
}

// The keys of the drug lines the course's list shows.
QList<qint32> PrepKeys(TZPatientInfo &API)
{
    QList<qint32> keys;
    TClientDataSet *preps = API.CDSI_Prep->CDS();
    for (bool found = preps->FindFirst(); found; found = preps->FindNext())
        keys.append(preps->FieldByName(QStringLiteral("CD"))->AsInteger());
    return keys;
}

// The net changes of every table the treatment editors write.
QList<int> TreatmentChanges(TZPatientInfo &API)
{
    QList<int> changes;
    for (TZCDSInfo *t :
         {API.CDSI_Oper, API.CDSI_Ray, API.CDSI_Chem, API.CDSI_Horm, API.CDSI_Prep, API.CDSI_IGX, API.CDSI_IGXRES})
        changes.append(t->CDS()->ChangeCount());
    return changes;
}

} // namespace

class TreatmentStandin : public CardStandin
{
protected:
    // Writes rows straight into the registry: each statement with its
    // placeholders (":p" and the like) replaced by their texts.
    void InsertRows(const QStringList &AStatements, const QList<QPair<QString, QString>> &APlaceholders)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        for (QString sql : AStatements) {
            for (const auto &[name, text] : APlaceholders)
                sql.replace(name, text);
            TVmSrQuery query(db.Handle(), sql);
            query.Step();
        }
    }

    // Every drug line of the open course gets a dose and the first unit
    // through the drug-line editor.
    void FillDrugs(TZDrugCourseEditor &ACourse, TZPatientInfo &API, const char *ADose)
    {
        for (qint32 cd : PrepKeys(API)) {
            ASSERT_TRUE(API.CDSI_Prep->CDS()->Locate(QStringLiteral("CD"), cd));
            WhenModal([&] {
                TfrmPrep &prep = *ACourse.FrmPrep();
                QTest::keyClicks(prep.Memo_PrepDose, QString::fromUtf8(ADose));
                prep.ZComboBox_PrepUnit->ZSetIndexFromCD(1);
                prep.Root_BitBtn_Ok()->click();
            });
            ACourse.OpenPrep(mdEDIT);
        }
    }

    // The card of the demo patient in edit mode with a new breast diagnosis
    // open in the diagnosis editor while AInDs runs; the diagnosis and the
    // card are then accepted and saved when ASave, else cancelled.
    void WithNewDiagnosis(TCardClient &AClient, const TKey &AKey, const std::function<void(TfrmDs &)> &AInDs,
                          bool ASave = false)
    {
        TfrmRegMap &card = *AClient.regMap;
        WhenModal([&] {
            WhenModal([&] {
                TfrmDs &ds = *card.FrmDs();
                ds.ZMaskEditSDate_Ds->SetSDate(AClient.pi->NowSDate());
                Choose(trees, card::Breast);
                ds.ChooseTop();
                ds.ZComboBox_Plural->ZSetIndexFromCD(0);
                AInDs(ds);
                (ASave ? ds.Root_BitBtn_Ok() : ds.Root_BitBtn_Cancel())->click();
            });
            card.OpenDs(mdADD);
            (ASave ? card.Root_BitBtn_Ok() : card.Root_BitBtn_Cancel())->click();
        });
        ZShowRegMap(card, mdEDIT, AKey.DBCD, AKey.CD);
    }

    // A chemotherapy course of the open diagnosis with its drug lines, put
    // straight into the card's tables.
    void AddChem(TZPatientInfo &API, SDate AStart, qint32 AKind, const QList<qint32> &ADrugs)
    {
        TZCDSInfo *chem = API.CDSI_Chem;
        // ZLoad_MaxCD records the key just taken, so the next call to ZNext_MaxCD gives a new one.
        const qint32 course = chem->ZNext_MaxCD();
        chem->ZLoad_MaxCD(course);
        TClientDataSet *cds = chem->CDS();
        cds->Append();
        cds->FieldByName(QStringLiteral("DBCD"))->SetAsInteger(API.DBCD());
        cds->FieldByName(QStringLiteral("PatientCD"))->SetAsInteger(API.PatientCD());
        cds->FieldByName(QStringLiteral("ChemCD"))->SetAsInteger(course);
        cds->FieldByName(QStringLiteral("DsCD"))->SetAsInteger(API.CDSI_Ds->CD);
        cds->FieldByName(QStringLiteral("ChemSDate"))->SetAsInteger(AStart);
        cds->FieldByName(QStringLiteral("ChemKind"))->SetAsInteger(AKind);
        // Aim is always 2 here, so a copy taken from one of these courses shows aim 2.
        cds->FieldByName(QStringLiteral("ChemAim"))->SetAsInteger(2);
        cds->Post();
        TClientDataSet *preps = API.CDSI_Prep->CDS();
        const QString filter = preps->Filter();
        // The drug filter is cleared while lines are appended and restored afterwards, so the
        // course list shows what it showed before.
        preps->SetFilter(QString());
        for (qint32 drug : ADrugs) {
            const qint32 cd = API.CDSI_Prep->ZNext_MaxCD();
            API.CDSI_Prep->ZLoad_MaxCD(cd);
            preps->Append();
            // Values in field order: DBCD, PatientCD, CourseTP 3 (chemotherapy), CourseCD, CD,
            // PrepCD, dose 10.0, unit 1.
            const QVariantList values{API.DBCD(), API.PatientCD(), 3, course, cd, drug, 10.0, 1};
            for (int i = 0; i < values.size(); ++i)
                preps->Fields(i)->SetValue(values[i]);
            preps->Post();
        }
        preps->SetFilter(filter);
    }
};

TEST_F(TreatmentStandin, TreatmentAndExaminationOfANewDiagnosisAreSavedAndReadBack)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // Set inside the diagnosis editor from the card's clock, then used to find the stored rows.
    SDate today = ZNullSDate;
    {
        TCardClient client(Session(), trees, vocs);
        TZPatientInfo &pi = *client.pi;
        WithNewDiagnosis(
            client, key,
            [&](TfrmDs &ds) {
                today = pi.NowSDate();
                WhenModal([&] {
                    TfrmOper &oper = *ds.FrmOper();
                    oper.ZMaskEditSDate_Oper->SetSDate(today);
                    Choose(trees, 11);
                    oper.ChooseOper();
                    oper.ZComboBox_OperCond->ZSetIndexFromCD(1);
                    // Stored below as Oper × 10 + TNM_R: 11 × 10 + 2 = 112.
                    oper.ZCB_TNM_R->ZSetIndexFromCD(2);
                    oper.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsOper).Add->click();

                WhenModal([&] {
                    TfrmRay &ray = *ds.FrmRay();
                    ray.ZMaskEditSDate_Ray->SetSDate(today);
                    for (TZComboBox *combo :
                         {ray.ZComboBox_RayWay, ray.ZComboBox_RayKind, ray.ZComboBox_RayMethod, ray.ZComboBox_RayAim})
                        combo->ZSetIndexFromCD(1);
                    // A decimal comma is typed; it is stored as 45.5.
                    QTest::keyClicks(ray.Memo_RayDsDose, QStringLiteral("45,5"));
                    ray.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsRay).Add->click();

                WhenModal([&] {
                    TfrmChem &chem = *ds.FrmChem();
                    chem.ZMaskEditSDate_Course->SetSDate(today);
                    chem.ZComboBox_ChemKind->ZSetIndexFromCD(1);
                    chem.ZComboBox_Aim->ZSetIndexFromCD(1);
                    QTest::keyClicks(chem.Memo_Weight, QStringLiteral("72,5"));
                    trees.NextPreps = {card::Cisplatin, card::Doxorubicin};
                    chem.AddPreps();
                    EXPECT_EQ(chem.ZPrepCount(), 2);
                    // Two lines at dose 150 with unit 1 give the stored "300.0/2" (sum/count).
                    FillDrugs(chem, pi, "150");
                    chem.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsChem).Add->click();

                WhenModal([&] {
                    TfrmHorm &horm = *ds.FrmHorm();
                    horm.ZMaskEditSDate_Course->SetSDate(today);
                    // The hormone kind is a bit set: 0b101 is stored as 5.
                    horm.SetZHormKind(0b101);
                    horm.ZComboBox_Aim->ZSetIndexFromCD(1);
                    trees.NextPreps = {card::Letrozole};
                    horm.AddPreps();
                    FillDrugs(horm, pi, "2,5");
                    horm.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsHorm).Add->click();

                WhenModal([&] {
                    TfrmIGX &igx = *ds.FrmIGX();
                    igx.ZMESD_IGX_TestSDate->SetSDate(today);
                    igx.Edit_IGX_TestId->setText(QStringLiteral("Г-17"));
                    igx.ZCB_IGX_TestObj->ZSetIndexFromCD(1);
                    // The Ki-67 result comes with the new examination; only its value is entered,
                    // so the other three keep -1.
                    ASSERT_TRUE(pi.CDSI_IGXRES->CDS()->Locate(QStringLiteral("ResKind"), Ki67));
                    WhenModal([&] {
                        QTest::keyClicks(igx.FrmRes()->Memo_ResBasic_Percent, QStringLiteral("30"));
                        igx.FrmRes()->Root_BitBtn_Ok()->click();
                    });
                    igx.OpenRes(mdEDIT);
                    igx.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsIGX).Add->click();
            },
            true);
        // Saving the card and diagnosis must show no message.
        EXPECT_TRUE(sink.Shown().isEmpty()) << LastText(sink).toStdString();
    }

    const QVariant dsCD = Stored(QStringLiteral("SELECT DsCD FROM Ds WHERE PatientCD = ? AND Top = ? AND DsSDate = ?"),
                                 {key.CD, card::Breast, today});
    ASSERT_TRUE(dsCD.isValid());
    const QVariantList ds{key.CD, dsCD};
    EXPECT_EQ(Stored(QStringLiteral("SELECT Oper * 10 + TNM_R FROM Oper WHERE PatientCD = ? AND DsCD = ?"), ds).toInt(),
              112);
    EXPECT_DOUBLE_EQ(
        Stored(QStringLiteral("SELECT RayDsDose FROM Ray WHERE PatientCD = ? AND DsCD = ?"), ds).toDouble(), 45.5);
    // The metastasis dose was not entered, so 0 is stored.
    EXPECT_DOUBLE_EQ(
        Stored(QStringLiteral("SELECT RayMetDose FROM Ray WHERE PatientCD = ? AND DsCD = ?"), ds).toDouble(), 0);
    EXPECT_DOUBLE_EQ(
        Stored(QStringLiteral("SELECT ChemWeight FROM Chem WHERE PatientCD = ? AND DsCD = ?"), ds).toDouble(), 72.5);
    EXPECT_EQ(Stored(QStringLiteral("SELECT SUM(PrepDose) || '/' || COUNT(*) FROM Prep JOIN Chem ON Chem.PatientCD = "
                                    "Prep.PatientCD AND Chem.ChemCD = Prep.CourseCD WHERE Prep.CourseTP = 3 AND "
                                    "Prep.PatientCD = ? AND Chem.DsCD = ? AND Prep.PrepUnit = 1"),
                     ds)
                  .toString(),
              QStringLiteral("300.0/2"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT HormKind FROM Horm WHERE PatientCD = ? AND DsCD = ?"), ds).toInt(), 5);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT PrepDose FROM Prep JOIN Horm ON Horm.PatientCD = Prep.PatientCD AND "
                                           "Horm.HormCD = Prep.CourseCD WHERE Prep.CourseTP = 4 AND Prep.PatientCD = ? "
                                           "AND Horm.DsCD = ?"),
                            ds)
                         .toDouble(),
                     2.5);
    EXPECT_EQ(Stored(QStringLiteral("SELECT TestId FROM ZIGX WHERE PatientCD = ? AND DsCD = ?"), ds).toString(),
              QStringLiteral("Г-17"));
    // Each stored result reads kind:type:value. Only Ki-67 has a value (30 as a percentage, type
    // 2); the rest keep -1.
    EXPECT_EQ(Stored(QStringLiteral("SELECT group_concat(ResKind || ':' || ResBasicTp || ':' || ResBasic) FROM "
                                    "(SELECT * FROM ZIGXRES WHERE PatientCD = ? AND DsCD = ? ORDER BY ResCD)"),
                     ds)
                  .toString(),
              QStringLiteral("25:2:30,35:3:-1,36:3:-1,26:4:-1"));
    // MIN over a 0/1 condition is 1 only when every result row has the adding user and today's
    // date.
    EXPECT_EQ(
        Stored(QStringLiteral(
                   "SELECT MIN(AddUserCD = UserCD AND AddSDate = ?) FROM ZIGXRES WHERE PatientCD = ? AND DsCD = ?"),
               {today, key.CD, dsCD})
            .toInt(),
        1);

    // A new session reads it all back, with the display texts of the lists.
    ZDisconnectServer(Session());
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TCardClient again(Session(), trees, vocs);
    ASSERT_TRUE(again.pi->Load(mdVIEW, key.DBCD, key.CD));
    TClientDataSet *results = again.pi->CDSI_IGXRES->CDS();
    ASSERT_TRUE(results->Locate(QStringLiteral("DsCD;ResKind"), QVariantList{dsCD, Ki67}));
    // The display column formats the percent value as the text helper does.
    EXPECT_EQ(results->FieldByName(QStringLiteral("Z_ResBasic"))->AsString(), QStringLiteral("30%"));
    EXPECT_EQ(results->FieldByName(QStringLiteral("Z_ResKind"))->AsString(), QStringLiteral("Ki-67"));
    for (TZCDSInfo *t :
         {again.pi->CDSI_Oper, again.pi->CDSI_Ray, again.pi->CDSI_Chem, again.pi->CDSI_Horm, again.pi->CDSI_IGX})
        EXPECT_TRUE(t->CDS()->Locate(QStringLiteral("DsCD"), dsCD)) << t->CDS()->ProviderName().toStdString();
    EXPECT_TRUE(again.pi->UnLoad());
}

TEST_F(TreatmentStandin, CancelledEditorsLeaveNoRowsAndKeepWhatOtherEditorsAccepted)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TZPatientInfo &pi = *client.pi;
    WithNewDiagnosis(client, key, [&](TfrmDs &ds) {
        // Snapshot taken before any editor opens; every cancelled add must leave it unchanged.
        const QList<int> before = TreatmentChanges(pi);
        // Each editor in add mode, filled (a course with drugs, the breast
        // examination with its four results) and cancelled.
        WhenModal([&] {
            ds.FrmOper()->ZMaskEditSDate_Oper->SetSDate(pi.NowSDate());
            ds.FrmOper()->Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsOper).Add->click();
        WhenModal([&] { ds.FrmRay()->Root_BitBtn_Cancel()->click(); });
        ds.List(TfrmDs::lsRay).Add->click();
        for (auto [list, course, drug] :
             {std::tuple{TfrmDs::lsChem, static_cast<TZDrugCourseEditor *>(ds.FrmChem()), card::Cisplatin},
              std::tuple{TfrmDs::lsHorm, static_cast<TZDrugCourseEditor *>(ds.FrmHorm()), card::Letrozole}}) {
            // Init-captures copy the structured bindings into the handler, since the lambda cannot
            // capture them by name.
            WhenModal([&, course = course, drug = drug] {
                trees.NextPreps = {drug};
                course->AddPreps();
                EXPECT_EQ(course->ZPrepCount(), 1);
                course->Root_BitBtn_Cancel()->click();
            });
            ds.List(list).Add->click();
        }
        WhenModal([&] {
            TfrmIGX &igx = *ds.FrmIGX();
            // A new examination already holds four results, each with value -1 and the type its
            // kind has in the dictionary.
            ASSERT_EQ(igx.ZResCount(), 4);
            QList<qint32> kinds;
            for (bool found = pi.CDSI_IGXRES->CDS()->FindFirst(); found; found = pi.CDSI_IGXRES->CDS()->FindNext()) {
                const TClientDataSet *res = pi.CDSI_IGXRES->CDS();
                kinds.append(res->FieldByName(QStringLiteral("ResKind"))->AsInteger());
                EXPECT_EQ(res->FieldByName(QStringLiteral("ResBasic"))->AsInteger(), -1);
                EXPECT_EQ(res->FieldByName(QStringLiteral("ResBasicTp"))->AsInteger(),
                          ZDict_ResKind().Find(kinds.last())->Tp);
            }
            EXPECT_EQ(kinds, (QList<qint32>{Ki67, ProgesteroneReceptors, OestrogenReceptors, Her2Ihc}));
            igx.Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsIGX).Add->click();
        EXPECT_EQ(TreatmentChanges(pi), before);
        // A cancelled add leaves the radiation list empty.
        EXPECT_FALSE(ds.ZIsList(TfrmDs::lsRay));

        // Two accepted courses; cancelling the second one's later edit keeps
        // the first one's accepted edit.
        for (const char *dose : {"10", "20"}) {
            WhenModal([&] {
                TfrmRay &ray = *ds.FrmRay();
                ray.ZMaskEditSDate_Ray->SetSDate(pi.NowSDate());
                for (TZComboBox *combo :
                     {ray.ZComboBox_RayWay, ray.ZComboBox_RayKind, ray.ZComboBox_RayMethod, ray.ZComboBox_RayAim})
                    combo->ZSetIndexFromCD(1);
                QTest::keyClicks(ray.Memo_RayDsDose, QString::fromLatin1(dose));
                ray.Root_BitBtn_Ok()->click();
            });
            ds.List(TfrmDs::lsRay).Add->click();
        }
        TClientDataSet *rays = pi.CDSI_Ray->CDS();
        // Locates the course by its current dose, then edits that row; the handler runs in the
        // editor Edit opens.
        auto editDose = [&](double AFrom, const char *ATo, bool AAccept) {
            ASSERT_TRUE(rays->Locate(QStringLiteral("RayDsDose"), AFrom));
            WhenModal([&] {
                TfrmRay &ray = *ds.FrmRay();
                ray.Memo_RayDsDose->clear();
                QTest::keyClicks(ray.Memo_RayDsDose, QString::fromLatin1(ATo));
                (AAccept ? ray.Root_BitBtn_Ok() : ray.Root_BitBtn_Cancel())->click();
            });
            ds.List(TfrmDs::lsRay).Edit->click();
        };
        editDose(10, "11", true);
        editDose(20, "21", true);
        // The second course was already changed to 21; the cancelled edit to 22 must leave 21, and
        // the first course's 11 must stay.
        editDose(21, "22", false);
        QList<double> doses;
        for (bool found = rays->FindFirst(); found; found = rays->FindNext())
            doses.append(rays->FieldByName(QStringLiteral("RayDsDose"))->AsFloat());
        std::sort(doses.begin(), doses.end());
        EXPECT_EQ(doses, (QList<double>{11, 21}));
    });
}

TEST_F(TreatmentStandin, EditorChecksComeInTheirOrder)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TZPatientInfo &pi = *client.pi;
    WithNewDiagnosis(client, key, [&](TfrmDs &ds) {
        // The operation's name before its date, even with both empty.
        WhenModal([&] {
            sink.Clear();
            ds.FrmOper()->Root_BitBtn_Ok()->click();
            // The name is checked before the date, so an empty editor reports the name.
            EXPECT_EQ(LastText(sink), NotFilled("3.Название операции"));
            ds.FrmOper()->Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsOper).Add->click();

        // Radiation: the start date, then the way before kind, method and aim.
        WhenModal([&] {
            TfrmRay &ray = *ds.FrmRay();
            sink.Clear();
            ray.Root_BitBtn_Ok()->click();
            ray.ZMaskEditSDate_Ray->SetSDate(pi.NowSDate());
            ray.Root_BitBtn_Ok()->click();
            // The first OK reports the date; once the date is set, the second reports the way,
            // before kind, method and aim.
            ASSERT_EQ(sink.Shown().size(), 2);
            EXPECT_EQ(sink.Shown()[0].Text, NotFilled("2.Дата начала"));
            EXPECT_EQ(sink.Shown()[1].Text, NotFilled("4.Способ"));
            ray.Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsRay).Add->click();

        WhenModal([&] {
            TfrmChem &chem = *ds.FrmChem();
            chem.ZMaskEditSDate_Course->SetSDate(pi.NowSDate());
            chem.ZComboBox_ChemKind->ZSetIndexFromCD(1);
            chem.ZComboBox_Aim->ZSetIndexFromCD(1);
            // A hormone-only drug is refused in chemotherapy; the other is taken.
            sink.Clear();
            // Tamoxifen is refused with a message, and Cisplatin, after it, is still taken.
            trees.NextPreps = {card::Tamoxifen, card::Cisplatin};
            chem.AddPreps();
            EXPECT_EQ(LastText(sink), QStringLiteral("Данный препарат не применяется при химиотерапии!"));
            ASSERT_EQ(chem.ZPrepCount(), 1);
            // The current drug row is the one line taken.
            EXPECT_EQ(pi.CDSI_Prep->CDS()->FieldByName(QStringLiteral("PrepCD"))->AsInteger(), card::Cisplatin);

            // The drug line: the dose before the unit.
            const struct
            {
                const char *Dose;
                qint32 Unit;
                QString Message;
            } lines[] = {{"", -1, NotFilled("2.Суммарная доза")},
                         {"0", 1, NotFilled("2.Суммарная доза")},
                         {"5", -1, NotFilled("3.Единица измерения")}};
            for (const auto &line : lines) {
                WhenModal([&] {
                    TfrmPrep &prep = *chem.FrmPrep();
                    prep.Memo_PrepDose->setText(QString::fromLatin1(line.Dose));
                    prep.ZComboBox_PrepUnit->ZSetIndexFromCD(line.Unit);
                    sink.Clear();
                    prep.Root_BitBtn_Ok()->click();
                    EXPECT_EQ(LastText(sink), line.Message) << line.Dose;
                    prep.Root_BitBtn_Cancel()->click();
                });
                // Each line is tried in a fresh edit on the one drug line and cancelled, so the
                // line keeps no dose.
                chem.OpenPrep(mdEDIT);
            }
            // The course checks its start, kind and aim, in this order, and
            // takes its drug line without a dose.
            chem.ZMaskEditSDate_Course->SetSDate(ZNullSDate);
            chem.ZComboBox_ChemKind->setCurrentIndex(-1);
            chem.ZComboBox_Aim->setCurrentIndex(-1);
            const std::pair<std::function<void()>, QString> steps[] = {
                {[&] { chem.ZMaskEditSDate_Course->SetSDate(pi.NowSDate()); }, NotFilled("2.Дата начала")},
                {[&] { chem.ZComboBox_ChemKind->ZSetIndexFromCD(1); }, NotFilled("4.Вид химиотерапии")},
                {[&] { chem.ZComboBox_Aim->ZSetIndexFromCD(1); }, NotFilled("5.Применение на этапах лечения")},
            };
            for (const auto &[fill, message] : steps) {
                sink.Clear();
                chem.Root_BitBtn_Ok()->click();
                EXPECT_EQ(LastText(sink), message);
                fill();
            }
            sink.Clear();
            chem.Root_BitBtn_Ok()->click();
            EXPECT_TRUE(sink.Shown().isEmpty()) << LastText(sink).toStdString();
            // A hidden window means the course was accepted and closed.
            EXPECT_FALSE(chem.isVisible());
        });
        ds.List(TfrmDs::lsChem).Add->click();

        // An examination needs its identifier; a result its kind.
        WhenModal([&] {
            TfrmIGX &igx = *ds.FrmIGX();
            igx.ZMESD_IGX_TestSDate->SetSDate(pi.NowSDate());
            igx.ZCB_IGX_TestObj->ZSetIndexFromCD(1);
            sink.Clear();
            igx.Root_BitBtn_Ok()->click();
            EXPECT_EQ(LastText(sink), NotFilled("Идентификатор"));
            WhenModal([&] {
                sink.Clear();
                // Opened in add mode, a result without a kind is refused on OK.
                igx.FrmRes()->Root_BitBtn_Ok()->click();
                EXPECT_EQ(LastText(sink), NotFilled("Вид исследования"));
                igx.FrmRes()->Root_BitBtn_Cancel()->click();
            });
            igx.OpenRes(mdADD);
            igx.Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsIGX).Add->click();
    });
}

TEST_F(TreatmentStandin, ResultKindSwitchesTheValueControlAndClearsTheValue)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    WithNewDiagnosis(client, key, [&](TfrmDs &ds) {
        WhenModal([&] {
            TfrmIGX &igx = *ds.FrmIGX();
            WhenModal([&] {
                TfrmIGX_Res &res = *igx.FrmRes();
                const struct
                {
                    qint32 Kind;
                    QWidget *Control;
                    int Scale;
                } cases[] = {{Ki67, res.Memo_ResBasic_Percent, 0},
                             {1, res.ZCB_ResBasic_Mut, 0},
                             {OestrogenReceptors, res.ZCB_ResBasic_Score, 0},
                             {Her2Ihc, res.ZCB_ResBasic_Scale, 0},
                             {38, res.ZCB_Resbasic_Scale_RCB, 1},
                             {39, res.ZCB_Resbasic_Scale_LAV, 2},
                             {40, res.ZCB_ResBasic_Scale_MP, 3}};
                QList<QWidget *> controls;
                for (const auto &c : cases)
                    controls.append(c.Control);
                // Before any kind is chosen, every value control is disabled.
                for (QWidget *control : controls)
                    EXPECT_FALSE(control->isEnabled());
                for (const auto &c : cases) {
                    // The value of the previous kind goes with it.
                    res.ZCB_ResBasic_Mut->ZSetIndexFromCD(1);
                    res.Memo_ResBasic_Percent->setText(QStringLiteral("55"));
                    res.ZCB_ResGenTp->ZSetIndexFromCD(2);
                    res.SetZResKind(c.Kind);
                    EXPECT_EQ(res.ZResBasicTp(), ZDict_ResKind().Find(c.Kind)->Tp) << c.Kind;
                    for (QWidget *control : controls)
                        EXPECT_EQ(control->isEnabled(), control == c.Control) << c.Kind;
                    // The extra type combo is enabled only for kind 1 but cleared for every kind.
                    EXPECT_EQ(res.ZCB_ResGenTp->isEnabled(), c.Kind == 1) << c.Kind;
                    EXPECT_EQ(res.ZCB_ResGenTp->currentIndex(), -1) << c.Kind;
                    EXPECT_EQ(res.Stack_Scale->currentIndex(), c.Scale) << c.Kind;
                    EXPECT_TRUE(res.Memo_ResBasic_Percent->text().isEmpty()) << c.Kind;
                    EXPECT_EQ(res.ZCB_ResBasic_Mut->currentIndex(), -1) << c.Kind;
                }
                // Kind -1 disables every value control again.
                res.SetZResKind(-1);
                for (QWidget *control : controls)
                    EXPECT_FALSE(control->isEnabled());
                res.Root_BitBtn_Cancel()->click();
            });
            igx.OpenRes(mdADD);
            igx.Root_BitBtn_Cancel()->click();
        });
        ds.List(TfrmDs::lsIGX).Add->click();
    });
}

TEST_F(TreatmentStandin, CopyTakesTheLatestCourseAndItsDistinctDrugs)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TZPatientInfo &pi = *client.pi;
    WithNewDiagnosis(client, key, [&](TfrmDs &ds) {
        const SDate today = pi.NowSDate();
        // Dated 60 days back, so the course dates below fall after the diagnosis.
        ds.ZMaskEditSDate_Ds->SetSDate(SDate(today - 60));
        WhenModal([&] {
            TfrmChem &chem = *ds.FrmChem();
            chem.ZMaskEditSDate_Course->SetSDate(SDate(today - 30));
            chem.ZComboBox_ChemKind->ZSetIndexFromCD(1);
            chem.ZComboBox_Aim->ZSetIndexFromCD(1);
            trees.NextPreps = {card::Cisplatin};
            chem.AddPreps();
            FillDrugs(chem, pi, "5");
            chem.Root_BitBtn_Ok()->click();
        });
        ds.List(TfrmDs::lsChem).Add->click();
        // The latest start is not the last row; a later row with the same
        // date does not replace the first one.
        AddChem(pi, SDate(today - 10), 2, {card::Doxorubicin, card::Cisplatin, card::Doxorubicin});
        AddChem(pi, SDate(today - 10), 3, {card::Cisplatin});
        AddChem(pi, SDate(today - 20), 1, {card::Doxorubicin});
        const QList<int> before = TreatmentChanges(pi);
        for (bool accept : {false, true}) {
            WhenModal([&] {
                TfrmChem &chem = *ds.FrmChem();
                EXPECT_TRUE(chem.windowTitle().endsWith(QStringLiteral("(новый)")));
                // Kind 2 and aim 2 come from the first today-10 row; AddChem always sets aim 2.
                EXPECT_EQ(TZCardEditor::ComboCode(chem.ZComboBox_ChemKind), 2);
                EXPECT_EQ(TZCardEditor::ComboCode(chem.ZComboBox_Aim), 2);
                // The copy has no start date; the user must enter one.
                EXPECT_EQ(chem.ZMaskEditSDate_Course->SDate(), ZNullSDate);
                QList<qint32> drugs;
                TClientDataSet *preps = pi.CDSI_Prep->CDS();
                for (bool found = preps->FindFirst(); found; found = preps->FindNext()) {
                    drugs.append(preps->FieldByName(QStringLiteral("PrepCD"))->AsInteger());
                    // Copied lines carry no dose (0) and no unit (-1).
                    EXPECT_EQ(preps->FieldByName(QStringLiteral("PrepDose"))->AsFloat(), 0);
                    EXPECT_EQ(preps->FieldByName(QStringLiteral("PrepUnit"))->AsInteger(), -1);
                }
                std::sort(drugs.begin(), drugs.end());
                // The duplicate Doxorubicin is copied once, so two distinct drugs remain.
                EXPECT_EQ(drugs, (QList<qint32>{card::Cisplatin, card::Doxorubicin}));
                if (!accept) {
                    chem.Root_BitBtn_Cancel()->click();
                    return;
                }
                chem.ZMaskEditSDate_Course->SetSDate(today);
                FillDrugs(chem, pi, "20");
                chem.Root_BitBtn_Ok()->click();
            });
            // The copy opens a new course editor, cancelled on the first pass and accepted on the
            // second.
            ds.BitBtn_ChemCopy->click();
            if (!accept) {
                EXPECT_EQ(TreatmentChanges(pi), before);
            }
        }
        // 1 edited + 3 added + 1 accepted copy = 5 courses; the cancelled copy adds none.
        EXPECT_EQ(pi.CDSI_Chem->GetCount(), 5);
    });
}

// "Копия" is offered whenever the diagnosis may change: before its first
// course it says there is nothing to copy and opens no course. A view
// changes nothing and does not offer it.
TEST_F(TreatmentStandin, CopyIsOfferedWhileTheDiagnosisMayChange)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    WithNewDiagnosis(client, key, [&](TfrmDs &ds) {
        ASSERT_TRUE(ds.BitBtn_ChemCopy->isEnabled());
        sink.Clear();
        ds.BitBtn_ChemCopy->click();
        EXPECT_EQ(LastText(sink), QStringLiteral("Копировать нечего: у этого диагноза нет курсов химиотерапии!"));
        EXPECT_EQ(client.pi->CDSI_Chem->GetCount(), 0);
    });
    TfrmRegMap &card = *client.regMap;
    // Starts true, so the check fails if the view handler never runs.
    bool offeredInView = true;
    WhenModal([&] {
        WhenModal([&] {
            offeredInView = card.FrmDs()->BitBtn_ChemCopy->isEnabled();
            card.FrmDs()->Root_BitBtn_Cancel()->click();
        });
        card.OpenDs(mdVIEW);
        card.Root_BitBtn_Cancel()->click();
    });
    ZShowRegMap(card, mdVIEW, key.DBCD, key.CD);
    EXPECT_FALSE(offeredInView);
}

// "Копия" gives drug lines with dose 0 and no unit; the course is saved
// with them as they are, and so is the card.
TEST_F(TreatmentStandin, ACopiedCourseIsSavedWithItsDrugLinesAsCopied)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    qint32 copy = 0;
    SDate today = ZNullSDate;
    {
        TCardClient client(Session(), trees, vocs);
        TZPatientInfo &pi = *client.pi;
        WithNewDiagnosis(
            client, key,
            [&](TfrmDs &ds) {
                today = pi.NowSDate();
                ds.ZMaskEditSDate_Ds->SetSDate(SDate(today - 60));
                WhenModal([&] {
                    TfrmChem &chem = *ds.FrmChem();
                    chem.ZMaskEditSDate_Course->SetSDate(SDate(today - 30));
                    chem.ZComboBox_ChemKind->ZSetIndexFromCD(2);
                    chem.ZComboBox_Aim->ZSetIndexFromCD(1);
                    trees.NextPreps = {card::Cisplatin, card::Doxorubicin};
                    chem.AddPreps();
                    FillDrugs(chem, pi, "5");
                    chem.Root_BitBtn_Ok()->click();
                });
                ds.List(TfrmDs::lsChem).Add->click();
                WhenModal([&] {
                    TfrmChem &chem = *ds.FrmChem();
                    // Remembers the copy's course key to find its stored rows.
                    copy = chem.ZCourseCD();
                    chem.ZMaskEditSDate_Course->SetSDate(today);
                    chem.Root_BitBtn_Ok()->click();
                    // Accepted even though the copied lines have dose 0 and no unit.
                    EXPECT_FALSE(chem.isVisible()) << LastText(sink).toStdString();
                });
                ds.BitBtn_ChemCopy->click();
            },
            true);
        EXPECT_TRUE(sink.Shown().isEmpty()) << LastText(sink).toStdString();
    }
    // The copy keeps the source's kind 2 and aim 1 and takes today's start.
    EXPECT_EQ(Stored(QStringLiteral("SELECT ChemKind || '/' || ChemAim FROM Chem WHERE PatientCD = ? AND ChemCD = ? "
                                    "AND ChemSDate = ?"),
                     {key.CD, copy, today})
                  .toString(),
              QStringLiteral("2/1"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT group_concat(PrepCD || ':' || PrepDose || ':' || PrepUnit) FROM (SELECT * "
                                    "FROM Prep WHERE PatientCD = ? AND CourseTP = 3 AND CourseCD = ? ORDER BY PrepCD)"),
                     {key.CD, copy})
                  .toString(),
              QStringLiteral("%1:0.0:-1,%2:0.0:-1").arg(card::Cisplatin).arg(card::Doxorubicin));
}

TEST_F(TreatmentStandin, DeletingADiagnosisTakesAllThatBelongsToItAndNothingElse)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    // A patient with a main and a further diagnosis; each gets a course
    // with a drug, the further one (which goes) also an operation, a
    // radiation and a hormone course and an examination with a result. The
    // main one stays: a dead patient's cause of death is among his tumours.
    const QVariant patient = Stored(QStringLiteral("SELECT PatientCD FROM Ds GROUP BY PatientCD HAVING SUM(Main) >= 1 "
                                                   "AND SUM(NOT Main) >= 1 ORDER BY PatientCD LIMIT 1"));
    ASSERT_TRUE(patient.isValid());
    const QVariant dbcd = Stored(QStringLiteral("SELECT DBCD FROM Id WHERE CD = ?"), {patient});
    const QVariant dsCD =
        Stored(QStringLiteral("SELECT MIN(DsCD) FROM Ds WHERE PatientCD = ? AND NOT Main"), {patient});
    const QVariant otherCD = Stored(QStringLiteral("SELECT MIN(DsCD) FROM Ds WHERE PatientCD = ? AND Main"), {patient});
    // Rows tagged 900 belong to the doomed diagnosis; chemotherapy course 902 and its drug belong
    // to the main one. Prep rows link through CourseTP (3 chemotherapy, 4 hormone) and CourseCD.
    InsertRows(
        {QStringLiteral("INSERT INTO Oper (DBCD, PatientCD, OperCD, DsCD, Oper) VALUES (:p, 900, :d, 11)"),
         QStringLiteral("INSERT INTO Ray (DBCD, PatientCD, RayCD, DsCD) VALUES (:p, 900, :d)"),
         QStringLiteral("INSERT INTO Chem (DBCD, PatientCD, ChemCD, DsCD) VALUES (:p, 900, :d)"),
         QStringLiteral("INSERT INTO Horm (DBCD, PatientCD, HormCD, DsCD) VALUES (:p, 900, :d)"),
         QStringLiteral("INSERT INTO Chem (DBCD, PatientCD, ChemCD, DsCD) VALUES (:p, 902, :o)"),
         QStringLiteral(
             "INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD) VALUES (:p, 3, 900, 900, 101)"),
         QStringLiteral(
             "INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD) VALUES (:p, 4, 900, 901, 201)"),
         QStringLiteral(
             "INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD) VALUES (:p, 3, 902, 902, 102)"),
         QStringLiteral("INSERT INTO ZIGX (DBCD, PatientCD, DsCD, TestCD, TestId) VALUES (:p, :d, 900, 'И-1')"),
         QStringLiteral("INSERT INTO ZIGXRES (DBCD, PatientCD, DsCD, TestCD, ResCD, ResKind) VALUES (:p, :d, 900, "
                        "900, 25)")},
        {{QStringLiteral(":p"), QStringLiteral("%1, %2").arg(dbcd.toInt()).arg(patient.toInt())},
         {QStringLiteral(":d"), dsCD.toString()},
         {QStringLiteral(":o"), otherCD.toString()}});
    // Eight counts joined by '/': operations, radiation, chemotherapy, hormone, drugs of those
    // courses, examinations, results, monitoring. %1 is "=" for the doomed diagnosis or "<>" for
    // the others.
    const QString owned = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM Oper WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM Ray WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM Chem WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM Horm WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM Prep WHERE PatientCD = :p AND ((CourseTP = 3 AND CourseCD IN (SELECT ChemCD FROM Chem "
        "WHERE PatientCD = :p AND DsCD %1 :d)) OR (CourseTP = 4 AND CourseCD IN (SELECT HormCD FROM Horm WHERE "
        "PatientCD = :p AND DsCD %1 :d)))) || '/' || "
        "(SELECT COUNT(*) FROM ZIGX WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM ZIGXRES WHERE PatientCD = :p AND DsCD %1 :d) || '/' || "
        "(SELECT COUNT(*) FROM ObsDs WHERE PatientCD = :p AND ObsDsCD %1 :d)");
    auto counts = [&](const char *AOp) {
        return Stored(QString(owned.arg(QString::fromLatin1(AOp)))
                          .replace(QLatin1String(":p"), patient.toString())
                          .replace(QLatin1String(":d"), dsCD.toString()))
            .toString();
    };
    // Taken before the card opens, as the baseline for the other diagnoses.
    const QString others = counts("<>");
    // The first seven counts must be non-zero so the deletion has something to take; monitoring,
    // the eighth, may be zero.
    for (int table = 0; table < 7; ++table)
        ASSERT_NE(counts("=").section(QLatin1Char('/'), table, table), QStringLiteral("0"))
            << counts("=").toStdString();
    // The main diagnosis's drug line is the row that must survive.
    ASSERT_NE(others.section(QLatin1Char('/'), 4, 4), QStringLiteral("0"));

    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    QString othersKept = others;
    WhenModal([&] {
        // Opening the card brings the monitoring of every diagnosis in line
        // with the observation dates; that count is what must stay.
        TClientDataSet *obsDs = client.pi->CDSI_ObsDs->CDS();
        const QString saved = obsDs->Filter();
        obsDs->SetFilter(QStringLiteral("(ObsDsCD<>%1)").arg(dsCD.toInt()));
        int kept = 0;
        for (bool found = obsDs->FindFirst(); found; found = obsDs->FindNext())
            ++kept;
        obsDs->SetFilter(saved);
        // Only the monitoring count of the baseline is replaced, since opening the card may change
        // it.
        othersKept = others.section(QLatin1Char('/'), 0, 6) + QLatin1Char('/') + QString::number(kept);
        ASSERT_TRUE(client.pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
        // DeleteDs acts on the diagnosis Locate made current; OK then saves the card.
        card.DeleteDs();
        card.Root_BitBtn_Ok()->click();
    });
    ASSERT_TRUE(ZShowRegMap(card, mdEDIT, dbcd.toInt(), patient.toInt()));
    // All eight counts drop to zero once the card is saved.
    EXPECT_EQ(counts("="), QStringLiteral("0/0/0/0/0/0/0/0"));
    EXPECT_EQ(counts("<>"), othersKept);
}

// Every list grid of the diagnosis editor and of the examination and
// drug-course editors, driven by keys in edit mode: Enter opens the row,
// Ctrl+Ins adds one (a drug comes from the vocabulary), and Ctrl+Del asks
// the list's question and deletes the row only when the answer is "Да".
TEST_F(TreatmentStandin, ListGridsOpenAddAndDeleteByKeys)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    // The lowest patient with a diagnosis below topography 10000 and a GAccess of 0 or null.
    const QVariant patient = Stored(QStringLiteral("SELECT D.PatientCD FROM Ds D JOIN Id I ON I.CD = D.PatientCD "
                                                   "WHERE D.Top < 10000 AND COALESCE(I.GAccess, 0) = 0 "
                                                   "ORDER BY D.PatientCD LIMIT 1"));
    ASSERT_TRUE(patient.isValid());
    const QVariant dbcd = Stored(QStringLiteral("SELECT DBCD FROM Id WHERE CD = ?"), {patient});
    const QVariant dsCD =
        Stored(QStringLiteral("SELECT MIN(DsCD) FROM Ds WHERE PatientCD = ? AND Top < 10000"), {patient});
    InsertRows(
        {QStringLiteral("INSERT INTO Oper (DBCD, PatientCD, OperCD, DsCD, Oper) VALUES (:p, 900, :d, 11)"),
         QStringLiteral("INSERT INTO Ray (DBCD, PatientCD, RayCD, DsCD) VALUES (:p, 900, :d)"),
         QStringLiteral("INSERT INTO Chem (DBCD, PatientCD, ChemCD, DsCD) VALUES (:p, 900, :d)"),
         QStringLiteral("INSERT INTO Horm (DBCD, PatientCD, HormCD, DsCD) VALUES (:p, 901, :d)"),
         QStringLiteral(
             "INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD) VALUES (:p, 3, 900, 900, 101)"),
         QStringLiteral(
             "INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD) VALUES (:p, 4, 901, 901, 201)"),
         QStringLiteral("INSERT INTO ZIGX (DBCD, PatientCD, DsCD, TestCD, TestId) VALUES (:p, :d, 900, 'И-1')"),
         QStringLiteral("INSERT INTO ZIGXRES (DBCD, PatientCD, DsCD, TestCD, ResCD, ResKind) VALUES (:p, :d, 900, "
                        "900, 25)")},
        {{QStringLiteral(":p"), QStringLiteral("%1, %2").arg(dbcd.toInt()).arg(patient.toInt())},
         {QStringLiteral(":d"), dsCD.toString()}});

    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    // The window a key opened: its title, and closed unsaved.
    QString opened;
    int driven = 0;
    // The window must be a card editor: its title is recorded, and it is closed without the
    // unsaved-changes question.
    const auto closeOpened = [&] {
        auto *editor = qobject_cast<TZFRoot_ *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        opened = editor->windowTitle();
        editor->CancelUnasked();
    };
    WhenModal([&] {
        ASSERT_TRUE(client.pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
        WhenModal([&] {
            TfrmDs &ds = *card.FrmDs();
            // Runs a step with the diagnosis editor turned to that list's page.
            const auto onPage = [&ds](TfrmDs::TList AList) {
                return [&ds, AList](const std::function<void()> &AStep) {
                    ds.PageControl->setCurrentWidget(ds.List(AList).Page);
                    AStep();
                };
            };
            // The step runs while the list's own editor is open for changes.
            const auto inEditor = [&](TfrmDs::TList AList, TZFRoot_ *AEditor) {
                return [&, AList, AEditor](const std::function<void()> &AStep) {
                    WhenModal([&] {
                        AStep();
                        AEditor->CancelUnasked();
                    });
                    ds.List(AList).Edit->click();
                };
            };
            const QString deleteRes = QStringLiteral("Вы уверены, что результат надо удалитьиз списка?");
            const QString deletePrep = QStringLiteral("Вы уверены, что препарат надо удалитьиз списка?");
            const struct
            {
                const char *Name;
                std::function<TDBGrid *()> Grid;
                std::function<void(const std::function<void()> &)> Within;
                QString Opened;
                qint32 AddedDrug;
                QString Question;
            } cases[] = {
                // Within the examination and the courses first: the lists' own
                // deletions below take them.
                {"examination results", [&] { return ds.FrmIGX()->DBGrid_IGXRes; },
                 inEditor(TfrmDs::lsIGX, ds.FrmIGX()), QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"),
                 0, deleteRes},
                {"chemotherapy drugs", [&] { return ds.FrmChem()->DBGrid_Prep; },
                 inEditor(TfrmDs::lsChem, ds.FrmChem()), QStringLiteral("ПРЕПАРАТ"), card::Doxorubicin, deletePrep},
                {"hormone drugs", [&] { return ds.FrmHorm()->DBGrid_Prep; }, inEditor(TfrmDs::lsHorm, ds.FrmHorm()),
                 QStringLiteral("ПРЕПАРАТ"), card::Tamoxifen, deletePrep},
                {"operations", [&] { return ds.List(TfrmDs::lsOper).Grid; }, onPage(TfrmDs::lsOper),
                 QStringLiteral("ОПЕРАЦИЯ"), 0,
                 QStringLiteral("Вы абсолютно уверены, что надо удалить запись об операции из карты пациента?")},
                {"radiation", [&] { return ds.List(TfrmDs::lsRay).Grid; }, onPage(TfrmDs::lsRay),
                 QStringLiteral("КУРС ЛУЧЕВОГО ЛЕЧЕНИЯ"), 0,
                 QStringLiteral("Вы абсолютно уверены, что надо удалить курс лучевого лечения из карты пациента?")},
                {"hormone-immunotherapy", [&] { return ds.List(TfrmDs::lsHorm).Grid; }, onPage(TfrmDs::lsHorm),
                 QStringLiteral("КУРС ГОРМОНОИММУНОТЕРАПИИ"), 0,
                 QStringLiteral("Вы абсолютно уверены, что надо удалить курс гормоноиммунотерапии из карты пациента?")},
                {"chemotherapy", [&] { return ds.List(TfrmDs::lsChem).Grid; }, onPage(TfrmDs::lsChem),
                 QStringLiteral("КУРС ХИМИОТЕРАПИИ"), 0,
                 QStringLiteral("Вы абсолютно уверены, что надо удалить курс химиотерапии из карты пациента?")},
                {"pathomorphology", [&] { return ds.List(TfrmDs::lsIGX).Grid; }, onPage(TfrmDs::lsIGX),
                 QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"), 0,
                 QStringLiteral("Вы абсолютно уверены, что надо удалить патоморфологическое исследование и его "
                                "результаты из карты пациента?")},
            };
            // Examination results and course drugs come first, because deleting the examination or
            // course rows later would take them.
            for (const auto &c : cases) {
                SCOPED_TRACE(c.Name);
                c.Within([&] {
                    TDBGrid *grid = c.Grid();
                    const int rows = grid->model()->rowCount();
                    // The row inserted above guarantees at least one row.
                    ASSERT_GT(rows, 0);

                    opened.clear();
                    WhenModal(closeOpened);
                    // Enter opens the current row; an edit title starts with the editor's name and
                    // " (".
                    QTest::keyClick(grid, Qt::Key_Return);
                    EXPECT_TRUE(opened.startsWith(c.Opened + QStringLiteral(" ("))) << opened.toStdString();

                    opened.clear();
                    // A drug is added straight from the vocabulary without a window, so only the
                    // row count changes; other lists open an editor titled as new.
                    if (c.AddedDrug != 0) {
                        trees.NextPreps = {c.AddedDrug};
                        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
                        EXPECT_EQ(grid->model()->rowCount(), rows + 1);
                    } else {
                        WhenModal(closeOpened);
                        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
                        EXPECT_TRUE(opened.startsWith(c.Opened + QStringLiteral(" (нов"))) << opened.toStdString();
                    }

                    const int before = grid->model()->rowCount();
                    sink.Clear();
                    // "No" shows the list's question and keeps the row; "Yes" then deletes exactly
                    // one.
                    sink.Script({IDNO});
                    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
                    EXPECT_EQ(LastText(sink), c.Question);
                    EXPECT_EQ(grid->model()->rowCount(), before);
                    sink.Script({IDYES});
                    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
                    EXPECT_EQ(grid->model()->rowCount(), before - 1);
                    // An ASSERT failing inside the step returns before this, so the final count of
                    // 8 proves every case ran to the end.
                    ++driven;
                });
            }
            ds.Root_BitBtn_Cancel()->click();
        });
        card.OpenDs(mdEDIT);
        card.Root_BitBtn_Cancel()->click();
    });
    // Cancelled: nothing of it was saved.
    EXPECT_FALSE(ZShowRegMap(card, mdEDIT, dbcd.toInt(), patient.toInt()));
    EXPECT_EQ(driven, 8);
}

TEST(ZSuppSVoc, ResultValueTexts)
{
    const struct
    {
        qint32 Tp;
        qint32 Value;
        const char *Text;
    } cases[] = {{rktNone, 1, ""},
                 {rktList, 1, "есть"},
                 {rktList, 0, "нет"},
                 {rktList, 7, ""},
                 {rktPercent, 40, "40%"},
                 {rktPercent, 0, "0%"},
                 {rktPercent, -1, ""},
                 {rktScore, 3, "3б"},
                 {rktScore, 12, ""},
                 {rktScale, 3, "+++"},
                 {rktScale_RCB, 1, "RCB-I"},
                 {rktScale_LAV, 0, "I степень"},
                 {rktScale_MP, 3, "IV (резко выраженный, полный)"},
                 {9, 1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ZResBasicText(c.Tp, c.Value), QString::fromUtf8(c.Text)) << c.Tp << ' ' << c.Value;
}

TEST(ZSuppSVoc, ListsKeepTheirOrderAndCodesThroughACombo)
{
    // Codes follow the list order, also where they do not start at 0 or
    // where the unknown item stands last.
    const struct
    {
        TZSuppList List;
        qint32 Code;
        const char *Text;
        int Index;
    } cases[] = {{slTNM_V, 3, "V2", 3},
                 {slChemLine, 0, "неизвестно", 6},
                 {slChemLine, 1, "1-ая линия", 0},
                 {slResKind, 36, "Рецепторы эстрогена", 35},
                 {slTestObj, 2, "прогрессирование (рецидив)", 2}};
    for (const auto &c : cases) {
        TZComboBox combo;
        // ComboCode must give back the code that was set.
        ZSuppSVoc(c.List)->LoadItemsToComboBoxs({&combo});
        combo.ZSetIndexFromCD(c.Code);
        EXPECT_EQ(combo.currentIndex(), c.Index) << c.Text;
        EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.Text));
        EXPECT_EQ(TZCardEditor::ComboCode(&combo), c.Code);
    }
    // 40 kinds, keyed 1..40; 41 is not found, and an item's Id is its code as text.
    EXPECT_EQ(ZDict_ResKind().Items().size(), 40);
    EXPECT_EQ(ZDict_ResKind().Find(OestrogenReceptors)->Id, QStringLiteral("36"));
    EXPECT_EQ(ZDict_ResKind().Find(40)->Tp, rktScale_MP);
    EXPECT_EQ(ZDict_ResKind().Find(41), nullptr);
}

TEST(TZNumberEdit, DoseInputIsUndoneOnceItHasTooManyDigits)
{
    const struct
    {
        const char *Typed;
        const char *Text;
        double Saved;
    } cases[] = {{"45,5", "45,5", 45.5}, {"123", "12", 12}, {"1,25", "1,2", 1.2}, {"1,,5", "1,5", 1.5},
                 {"9a.5", "9,5", 9.5},   {"", "", 0},       {"12,", "12,", 12}};
    for (const auto &c : cases) {
        TZNumberEdit dose(4, true, 2, 1);
        QTest::keyClicks(&dose, QString::fromLatin1(c.Typed));
        EXPECT_EQ(dose.text(), QString::fromUtf8(c.Text)) << c.Typed;
        EXPECT_DOUBLE_EQ(dose.AsFloat(), c.Saved) << c.Typed;
    }
    // A pasted text that breaks the rule is undone too.
    TZNumberEdit dose(4, true, 2, 1);
    dose.setText(QStringLiteral("3,5"));
    // Setting a text that breaks the rule restores the previous one.
    dose.setText(QStringLiteral("3,55"));
    EXPECT_EQ(dose.text(), QStringLiteral("3,5"));
    // Whole numbers get no decimal part, 0.5 has no leading zero, and 0 formats as empty text.
    EXPECT_EQ(ZFormatFloatMask(45.0, 1), QStringLiteral("45"));
    EXPECT_EQ(ZFormatFloatMask(0.5, 1), QStringLiteral(",5"));
    EXPECT_EQ(ZFormatFloatMask(0, 1), QString());
}
