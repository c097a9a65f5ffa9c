// The client's start-up loader, main form and form groups against a real
// stand-in server: the session's objects are built from the server's data,
// every form that exists opens from its menu item and closes, the card
// group stays loaded until a function releases it, and a failing step of
// the loader ends the program with its message.
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocItemData.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "patient_card/RefUser.h"
#include "patient_card/ZPatientsServices.h"
#include "patient_card/ZSuppSVoc.h"
#include "patient_card/ZVocTNM.h"
#include "platform/core/AnsiText.h"
#include "programs/client/ZABGroup.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientGroups.h"
#include "programs/client/ZQueryLists.h"
#include "programs/client/ZVmLoad.h"
#include "programs/client/ZVocIDs.h"
#include "programs/tests/ClientFixture.h"
#include "programs/tests/ModalCloser.h"
#include "queries_reports/QT_Load.h"
#include "queries_reports/TZQueryListModel.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/TZRep_AB.h"
#include "queries_reports/ZAB.h"
#include "queries_reports/ZQLoader.h"
#include "queries_reports/ZQueries.h"
#include "reports_library/TZQROBJ_AB.h"
#include "session/Main.h"
#include "session/PW_EXT.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZMenuItems.h"
#include "session/ZRunParams.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinProcess.h"
#include "testing/TestWait.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

TEST_F(ClientStandin, LoaderBuildsTheSessionFromTheServerAndTheMainFormShows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(session.UserInfo->UName, "ADMIN");
    EXPECT_EQ(session.SysInfo->RegionCD(), 50);
    // Small vocabularies from the system vocabulary and their fixed codes.
    EXPECT_EQ(session.SVoc("16/2")->Count(), 7);
    EXPECT_EQ(session.CD_Sex_Male, 1);
    EXPECT_EQ(session.CD_Sex_Female, 2);
    EXPECT_EQ(session.CD_RegTp_DeadNotKnown, 3);
    EXPECT_EQ(session.SVocRegion->Count(), 83); // the subjects of the Federation in the seed
    // The diagnoses below "C" are copied into the C00-C97 vocabulary.
    const TZVocTree &sick = client->VocTree("ZVocSick");
    // FindNodeID looks the node up by its ID "C"; the assertion stops the test here, so the
    // ancestry walk below never compares against a null node.
    const TZVocNode *malignant = sick.FindNodeID("C");
    ASSERT_NE(malignant, nullptr);
    // belowC counts the "C" node itself plus each node that has it as an ancestor, visiting the
    // whole tree in FirstNode/NextNode order; the C00-C97 vocabulary must then hold exactly that
    // many nodes, the root included.
    int belowC = 0;
    for (const TZVocNode *n = sick.FirstNode(); n; n = sick.NextNode(n))
        belowC += n == malignant || n->HasAsParent(malignant) ? 1 : 0;
    // The lower bound only guards against a nearly empty seed; the exact check is the equality
    // with the C00-C97 tree's count.
    EXPECT_GT(belowC, 500);
    EXPECT_EQ(client->VocTree("ZVocC00_C97").Count(), belowC);
    EXPECT_GT(client->RefUserRegistry.RefUser(TZRefUserID::Districts)->Count(), 0);
    // References fill the trees that show them: the settlements, the
    // observing institutions and the treating doctors of the card.
    for (const auto &[tree, ref] : {std::pair{"ZVocSubArea", TZRefUserID::Settlements},
                                    std::pair{"ZVocObsOrg", TZRefUserID::ObservingInstitutions},
                                    std::pair{"ZVocObsDoc", TZRefUserID::TreatingDoctors}})
        EXPECT_EQ(client->VocTree(tree).Count(), client->RefUserRegistry.RefUser(ref)->Count()) << tree;
    // dynamic_cast yields null when the doctors tree is built as another tree class, so the
    // assertion guards the ZRefCD and GetNodeTextOfCD_ calls that follow.
    const auto *doctors = dynamic_cast<const TZVoc_RU_ZRef *>(&client->VocTree("ZVocObsDoc"));
    ASSERT_NE(doctors, nullptr);
    EXPECT_EQ(doctors->ZRefCD(), 1);
    // Only the end of the node text for code 2 is compared, so whatever the tree shows before the
    // doctor's name does not matter.
    EXPECT_TRUE(doctors->GetNodeTextOfCD_(2).endsWith("Захаров Павел Андреевич"));
    // The server-state timer starts 200 ms after the loader.
    EXPECT_FALSE(client->dmCON->Timer().isActive());
    // WaitFor polls the predicate until it holds or its wait runs out; the check just before must
    // see the timer still stopped, which shows the start is deferred past the loader's return.
    EXPECT_TRUE(VmTest::WaitFor([&] { return client->dmCON->Timer().isActive(); }, "the server-state timer"));
    // Qt timer intervals are in milliseconds, so 360000 is six minutes between runs.
    EXPECT_EQ(client->dmCON->Timer().interval(), 360000);
    // terminated counts calls to the terminate procedure the fixture installs in SetUp; zero means
    // nothing during loading asked the program to end.
    EXPECT_EQ(terminated, 0);

    TfrmMain &form = *client->frmMain;
    form.show();
    // FormActivate is called directly rather than waiting for an activation event, so the title
    // and menu states are set before they are read.
    form.FormActivate();
    // Only the start of the title is fixed; what follows the opening parenthesis is not compared.
    EXPECT_TRUE(form.windowTitle().startsWith("ВЕЛМОРА 6JD ("));
    EXPECT_TRUE(form.Item(TZMenuItem::NAdmin)->isEnabled());
    EXPECT_TRUE(form.Item(TZMenuItem::NPatients)->isEnabled());
    EXPECT_TRUE(sink.Shown().isEmpty());

    // The screenshot is a test artefact beside the test program.
    const QImage shot = form.grab().toImage();
    // A null image means the form could not be rendered; save returns false if main_form.png
    // cannot be written beside the test executable.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("main_form.png")));
}

