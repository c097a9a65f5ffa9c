// Filter, find, index order and locate.
#include "platform/dataset/TextCollation.h"
#include "testing/DataSetFixtures.h"
#include <gtest/gtest.h>

namespace {

// One detail record: every column the program's filters name. A column
// left out holds the value most records have.
struct TDetail
{
    // A null QVariant here is a null column, distinct from 0; filters such as NOT (AreaCd = 0)
    // depend on that difference.
    QVariant CD, DBCD = 16777216, DsCD = 0, TreatCD = 0, PrepCD = 0, RefCD = 1, CourseTP = 0, CourseCD = 12, ObsCD = 0,
                 ObsDsCD = 0, TP = 0, LocDBCD = 0, Prep_PrepCd = 0, Id_CD = 0, AreaCd = 0, Sex = 0, Name = QVariant();
};

// Builds the five-row packet: sixteen integer columns in the order of the ints table, then Name as
// text of size 20. Each row reads its values through the same table's member pointers, so columns
// and values line up.
TDataPacket DetailPacket()
{
    // Pairs each column name with a pointer to a member, so one table drives both the field list
    // and every row's values.
    const std::pair<const char *, QVariant TDetail::*> ints[] = {
        {"CD", &TDetail::CD},
        {"DBCD", &TDetail::DBCD},
        {"DsCD", &TDetail::DsCD},
        {"TreatCD", &TDetail::TreatCD},
        {"PrepCD", &TDetail::PrepCD},
        {"RefCD", &TDetail::RefCD},
        {"CourseTP", &TDetail::CourseTP},
        {"CourseCD", &TDetail::CourseCD},
        {"ObsCD", &TDetail::ObsCD},
        {"ObsDsCD", &TDetail::ObsDsCD},
        {"TP", &TDetail::TP},
        {"LocDBCD", &TDetail::LocDBCD},
        {"Prep_PrepCd", &TDetail::Prep_PrepCd},
        {"Id_CD", &TDetail::Id_CD},
        {"AreaCd", &TDetail::AreaCd},
        {"Sex", &TDetail::Sex},
    };
    const QVariant n;
    // Rows arrive in CD order 1, 5, 3, 4, 18, the order in which the expected results below are
    // listed.
    const TDetail details[] = {
        {.CD = 1,
         .DsCD = 5,
         .CourseTP = 3,
         .ObsCD = 5,
         .ObsDsCD = 5,
         .TP = 1,
         .LocDBCD = 3,
         .Prep_PrepCd = 123,
         .Id_CD = 1234,
         .Sex = 1,
         .Name = QString("Ёлкин")},
        {.CD = 5,
         .CourseTP = 4,
         .ObsCD = 1,
         .ObsDsCD = 2,
         .TP = 2,
         .LocDBCD = 1,
         .Prep_PrepCd = 5,
         .Id_CD = 7,
         .Sex = 2,
         .Name = QString("елкин")},
        {.CD = 3,
         .DBCD = 2,
         .DsCD = 1,
         .CourseTP = 3,
         .CourseCD = 11,
         .ObsCD = 5,
         .ObsDsCD = n,
         .TP = 4,
         .LocDBCD = 3,
         .Prep_PrepCd = n,
         .Id_CD = 1234,
         .AreaCd = 3,
         .Sex = 1,
         .Name = QString("Иванов")},
        {.CD = 4,
         .DsCD = 5,
         .TreatCD = 1,
         .CourseTP = 4,
         .ObsCD = 2,
         .ObsDsCD = 5,
         .TP = 3,
         .LocDBCD = 2,
         .Prep_PrepCd = 123,
         .Id_CD = 1,
         .AreaCd = n,
         .Sex = 2},
        {.CD = 18,
         .DsCD = 1,
         .RefCD = 2,
         .CourseTP = 3,
         .ObsCD = 3,
         .ObsDsCD = 3,
         .TP = 1,
         .LocDBCD = 3,
         .Prep_PrepCd = 9,
         .Id_CD = 2,
         .Sex = 1,
         .Name = QString("O'Brien")},
    };
    TDataPacket p;
    for (const auto &[name, column] : ints)
        p.Fields.append({name, ftInteger, 0, 0});
    p.Fields.append({"Name", ftString, 20, 0});
    for (const TDetail &detail : details) {
        QVariantList row;
        for (const auto &[name, column] : ints)
            row << detail.*column;
        // Name is appended last, matching the field appended after the integer columns.
        p.Rows.append(row << detail.Name);
    }
    return p;
}

// Turns a list of ints into the QVariantList that Column results are compared with.
QVariantList Cds(std::initializer_list<int> cds)
{
    QVariantList out;
    for (int cd : cds)
        out.append(cd);
    return out;
}

} // namespace

