// The field tree of the analytic tables and of the query list with field
// choice, and the choice over it: what the tree offers by query type and
// user, the rate types' rules, the two lists kept in step, the stored
// field-set template and the choice kept between uses.
#include "olap/ZOLAP_FieldChoice.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDialogs.h"
#include "olap/OLAP_FS.h"
#include "olap/ZOLAP_FieldTree.h"
#include "olap/ZOLAP_Fields.h"
#include "platform/core/AnsiText.h"
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Registrar grants both rights and DistrictUser neither. The second flag is PopRates, and the
// defaults test shows the district user also loses fields 69 and 72 in query type 8.
const TZOLAP_ChoiceRights Registrar{true, true};
const TZOLAP_ChoiceRights DistrictUser{false, false};

// Empty when the code has no node. Node text is held as ANSI and converted for comparison with
// Unicode literals.
QString TextOf(const TZCheckedVocTree &tree, int cd)
{
    const TZVocNode *node = tree.GetNodeOfCd(cd);
    return node ? UnicodeFromAnsi(node->Data()->Text) : QString();
}

// Gives -1 for a root. The code must be in the tree, since its node is dereferenced without a
// check.
int ParentOf(const TZCheckedVocTree &tree, int cd)
{
    const TZVocNode *parent = tree.GetNodeOfCd(cd)->Parent();
    return parent ? parent->Data()->CD : -1;
}

// Codes come in the order CheckedObjects yields them.
QList<int> CodesOf(const TZCheckedVocTree &tree)
{
    QList<int> codes;
    for (const TZVocNode *node : tree.CheckedObjects())
        codes << node->Data()->CD;
    return codes;
}

class FieldChoice : public ::testing::Test
{
protected:
    // Resets the old choice before building the new one, so two choices are never bound to src and
    // dst at once; a plain assignment would build the new one first. Refusals go to ZShowResult,
    // which the sink member records for the tests to read, and Load fills both trees for the query
    // type.
    void Make(quint8 qtType, const TZOLAP_ChoiceRights &rights = Registrar)
    {
        choice.reset();
        choice = std::make_unique<TZOLAP_FieldChoice>(src, dst, qtType, rights);
        choice->OnRefused = [](const TZResult &refusal) { ZShowResult(refusal); };
        choice->Load(qtType);
    }
    // The user's tick in the chosen list.
    void UntickInChosen(int cd)
    {
        // Selecting a chosen node and choosing it again takes it out of dst, and the choice drops
        // it from Chosen().
        dst.SetSelected(dst.GetNodeOfCd(cd));
        dst.ChooseSelected();
    }

    // Declaration order matters. The sink exists before any choice shows a message, and choice,
    // declared last, is destroyed before the trees it was given.
    TZRecordingMessageSink sink;
    TZCheckedVocTree src;
    TZCheckedVocTree dst;
    std::unique_ptr<TZOLAP_FieldChoice> choice;
};

TEST(FieldTree, OffersFieldsByQueryTypeAndTheUsersRights)
{
    const struct
    {
        quint8 QT_Type;
        bool PatientsId;
        QList<int> Offered;
        QList<int> Hidden;
    } cases[] = {
        {5, true, {69, 72, 70, 122, 123, 135}, {124, 126, 127, 128, 129, 130, 131, 132, 133, 134, 136}},
        {5, false, {70, 71, 73, 122, 123}, {69, 72, 124, 129}},
        {8, true, {69, 72, 124, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136}, {122, 123}},
        {8, false, {70, 73, 124, 129}, {69, 72, 122, 123}},
    };
    // Fields 122 and 123 appear only for type 5, and 124, 126 to 134 and 136 only for type 8. 135
    // appears for both, and 69 and 72 only with identification.
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.QT_Type) << ", identification " << c.PatientsId);
        TZCheckedVocTree tree;
        Load_OLAP_FieldTree(tree, c.QT_Type, c.PatientsId);
        EXPECT_EQ(tree.ZTag, c.QT_Type);
        EXPECT_EQ(tree.ZVocMode(), vmChoice);
        for (int cd : c.Offered)
            EXPECT_NE(tree.GetNodeOfCd(cd), nullptr) << cd;
        for (int cd : c.Hidden)
            EXPECT_EQ(tree.GetNodeOfCd(cd), nullptr) << cd;
        // The registration number opens the patient's section whoever looks.
        EXPECT_EQ(tree.GetNodeOfCd(1)->FirstChild()->Data()->CD, c.PatientsId ? 69 : 70);
        EXPECT_EQ(ParentOf(tree, 70), 1);
    }
}