TEST_F(ClientStandin, VocabulariesCheckTheirItemDataThroughTheDescriptorsUntilTheSessionEnds)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char *Voc;
        // The reference is safe to hold because typeid results live for the whole program.
        const std::type_info &Type;
    } bound[] = {
        {"ZVocSick", typeid(TZID_Sick)},           {"ZVocMorph", typeid(TZID_ExtTops)},
        {"ZVocOper", typeid(TZID_ExtTops)},        {"ZVocPrep", typeid(TZID_Prep)},
        {"ZVocRegion", typeid(TZID_Region)},       {"ZVocSVoc", typeid(TZID_SVoc)},
        {"ZVocSTVoc", typeid(TZID_STVoc)},         {"ZVocF7", typeid(TZID_AB)},
        {"ZVocF7_2012", typeid(TZID_AB)},          {"ZVocF7_2016", typeid(TZID_AB)},
        {"ZVocC00_C97", typeid(TZID_Sick_For_AB)}, {"ZVocD00_D09", typeid(TZID_Sick_For_AB)},
    };
    for (const auto &b : bound) {
        const TZID *zid = client->VocTree(b.Voc).ZID();
        ASSERT_NE(zid, nullptr) << b.Voc;
        // typeid of the dereferenced descriptor gives its dynamic class when TZID is polymorphic,
        // so this demands the exact class, and a subclass of the expected type would fail.
        EXPECT_EQ(typeid(*zid), b.Type) << b.Voc;
    }
    // ZVocProf is the one tree checked here that must have no descriptor at all.
    EXPECT_EQ(client->VocTree("ZVocProf").ZID(), nullptr);
    // The TNM vocabulary is reached through VocTNM, and its descriptor is checked with
    // dynamic_cast, so unlike the table above a subclass of TZID_TNM also passes.
    ASSERT_NE(dynamic_cast<TZID_TNM *>(client->VocTNM()->ZID()), nullptr);

    // A prostate diagnosis for a woman is refused with the loader's text.
    TZCheckedVocTree &sick = client->VocTree("ZVocSick");
    TZVocNode *prostate = sick.FindNodeID("C61");
    ASSERT_NE(prostate, nullptr);
    // The node's VL bytes are overwritten in place so that the descriptor's Load reads this value
    // rather than the seed's.
    prostate->Data()->VL = QByteArray("\x02\x01", 2);
    // The static_cast is unchecked; it relies on ZVocSick being bound to TZID_Sick, which the
    // table above verified.
    auto &sickID = static_cast<TZID_Sick &>(*sick.ZID());
    // The check info is loaded before the node and before AllowChoice; the 40 is passed as given.
    sickID.Load_ChoiceCheckInfo(session.CD_Sex_Female, 40);
    sickID.Load(prostate);
    // AllowChoice reports through a TZResult: Ok is false and Notes carries one error note with
    // the refusal text.
    const TZResult refused = sickID.AllowChoice(sick);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Notes,
              (QList<TZNote>{{TZNote::nkError, "У пациента данного пола не может быть такой топографии!"}}));

    // Form lines show their ICD-10 range in every mode.
    TZCheckedVocTree &f7 = client->VocTree("ZVocF7");
    TZVocNode *line = f7.FindNodeID("2");
    ASSERT_NE(line, nullptr);
    // The AB descriptor is shared through VocIDs; setting MKB_10 and serialising with
    // GetDataAsString produces the VL bytes that the tree renders into the node text.
    TZID_AB &ab = client->VocIDs->AB;
    ab.MKB_10 = "C00-C14";
    line->Data()->VL = ab.GetDataAsString();
    EXPECT_TRUE(f7.GetNodeText(line).endsWith(" (C00-C14)")) << f7.GetNodeText(line).toStdString();

    // The drug descriptor knows the drug and course kinds of the seed.
    const TZID_Prep::TCodes &codes = client->VocIDs->Prep.Codes;
    // All eight codes go into one list so that a mismatch prints the whole set at once.
    EXPECT_EQ(QList<qint32>({codes.PrepChem, codes.PrepHorm, codes.PrepDrugTherapy, codes.CourseChem, codes.CourseHorm,
                             codes.RootChem, codes.RootHorm, codes.RootOther}),
              QList<qint32>({1, 2, 3, 1, 2, 1, 2, 3}));

    // ReleaseSession clears the bindings: each tree of the table then reports a null ZID, and the
    // session holds no small vocabularies.
    client->ReleaseSession();
    for (const auto &b : bound)
        EXPECT_EQ(client->VocTree(b.Voc).ZID(), nullptr) << b.Voc;
    EXPECT_TRUE(session.SVocs().isEmpty()) << "the session keeps no small vocabulary the client has freed";
}

