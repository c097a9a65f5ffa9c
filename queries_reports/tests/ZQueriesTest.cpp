/*
 * Tests the code-list query criteria: small vocabulary, bit set, tree and reference kinds. It
 * covers their stored byte form, SQL WHERE fragments, display texts, the choice dialog run through
 * a scripted host, variant arrays and the emptiness check. Each test builds criteria with no
 * template over the shared sexes vocabulary or the territory tree. Values are put in either with
 * LoadFromCodes or from stored bytes with LoadFromString, and then one output is compared. The
 * scripted host stands in for the user in the choice dialog. It records what the criterion asked
 * for and returns the scripted ticks and flags.
 */
#include "QueryFixtures.h"
#include "codec/ZSystem.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "platform/core/TZVarArray.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Three options with codes 1 to 3, a choice tree and a scripted host. criterion() builds a fresh
// small-vocabulary criterion over them, on column C.Side unless told otherwise, sorted by ID in
// full-choice mode.
struct TSexFixture
{
    TSVocHolder sex{{{"мужчина", "1", 1}, {"женщина", "2", 2}, {"не указан", "3", 3}}};
    TChoiceTree choice;
    TScriptedHost host;

    std::unique_ptr<TZID_QT_TZSVoc> criterion(const char *field = "C.Side", bool isReturn = false)
    {
        return std::make_unique<TZID_QT_TZSVoc>(nullptr, QString::fromLatin1(field), &host, &sex.svoc, -1, &choice.voc,
                                                isReturn, true, vmFullChoice, zstID);
    }
};

} // namespace

// The cases show the layout. A checked criterion writes two head bytes, the tick and the no-value
// flag. When codes exist, a 16-bit count follows, then each code as 16 bits low byte first in list
// order. For example, 300 is 0x012C and is written 2c 01. An unticked criterion writes nothing.
TEST(QueryCriterionStoredForm, CodeListsWriteTheHeadAndTheirCodesInListOrder)
{
    TSexFixture f;
    struct
    {
        bool checked;
        bool notValue;
        QList<qint32> codes;
        const char *stored;
    } cases[] = {
        {false, false, {}, ""},
        {true, false, {}, "01 00"},
        {true, false, {5, 3}, "01 00 02 00 05 00 03 00"},
        {true, false, {300}, "01 00 01 00 2c 01"},
        {true, true, {}, "01 01"},
        {true, true, {7}, "01 01 01 00 07 00"},
    };
    for (const auto &t : cases) {
        // Written from the values...
        auto written = f.criterion();
        // LoadFromCodes ticks the criterion even for an empty list, which is why the checked,
        // no-code row stores 01 00.
        if (t.checked)
            written->LoadFromCodes(t.codes);
        // Codes alone cannot set the no-value flag, so those rows are only checked when reading.
        if (!t.notValue) {
            EXPECT_EQ(hexOf(written->GetDataAsString()), QString::fromLatin1(t.stored)) << t.stored;
        }
        // ...and read back into the same values and bytes.
        auto read = f.criterion();
        // Starting from a non-empty list shows that reading replaces the old codes, so the empty
        // rows must come back empty.
        read->LoadFromCodes({9});
        read->LoadFromString(bytesOf(t.stored));
        EXPECT_EQ(read->IsChecked(), t.checked) << t.stored;
        EXPECT_EQ(read->NotValue(), t.notValue) << t.stored;
        EXPECT_EQ(vec(read->Codes()), vec(t.codes)) << t.stored;
        EXPECT_EQ(hexOf(read->GetDataAsString()), QString::fromLatin1(t.stored)) << t.stored;
    }
}

// GetSQL_WHERE sorts the codes it holds, so the bytes written afterwards follow the sorted order
// 3, 5 and not the stored order 5, 3.
TEST(QueryCriterionStoredForm, BuildingSqlSortsTheCodesThatAreStoredAfterwards)
{
    TSexFixture f;
    auto c = f.criterion();
    c->LoadFromString(bytesOf("01 00 02 00 05 00 03 00"));
    EXPECT_EQ(c->GetSQL_WHERE(), QStringLiteral("(C.Side IN(3,5))"));
    EXPECT_EQ(hexOf(c->GetDataAsString()), QStringLiteral("01 00 02 00 03 00 05 00"));
}

