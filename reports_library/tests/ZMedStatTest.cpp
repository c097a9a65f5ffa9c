// The load into a MedStat table: the records of the report's year,
// territory and form are found and written field by field; the table is
// made and read back with shapelib.
#include "reports_library/ZMedStat.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace {

// The five key values of one row, in the order A1, A2, A4, A5, A6. Deleted marks the record
// deleted in the table.
struct TKey
{
    const char *A1, *A2, *A4, *A5, *A6;
    bool Deleted = false;
};

// A table with the key fields (A3 is not one of MedStat's) and ten data
// fields: form column k in field 4 + k.
QString MakeTable(const QString &ADir, const std::vector<TKey> &AKeys)
{
    const QString path = ADir + QStringLiteral("/MS.dbf");
    // The path is encoded with QFile::encodeName for the C API.
    DBFHandle dbf = DBFCreate(QFile::encodeName(path).constData());
    for (const char *name : {"A1", "A2", "A4", "A5", "A6"})
        DBFAddField(dbf, name, FTString, 8, 0);
    // Twenty-five integer fields G1 to G25 follow the five key fields, so Gk is field 4 + k: G5 is
    // field 9 and G24 is field 28.
    for (int k = 1; k <= 25; ++k)
        DBFAddField(dbf, QStringLiteral("G%1").arg(k).toLatin1().constData(), FTInteger, 9, 0);
    // NOTE follows the G fields, so it does not shift their indices.
    DBFAddField(dbf, "NOTE", FTString, 20, 0);
    for (size_t r = 0; r < AKeys.size(); ++r) {
        const TKey &k = AKeys[r];
        int f = 0;
        for (const char *value : {k.A1, k.A2, k.A4, k.A5, k.A6})
            DBFWriteStringAttribute(dbf, int(r), f++, value);
        // Every G field starts at 0, so a field the load did not touch reads back as 0.
        for (int g = 1; g <= 25; ++g)
            DBFWriteIntegerAttribute(dbf, int(r), 4 + g, 0);
        // The record stays in the file but is marked deleted.
        if (k.Deleted)
            DBFMarkRecordDeleted(dbf, int(r), 1);
    }
    DBFClose(dbf);
    return path;
}

// Opens and closes the file on each read, so it sees what the load wrote after the load closed the
// table.
int Field(const QString &APath, int ARecord, int AField)
{
    DBFHandle dbf = DBFOpen(QFile::encodeName(APath).constData(), "rb");
    const int value = DBFReadIntegerAttribute(dbf, ARecord, AField);
    DBFClose(dbf);
    return value;
}

class MedStat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records 0 to 4: rows 001 and 002 of table 002000, the same row 001 for year "15", a
        // deleted row 003, and row 001 of table 002010.
        path = MakeTable(dir.path(), {{"16", "1234", "0070000", "002000", "001"},
                                      {"16", "1234", "0070000", "002000", "002"},
                                      {"15", "1234", "0070000", "002000", "001"}, // another year
                                      {"16", "1234", "0070000", "002000", "003", true},
                                      {"16", "1234", "0070000", "002010", "001"}});
        // Replaces the prompt: it counts its calls, records the territory it was given and answers
        // with the test table. The previous prompt is kept for TearDown.
        previous = ZSetMedStatPrompt([this](QString &ATerr, QString &AFile) {
            ++prompts;
            promptedTerr = ATerr;
            AFile = path;
            return true;
        });
    }
    // Restores the prompt that was in place before the test.
    void TearDown() override { ZSetMedStatPrompt(previous); }

    // Form No. 7 of 2016 for territory 1234: rows 01 and 02 of table 2000
    // and table 2010, with the values given.
    TZMedStatLoad Load(const QString &ARow2Value = QStringLiteral("4"), qint32 AYear = 2016,
                       const QString &ATerr = QStringLiteral("1234"))
    {
        TZMedStatLoad load;
        load.FormCode = QStringLiteral("0070000");
        load.GetSuppInfo = [=](qint32 &AYearOut, QString &ATerrOut) {
            AYearOut = AYear;
            ATerrOut = ATerr;
        };
        load.Restart = [this] { ++restarts; };
        // Each ARow call writes one row of a table. The && chain stops at the first false, so rows
        // after a failure are never written.
        load.Rows = [=](const TZMedStatRowSink &ARow) {
            return ARow(QStringLiteral("002000"), QStringLiteral("01"), {{5, "7", true}, {24, "2", true}})
                   && ARow(QStringLiteral("002000"), QStringLiteral("02"), {{5, ARow2Value, true}})
                   && ARow(QStringLiteral("002010"), QStringLiteral("01"), {{1, "4", true}, {3, "2", true}});
        };
        return load;
    }

    QTemporaryDir dir;
    QString path;
    TZMedStatPrompt previous;
    int prompts = 0;
    int restarts = 0;
    QString promptedTerr;
};

} // namespace