TEST(FieldTree, GroupsFieldsInSectionsWithTheirRateRules)
{
    TZCheckedVocTree tree;
    Load_OLAP_FieldTree(tree, 8, true);
    QList<int> roots;
    for (int i = 0; i < tree.RootCount(); ++i)
        roots << tree.Root(i)->Data()->CD;
    // Root sections come in build order, not by code.
    EXPECT_EQ(roots, (QList<int>{2, 1, 27, 74, 81, 94, 105, 137}));
    // Fields below their date sections, sections are no fields, and the
    // section after a date section is its sibling again.
    const struct
    {
        int CD;
        int Parent;
        bool Field;
    } nodes[] = {{124, 61, true}, {8, 61, true},   {11, 61, true}, {61, 1, false}, {6, 1, true},     {22, 62, true},
                 {24, 1, true},   {63, 27, false}, {31, 63, true}, {33, 27, true}, {41, 39, true},   {42, 27, true},
                 {56, 64, true},  {57, 27, true},  {89, 86, true}, {90, 81, true}, {136, 110, true}, {148, 137, true}};
    // Each row gives a code, its expected parent and whether MI marks it a field. 61 and 63 are
    // the only rows with MI off, yet they hold fields.
    for (const auto &n : nodes) {
        SCOPED_TRACE(n.CD);
        EXPECT_EQ(ParentOf(tree, n.CD), n.Parent);
        EXPECT_EQ(tree.GetNodeOfCd(n.CD)->Data()->MI, n.Field);
    }
    // "TNM" and "TNM-T" share a code: the index keeps the field.
    EXPECT_EQ(TextOf(tree, 39), QStringLiteral("TNM-T"));
    // 76 admits only the patient count, and 33 admits the diagnosis count.
    EXPECT_TRUE(ZOLAP_NodeAllowsRate(tree.GetNodeOfCd(76), rtPatientCount));
    EXPECT_FALSE(ZOLAP_NodeAllowsRate(tree.GetNodeOfCd(76), rtDsCount));
    EXPECT_TRUE(ZOLAP_NodeAllowsRate(tree.GetNodeOfCd(33), rtDsCount));
}

// The tree words its fields from the catalogue: no field goes without a
// caption, and the few worded otherwise in the tree keep their own.
TEST(FieldTree, FieldsAreCaptionedFromTheCatalogue)
{
    for (quint8 qtType : {ZOLAP_QT_Table, ZOLAP_QT_FieldList}) {
        TZCheckedVocTree tree;
        Load_OLAP_FieldTree(tree, qtType, true);
        for (const TZVocNode *node : tree.Nodes()) {
            // Section nodes have MI off and need no label.
            if (!node->Data()->MI)
                continue;
            const int cd = node->Data()->CD;
            EXPECT_FALSE(ZOLAP_FieldLabel(cd).isEmpty()) << cd;
            EXPECT_EQ(UnicodeFromAnsi(node->Data()->Text), ZOLAP_FieldTreeCaption(cd)) << cd;
        }
        // For 79 the tree caption and the label differ, as checked below; the tree shows the
        // caption.
        EXPECT_EQ(TextOf(tree, 61), QStringLiteral("Дата взятия на учет"));
        EXPECT_EQ(TextOf(tree, 79), QStringLiteral("Название операции"));
    }
    EXPECT_EQ(ZOLAP_FieldLabel(79), QStringLiteral("Название операция"));
    EXPECT_EQ(ZOLAP_FieldLabel(2), ZOLAP_FieldTreeCaption(2));
    EXPECT_TRUE(ZOLAP_FieldLabel(1).isEmpty());
}

