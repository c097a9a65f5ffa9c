// What the start-up loader prepares beside the vocabularies, against a real
// stand-in server: the session's clipboard, the kinds and code prefixes of the user references, the
// user part of the drug vocabulary and its rebuilding after the supplementary
// drugs change, the reference item editor's Ok/Cancel bar by the user's
// option (also after the option changes), and the patients list without the
// regional export of another edition.
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "patient_card/ID_RU.h"
#include "patient_card/Patients.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZID_.h"
#include "platform/core/AnsiText.h"
#include "programs/tests/ClientFixture.h"
#include "programs/tests/ModalCloser.h"
#include "session/Options_FB.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"
#include "testing/TestWait.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>

namespace {

TZRefUserExt &ExtRef(const TZClient &client, TZRefUserID id)
{
    return dynamic_cast<TZRefUserExt &>(*client.RefUserRegistry.RefUser(id));
}

QString ParentIdOf(const TZCheckedVocTree &voc, qint32 cd)
{
    const TZVocNode *node = voc.GetNodeOfCd(cd);
    if (!node)
        return QStringLiteral("<нет>");
    return node->Parent() ? UnicodeFromAnsi(node->Parent()->Data()->ID) : QString();
}

bool ItemEditorBarShown(const TZClient &client)
{
    return client.frmRefUser->ItemEditor()->ZRoot_Controls_Visible();
}

TEST_F(ClientStandin, UserReferencesGetTheirKindsAndTheDrugTreeItsUserPart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Items copied in a vocabulary travel on the session's clipboard.
    ASSERT_NE(client->Clipboard, nullptr);
    client->Voc("ZVocSick")->ZCopyToClipboard(client->VocTree("ZVocSick").FindNodeID("C61"));
    EXPECT_TRUE(client->Clipboard->mimeData()->hasFormat(TZVocabulary::ItemsMimeType));

    const struct
    {
        TZRefUserID Ref;
        const char *Types;
    } kinds[] = {{TZRefUserID::DrugsSupplement, "15/4"},
                 {TZRefUserID::QueryListTemplates, "17/1"},
                 {TZRefUserID::FormulaTemplates, "17/1"},
                 {TZRefUserID::QueryTestTemplates, "17/1"}};
    for (const auto &k : kinds)
        EXPECT_EQ(ExtRef(*client, k.Ref).ZSVoc_TP(), session.SVoc(k.Types)) << ZRefUserNumber(k.Ref);
    // A supplementary drug's code text: the prefix of its kind and a number.
    EXPECT_EQ(ExtRef(*client, TZRefUserID::DrugsSupplement).GetId(2, 7), "Г007");

    // The seed's supplementary drugs of chemotherapy and hormone therapy
    // under their roots, after the drugs of the vocabulary itself.
    TZCheckedVocTree &prep = client->VocTree("ZVocPrep");
    EXPECT_TRUE(prep.ZIsOutLoaded());
    EXPECT_EQ(ParentIdOf(prep, 16384), "Э");
    EXPECT_EQ(ParentIdOf(prep, 16385), "Э");
    EXPECT_EQ(ParentIdOf(prep, 16386), "Ю");
    EXPECT_EQ(ParentIdOf(prep, 106), "А-Ж"); // doxorubicin
    EXPECT_TRUE(prep.GetNodeOfCd(16386)->Data()->OutLoaded);
    // The drug descriptor knows the kind of a user drug from its group.
    auto &zid = dynamic_cast<TZID_Prep &>(*prep.ZID());
    EXPECT_EQ(zid.GetNode_OnlyCourse(prep.GetNodeOfCd(16384)), TZID_Prep::CourseTp_Chem);
    EXPECT_EQ(zid.GetNode_OnlyCourse(prep.GetNodeOfCd(16386)), TZID_Prep::CourseTp_Horm);

    // The tree read again loses its user part; a change of the supplementary
    // drugs brings it back, a change of another reference does not.
    const int count = prep.Count();
    prep.LoadFromString();
    ASSERT_FALSE(prep.ZIsOutLoaded());
    client->RefUserRegistry.Reloaded(*client->RefUserRegistry.RefUser(TZRefUserID::Districts));
    EXPECT_FALSE(prep.ZIsOutLoaded());
    client->RefUserRegistry.Reloaded(*client->RefUserRegistry.RefUser(TZRefUserID::DrugsSupplement));
    EXPECT_TRUE(prep.ZIsOutLoaded());
    EXPECT_EQ(prep.Count(), count);

    // The session's end forgets the handler along with the references.
    client->ReleaseSession();
    EXPECT_EQ(client->Clipboard, nullptr);
}

TEST_F(ClientStandin, ItemEditorBarFollowsTheUsersOptionAtStartAndWhenItChanges)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session.UserInfo->URootControlsVisible());
    EXPECT_TRUE(ItemEditorBarShown(*client));

    // The user hides the buttons in his options: the item editor follows
    // at once, and the server keeps the option for the next start.
    groups->ShowModal = [](QDialog *form, QWidget *, bool) {
        auto *options = qobject_cast<TfrmOptions *>(form);
        EXPECT_NE(options, nullptr);
        if (!options)
            return int(QDialog::Rejected);
        options->CheckBox_URootControlsVisible->setChecked(false);
        options->done(QDialog::Accepted);
        return options->result();
    };
    client->frmMain->ItemClick(TZMenuItem::NOptUser);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();
    EXPECT_FALSE(ItemEditorBarShown(*client));

    EndClient();
    NewClient();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(session.UserInfo->URootControlsVisible());
    EXPECT_FALSE(ItemEditorBarShown(*client));
}

TEST_F(ClientStandin, PatientsListNeverShowsTheRegionalExport)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    bool seen = false;
    VmTest::WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        seen = true;
        EXPECT_FALSE(ZIsToolButtonShown(list.ToolButton_Export_Uxa));
        EXPECT_FALSE(list.Separator_Export_Uxa->isVisible());
        list.reject();
    });
    client->frmMain->ItemClick(TZMenuItem::NPatients);
    EXPECT_TRUE(seen);
}

} // namespace
