/*
 * Checks the diagnosis data items that a vocabulary node carries in its VL bytes. Each test sets
 * fields on a TZID object, writes them with GetDataAsString and reads them back through a fresh
 * object by GetDataText, Load or LoadFromString, so writer and reader share nothing but the bytes.
 * TZID_Sick is also checked for its choice and age rules, and TZID_AB for a topography choice
 * driven through a fake vocabulary host.
 */
#include "foundation/TZID.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID_CustomTops.h"
#include "foundation/ZDialogs.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

TEST(TZID_Sick, LayoutsAndDataTexts)
{
    // Each row pairs field values with the exact bytes expected and the text shown for them; the
    // rows expect trailing zero fields to be left out, so flags alone give one byte, while Unused
    // appends its bytes after all four leading fields.
    const struct
    {
        quint8 Flags, Sex, AgeBeg, AgeEnd;
        bool Unused;
        const char *Hex;
        const char *Text;
    } cases[] = {
        {0, 0, 0, 0, false, "", ""},
        {0x02, 2, 18, 75, false, "02 02 12 4B", " {CЖ[18,75]}"},
        {0x02, 2, 18, 75, true, "02 02 12 4B 02 01 09", " {CЖ[18,75]}{!!!}"},
        {0, 0, 0, 60, false, "00 00 00 3C", " {[0,60]}"},
        {0x04, 0, 0, 0, false, "04", " {I}"},
        {0x01, 1, 5, 0, false, "01 01 05", " {ВМ[5,0]}"},
        {0, 0, 0, 0, true, "00 00 00 00 02 01 09", " {}{!!!}"},
        {0xFF, 0, 0, 0, false, "FF", " {CIДНJВОК}"},
    };
    TZCheckedVocTree voc;
    TZVocNode *node = addItem(voc, nullptr, 1, "x");
    for (const auto &c : cases) {
        TZID_Sick sick(nullptr, QString(), QString());
        sick.SexCD = c.Sex;
        sick.AgeBeg = c.AgeBeg;
        sick.AgeEnd = c.AgeEnd;
        // Bit 0 is set first, so a Flags value of 0x02 turns on only bit 1.
        for (int bit = 0; bit < 8; ++bit)
            sick.SetBoolValue(bit, (c.Flags >> bit) & 1);
        sick.SetUnused(c.Unused);
        const QByteArray vl = sick.GetDataAsString();
        EXPECT_EQ(vl, hexBytes(c.Hex)) << c.Hex;

        node->Data()->VL = vl;
        // A fresh reader shows that GetDataText parses the node's bytes and fills SexCD, AgeEnd
        // and Unused as it goes, not just formats text.
        TZID_Sick reader(nullptr, QString(), QString());
        EXPECT_EQ(reader.GetDataText(node), QString::fromUtf8(c.Text)) << c.Hex;
        EXPECT_EQ(reader.SexCD, c.Sex);
        EXPECT_EQ(reader.AgeEnd, c.AgeEnd);
        EXPECT_EQ(reader.Unused(), c.Unused);
    }
}

TEST(TZID_Sick, ShortDataKeepTheirDefaults)
{
    TZID_Sick sick(nullptr, QString(), QString());
    // Unused and AgeEnd are set beforehand to show that LoadFromString resets fields absent from
    // shorter data: three bytes leave AgeEnd at 0 and Unused false.
    sick.SetUnused(true);
    sick.AgeEnd = 9;
    sick.LoadFromString(hexBytes("02 01 12"));
    EXPECT_EQ(sick.SexCD, 1);
    EXPECT_EQ(sick.AgeBeg, 18);
    EXPECT_EQ(sick.AgeEnd, 0);
    EXPECT_FALSE(sick.Unused());
    // One byte past AgeEnd, only the start of the Unused part, still loads AgeEnd and leaves
    // Unused false.
    sick.LoadFromString(hexBytes("02 01 12 4B 02")); // a cut bag
    EXPECT_EQ(sick.AgeEnd, 75);
    EXPECT_FALSE(sick.Unused());

    TZCheckedVocTree voc;
    // A node with ID D05.1 is expected to fall in the C81-C96, D06, D05 and D00-D89 groups but not
    // in C00-C96; the D00-D89 check answers false for a null node.
    TZVocNode *d = addItem(voc, nullptr, 647, "x", "D05.1", true, hexBytes("A0"));
    EXPECT_TRUE(sick.GetNode_C81_C96(d));
    EXPECT_TRUE(sick.GetNode_D06(d));
    EXPECT_FALSE(sick.GetNode_C00_C96(d));
    EXPECT_TRUE(TZID_Sick::GetNode_D05(d));
    EXPECT_TRUE(TZID_Sick::GetNode_D00_D89(d));
    EXPECT_FALSE(TZID_Sick::GetNode_D00_D89(nullptr));
}