TEST(FieldTree, PlacementOfTheBuilder)
{
    TZCheckedVocTree tree;
    TZVocNode *current = nullptr;
    TZVocNode *added = nullptr;
    TZFSParams params;
    // Each call re-points the params at the tree and at current and added, which the builder
    // updates through those pointers.
    const auto add = [&](TZLocAdd loc, quint16 cd) {
        params.Load(&tree, &current, &added, loc);
        return ZFS_AddNode(params, cd, QStringLiteral("x"), true, nullptr);
    };
    TZVocNode *a = add(laNext, 1);
    // A child of a; current stays on a.
    add(laChild_No_Change_Sel, 2);
    EXPECT_EQ(current, a);
    // laChild moves current to the new child c.
    TZVocNode *c = add(laChild, 3);
    EXPECT_EQ(current, c);
    // laNext adds after c, so the node goes under a as its third child.
    add(laNext, 4);
    EXPECT_EQ(added->Parent(), a);
    EXPECT_EQ(a->Count(), 3);
    // laNone adds nothing. tree.Count counts all four nodes, not only roots.
    EXPECT_EQ(add(laNone, 5), nullptr);
    EXPECT_EQ(tree.Count(), 4);
}

TEST_F(FieldChoice, RateTypesTickWhatTheyNeedAndDropWhatTheyCannotUse)
{
    // Ticks expected after a fresh Make(5) and one rate change: each rate's own fields, and none
    // for rtDsCount.
    const struct
    {
        TZOLAP_RateTp Rate;
        QList<int> Ticked;
    } cases[] = {
        {rtDsCount_StatRate, {2, 5, 28, 32}},
        {rtDsCount_StatRate_Death, {2, 5, 19, 23}},
        {rtVPK, {122, 123}},
        {rtDsCount, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Rate));
        Make(5);
        // SetZRateTp returns false on refusal; the registrar may take all four.
        ASSERT_TRUE(choice->SetZRateTp(c.Rate));
        EXPECT_EQ(choice->Chosen(), c.Ticked);
    }
    // Survival's fields go with any other rate.
    Make(5);
    choice->SetZRateTp(rtVPK);
    EXPECT_TRUE(choice->Choose(33));
    // Leaving survival drops 122 and 123, which only survival allows, while 33 stays.
    choice->SetZRateTp(rtPatientCount);
    EXPECT_EQ(choice->Chosen(), QList<int>{33});
    // Treatment fields only go with the patient counts.
    EXPECT_TRUE(choice->Choose(76));
    EXPECT_TRUE(choice->Choose(90));
    // 76 and 90 drop silently on a rate change; only a direct Choose shows a refusal.
    choice->SetZRateTp(rtDsCount);
    EXPECT_EQ(choice->Chosen(), QList<int>{33});
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(FieldChoice, RefusesFieldsOfAnotherRateWithItsReason)
{
    Make(5);
    // The starting rate is rtDsCount, so a field of the treatment sections is refused. The message
    // names those sections and the rates that admit them.
    EXPECT_FALSE(choice->Choose(76));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().first().Text,
              QStringLiteral("Поля из разделов\r\nХирургическое лечение, Лучевое лечение, Химиотерапия и "
                             "Гормоноиммунотерамия\r\nможно выбрать только для следующих показателях:\r\n"
                             "Количество пациентов, Количество пациентов и диагнозов"));
    EXPECT_FALSE(choice->Choose(122));
    EXPECT_EQ(sink.Shown().last().Text,
              QStringLiteral("Это поле можно выбрать только для показателя \"Выживаемость\"!"));
    // Sections are no fields.
    EXPECT_FALSE(choice->Choose(1));
    EXPECT_TRUE(choice->Chosen().isEmpty());
    EXPECT_EQ(sink.Shown().size(), 2);
}