TEST(ClientDataSetFilter, SelectsTheRowsOfEveryExpression)
{
    // Each case pairs a filter text with the CDs it keeps, in arrival order. In CD=4 OR (CD=1 OR
    // CD=18) AND Sex=2, AND binds first; rows 1 and 18 both have Sex 1, so only CD 4 remains. A
    // comparison with null is false for both = and <>: ObsDsCD <> 5 drops row 3, while NOT (AreaCd
    // = 0) keeps row 4.
    const struct
    {
        const char *text;
        QVariantList cds;
    } cases[] = {
        // As the program builds them.
        {"(DsCD=5)", Cds({1, 4})},
        {"(ObsCD=5)", Cds({1, 3})},
        {"(ObsDsCD=5)", Cds({1, 4})},
        {"(CourseTP=3) AND (CourseCD=12)", Cds({1, 18})},
        {"(DsCD=1)AND(TreatCD=0)AND(PrepCD=0)AND(RefCD=1)", Cds({3})},
        {"(DBCD=16777216)AND(CD=5)AND(DsCD=0)AND(TreatCD=0)AND(PrepCD=0)AND(RefCD=1)", Cds({5})},
        {" (DsCD = 5)", Cds({1, 4})},
        {" (ObsDsCD = 5)", Cds({1, 4})},
        {"CourseTP=4", Cds({5, 4})},
        {"CourseTP=4 AND (CourseCD=12)", Cds({5, 4})},
        {"(CourseTP=3)AND(CourseCD=12)", Cds({1, 18})},
        {"TP=1", Cds({1, 18})},
        {"TP=4", Cds({3})},
        {"LocDBCD=3", Cds({1, 3, 18})},
        {"(LocDBCD=3)", Cds({1, 3, 18})},
        {"Prep_PrepCD=123", Cds({1, 4})},
        {"Id_CD=1234", Cds({1, 3})},
        {"CD <= 17", Cds({1, 5, 3, 4})},
        {"AreaCd = 0", Cds({1, 5, 18})},
        {"NOT (AreaCd = 0)", Cds({3, 4})}, // a null is not 0
        {"(AreaCD=0) AND (Sex=1)", Cds({1, 18})},
        // The rest of the grammar.
        {"", Cds({1, 5, 3, 4, 18})},
        {"(dscd=5) and not (cd=4)", Cds({1})},
        {"(CD<>5) AND NOT (Sex=2) OR CD=4", Cds({1, 3, 4, 18})},
        {"CD=4 OR (CD=1 OR CD=18) AND Sex=2", Cds({4})},
        {"ObsDsCD <> 5", Cds({5, 18})},
        {"CD>4", Cds({5, 18})},
        {"CD>=4", Cds({5, 4, 18})},
        {"CD<4", Cds({1, 3})},
        {"CD < 4.5", Cds({1, 3, 4})},
        {"CD > -1", Cds({1, 5, 3, 4, 18})},
        {"5 = CD", Cds({5})},
        {"ObsDsCD = DsCD", Cds({1, 4})},
        {"Name = 'елкин'", Cds({5})},
        {"Name > 'Ж'", Cds({3})}, // Latin letters come before Cyrillic
        {"Name = 'O''Brien'", Cds({18})},
        {"NOT NOT (CD=3)", Cds({3})},
    };
    TClientDataSet ds;
    ds.SetData(DetailPacket().Encode());
    ds.SetFiltered(true);
    // Filtered is set before the loop, so each SetFilter applies to the view at once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ds.SetFilter(QString::fromUtf8(c.text));
        EXPECT_EQ(Column(ds, "CD"), c.cds);
        // RecordCount counts only the rows the filter passes.
        EXPECT_EQ(ds.RecordCount(), c.cds.size());
    }
}

TEST(ClientDataSetFilter, MalformedTextsRaiseWhenSet)
{
    // Each text breaks the grammar: a dangling operator, an unbalanced parenthesis, an unknown
    // operator or field, an unterminated quote, two expressions side by side, or a number with two
    // points.
    const char *texts[] = {"DsCD=",      "(DsCD=5",  "DsCD=5)", "DsCD==5", "Unknown=1",      "'abc",
                           "DsCD=5 AND", "DsCD # 5", "AND",     "DsCD",    "(DsCD=5)(CD=1)", "CD=1.2.3"};
    TClientDataSet ds;
    ds.SetData(DetailPacket().Encode());
    ds.SetFilter("CD=1");
    ds.SetFiltered(true);
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // SetFilter parses at once and raises, so the error appears at the assignment, not on the
        // next read.
        const QString error = ErrorOf([&] { ds.SetFilter(text); });
        EXPECT_TRUE(error.startsWith("Ошибка в выражении фильтра: ")) << error.toStdString();
        EXPECT_EQ(ds.Filter(), "CD=1"); // the previous filter stays
        EXPECT_EQ(ds.RecordCount(), 1);
    }
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter("(Unknown=1)"); }), "Ошибка в выражении фильтра: поле 'Unknown' не найдено");
    // A hundred thousand open parentheses: only that an error is raised is checked, not its
    // message.
    EXPECT_FALSE(ErrorOf([&] { ds.SetFilter(QString(100000, u'(') + "CD=1"); }).isEmpty());

    // Names of a dataset whose fields come from the packet are checked on open.
    TClientDataSet dynamic;
    // The unknown name is accepted here without error, because no field exists yet to check it
    // against.
    dynamic.SetFilter("Unknown=1");
    dynamic.SetFiltered(true);
    EXPECT_FALSE(ErrorOf([&] { dynamic.SetData(DetailPacket().Encode()); }).isEmpty());
    EXPECT_FALSE(dynamic.Active());
}