TEST(QueryCriterionStoredForm, TwoBytesSetTheFlagsAndAnUntickedHeadStops)
{
    TSexFixture f;
    auto c = f.criterion();
    c->LoadFromString(bytesOf("01 01"));
    EXPECT_TRUE(c->IsChecked());
    EXPECT_TRUE(c->NotValue());
    EXPECT_TRUE(c->Codes().isEmpty());
    // An unticked part carries nothing: the rest is not read.
    c->LoadFromString(bytesOf("00 ff ff"));
    EXPECT_FALSE(c->IsChecked());
    EXPECT_FALSE(c->NotValue());
    c->LoadFromString({});
    EXPECT_FALSE(c->IsChecked());
}

TEST(QueryCriterionStoredForm, BrokenPartsRaiseAndLeaveTheCriterionAsItWas)
{
    TSexFixture f;
    auto c = f.criterion();
    // The broken inputs are a head of one byte, a count cut short, a last code of one byte, and a
    // count of 3 with only two codes present.
    for (const char *broken : {"01", "01 00 02", "01 00 02 00 05 00 03", "01 00 03 00 05 00 03 00"}) {
        // Reset before each input, so the checks below prove a failed read left the earlier codes
        // and tick in place.
        c->LoadFromCodes({7});
        try {
            c->LoadFromString(bytesOf(broken));
            ADD_FAILURE() << "no error for " << broken;
        } catch (const EZRuntimeError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("данные шаблона запроса повреждены"))) << broken;
        }
        EXPECT_TRUE(c->IsChecked()) << broken;
        EXPECT_EQ(vec(c->Codes()), vec(QList<qint32>{7})) << broken;
    }
}

TEST(QueryCriterionSql, CodeListFragments)
{
    TSexFixture f;
    TZCheckedVocTree territories;
    fillTerritories(territories);
    TZVoc_RU_ZRef doctors;
    // The reference code 7 given here is the one that appears as Z.REFCD=7 in the subquery below.
    doctors.Load_ZRefInfo(7, 1);
    fillTerritories(doctors);
    const auto svoc = f.criterion("A.Sex");
    const auto bits = std::make_unique<TZID_QT_TZSTVoc>(nullptr, QStringLiteral("C.LocMet"), &f.host, &f.sex.svoc, 0,
                                                        &f.choice.voc, false, true, vmFullChoice, zstID);
    const auto tree = std::make_unique<TZID_QT_TZVocabulary>(nullptr, QStringLiteral("B.AreaCD"), &f.host, &territories,
                                                             -1, true, vmFullChoice, zstID);
    const auto zref = std::make_unique<TZID_QT_TZVoc_RU_ZRef>(nullptr, QStringLiteral("Z.ZVALUE"), &f.host, &doctors,
                                                              -1, true, vmFullChoice, zstID);
    // The reference value is looked up per patient, and a missing value becomes -1. That is why
    // the no-value case for this kind compares with IN (-1).
    const QString zvalue = QStringLiteral(
        "IIF(((SELECT FIRST 1 ZVALUE FROM ZDATA AS Z WHERE (Z.DBCD=A.DBCD)AND(A.CD=Z.CD)AND(Z.REFCD=7)) IS NULL), -1, "
        "(SELECT FIRST 1 ZVALUE FROM ZDATA AS Z WHERE (Z.DBCD=A.DBCD)AND(A.CD=Z.CD)AND(Z.REFCD=7)))");
    struct
    {
        TZID_QT_CustomVoc *criterion;
        QList<qint32> codes;
        bool notValue;
        QString sql;
    } cases[] = {
        {svoc.get(), {3}, false, QStringLiteral("(A.Sex=3)")},
        {svoc.get(), {2, 1}, false, QStringLiteral("(A.Sex IN(1,2))")},
        {svoc.get(), {}, true, QStringLiteral("((A.Sex=-1)OR(A.Sex IS NULL))")},
        {svoc.get(), {}, false, QString()},
        // Every chosen option's bit must be set: bits 1 and 3.
        {bits.get(), {3, 1}, false, QStringLiteral("(BIN_XOR(BIN_AND(C.LocMet, 10), 10) = 0)")},
        {bits.get(), {}, true, QStringLiteral("((C.LocMet=0)OR(C.LocMet IS NULL))")},
        // A chosen node with children stands for its leaves.
        {tree.get(), {1}, false, QStringLiteral("(B.AreaCD IN(2,3))")},
        {tree.get(), {4, 1}, false, QStringLiteral("(B.AreaCD IN(2,3,4))")},
        {tree.get(), {3}, false, QStringLiteral("(B.AreaCD=3)")},
        {zref.get(), {5, 2}, false, QStringLiteral("((%1) IN (2,5))").arg(zvalue)},
        {zref.get(), {5}, false, QStringLiteral("((%1) IN (5))").arg(zvalue)},
        {zref.get(), {}, true, QStringLiteral("((%1) IN (-1))").arg(zvalue)},
    };
    // One code gives an equality and several give a sorted IN list. No value means -1 or NULL, or
    // 0 or NULL for bit sets. An unflagged empty list gives an empty string, that is, no
    // condition. For the bit set, codes 3 and 1 give the mask 2^3 + 2^1 = 10.
    for (const auto &t : cases) {
        t.criterion->LoadFromCodes(t.codes);
        // Reading 01 01 after the codes sets the flag and also empties the codes.
        if (t.notValue)
            t.criterion->LoadFromString(bytesOf("01 01"));
        EXPECT_EQ(t.criterion->GetSQL_WHERE(), t.sql) << t.criterion->ZFieldName().toStdString();
    }
}