TEST_F(FieldChoice, PopulationRatesAreOnlyForUsersNotBoundToDistricts)
{
    for (const TZOLAP_ChoiceRights &rights : {Registrar, DistrictUser}) {
        Make(5, rights);
        // Both population rates follow PopRates, while survival is open to either user.
        for (TZOLAP_RateTp rate : {rtDsCount_StatRate, rtDsCount_StatRate_Death})
            EXPECT_EQ(choice->SetZRateTp(rate), rights.PopRates);
        EXPECT_TRUE(choice->SetZRateTp(rtVPK));
        choice.reset();
    }
}

TEST_F(FieldChoice, ChosenListFollowsTheTreeAndTheTreeTheChosenList)
{
    Make(5);
    choice->Choose(33);
    choice->Choose(5);
    // Chosen against tree order: 33, 5, 2.
    choice->Choose(2);
    // The chosen list in the tree's order.
    QList<int> listed;
    for (int i = 0; i < dst.RootCount(); ++i)
        listed << dst.Root(i)->Data()->CD;
    EXPECT_EQ(listed, (QList<int>{2, 5, 33}));
    EXPECT_EQ(CodesOf(dst).size(), 3);
    EXPECT_EQ(choice->ChosenCaptions(), (QStringList{"Регион", "Пол", "Топография"}));

    UntickInChosen(5);
    // Both the choice and dst lose 5.
    EXPECT_EQ(choice->Chosen(), (QList<int>{2, 33}));
    EXPECT_EQ(dst.RootCount(), 2);
}

TEST_F(FieldChoice, DefaultsOfTheQueryTypeForTheUser)
{
    const struct
    {
        quint8 QT_Type;
        TZOLAP_ChoiceRights Rights;
        QList<int> Chosen;
    } cases[] = {
        {5, Registrar, {2, 5, 28, 33}},
        {8, Registrar, {5, 33, 69, 71, 72, 73, 129}},
        {8, DistrictUser, {5, 33, 71, 73, 129}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.QT_Type));
        Make(c.QT_Type, c.Rights);
        // A prior pick is not kept: Load_Default replaces the choice.
        choice->Choose(3);
        choice->Load_Default();
        // For type 8 the district user's defaults lack 69 and 72.
        EXPECT_EQ(choice->Chosen(), c.Chosen);
        choice.reset();
    }
}

TEST_F(FieldChoice, QueryListWithFieldChoiceCountsPatients)
{
    Make(8);
    // Type 8 starts at rtPatientCount rather than the rtDsCount of type 5.
    EXPECT_EQ(choice->ZRateTp(), rtPatientCount);
    EXPECT_TRUE(choice->Choose(79)); // a treatment field goes with the patient count
}

TEST_F(FieldChoice, FieldSetTemplateIsKeptAndRestored)
{
    Make(5);
    choice->Choose(33);
    choice->Choose(2);
    // The bytes carry the rate type and the ticked codes, and they are compared whole here.
    const QByteArray stored = choice->Get_Selection_As_String();
    EXPECT_EQ(stored.toHex(), QByteArray("010006000000020002002100"));
    choice->Ok();

    // A choice made anew takes the stored one back; codes without a field
    // (4) are skipped.
    TZCheckedVocTree src2;
    TZCheckedVocTree dst2;
    TZOLAP_FieldChoice restored(src2, dst2, 5, Registrar);
    // Load_FS takes the template bytes, caption and template code. It restores the stored rate,
    // whose own fields 2, 5, 19 and 23 appear beside 33, and it skips 4.
    restored.Load_FS(QByteArray::fromHex("0500080000000300020004002100"), QStringLiteral("Регион и топография"), 7);
    EXPECT_EQ(restored.ZRateTp(), rtDsCount_StatRate_Death);
    EXPECT_EQ(restored.Chosen(), (QList<int>{2, 5, 19, 23, 33}));
    EXPECT_EQ(restored.ZTmp_CD(), 7);
    EXPECT_EQ(restored.ZTmp_CheckedObjectName(), QStringLiteral("Регион и топография"));
    // Empty bytes leave the template untouched, code 7 included.
    restored.Load_FS(QByteArray(), QStringLiteral("другой"), 9);
    EXPECT_EQ(restored.ZTmp_CD(), 7);

    // Unticking a field of the template forgets it.
    restored.SetZRateTp(rtDsCount);
    // A rate change alone keeps the template.
    EXPECT_EQ(restored.ZTmp_CD(), 7);
    dst2.SetSelected(dst2.GetNodeOfCd(33));
    dst2.ChooseSelected();
    // Unticking 33 in the chosen list clears both the code and the caption.
    EXPECT_EQ(restored.ZTmp_CD(), 0);
    EXPECT_TRUE(restored.ZTmp_CheckedObjectName().isEmpty());
}

