/*
 * Unit tests for the ZCommProc helpers that need no server: Roman numerals, short display texts,
 * the stored forms of patient and system supplementary info, the record-history message, the
 * progress bar and range sorting. Each test builds its own inputs and checks results against
 * literal expectations, so the tables double as worked examples of each helper's format. Only the
 * RecordInfo tests share a fixture, a dataset holding just the four history columns.
 */
#include "session/ZCommProc.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/dataset/ClientDataSet.h"
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Roman, NumeralsAndTheirChecks)
{
    // Value is what ZRomanToInt reads and Canonical is what ZIsRomanNumber says, so non-canonical
    // spellings such as "IIII" or "IC" still read as 4 and 99, while lowercase reads as 0.
    struct
    {
        const char *Text;
        int Value;
        bool Canonical;
    } const cases[] = {
        {"", 0, true},      {"I", 1, true},     {"IV", 4, true},   {"IX", 9, true},       {"XIV", 14, true},
        {"XL", 40, true},   {"XCIX", 99, true}, {"CD", 400, true}, {"CMXCIX", 999, true}, {"DCCCLXXXVIII", 888, true},
        {"IIII", 4, false}, {"IC", 99, false},  {"xiv", 0, false}, {"M", 1000, false},    {"VX", 5, false},
        {"XA", 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ZRomanToInt(c.Text), c.Value);
        EXPECT_EQ(ZIsRomanNumber(c.Text), c.Canonical);
    }
    // Every number from 1 to 999 must survive writing and reading back; the three checks below
    // show that values outside that range give an empty text.
    for (int n = 1; n <= 999; ++n)
        ASSERT_EQ(ZRomanToInt(ZIntToRoman(n)), n) << n;
    EXPECT_TRUE(ZIntToRoman(0).isEmpty());
    EXPECT_TRUE(ZIntToRoman(1000).isEmpty());
    EXPECT_TRUE(ZIntToRoman(-5).isEmpty());
}

TEST(CommTexts, MapNumberUserCodeAndJoinedText)
{
    // 17 * 16777216 puts 17 in the high byte and 123 in the low bits, giving "123/17"; a zero high
    // byte prints as "00" and 0xFF as "255".
    EXPECT_EQ(ZMapNumberAutoText(17 * 16777216 + 123), "123/17");
    EXPECT_EQ(ZMapNumberAutoText(45), "45/00");
    EXPECT_EQ(ZMapNumberAutoText(qint32(0xFF000001)), "1/255");
    EXPECT_EQ(ZUserCdText(12), "12");
    // A negative user code prints as its absolute value followed by the main-user marker.
    EXPECT_EQ(ZUserCdText(-3), QStringLiteral("3 <главный>"));

    QString text;
    // Empty pieces are skipped, and the separator goes only between non-empty ones, so "", "a",
    // "", "b" joins to "a, b".
    ZAddText(text, "", ", ");
    EXPECT_EQ(text, "");
    ZAddText(text, "a", ", ");
    ZAddText(text, "", ", ");
    ZAddText(text, "b", ", ");
    EXPECT_EQ(text, "a, b");
}

TEST(PatientSuppInfo, StoredFormRoundTrip)
{
    // Stored is a length byte and the address, then a length byte and the phone only when a phone
    // is present; "Lesnaya, 12" has 11 bytes, hence \x0b. A null info stores as empty bytes.
    struct
    {
        QByteArray Address, Phone;
        bool IsNull;
        QByteArray Stored;
    } const cases[] = {
        {"", "", false, QByteArray(1, '\0')},
        {"", "", true, ""},
        {"Lesnaya, 12", "", false, "\x0bLesnaya, 12"},
        {"ab", "123", false,
         "\x02"
         "ab\x03"
         "123"},
        {"", "123", false,
         QByteArray("\x00\x03"
                    "123",
                    5)},
    };
    for (const auto &c : cases) {
        TZPatientSuppInfo info;
        info.LoadFromString("", c.IsNull); // only the null flag matters here
        info.Address = c.Address;
        info.Phone = c.Phone;
        EXPECT_EQ(info.GetDataAsString(), c.Stored);
        TZPatientSuppInfo back;
        back.LoadFromString(c.Stored, c.IsNull);
        EXPECT_EQ(back.Address, c.Address);
        EXPECT_EQ(back.Phone, c.Phone);
        EXPECT_EQ(back.ZIsNull(), c.IsNull);
    }
    TZPatientSuppInfo info;
    // 256 bytes cannot fit a one-byte length, so writing throws; loading "\x09short" throws too,
    // because it declares 9 bytes but only 5 follow.
    info.Address = QByteArray(256, 'a');
    EXPECT_THROW(info.GetDataAsString(), EZRuntimeError);
    EXPECT_THROW(info.LoadFromString("\x09"
                                     "short",
                                     false),
                 EZRuntimeError);
}

TEST(PatientSuppInfo, AddressWithoutLoading)
{
    // GetAddress reads the length byte without loading the whole info and clips it to the bytes
    // present, so a bare "\x05" gives an empty address.
    EXPECT_EQ(TZPatientSuppInfo::GetAddress("\x05"), "");
    EXPECT_EQ(TZPatientSuppInfo::GetAddress("\x02"
                                            "ab\x03"
                                            "123"),
              "ab");
    EXPECT_EQ(TZPatientSuppInfo::GetAddress("\x09"
                                            "abc"),
              "abc"); // never past the end
    const QByteArray withZero("\x04"
                              "ab\x00"
                              "c",
                              5);
    EXPECT_EQ(TZPatientSuppInfo::GetAddress(withZero), QByteArray("ab\x00"
                                                                  "c",
                                                                  4));
    // GetAddress keeps an embedded zero byte, while GetAddress_ stops at the first one.
    EXPECT_EQ(TZPatientSuppInfo::GetAddress_(withZero), "ab");
}