TEST_F(ClientStandin, EveryExistingFormOpensFromItsMenuItemAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Every menu item that runs a function has its command in this program.
    EXPECT_EQ(groups->UnboundCommands(), QStringList());
    TfrmMain &form = *client->frmMain;
    form.FormActivate();
    // The map fixes the window class for a subset of items (23 entries); any other item only has
    // to open some window.
    const QMap<QString, QString> expected = {
        {"NAdmin_Admin", "TfrmAdmin"},  {"NAdmin_GetUsers", "TfrmUserState"},
        {"NOptUser", "TfrmOptions"},    {"NOptSys", "TfrmSysInfo"},
        {"NAbout", "TfrmAbout"},        {"NPop", "TfrmPop"},
        {"NLocDB", "TfrmLocDB"},        {"NSurgDoc", "TfrmRefUser"},
        {"NArea", "TfrmRefUser"},       {"NZVocSick", "TfrmVocSupp"},
        {"NZVocMorph", "TfrmVoc"},      {"NZVocRegion", "TfrmVoc"},
        {"NPatients", "TfrmPatients"},  {"NRep_F7", "TfrmRep_Cho"},
        {"NRep_RT", "TfrmRep_Cho"},     {"NRep_QL_Ext", "TfrmQT_Load"},
        {"NRep_Olap", "TfrmQT_Load"},   {"NRep_Prep_1", "TfrmQT_Load"},
        {"NRep_Prep_2", "TfrmQT_Load"}, {"NRep_OW", "TfrmRep_OW"},
        {"NRep_AB_1_1", "TfrmAB"},      {"NRep_AB_3_2", "TfrmAB"},
        {"NRep_AB_6_3", "TfrmAB"},
    };
    int opened = 0;
    for (const TZMenuItemInfo &info : ZMenuItems()) {
        const QString name = ZMenuItemName(info.Item);
        QAction *item = form.Item(info.Item);
        // An item is skipped when it has no command, is disabled or hidden, and NContent is always
        // skipped.
        if (!groups->ZHasCommand(info.Item) || !item->isEnabled() || !item->isVisible() || name == "NContent")
            continue;
        SCOPED_TRACE(name.toStdString());
        // A fresh TModalCloser per item keeps its Shown list to the windows of this one click; it
        // dismisses each modal window and records its class name.
        TModalCloser closer;
        form.ItemClick(info.Item);
        QCoreApplication::processEvents(); // a report item's dialog comes with its posted message
        // Every item that is not skipped must show at least one window; only the first one is
        // compared with the map.
        ASSERT_FALSE(closer.Shown.isEmpty());
        if (expected.contains(name)) {
            EXPECT_EQ(closer.Shown.first(), expected.value(name));
        }
        // A report dialog closed by other means than its buttons may ask for
        // its year first; every other window opens and closes silently.
        if (!name.startsWith(QLatin1String("NRep_"))) {
            // gtest streams the message only when the assertion fails, so first() is reached only
            // on a non-empty sink.
            EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();
        }
        // Clearing after every item keeps a report's year prompt from failing the next item's
        // check.
        sink.Clear();
        // Only the patients group may stay loaded after a window closes: if, say, fgAB stayed
        // loaded, the masked value would be 1u << fgAB instead of 0.
        EXPECT_EQ(client->Session.LoadedGroups & ~(1u << fgPatients), 0u);
        ++opened;
    }
    // opened counts every item that opened a window, so it must reach at least the 23 mapped
    // items.
    EXPECT_GE(opened, int(expected.size()));
}