TEST(QueryCriterionSql, ABitOfThirtyTwoOrMoreIsRefused)
{
    TSexFixture f;
    TZID_QT_TZSTVoc bits(nullptr, QStringLiteral("C.LocMet"), &f.host, &f.sex.svoc, 0, &f.choice.voc, false, true,
                         vmFullChoice, zstID);
    // A 32-bit mask has bits 0 to 31, so code 32 is accepted on load and refused only when the SQL
    // is built.
    bits.LoadFromCodes({32});
    EXPECT_THROW(bits.GetSQL_WHERE(), EZRuntimeError);
}

TEST(QueryCriterionText, CodeListDisplayTexts)
{
    TSexFixture f;
    TSVocHolder ages(ageGroupLines());
    TZCheckedVocTree territories;
    fillTerritories(territories);
    const auto line = f.criterion();
    // The second argument true makes the texts come out one per line, joined by a comma and CR LF
    // as the second case shows.
    const auto lines = f.criterion("A.Sex", true);
    // For ages, codes 1 to 3 in a row come out as one range, and choosing all 18 groups gives a
    // single phrase instead of a list.
    const auto age = std::make_unique<TZID_QT_TZSVoc_Age>(nullptr, QString(), &f.host, &ages.svoc, -1, &f.choice.voc,
                                                          false, true, vmFullChoice, zstID);
    const auto terr = std::make_unique<TZID_QT_TZVocabulary_Terr>(nullptr, QString(), &f.host, &territories, -1, true,
                                                                  vmFullChoice, zstID, false);
    // The last argument true stands for a user limited to own districts.
    const auto ownAreas = std::make_unique<TZID_QT_TZVocabulary_Terr>(nullptr, QString(), &f.host, &territories, -1,
                                                                      true, vmFullChoice, zstID, true);
    const auto loc = std::make_unique<TZID_QT_TZVocabulary_SickSet>(nullptr, QString(), &f.host, &territories, -1, true,
                                                                    vmFullChoice, zstID);
    struct
    {
        TZID_QT_CustomVoc *criterion;
        QList<qint32> codes;
        QString text;
        QString oneLine;
    } cases[] = {
        {line.get(), {2, 1}, QStringLiteral("      мужчина, женщина"), {}},
        {lines.get(), {2, 1}, QStringLiteral("      мужчина, \r\n      женщина"), {}},
        {age.get(), {1, 2, 3, 5, 18}, QStringLiteral("      0-14, 20-24, 85-"), QStringLiteral("0-14, 20-24, 85-")},
        {age.get(), {17, 18, 40}, QStringLiteral("      80-"), QStringLiteral("80-")},
        {age.get(),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         QStringLiteral("      все возрасты"),
         QStringLiteral("все возрасты")},
        {terr.get(),
         {1, 2, 3, 4},
         QStringLiteral("      весь регион и все районы"),
         QStringLiteral("весь регион и все районы")},
        {terr.get(),
         {2, 4},
         QStringLiteral("      1.1. Район А, \r\n      2. Город"),
         QStringLiteral("Район А, Город")},
        // A user limited to own districts sees them listed, the report title still says all.
        {ownAreas.get(),
         {1, 2, 3, 4},
         QStringLiteral("      1. Регион, \r\n      1.1. Район А, \r\n      1.2. Район Б, \r\n      2. Город"),
         QStringLiteral("весь регион и все районы")},
        {loc.get(), {1, 2, 3, 4}, QStringLiteral("      все локализации"), QStringLiteral("все локализации")},
    };
    for (const auto &t : cases) {
        t.criterion->LoadFromCodes(t.codes);
        EXPECT_EQ(t.criterion->GetDataText(false), t.text);
        // Only the age and tree kinds offer the one-line form, so oneLine is checked just for
        // them.
        if (auto *ageKind = dynamic_cast<TZID_QT_TZSVoc_Age *>(t.criterion)) {
            EXPECT_EQ(ageKind->GetTextOfData(), t.oneLine);
        }
        if (auto *treeKind = dynamic_cast<TZID_QT_TZVocabulary_Ext *>(t.criterion)) {
            EXPECT_EQ(treeKind->GetTextOfData(), t.oneLine);
        }
    }

    // Empty: nothing, or "..." when empty criteria are shown; the no-value flag.
    line->LoadFromString(bytesOf("01 00"));
    EXPECT_EQ(line->GetDataText(false), QString());
    // Passing true asks for a placeholder when the criterion is ticked but empty.
    EXPECT_EQ(line->GetDataText(true), QStringLiteral("      ..."));
    line->LoadFromString(bytesOf("01 01"));
    EXPECT_EQ(line->GetDataText(false), QStringLiteral("      значение не введено"));
}