TEST(SuppInfoSysInfo, KeysAndRoundTrip)
{
    TZSuppInfo_SysInfo info;
    // An info with no fields set stores as empty bytes, and fields never set read back empty.
    EXPECT_TRUE(info.GetDataAsString().isEmpty());
    info.SetF7_Address(QStringLiteral("ул. Лесная, 12"));
    const QByteArray stored = info.GetDataAsString();
    TZSuppInfo_SysInfo back;
    back.LoadFromString(stored, 1);
    EXPECT_TRUE(back.F7_OrgName().isEmpty());
    EXPECT_EQ(back.F7_Address(), QStringLiteral("ул. Лесная, 12"));
    EXPECT_EQ(TZSuppInfo_SysInfo::Key_F7_KodOKPO(), 3);
}

// Holds only the four history columns that ZRecordInfo reads.
class RecordInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"AddUserCd", "AddSDate", "UserCd", "SDate"})
            cds.AddField(name, ftSmallint);
        cds.CreateDataSet();
    }
    TClientDataSet cds;
};

TEST_F(RecordInfo, CreationAndChangeLines)
{
    SDate created = 0, changed = 0;
    ZTextToSDate("01.02.2026", created);
    ZTextToSDate("15.03.2026", changed);
    // Creation by user -3 prints as "3 <главный>", and dates print with a two-digit year.
    cds.InsertRecord({-3, created, 7, changed});
    const auto infoBox = [](const char *text) {
        return QList<TZNote>{{TZNote::nkInfo, QString::fromUtf8(text), TZNote::nfBox}};
    };
    TZResult info = ZRecordInfo(&cds, "Диагноз");
    EXPECT_TRUE(info);
    EXPECT_EQ(info.Notes, infoBox("Диагноз\r\n\r\nЗапись создана: 01.02.26 (ИД пользователя - 3 <главный>)\r\n\r\n"
                                  "Запись отредактирована: 15.03.26 (ИД пользователя - 7)"));

    // Once AddUserCd is 0, the creation line reads "нет сведений" even though its date is still
    // set.
    cds.Edit();
    cds.FieldByName("SDate")->Clear();
    cds.FieldByName("AddUserCd")->SetValue(0);
    cds.Post();
    info = ZRecordInfo(&cds, "Диагноз");
    EXPECT_EQ(info.Notes, infoBox("Диагноз\r\n\r\nЗапись создана: нет сведений\r\n\r\n"
                                  "Запись отредактирована: нет сведений"));
}

TEST_F(RecordInfo, NothingWithoutARowOrTheColumns)
{
    // No notes are produced for an empty dataset, a null one, or one without the history columns.
    EXPECT_TRUE(ZRecordInfo(&cds, "x").Notes.isEmpty()); // empty
    EXPECT_TRUE(ZRecordInfo(nullptr, "x").Notes.isEmpty());
    TClientDataSet other;
    other.AddField("CD", ftInteger);
    other.CreateDataSet();
    other.InsertRecord({1});
    EXPECT_TRUE(ZRecordInfo(&other, "x").Notes.isEmpty());
}

TEST(ProgressBar, OwnWindowOrPlacedInItsOwner)
{
    TZProgressBar *bar = nullptr;
    // With true, the bar gets its own visible window of 520 by 48 with a maximum of 16;
    // ZSetProgress accepts a null bar, and deleting the bar destroys that window.
    ZCreateProgressWindow(bar, QStringLiteral("Загрузка"), 520, true);
    ASSERT_NE(bar->Form(), nullptr);
    EXPECT_EQ(bar->Form()->windowTitle(), QStringLiteral("Загрузка"));
    EXPECT_EQ(bar->Form()->size(), QSize(520, 48));
    EXPECT_TRUE(bar->Form()->isVisible());
    EXPECT_EQ(bar->maximum(), 16);
    ZSetProgress(bar, 5);
    EXPECT_EQ(bar->value(), 5);
    ZSetProgress(nullptr, 5);
    QPointer<QWidget> form = bar->Form();
    delete bar;
    EXPECT_TRUE(form.isNull());

    QWidget owner;
    // A bar given a widget owner is placed in that owner and has no window of its own, while a
    // non-widget owner throws.
    TZProgressBar *placed = new TZProgressBar(&owner);
    EXPECT_EQ(placed->parentWidget(), &owner);
    EXPECT_EQ(placed->Form(), nullptr);

    QTimer notAWidget;
    EXPECT_THROW(TZProgressBar{&notAWidget}, EZRuntimeError);
}

TEST(SortCollection, OrdersAnyRange)
{
    QList<int> items{5, 3, 9, 1, 5, 7, 2, 8, 0, 6};
    const auto compare = [](int a, int b) { return a - b; };
    // Indices 2 to 7 are inclusive, so {9,1,5,7,2,8} becomes {1,2,5,7,8,9} and the elements
    // outside that range stay put.
    ZSortCollection(items, 2, 7, compare);
    EXPECT_EQ(items, (QList<int>{5, 3, 1, 2, 5, 7, 8, 9, 0, 6}));
    ZSortCollection(items, 0, int(items.size()) - 1, compare);
    EXPECT_EQ(items, (QList<int>{0, 1, 2, 3, 5, 5, 6, 7, 8, 9}));
}

} // namespace