TEST_F(ClientStandin, AnalyticBlockDialogRunsOverTheRegistrysParameterTree)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    qint32 tumours = 0;
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        // The tumours of the C00-C97 list's root line.
        TVmSrQuery count(db.Handle(),
                         QStringLiteral("SELECT COUNT(*) FROM Ds JOIN ABLOC ON ABLOC.LocTp = 3 AND "
                                        "ABLOC.CD = 30000 AND Ds.Top BETWEEN ABLOC.TopFrom AND ABLOC.TopTo"));
        // Step fetches the single row COUNT returns; column 0 holds the count.
        ASSERT_TRUE(count.Step());
        tumours = count.Value(0).toInt();
    }
    // A zero count would make the single-row comparison prove nothing, so the test stops here.
    ASSERT_GT(tumours, 0);
    QStringList rows;
    // ZShowRep_AB opens the dialog for the menu item and hands it to the lambda; the lambda sets
    // the parameters, runs the report and reads the result.
    ZShowRep_AB(*client, TZMenuItem::NRep_AB_1_1, client->frmMain.get(), [&](TfrmAB &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Показатели диагностики ЗНО"));
        // The combo counts fix how many row kinds and localisation lists this item offers.
        EXPECT_EQ(form.ZComboBox_RowTp->count(), 2);
        EXPECT_EQ(form.ZComboBox_VocLoc->count(), 5);
        ASSERT_NE(form.Node_A_1(), nullptr);
        ASSERT_NE(form.Node_Period(), nullptr);
        TZID_QT_List &list = *form.ZID_QT_List();
        // Territory code 0 is loaded as the territory choice; the period limits -32000 and 32000
        // are set wide so that the expected count covers the whole registry.
        list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0});
        list.ZID_QT_ZVocLoc()->LoadFromCodes({30000}); // the topography's root "C"
        list.ZID_QT_Period()->Load(true, false, -32000, 32000);
        // ZShowReport is replaced so the report is not displayed; instead the callback pulls its
        // rows into a TZQROBJ_AB.
        form.ZShowReport = [&](qint32 ARepTp, ZRepIntf::TZRepObject *ARep, ZRepIntf::TZRep_F35 *,
                               ZRepIntf::TZRep_SuppInfo_SysInfo *) {
            EXPECT_EQ(ARepTp, 8);
            // Both casts are unchecked: the report object of this item must really be a TZRep_AB.
            auto *rep = static_cast<TZRep_AB *>(static_cast<ZRepIntf::TZRep_AB *>(ARep));
            TZQROBJ_AB qrobj;
            rep->Load(&qrobj);
            bool more = true, title = false, last = false;
            // QuickRepNeedData is called once before the first test and again after each row; more
            // turns false when no row is left, and each row is recorded as name=value.
            for (rep->QuickRepNeedData(more, title, last); more; rep->QuickRepNeedData(more, title, last))
                rows << qrobj.F_Data[1] + QLatin1Char('=') + qrobj.D_Data[1][0];
        };
        form.BitBtn_Run->click();
        // processEvents delivers anything the run posted while the dialog is still inside the
        // lambda.
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // Every malignant tumour of the demo registry lies in the whole region and under the root "C".
    EXPECT_EQ(rows, QStringList{QStringLiteral("весь регион=%1").arg(tumours)});
    // After the dialog, the AB form group is no longer loaded and the territory tree is emptied.
    EXPECT_EQ(client->Session.LoadedGroups & (1u << fgAB), 0u);
    EXPECT_EQ(client->VocTree("ZVocTerr").Count(), 0);
}