TEST(TZID_Sick, ChoiceAndAgeChecks)
{
    const struct
    {
        const char *Name;
        const char *Hex;
        TZVocMode Mode;
        qint32 PatientSex, PatientAge;
        bool Allowed, AgeValid;
        const char *Message;
    } cases[] = {
        {"sex differs", "00 02", vmChoice, 1, 0, false, true, "Пол не тот"},
        {"sex unknown", "00 02", vmChoice, 0, 0, true, true, ""},
        {"sex matches", "00 02", vmChoice, 2, 0, true, true, ""},
        {"unused in radio", "00 00 00 00 02 01 09", vmRadioChoice, 0, 0, false, true, "Код не используется!"},
        {"unused elsewhere", "00 00 00 00 02 01 09", vmChoice, 0, 0, true, true, ""},
        {"age unknown", "00 00 12 4B", vmChoice, 0, 0, true, true, ""},
        {"age above", "00 00 12 4B", vmChoice, 0, 80, true, false, "Возраст не тот"},
        {"age below", "00 00 12 4B", vmChoice, 0, 17, true, false, "Возраст не тот"},
        {"age at bounds", "00 00 12 4B", vmChoice, 0, 75, true, true, ""},
        {"open upper bound", "00 00 12 00", vmChoice, 0, 80, true, true, ""},
    };
    for (const auto &c : cases) {
        TZCheckedVocTree voc;
        // An unused code is refused only in vmRadioChoice; in vmChoice the same bytes are allowed.
        voc.SetZVocMode(c.Mode);
        TZVocNode *node = addItem(voc, nullptr, 1, "x", "", true, hexBytes(c.Hex));
        TZID_Sick sick(nullptr, QStringLiteral("Пол не тот"), QStringLiteral("Возраст не тот"));
        // A patient sex or age of 0 counts as unknown and passes; with bounds 18 and 75 the ages
        // 17 and 80 fail while 75 itself passes, and an upper bound of 0 leaves the range open.
        sick.Load_ChoiceCheckInfo(c.PatientSex, c.PatientAge);
        sick.Load(node);
        const TZResult choice = sick.AllowChoice(voc);
        const TZResult age = sick.ValidateAge();
        EXPECT_EQ(choice.Ok, c.Allowed) << c.Name;
        EXPECT_EQ(age.Ok, c.AgeValid) << c.Name;
        // A refused choice is an error; an age out of range, information.
        QList<TZNote> expected;
        if (*c.Message)
            expected = {{c.Allowed ? TZNote::nkInfo : TZNote::nkError, QString::fromUtf8(c.Message)}};
        // The notes of both results are joined; each row expects at most one of them.
        EXPECT_EQ(choice.Notes + age.Notes, expected) << c.Name;

        // ErrorMessageOff silences the notes but leaves both verdicts as they were.
        sick.ErrorMessageOff = true;
        const TZResult silentChoice = sick.AllowChoice(voc);
        const TZResult silentAge = sick.ValidateAge();
        EXPECT_EQ(silentChoice.Ok, c.Allowed) << c.Name;
        EXPECT_EQ(silentAge.Ok, c.AgeValid) << c.Name;
        EXPECT_TRUE(silentChoice.Notes.isEmpty() && silentAge.Notes.isEmpty()) << c.Name;
    }
    // With no node loaded ValidateAge passes even for age 99 against an AgeEnd of 10.
    TZID_Sick unloaded(nullptr, QString(), QString());
    unloaded.Load_ChoiceCheckInfo(0, 99);
    unloaded.AgeEnd = 10;
    EXPECT_TRUE(unloaded.ValidateAge()) << "no node loaded";
}