TEST(QueryCriterionActivation, SmallVocabularyChoiceThroughTheHost)
{
    TSexFixture f;
    auto c = f.criterion("A.Sex");
    c->LoadFromCodes({2});

    // The user unticks women, ticks men and "no value".
    f.host.Tick = {1};
    f.host.FlagBits = 0x03;
    EXPECT_EQ(c->DoActivate(true, false), mrOk);
    ASSERT_EQ(f.host.Words.size(), 1);
    // Ticked, editable tick, clearing, select all, controls, check on close; mode in the high word.
    EXPECT_EQ(f.host.Words[0], 0xF5u | (quint32(vmFullChoice) << 16));
    // The criterion ticks its current codes in the shared choice tree before opening. It reads the
    // result back and then unticks the tree, which is why the tree is found unchecked afterwards.
    EXPECT_EQ(vec(f.host.TickedOnOpen), vec({2})); // the choice tree's own code of out code 2
    EXPECT_EQ(vec(c->Codes()), vec(QList<qint32>{1}));
    EXPECT_TRUE(c->NotValue());
    EXPECT_TRUE(c->ZValuesModified());
    EXPECT_FALSE(f.choice.voc.IsChecked());

    // The same choice again changes nothing.
    EXPECT_EQ(c->DoActivate(false, true), mrOk);
    // Opening with the other pair of arguments changes the low byte of the word sent to the host.
    EXPECT_EQ(f.host.Words[1] & 0xFF, 0xFBu);
    EXPECT_FALSE(c->ZValuesModified());

    // Cancel keeps the values; the tree is still left unticked.
    f.host.Result = mrCancel;
    // These ticks would change the codes, but a cancelled dialog is not read back.
    f.host.Tick = {2, 3};
    EXPECT_EQ(c->DoActivate(true, true), mrCancel);
    EXPECT_EQ(vec(c->Codes()), vec(QList<qint32>{1}));
    EXPECT_FALSE(f.choice.voc.IsChecked());
}