// The localisations of the C00-C97 list as the loader copies them from the
// topography: the parameter pane and the report's heading name the chosen
// group, several groups, or all; a report with rows by localisation names
// each row and its codes.
TEST_F(ClientStandin, AnalyticBlockNamesTheChosenLocalisations)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TZCheckedVocTree &sites = client->VocTree("ZVocC00_C97");
    QList<qint32> all;
    QHash<QByteArray, const TZVocNode *> byId;
    // Collects every localisation's code in tree order, plus an index from ID to node, so that
    // groups can be picked by their ICD ranges.
    for (const TZVocNode *node = sites.FirstNode(); node; node = sites.NextNode(node)) {
        all.append(node->Data()->CD);
        byId.insert(node->Data()->ID, node);
    }
    const TZVocNode *lip = byId.value("C00-C14");
    const TZVocNode *digestive = byId.value("C15-C26");
    ASSERT_TRUE(lip && digestive);
    // Node texts are passed through UnicodeFromAnsi so that they compare with the QStrings of the
    // pane and the heading.
    const auto text = [](const TZVocNode *node) { return UnicodeFromAnsi(node->Data()->Text); };

    // One run's results: the parameter pane text, the report heading and the collected rows.
    struct TRun
    {
        QString Pane, Heading;
        QStringList Rows;
    };
    // Runs the report of the menu item over the whole region and the codes.
    const auto run = [&](TZMenuItem AItem, const QList<qint32> &ACodes) {
        TRun result;
        ZShowRep_AB(*client, AItem, client->frmMain.get(), [&](TfrmAB &form) {
            TZID_QT_List &list = *form.ZID_QT_List();
            list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0});
            list.ZID_QT_ZVocLoc()->LoadFromCodes(ACodes);
            // With ptSDate the period is loaded with the wide limits -32000 and 32000; otherwise
            // it is loaded with 2020 and 2026.
            if (form.ZPeriodTp() == ptSDate)
                list.ZID_QT_Period()->Load(true, false, -32000, 32000);
            else
                list.ZID_QT_Period()->Load(true, false, 2020, 2026);
            // The pane is read after the parameters are loaded and before the run, so it shows the
            // chosen localisations.
            result.Pane = form.RichEdit_Choice->toPlainText();
            form.ZShowReport = [&](qint32, ZRepIntf::TZRepObject *ARep, ZRepIntf::TZRep_F35 *,
                                   ZRepIntf::TZRep_SuppInfo_SysInfo *) {
                auto *rep = static_cast<TZRep_AB *>(static_cast<ZRepIntf::TZRep_AB *>(ARep));
                TZQROBJ_AB qrobj;
                rep->Load(&qrobj);
                // Caption and data are joined with a space, so the expected heading "Локализация:
                // " plus the name requires the data to be the chosen name.
                result.Heading = qrobj.QRLabel_Terr_Or_F7_Caption + QLatin1Char(' ') + qrobj.QRLabel_Terr_Or_F7_Data;
                bool more = true, title = false, last = false;
                for (rep->QuickRepNeedData(more, title, last); more; rep->QuickRepNeedData(more, title, last))
                    result.Rows << qrobj.F_Data[1] + QStringLiteral(" | ") + qrobj.F_Data[2];
            };
            form.BitBtn_Run->click();
            QCoreApplication::processEvents();
        });
        // Each run must raise no message, and clearing gives the next run an empty sink.
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        sink.Clear();
        return result;
    };

    // One group is named by its text, two by their texts joined with ", ", and every code by "все
    // локализации".
    const struct
    {
        QList<qint32> Codes;
        QString Named;
    } choices[] = {
        {{lip->Data()->CD}, text(lip)},
        {{lip->Data()->CD, digestive->Data()->CD}, text(lip) + QStringLiteral(", ") + text(digestive)},
        {all, QStringLiteral("все локализации")},
    };
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.Named.toStdString());
        const TRun byTerritory = run(TZMenuItem::NRep_AB_1_1, choice.Codes);
        EXPECT_EQ(byTerritory.Heading, QStringLiteral("Локализация: ") + choice.Named);
        // The pane is taken from the localisation label onward; its next line must hold the full
        // name when all codes are chosen, otherwise the lip group's text, which comes first in
        // both partial choices.
        const QString pane = byTerritory.Pane.mid(byTerritory.Pane.indexOf(QStringLiteral("Локализация")));
        EXPECT_TRUE(pane.section(QLatin1Char('\n'), 1, 1)
                        .contains(choice.Codes.size() == all.size() ? choice.Named : text(lip)))
            << byTerritory.Pane.toStdString();
    }
    // A single chosen group also shows its ICD range in the pane.
    EXPECT_TRUE(run(TZMenuItem::NRep_AB_1_1, {lip->Data()->CD}).Pane.contains(QStringLiteral("C00-C14")));

    // Deaths by localisation: each row its name and its codes.
    EXPECT_EQ(run(TZMenuItem::NRep_AB_6_3, {lip->Data()->CD, digestive->Data()->CD}).Rows,
              (QStringList{text(lip) + QStringLiteral(" | C00-C14"), text(digestive) + QStringLiteral(" | C15-C26")}));
}