TEST(TZID_STVoc, OutCodeAndRadioFlag)
{
    const struct
    {
        // OutCD is written as two little-endian bytes, 12 giving 0C 00, and the radio flag as a
        // third byte; a zero code with no flag writes nothing.
        quint16 OutCD;
        bool Radio;
        const char *Hex;
        const char *Text;
    } cases[] = {
        {0, false, "", ""},
        {0, true, "00 00 01", " {!}"},
        {5, false, "05 00", " {5}"},
        {12, true, "0C 00 01", " {12!}"},
    };
    TZCheckedVocTree voc;
    TZVocNode *node = addItem(voc, nullptr, 1, "x");
    for (const auto &c : cases) {
        TZID_STVoc st;
        st.SetOutCD(c.OutCD);
        st.SetRadioItem(c.Radio);
        EXPECT_EQ(st.GetDataAsString(), hexBytes(c.Hex));
        node->Data()->VL = hexBytes(c.Hex);
        TZID_STVoc reader;
        EXPECT_EQ(reader.GetDataText(node), QString::fromLatin1(c.Text));
        EXPECT_EQ(reader.IsRadioItem(node), c.Radio);
        EXPECT_EQ(reader.GetSVocCD(node), c.OutCD);
    }
    node->Data()->VL = hexBytes("05 00 01 00");
    TZID_STVoc st;
    EXPECT_FALSE(st.IsRadioItem(node)) << "only 3 bytes carry flags";
    // Text that is not a number sets OutCD to 0 instead of failing.
    st.SetOutCdAsText(QStringLiteral("x7"));
    EXPECT_EQ(st.OutCD(), 0);
    st.SetOutCdAsText(QStringLiteral("42"));
    EXPECT_EQ(st.OutCdAsText(), QStringLiteral("42"));
}

TEST(TZID_AB, LayoutsTextsAndTheTopographyChoice)
{
    TZCheckedVocTree owner, tops;
    TZVocNode *line = addItem(owner, nullptr, 1, "line");
    addItem(tops, nullptr, 10, "t10", "C15");
    addItem(tops, nullptr, 12, "t12", "C11");
    addItem(tops, nullptr, 14, "t14", "C20");
    tops.MakeQuickItems();
    TFakeVocHost host;
    tops.SetFormOwner(&host);

    // The first vocabulary holds the line whose VL the item reads and writes, the second the
    // topographies Choice picks from; their codes 10, 12 and 14 carry IDs C15, C11 and C20.
    TZID_AB ab(nullptr, &owner, &tops);
    EXPECT_TRUE(ab.FAlwaysUseDataText);
    EXPECT_TRUE(ab.GetDataAsString().isEmpty());
    ab.SexCd = 2;
    EXPECT_EQ(ab.GetDataAsString(), hexBytes("00 00 00 00 02 00"));
    ab.Tops = {10, 12};
    ab.MKB_9 = "140";
    ab.MKB_10 = "C15";
    ab.SexCd = 1;
    const QByteArray vl = ab.GetDataAsString();
    EXPECT_EQ(vl, hexBytes("02 00 0A 00 0C 00 03 31 34 30 03 43 31 35 01 00"));

    line->Data()->VL = vl;
    // Outside vmEdit only the MKB_10 code is shown; in vmEdit the topography IDs and the sex mark
    // follow it.
    EXPECT_EQ(ab.GetDataText(line), QStringLiteral(" (C15)"));
    owner.SetZVocMode(vmEdit);
    EXPECT_EQ(ab.GetDataText(line), QStringLiteral(" (C15) {C15,C11}<М>"));
    EXPECT_EQ(ab.GetDataTextExt(line), QStringLiteral("C15"));
    EXPECT_EQ(ab.GetSexCd(line), 1);

    TZID_AB reader(nullptr, &owner, &tops);
    reader.Load(line);
    EXPECT_EQ(reader.Tops, (QList<quint32>{10, 12}));
    EXPECT_EQ(reader.MKB_9, "140");
    // Nine bytes end inside MKB_9: the Tops read before the cut are kept, while MKB_10 and SexCd
    // fall back to empty and 0.
    reader.LoadFromString(vl.left(9)); // cut inside MKB_9
    EXPECT_EQ(reader.Tops, (QList<quint32>{10, 12}));
    EXPECT_TRUE(reader.MKB_10.isEmpty());
    EXPECT_EQ(reader.SexCd, 0);

    // The choice runs in the source vocabulary; the list comes back sorted by ID.
    reader.Load(line);
    // During activation the fake host checks code 14 in the topography vocabulary; host.Result
    // then decides whether Choice keeps the checked set.
    host.OnActivate = [&tops](TZVocTree &) { tops.AddCodeToCheckedObjects(14); };
    host.Result = mrCancel;
    EXPECT_FALSE(reader.Choice());
    EXPECT_EQ(reader.Tops, (QList<quint32>{10, 12}));
    host.Result = mrOk;
    EXPECT_TRUE(reader.Choice());
    EXPECT_EQ(reader.Tops, (QList<quint32>{12, 10, 14}));
    EXPECT_EQ(host.Calls.last(), QStringLiteral("activate 8"));
    EXPECT_EQ(reader.GetIdTextOfCheckedObjects(), QStringLiteral("C15, C11, C20"));
}