TEST(QueryCriterionActivation, TreeChoiceReadsCodesInTheSortOfTheCriterion)
{
    TScriptedHost host;
    TZCheckedVocTree territories;
    fillTerritories(territories);
    // zstCD sorting: the dialog's answer 4, 2 is stored as 2, 4.
    TZID_QT_TZVocabulary c(nullptr, QStringLiteral("B.AreaCD"), &host, &territories, -1, true, vmFullChoice, zstCD);
    c.LoadFromCodes({3});
    host.Tick = {4, 2};
    EXPECT_EQ(c.DoActivate(true, true), mrOk);
    EXPECT_EQ(vec(host.TickedOnOpen), vec({3}));
    EXPECT_EQ(vec(c.Codes()), vec((QList<qint32>{2, 4})));
    EXPECT_TRUE(c.IsChecked());
    EXPECT_FALSE(territories.IsChecked());

    // The default mode switch.
    c.SetZIsDefaultZVocMode(true);
    // The default mode switch only swaps between the two modes and is undone by passing false.
    EXPECT_EQ(c.ZVocMode(), vmFullChoiceNoChildren);
    c.SetZIsDefaultZVocMode(false);
    EXPECT_EQ(c.ZVocMode(), vmFullChoice);

    // A district chosen together with its region goes.
    c.LoadFromCodes({2, 1, 4});
    // District 2 lies under region 1, which is also chosen, so it is dropped. The call returns
    // true only when it removed something, so a second call returns false.
    EXPECT_TRUE(c.ClearSelectedChildren());
    EXPECT_EQ(vec(c.Codes()), vec((QList<qint32>{1, 4})));
    EXPECT_FALSE(c.ClearSelectedChildren());
}

TEST(QueryCriterionVariants, CodesAsIntegerArraysOrNull)
{
    TSexFixture f;
    auto c = f.criterion();
    // An unticked criterion gives an invalid variant.
    EXPECT_FALSE(c->GetDataAsOleVariant().isValid());
    c->LoadFromCodes({3, 1});
    // Codes go out as a zero-based integer array in list order, unsorted, each four bytes low byte
    // first.
    const TZVarArray array = c->GetDataAsOleVariant().value<TZVarArray>();
    EXPECT_EQ(array.ElemType, TZVarArray::varInteger);
    EXPECT_EQ(array.Bounds, (QList<QPair<qint32, qint32>>{{0, 1}}));
    EXPECT_EQ(array.Data, bytesOf("03 00 00 00 01 00 00 00"));
    // This form is valid for a partial choice and invalid when every option of the vocabulary is
    // chosen.
    EXPECT_TRUE(c->GetDataAsOleVariant_AllAsNull().isValid());
    c->LoadFromCodes({1, 2, 3});
    EXPECT_FALSE(c->GetDataAsOleVariant_AllAsNull().isValid());
}

TEST(QueryCriterionCheck, EmptyCriterionIsRefusedWithItsNode)
{
    TSexFixture f;
    TZVocabulary tree;
    addNode(tree.Voc(), nullptr, 1, "Пол", "A.4");
    tree.Voc().MakeQuickItems();
    auto c = f.criterion();
    c->LoadFromCodes({1});
    // The node id is looked up in the given tree, and its text goes into the message.
    const TZResult filled = c->CheckData("A.4", tree);
    EXPECT_TRUE(filled.Ok);
    EXPECT_TRUE(filled.Notes.isEmpty());

    c->LoadFromString(bytesOf("01 00"));
    // A ticked criterion with no codes and no no-value flag counts as unfilled, and the error note
    // names the node by id and text.
    const TZResult empty = c->CheckData("A.4", tree);
    EXPECT_FALSE(empty.Ok);
    EXPECT_EQ(empty.Notes, (QList<TZNote>{{TZNote::nkError, QStringLiteral("Не заполнена графа  \"A.4. Пол\"")}}));

    try {
        // An id absent from the tree raises an error with code 1 instead of returning a result.
        c->CheckData("B.1", tree);
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в процедуре TZID_QT.CheckData"));
        EXPECT_EQ(e.ErrorCode(), 1);
    }
}