TEST_F(ClientStandin, LoaderBuildsTheQueryCatalogueAndBindsTheQueryLists)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(client->QueryLists);
    const TZQLoader &loader = client->QueryLists->Loader();
    // Equal counts and every ID resolving mean the catalogue holds exactly as many items as there
    // are IDs, each one found.
    ASSERT_EQ(loader.Count(), TZQLoader::ItemIds().size());
    for (const QByteArray &id : TZQLoader::ItemIds())
        EXPECT_NE(loader.ItemOfId(id), nullptr) << id.constData();
    EXPECT_TRUE(client->PatientsServices.QueryList);
    EXPECT_TRUE(client->PatientsServices.QueryTemplates);

    // The query list's templates are the stored ones of the kind's group.
    TfrmQT_Load &form = client->QueryLists->Form();
    // Load_QT_Type fills the template list with the stored templates of that kind; kinds 1 and 6
    // are matched against their two references.
    form.Load_QT_Type(1);
    EXPECT_EQ(form.ZVocListQT->Voc().Count(),
              client->RefUserRegistry.RefUser(TZRefUserID::QueryListTemplates)->Count());
    form.Load_QT_Type(6);
    EXPECT_EQ(form.ZVocListQT->Voc().Count(),
              client->RefUserRegistry.RefUser(TZRefUserID::QueryTestTemplates)->Count());

    // The session's end unbinds them.
    client->ReleaseSession();
    // After the release the patient services no longer hold the query list.
    EXPECT_FALSE(client->PatientsServices.QueryList);
}

// A registry large enough to hold breast tumours with receptor examinations.
class ClientStandinIGX : public ClientStandin
{
protected:
    // Three hundred demo patients instead of thirty, so the seed holds breast tumours with
    // receptor examinations.
    QStringList InitArgs() const override { return {"--demo-patients", "300"}; }
};

