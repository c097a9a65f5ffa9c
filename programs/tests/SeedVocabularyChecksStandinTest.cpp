// The vocabularies of a new registry carry the item data the card's checks
// and the reports read: every demo tumour's morphology and every demo
// operation go with the tumour's topography as the card checks it, an
// unfitting pair is refused, and the registry's region gives the territory
// code the statistical forms load with. The demo cards are as the card
// keeps them: its monitoring check finds no observed diagnosis to add or
// delete; and the TNM vocabulary gives every demo tumour's stage from its
// categories, in an edition of its date.
#include "foundation/TZCheckedVocTree.h"
#include "patient_card/ZTNM.h"
#include "patient_card/ZVocTNM.h"
#include "programs/client/ZVocIDs.h"
#include "programs/tests/ClientFixture.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ClientModel.h"

namespace {

class SeedVocabularyChecks : public ClientStandin
{
protected:
    QStringList InitArgs() const override { return {"--demo-patients", "400"}; }

    // Whether the card lets the item of a vocabulary be chosen for the topography.
    bool Fits(TZID_ExtTops &AZID, const char *AVoc, qint32 ACD, qint32 ATopCD)
    {
        const TZVocTree &voc = client->VocTree(AVoc);
        AZID.ErrorMessageOff = true;
        AZID.RareMessageOff = true;
        AZID.Load_ChoiceCheckInfo(ATopCD);
        AZID.Load(voc.GetNodeOfCd(ACD));
        return AZID.AllowChoice(voc).Ok;
    }
    qint32 CodeOf(const char *AVoc, const char *AID) const
    {
        const TZVocNode *node = client->VocTree(AVoc).FindNodeID(AID);
        EXPECT_NE(node, nullptr) << AID;
        return node ? TZVocTree::GetCdOfNode(node) : -1;
    }
};

} // namespace

TEST_F(SeedVocabularyChecks, DemoTumoursAndOperationsFitTheirTopographiesAndTheRegionHasItsTerritory)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TZVocIDs &ids = *client->VocIDs;
    const struct
    {
        const char *Name;
        TZID_ExtTops &ZID;
        const char *Voc;
        QString Pairs; // item code, topography code
    } demo[] = {
        {"morphology", ids.Morph, "ZVocMorph", QStringLiteral("SELECT DISTINCT Morph, Top FROM Ds WHERE Morph > 0")},
        {"operations", ids.Oper, "ZVocOper",
         QStringLiteral("SELECT DISTINCT O.Oper, D.Top FROM Oper O JOIN Ds D ON D.DBCD = O.DBCD AND "
                        "D.PatientCD = O.PatientCD AND D.DsCD = O.DsCD WHERE O.Oper > 0")},
    };
    for (const auto &d : demo) {
        SCOPED_TRACE(d.Name);
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery pairs(db.Handle(), d.Pairs);
        int checked = 0;
        while (pairs.Step()) {
            const qint32 cd = pairs.Value(0).toInt(), top = pairs.Value(1).toInt();
            EXPECT_TRUE(Fits(d.ZID, d.Voc, cd, top)) << cd << " with " << top;
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
    const struct
    {
        TZID_ExtTops &ZID;
        const char *Voc, *Item, *Top;
        bool Fits;
    } pairs[] = {
        {ids.Morph, "ZVocMorph", "9823/3", "C91.1", true},  // a leukaemia of its own category
        {ids.Morph, "ZVocMorph", "9823/3", "C34.1", false}, // ... not of the lung
        {ids.Morph, "ZVocMorph", "8090/3", "C50.4", false}, // a basal cell carcinoma of the breast
        {ids.Morph, "ZVocMorph", "8500/3", "C61", true},    // unlikely, taken after the warning
        {ids.Morph, "ZVocMorph", "8140/3", "C34.1", true},  // an adenocarcinoma fits any site
        {ids.Oper, "ZVocOper", "41", "C50.4", true},        // a mastectomy
        {ids.Oper, "ZVocOper", "41", "C16.2", false},
    };
    for (const auto &p : pairs)
        EXPECT_EQ(Fits(p.ZID, p.Voc, CodeOf(p.Voc, p.Item), CodeOf("ZVocSick", p.Top)), p.Fits)
            << p.Item << " with " << p.Top;

    EXPECT_EQ(client->Session.MedStat_TerrCdAsStr, QStringLiteral("4600"));
    const TZVocNode *region = client->VocTree("ZVocRegion").GetNodeOfCd(50);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(TZID_Region::GetRegionID(region), QStringLiteral("46"));
}

TEST_F(SeedVocabularyChecks, DemoCardsKeepTheirMonitoringAndTheirTnmIsInTheVocabulary)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TVmSrDatabase db;
    db.Open(standin->DbFile());

    TClientModel model(session, session.AppServer);
    TZPatientInfo &pi = *model.pi;
    pi.SetVocs(&client->VocTree("ZVocSick"), &client->VocTree("ZVocOper"));
    TVmSrQuery cards(db.Handle(), QStringLiteral("SELECT DISTINCT DBCD, PatientCD FROM Obs ORDER BY PatientCD"));
    int checked = 0;
    while (cards.Step()) {
        const qint32 dbcd = cards.Value(0).toInt(), cd = cards.Value(1).toInt();
        ASSERT_TRUE(pi.Load(mdVIEW, dbcd, cd).Ok) << cd;
        pi.DisConnectSource_Obs();
        EXPECT_TRUE(pi.Test_ObsDs(false)) << "patient " << cd;
        pi.ConnectSource_Obs();
        ASSERT_TRUE(pi.UnLoad());
        ++checked;
    }
    EXPECT_GT(checked, 300);

    const TZVocTNM &tnm = *client->VocTNM();
    ASSERT_NE(tnm.GetNodeOfTop(quint16(CodeOf("ZVocSick", "C50.4"))), nullptr);
    TVmSrQuery tumours(db.Handle(), QStringLiteral("SELECT DISTINCT Top, Morph, TNM_T, TNM_N, TNM_M, Stage, DsSDate "
                                                   "FROM Ds WHERE TNM_T >= 0"));
    int staged = 0;
    while (tumours.Step()) {
        const QVariantList t{tumours.Value(0), tumours.Value(1), tumours.Value(2), tumours.Value(3),
                             tumours.Value(4), tumours.Value(5), tumours.Value(6)};
        EXPECT_EQ(tnm.GetStageFromTNM(quint16(t[0].toInt()), quint16(t[1].toInt()), qint16(t[2].toInt()),
                                      qint16(t[3].toInt()), qint16(t[4].toInt())),
                  t[5].toInt())
            << QVariant(t).toStringList().join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(client->TNM->EditionFromSDate(SDate(t[6].toInt())), 0) << t[6].toInt();
        ++staged;
    }
    EXPECT_GT(staged, 300);
}