TEST_F(MedStat, WritesTheRowsOfTheYearTerritoryAndForm)
{
    const TZResult result = ZLoadToMedStat(Load());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Notes, (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("Данные загружены в таблицу MS.dbf")}}));
    EXPECT_EQ(promptedTerr, QStringLiteral("1234"));
    // One load calls Restart once.
    EXPECT_EQ(restarts, 1);
    // Row 01 of table 002000 is record 0; column 5 is field 4 + 5 = 9.
    EXPECT_EQ(Field(path, 0, 9), 7);  // column 5 of row 001
    EXPECT_EQ(Field(path, 0, 28), 2); // column 24
    EXPECT_EQ(Field(path, 1, 9), 4);
    // Record 2 has year "15", so a 2016 load leaves it at 0.
    EXPECT_EQ(Field(path, 2, 9), 0); // 2015 untouched
    // Row 01 of table 002010 is record 4; its columns 1 and 3 are fields 5 and 7.
    EXPECT_EQ(Field(path, 4, 5), 4); // table 2010, column 1
    EXPECT_EQ(Field(path, 4, 7), 2);

    // Field names and types as MedStat made them.
    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
    char name[XBASE_FLDNAME_LEN_READ + 1];
    int width = 0;
    EXPECT_EQ(DBFGetFieldInfo(dbf, 9, name, &width, nullptr), FTInteger);
    EXPECT_STREQ(name, "G5");
    EXPECT_EQ(width, 9);
    DBFClose(dbf);
}

TEST_F(MedStat, StopsWithTheReasonAndKeepsWhatWasWritten)
{
    struct TCase
    {
        const char *name;
        TZMedStatLoad load;
        const char *message;
        int prompts;
        int row1Column5; // what record 0 holds afterwards
    };
    // Used when a case gives no message; the text includes the table's full path.
    const QString notFound = QStringLiteral("Не найдены данные в таблице ") + path;
    TZMedStatLoad missingRow = Load();
    // Row 01 is written, then row 05 of table 002010 is not in the table.
    missingRow.Rows = [](const TZMedStatRowSink &ARow) {
        return ARow(QStringLiteral("002000"), QStringLiteral("01"), {{5, "9", true}})
               && ARow(QStringLiteral("002010"), QStringLiteral("05"), {{1, "1", true}});
    };
    // Traces: territory "123" stops before any prompt, and record 0 stays 0. Year 2008 matches no
    // record, so the not-found message comes after one prompt. The missing row keeps the 9 already
    // written. "4,5" fails on row 02 after row 01 wrote 7 into record 0.
    const TCase cases[] = {
        {"short territory", Load(QStringLiteral("4"), 2016, QStringLiteral("123")), "Не определен код территории", 0,
         0},
        {"another year", Load(QStringLiteral("4"), 2008), nullptr, 1, 0},
        {"missing row", missingRow, "Не найдена строка данных с номером 005 таблицы 002010", 1, 9},
        {"not a number", Load(QStringLiteral("4,5")),
         "Ошибка при загрузке данных в таблицу программы Медстат\r\n"
         "'4,5' is not a valid integer value",
         1, 7},
    };
    for (const TCase &c : cases) {
        // A fresh table at the same path for each case, so no case sees an earlier case's writes.
        path = MakeTable(dir.path(), {{"16", "1234", "0070000", "002000", "001"},
                                      {"16", "1234", "0070000", "002000", "002"},
                                      {"16", "1234", "0070000", "002010", "001"}});
        prompts = 0;
        const TZResult result = ZLoadToMedStat(c.load);
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_EQ(result.Notes, (QList<TZNote>{{TZNote::nkError, c.message ? QString::fromUtf8(c.message) : notFound}}))
            << c.name;
        EXPECT_EQ(prompts, c.prompts) << c.name;
        EXPECT_EQ(Field(path, 0, 9), c.row1Column5) << c.name;
    }
}