TEST(ClientDataSetFilter, FindFollowsTheFilterTextWhenNotFiltered)
{
    TClientDataSet ds;
    ds.SetData(DetailPacket().Encode());
    ds.SetFilter("(DsCD=5)");
    // While Filtered is off, the filter text does not restrict the view, and all five rows count.
    EXPECT_EQ(ds.RecordCount(), 5);

    // FindFirst and FindNext use the filter text to move between the matching rows, in unfiltered
    // order.
    EXPECT_TRUE(ds.FindFirst());
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 1);
    EXPECT_TRUE(ds.FindNext());
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 4);
    EXPECT_FALSE(ds.FindNext());
    // Found reports the result of the last Find call.
    EXPECT_FALSE(ds.Found());
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 4); // the cursor stays

    // Deleting what is found, until nothing is.
    while (ds.FindFirst())
        ds.Delete();
    EXPECT_EQ(Column(ds, "CD"), Cds({5, 3, 18}));

    ds.SetFilter("");
    ds.Last();
    // With an empty filter every row matches, so FindFirst goes to row 1 from wherever the cursor
    // is.
    EXPECT_TRUE(ds.FindFirst());
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST(ClientDataSetIndex, RussianNamesNullsAndTies)
{
    TDataPacket p;
    p.Fields = {{"CD", ftInteger, 0, 0}, {"Family", ftString, 30, 0}, {"BirthSDate", ftSmallint, 0, 0}};
    // Ten rows: an empty name becomes null, and two rows share Ёлкин.
    const QStringList names = {"Ёлкин", "Елкин", "елкин",   "Абрамов", "",
                               "Жуков", "Ежов",  "Яковлев", "абрамов", "Ёлкин"};
    const QVariantList dates = {5, QVariant(), 3, 5, 1, QVariant(), 3, 5, 2, 1};
    for (int i = 0; i < names.size(); ++i)
        p.Rows.append({i + 1, names[i].isEmpty() ? QVariant() : QVariant(names[i]), dates[i]});
    TClientDataSet ds;
    ds.SetData(p.Encode());
    ds.SetRecNo(6); // Жуков

    // Names in the index list ignore case.
    ds.SetIndexFieldNames("family");
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 6); // the current row is kept
    // Null comes first; within a letter lower case comes before upper; Е comes before Ё.
    EXPECT_EQ(Column(ds, "Family"), (QVariantList{QVariant(), "абрамов", "Абрамов", "Ежов", "елкин", "Елкин", "Ёлкин",
                                                  "Ёлкин", "Жуков", "Яковлев"}));
    EXPECT_EQ(Column(ds, "CD"), Cds({5, 9, 4, 7, 3, 2, 1, 10, 6, 8})); // equal names keep arrival order

    // Nulls first: CD 2 and 6, by Family. Date 1 gives 5 (null name), then 10. Date 2 gives 9.
    // Date 3 gives 7 Ежов before 3 елкин. Date 5 gives 4, 1, 8.
    ds.SetIndexFieldNames("BirthSDate;Family");
    EXPECT_EQ(Column(ds, "CD"), Cds({2, 6, 5, 10, 9, 7, 3, 4, 1, 8}));

    // Back to arrival order, with a row inserted where it was inserted.
    ds.SetIndexFieldNames("");
    ds.SetRecNo(2);
    // Inserted at row 2, CD 11 lands before the row that was there, CD 2.
    ds.InsertRecord({11, "Борисов"});
    EXPECT_EQ(Column(ds, "CD"), Cds({1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A bad name raises and leaves IndexFieldNames empty, as it was.
    EXPECT_EQ(ErrorOf([&] { ds.SetIndexFieldNames("Family;Nope"); }), "Поле 'Nope' не найдено");
    EXPECT_EQ(ds.IndexFieldNames(), "");
}

TEST(ClientDataSetIndex, TextCollation)
{
    const struct
    {
        const char *a, *b;
        int order;
    } cases[] = {
        {"ёлка", "ель", -1},       {"Ёлка", "ежи", 1},  {"ёж", "еж", 1}, {"Еж", "еж", 1}, {"ёж", "Еж", 1},
        {"Ёж", "ёж", 1},           {"я", "Я", -1},      {"Z", "а", -1},  {"", "а", -1},   {"ab", "AB", -1},
        {"Иванов", "Иванова", -1}, {"same", "same", 0},
    };
    // Each pair is checked both ways, so swapping the arguments must flip the sign. The cases rank
    // Ё as Е first and after Е only when the rest ties; lower case comes before upper; a prefix
    // comes first.
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(CompareText(a, b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareText(b, a), -c.order) << c.b << " " << c.a;
    }
}

// Codes kept as text: whole numbers by their numbers, the other codes by
// their text below or above all the numbers, so that any set of codes has
// one order.
TEST(ClientDataSetIndex, CodesByNumber)
{
    const struct
    {
        const char *a, *b;
        int order;
    } cases[] = {
        {"2", "12", -1},
        {"124", "13", 1},
        {"04", "4", -1},
        {" 12", "3", 1},
        {"7", "7", 0},
        {"", "0", -1},
        {"-5", "0", -1},
        {"1a", "10", 1},
        {"1a", "9", 1},
        {"A1", "120", 1},
        {"1a", "A1", -1},
        {"а1", "А2", -1},
        {"99999999999999999999", "5", 1},
    };
    // Codes equal as numbers, as 04 and 4, are split by their text, so two different codes never
    // compare equal.
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(CompareCodes(a, b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareCodes(b, a), -c.order) << c.b << " " << c.a;
    }

    TDataPacket p;
    p.Fields = {{"CD", ftInteger, 0, 0}, {"ID", ftString, 8, 0}};
    const QStringList codes = {"124", "13", "2", "1a", "20", "", "03", "9"};
    for (int i = 0; i < codes.size(); ++i)
        p.Rows.append({i + 1, codes[i]});
    TClientDataSet ds;
    ds.SetData(p.Encode());
    // As plain text: empty, 03, 124, 13, 1a, 2, 20, 9.
    ds.SetIndexFieldNames("ID");
    EXPECT_EQ(Column(ds, "CD"), Cds({6, 7, 1, 2, 4, 3, 5, 8})); // as texts
    ds.SetRecNo(4);
    // The index in force takes the order at once; the current row stays.
    ds.FieldByName("ID")->SetCodesByNumber(true);
    EXPECT_EQ(ds.FieldByName("ID")->AsString(), "13");
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(Column(ds, "CD"), Cds({6, 3, 7, 8, 2, 5, 1, 4}));
}

TEST(ClientDataSetLocate, ExactTypedMatchOnSeveralFields)
{
    TClientDataSet ds;
    ds.SetData(DiagnosisPacket().Encode());
    ds.SetIndexFieldNames("Top");

    // Several fields take a list of values in the same order; names ignore case; the match is
    // found in the current Top order.
    EXPECT_TRUE(ds.Locate("DBCD;cd", QVariantList{2, 13}));
    EXPECT_EQ(ds.FieldByName("Top")->AsString(), "D05.1");
    // In Top order D05.1 is last, so RecNo is 4.
    EXPECT_EQ(ds.RecNo(), 4);

    // Misses leave the cursor where it was.
    const struct
    {
        const char *fields;
        // A single value for one field, or a QVariantList for several.
        QVariant values;
    } misses[] = {
        {"DBCD;CD", QVariantList{2, 10}},
        {"Top", QString("c50.1")}, // texts match exactly
        {"CD", QString("десять")}, // a value of another kind matches nothing
        {"DBCD;Top", QVariantList{1, QVariant()}},
    };
    for (const auto &m : misses) {
        EXPECT_FALSE(ds.Locate(m.fields, m.values)) << m.fields;
        EXPECT_EQ(ds.RecNo(), 4);
    }

    EXPECT_TRUE(ds.Locate("DsSDate", QVariant())); // null matches null
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 12);
    EXPECT_TRUE(ds.Locate("DBCD", 1)); // the first in index order
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 11);
    EXPECT_TRUE(ds.Locate("Top", QString("C50.1")));
    EXPECT_TRUE(ds.Locate("DsCD", 1.0)); // a whole float is the same number
    // One value for two fields, or an unknown field, raises instead of returning false.
    EXPECT_THROW(ds.Locate("DBCD;CD", 2), EDatabaseError);
    EXPECT_THROW(ds.Locate("Nope", 2), EDatabaseError);

    // Only rows of the view are found.
    ds.SetFilter("DBCD=1");
    ds.SetFiltered(true);
    // CD 12 has DBCD 2, so the filter hides it and Locate misses.
    EXPECT_FALSE(ds.Locate("CD", 12));
}