TEST_F(FieldChoice, StoredLayoutsFitTheRateAndTheFieldsOfTheLastOk)
{
    Make(5);
    choice->Choose(2);
    choice->Choose(33);
    choice->Choose(5);
    // Ok fixes 2, 5 and 33 as the fields that stored layouts are checked against.
    choice->Ok();
    const struct
    {
        QByteArray Hex;
        bool Fits;
    } cases[] = {
        {"010006000000020002002100", true},  // a part of the chosen fields
        {"020006000000020002002100", false}, // another rate type
        {"010006000000020002001c00", false}, // 28 was not chosen
        {"", false},
        {"0100", false}, // cut short
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hex.toStdString());
        // A layout fits when its rate matches and each of its fields was chosen at the last Ok.
        // Empty or short bytes never fit.
        EXPECT_EQ(choice->ZCheck_Compatable_SelInfo(QByteArray::fromHex(c.Hex)), c.Fits);
    }
    // Fields chosen after the last OK do not count.
    choice->Choose(28);
    EXPECT_FALSE(choice->ZCheck_Compatable_SelInfo(QByteArray::fromHex("010006000000020002001c00")));
}

TEST_F(FieldChoice, CancelReturnsToTheStateTheUseBeganWith)
{
    Make(5);
    choice->Choose(2);
    // Loading again sets 2 under rtDsCount as the state Cancel returns to.
    choice->Load(5);
    choice->SetZRateTp(rtVPK);
    choice->Choose(33);
    // Cancel undoes the rate and the pick made after that Load, and dst shrinks to match.
    choice->Cancel();
    EXPECT_EQ(choice->ZRateTp(), rtDsCount);
    EXPECT_EQ(choice->Chosen(), QList<int>{2});
    EXPECT_EQ(dst.RootCount(), 1);
}

TEST(FieldChoiceForm, ButtonsDriveTheChoiceAndTheRateGroupShowsForTablesOnly)
{
    TZRecordingMessageSink sink;
    TfrmOLAP_FS tables(5, DistrictUser);
    // Type 5 shows the rate group. The district user's population rate is disabled, and rtDsCount
    // starts checked.
    EXPECT_TRUE(tables.GroupBox_Rate->isVisibleTo(&tables));
    EXPECT_FALSE(tables.RateButton(rtDsCount_StatRate)->isEnabled());
    EXPECT_TRUE(tables.RateButton(rtDsCount)->isChecked());
    tables.RateButton(rtVPK)->click();
    EXPECT_EQ(tables.ZRateTp(), rtVPK);
    // With survival on, Default gives the type 5 defaults plus 122 and 123.
    tables.Button_Default->click();
    EXPECT_EQ(tables.Chosen(), (QList<int>{2, 5, 28, 33, 122, 123}));
    // Clear keeps what the rate itself ticks.
    tables.Button_Clear->click();
    EXPECT_EQ(tables.Chosen(), (QList<int>{122, 123}));
    // Cancel restores both the rate and its radio button, and it empties the choice.
    tables.Button_Cancel->click();
    EXPECT_EQ(tables.ZRateTp(), rtDsCount);
    EXPECT_TRUE(tables.RateButton(rtDsCount)->isChecked());
    EXPECT_TRUE(tables.Chosen().isEmpty());

    TfrmOLAP_FS lists(8, Registrar);
    // Type 8 hides the rate group and starts at the patient count.
    EXPECT_FALSE(lists.GroupBox_Rate->isVisibleTo(&lists));
    EXPECT_EQ(lists.windowTitle(), QStringLiteral("Выбор полей"));
    EXPECT_EQ(lists.ZRateTp(), rtPatientCount);
}

} // namespace