TEST_F(ClientStandinIGX, PathomorphologyItemsOfferTheCardListsAndCountOnTheServer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TZQLoader &loader = client->QueryLists->Loader();
    const struct
    {
        const char *Id;
        TZSuppList List;
        const char *Column;
    } items[] = {{"L.2", slTestMat, "TestMat"}, {"L.3", slTestObj, "TestObj"}, {"L.4", slTestRes, "TestRes"}};
    TVmSrDatabase db;
    db.Open(standin->DbFile());
    for (const auto &item : items) {
        SCOPED_TRACE(item.Id);
        // dynamic_cast gives null if the item of that ID is not a TZSVoc criterion.
        auto *criterion = dynamic_cast<TZID_QT_TZSVoc *>(loader.ItemOfId(item.Id));
        ASSERT_NE(criterion, nullptr);
        // The criterion's vocabulary must match the card list item by item: the same count and,
        // for each code, the same caption.
        const QList<TZVocItemDataAsRec> expected = ZSuppListRecords(item.List);
        ASSERT_EQ(criterion->SVoc()->Count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(criterion->SVoc()->GetItemCaption(expected.at(i).CD, false),
                      UnicodeFromAnsi(expected.at(i).Text));

        // A template over the list's second item counts the patients the server's tables hold.
        TZQueryTmp &tmp = client->QueryLists->QueryTmp();
        // The template is built in order: load the main vocabulary, clear, set the criterion to
        // the second item's code, take the checked objects and serialise; the second ClearData
        // leaves the model only the stored string.
        tmp.LoadZVocFromMainZVoc();
        tmp.ClearData();
        criterion->LoadFromCodes({expected.at(1).CD});
        tmp.LoadCheckedObjects(false);
        // chosen is one template, named "1", holding that serialised data.
        const QList<TZQLTemplate> chosen{{QStringLiteral("1"), tmp.GetDataAsString()}};
        tmp.ClearData();
        TZQueryListModel model(tmp);
        model.Load_QT_Type(qtQueryList, false);
        model.Recount(chosen);
        model.SetChoiceTp(qcOne, chosen);
        // Focus None from ZPrepareQuery means no field of the template needs attention, so the
        // calculation can run.
        ASSERT_EQ(model.ZPrepareQuery(chosen, true, false).Focus, TZQLFocus::None);
        model.ZCalcQuery(session.AppServer);
        // ZResult 0 is success; otherwise the model's error message goes into the failure output.
        EXPECT_EQ(model.ZResult(), 0) << model.ZErrorMessage().toStdString();
        // The same count taken straight from ZIGX: distinct patients whose column holds that code,
        // so a patient with several examinations counts once.
        TVmSrQuery direct(db.Handle(), QStringLiteral("SELECT COUNT(DISTINCT PatientCD) FROM ZIGX WHERE %1 = %2")
                                           .arg(QLatin1String(item.Column))
                                           .arg(expected.at(1).CD));
        ASSERT_TRUE(direct.Step());
        EXPECT_EQ(model.ZCalcResult(), direct.Value(0).toInt());
        // Only the material list's item must reach some patient; for the other two lists a zero
        // count on both sides still passes.
        if (item.List == slTestMat) {
            EXPECT_GT(model.ZCalcResult(), 0);
        }
    }
}

// The heading of a help topic's section in the built guide (of its page
// when the topic has no section).
QString GuideHeading(qint32 topic)
{
    // ZHelpUrl gives a local file URL for the topic, with a fragment when the topic has its own
    // section.
    const QUrl url = ZHelpUrl(topic);
    QFile page(url.toLocalFile());
    // A missing page returns a text that never equals a heading, so the test fails and shows the
    // path.
    if (!page.open(QIODevice::ReadOnly))
        return QStringLiteral("no page ") + url.toLocalFile();
    // With a fragment the h2 carrying that id is matched, its text escaped so it matches
    // literally; without one the page's h1 is matched.
    const QRegularExpression heading(
        url.hasFragment() ? QStringLiteral("<h2 id=\"%1\">([^<]*)</h2>").arg(QRegularExpression::escape(url.fragment()))
                          : QStringLiteral("<h1>([^<]*)</h1>"));
    // captured(1) is empty when nothing matched.
    return heading.match(QString::fromUtf8(page.readAll())).captured(1);
}

// F1 in a reference window opened from the menu shows the guide's section
// on that reference.
TEST_F(ClientStandin, F1InEveryReferenceWindowShowsTheGuidesSectionOnIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmMain &form = *client->frmMain;
    form.FormActivate();
    const struct
    {
        TZMenuItem Item;
        const char *Heading;
    } cases[] = {
        {TZMenuItem::NArea, "Районы"},
        {TZMenuItem::NSubArea, "Населенные пункты"},
        {TZMenuItem::NPolicyCompany, "Страховые компании"},
        {TZMenuItem::NObserver, "Наблюдающие медицинские учреждения"},
        {TZMenuItem::NMedOrg, "Лечебные учреждения"},
        {TZMenuItem::NSurgDoc, "Хирурги"},
        {TZMenuItem::NSendOrg, "Направляющие организации"},
        {TZMenuItem::NSection, "Отделения стационара"},
        {TZMenuItem::NPrep_Supp, "Препараты (дополнение)"},
        {TZMenuItem::NZVocQL, "Шаблоны запросов"},
        {TZMenuItem::NZLab, "Лаборатории"},
        {TZMenuItem::NObsDoc, "Лечащие врачи"},
        {TZMenuItem::NLocDB, "Районные велморы"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Heading);
        ASSERT_TRUE(form.Item(c.Item)->isEnabled());
        TModalCloser closer;
        qint32 topic = -1;
        // OnShown runs while the dialog is shown, before the closer dismisses it; the help context
        // is taken from the focused widget, or from the window when nothing has focus.
        closer.OnShown = [&topic](QDialog *window) {
            topic = ZHelpContext(window->focusWidget() ? window->focusWidget() : window);
        };
        form.ItemClick(c.Item);
        // Each reference item must open exactly one window.
        ASSERT_EQ(closer.Shown.size(), 1);
        // topic stays -1 if OnShown never ran, and it is printed on failure.
        EXPECT_EQ(GuideHeading(topic).toStdString(), c.Heading) << topic;
    }
}

TEST_F(ClientStandin, CardGroupStaysLoadedUntilAFunctionReleasesIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmMain &form = *client->frmMain;
    // One closer serves all four clicks, so Shown accumulates the four windows in click order.
    TModalCloser closer;
    form.ItemClick(TZMenuItem::NSurgDoc);
    EXPECT_TRUE(ZIsFormGroupLoaded(client->Session, fgPatients));
    form.ItemClick(TZMenuItem::NSection);
    EXPECT_TRUE(ZIsFormGroupLoaded(client->Session, fgPatients));
    form.ItemClick(TZMenuItem::NObsDoc);
    EXPECT_TRUE(ZIsFormGroupLoaded(client->Session, fgPatients));
    // The options window is the step that releases the card group, unlike the three reference
    // windows before it.
    form.ItemClick(TZMenuItem::NOptUser);
    EXPECT_FALSE(ZIsFormGroupLoaded(client->Session, fgPatients));
    EXPECT_EQ(closer.Shown, (QStringList{"TfrmRefUser", "TfrmRefUser", "TfrmRefUser", "TfrmOptions"}));
}

TEST_F(ClientStandin, AFailingStepEndsTheLoadingWithTheLoadingMessage)
{
    // Only the login runs here, not Start, so the loader can be called below with a hook on its
    // steps.
    ASSERT_NO_FATAL_FAILURE(LogIn("ADMIN", "velmora-admin"));
    QStringList ran;
    // The hook receives each step's name before that step runs and throws at the fourth one (index
    // 3).
    const TZResult loaded = ZVmLoad(*client, [&](const QString &step) {
        ran << step;
        if (step == ZVmLoadStepNames().at(3))
            throw EZRuntimeError("сбой загрузки");
    });
    EXPECT_FALSE(loaded);
    // ran holds exactly the first four names: the failing step itself is recorded because the name
    // is appended before the throw, and no later step runs.
    EXPECT_EQ(ran, ZVmLoadStepNames().mid(0, 4));
    // The exception text follows the loader's heading after a CR LF, in a single error note shown
    // as a box.
    EXPECT_EQ(loaded.Notes,
              (QList<TZNote>{
                  {TZNote::nkError, "Ошибка при загрузке программы \"Велмора 6JD\"\r\nсбой загрузки", TZNote::nfBox}}));
    // The failure comes back only in the result; nothing reaches the message sink.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

} // namespace
