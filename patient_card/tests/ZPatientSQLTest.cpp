// The conditions the search and the duplicate check send: the exact texts
// of every search form, partly filled masks refused, and hostile text in
// every typed field found as text by the server's read-only runner, never
// run as SQL; which searches read identification data.
#include "patient_card/ZPatientSQL.h"
#include "platform/core/AnsiText.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrSearchService.h"
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sys carries the database code 838860800 with all three flags off, and SysExt differs only in its
// first flag. In the cases below, that flag alone changes how a typed code becomes a CD condition.
const TZFindSysInfo Sys{838860800, false, false, false};
const TZFindSysInfo SysExt{838860800, true, false, false};

// Fills only the three name parts and leaves every other search field at its default, so only the
// name conditions can appear in the text.
TZFindFields FIO(const QString &family, const QString &name = {}, const QString &patronymic = {})
{
    TZFindFields f;
    f.Family = family;
    f.Name = name;
    f.Patronymic = patronymic;
    return f;
}

// One registry of a few patients, and the codes a condition finds in it
// through the server's dialect pass and read-only runner.
class TRegistry
{
public:
    // The file is created from the seed SQL before it is opened, and the search indexes are added
    // on the open handle. Found later opens a second, read-only connection on this same file.
    TRegistry()
    {
        TVmSrDatabase::Create(FDir.filePath(QStringLiteral("r.sqlite")), ZVmSrSeedSql());
        FDb.Open(FDir.filePath(QStringLiteral("r.sqlite")));
        ZVmSrEnsureSearchIndexes(FDb);
    }
    // A patient named ПЕТРОВ ПЕТР ПЕТРОВИЧ with the given columns.
    void Add(qint32 cd, const QList<std::pair<QString, QVariant>> &columns)
    {
        // Every row gets the same database code and the name ПЕТРОВ ПЕТР ПЕТРОВИЧ. The caller's
        // columns then overwrite whichever parts a case needs.
        TVmSrQuery(FDb.Handle(), QStringLiteral("INSERT INTO Id (DBCD, CD, Family, Name, Patronymic) VALUES "
                                                "(838860800, ?, 'ПЕТРОВ', 'ПЕТР', 'ПЕТРОВИЧ')"))
            .Bind(1, cd)
            .Exec();
        // Each column gets its own UPDATE. The column name is spliced into the statement text, so
        // it must be one of the test's own names, while the value is bound as a parameter.
        for (const auto &[column, value] : columns)
            TVmSrQuery(FDb.Handle(), QStringLiteral("UPDATE Id SET %1 = ? WHERE CD = ?").arg(column))
                .Bind(1, value)
                .Bind(2, cd)
                .Exec();
    }
    // The condition is wrapped by the server's dialect pass and turned into the matches query with
    // the given column count, then prepared under the search rules by a runner holding the rights
    // loaded with 1. Column 1 of each row is taken as the patient code, so the result is a set of
    // codes and repeated rows collapse.
    QSet<qint32> Found(const QString &condition, int columns = 18)
    {
        TVmSrReadOnlySql runner(FDir.filePath(QStringLiteral("r.sqlite")), TVmSrRights::Load(FDb, 1));
        const auto query =
            runner.Prepare(ZVmSrMatchesSql(ZVmSrSearchCondition(condition), columns, 100), ZVmSrSearchRules());
        QSet<qint32> codes;
        while (query->Step())
            codes << query->Value(1).toInt();
        return codes;
    }

private:
    // FDir is declared before FDb, so it is destroyed after it: the database is closed before the
    // temporary directory and its file are removed.
    QTemporaryDir FDir;
    TVmSrDatabase FDb;
};

// The functions a text calls outside its literals that the server's SQL
// dialect does not have: the texts go to the application server as they are.
QStringList NotOfTheDialect(const QString &text)
{
    // Matches a single-quoted SQL literal in which a quote is written as two quotes. Literals are
    // stripped first, so text such as a search value followed by a bracket is never taken for a
    // call.
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    // Any word followed by an opening bracket counts as a call. That is why AND, OR and NOT, which
    // the conditions write straight against a bracket, are listed in the dialect.
    static const QRegularExpression call(QStringLiteral("(\\w+)\\s*\\("));
    // Its functions, and the operators written against a bracket.
    static const QStringList dialect = {"LOWER", "UPPER", "REPLACE", "BIN_AND", "AND", "OR", "NOT"};
    QStringList foreign;
    // The text is copied because QString::remove changes its object. An empty result means every
    // call is in the dialect.
    for (const QRegularExpressionMatch &match : call.globalMatch(QString(text).remove(literal)))
        if (!dialect.contains(match.captured(1)))
            foreign << match.captured(1);
    return foreign;
}

// Identification data with the name only.
TZIdCheckFields Names(const QString &family, const QString &name, const QString &patronymic)
{
    // Only the three name parts are filled, so the duplicate filter holds the name alternative
    // alone.
    TZIdCheckFields fields;
    fields.Family = family;
    fields.Name = name;
    fields.Patronymic = patronymic;
    return fields;
}

} // namespace

TEST(PatientSQL, SearchConditionsOfEveryForm)
{
    TZFindFields address;
    address.Address = QStringLiteral("ул. Лесная");
    TZFindFields card;
    card.MapNumber = QStringLiteral("АБ12");
    TZFindFields birth = FIO(QStringLiteral("ИВ"));
    // The date's number goes through unchanged, giving A.BirthSDate=12345.
    birth.BirthDate = SDate(12345);
    TZFindFields sub = FIO(QStringLiteral("ИВ"));
    sub.IsSubString = true;
    TZFindFields ins;
    ins.InsuranceNum = QStringLiteral("123-456-789-01");
    TZFindFields cd;
    cd.CD = QStringLiteral("5-123");
    TZFindFields number;
    number.CD = QStringLiteral("123");
    TZFindFields newPas;
    newPas.NewPas = QStringLiteral("12-34-567890");
    TZFindFields oldPas;
    oldPas.OldPasSer1 = QStringLiteral("XIV");
    oldPas.OldPasSer2 = QStringLiteral("МЮ");
    oldPas.OldPasNum = QStringLiteral("123456");
    TZFindFields id;
    id.ID = QStringLiteral("77");

    // Each case is the form, its fields, the system info and the exact text expected. Names are
    // upper-cased with Ё turned into Е, and the stored column gets the same treatment. An empty
    // family still yields LIKE'%' when a later name part is given, and empty fields give an empty
    // text. Under SysExt, "5-123" becomes 5 × 16777216 + 123 = 83886203, while a bare "123" is
    // compared against the low bits through BIN_AND with 16777215. The insurance number keeps only
    // its digits, and the old series XIV becomes 14.
    const struct
    {
        TZFindKind Kind;
        TZFindFields Fields;
        TZFindSysInfo Sys;
        QString Expected;
    } cases[] = {
        {fkFIO, FIO(QStringLiteral("Ив")), Sys, "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'ИВ%'))"},
        {fkFIO, sub, Sys, "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'%ИВ%'))"},
        {fkFIO, FIO({}, QStringLiteral("Иван")), Sys,
         "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'%')AND(REPLACE(UPPER(A.Name),'Ё','Е') LIKE 'ИВАН%'))"},
        {fkFIO, FIO(QStringLiteral("ив"), QStringLiteral("и"), QStringLiteral("Пётр")), Sys,
         "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'ИВ%')AND(REPLACE(UPPER(A.Name),'Ё','Е') LIKE "
         "'И%')AND(REPLACE(UPPER(A.Patronymic),'Ё','Е') LIKE 'ПЕТР%'))"},
        {fkFIO, address, Sys, "((A.SuppInfo CONTAINING 'ул. Лесная'))"},
        {fkFIO, card, Sys, "((MapNumber='АБ12'))"},
        {fkFIO, birth, Sys, "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'ИВ%')AND(A.BirthSDate=12345))"},
        {fkFIO, TZFindFields{}, Sys, ""},
        {fkInsuranceNum, ins, Sys, "(A.InsuranceNum='12345678901')"},
        {fkCD, cd, SysExt, "(A.DBCD=838860800)\r\nAND\r\n(A.CD=83886203)"},
        {fkCD, number, SysExt, "(A.DBCD=838860800)\r\nAND\r\n(BIN_AND(A.CD,16777215)=123)"},
        {fkCD, number, Sys, "(A.DBCD=838860800)\r\nAND\r\n(A.CD=123)"},
        {fkNewPas, newPas, Sys, "(A.NewPasSer1='12')AND(A.NewPasSer2='34')AND(A.NewPasNum=567890)"},
        {fkOldPas, oldPas, Sys, "(A.OldPasSer1=14)AND(A.OldPasSer2='МЮ')AND(A.OldPasNum=123456)"},
        {fkID, id, Sys, "(A.ID='77')"},
        {fkID, TZFindFields{}, Sys, ""},
    };
    for (const auto &c : cases) {
        // The text is checked twice: it must match character for character, and it must call only
        // functions the server's dialect has.
        EXPECT_EQ(ZGetFindCondition(c.Kind, c.Fields, c.Sys), c.Expected) << c.Expected.toStdString();
        EXPECT_EQ(NotOfTheDialect(c.Expected), QStringList()) << c.Expected.toStdString();
    }
}

// Which searches a user without the right to identification data can
// never succeed with: the search then says so.
TEST(PatientSQL, SearchesThatReadIdentificationData)
{
    // A birth date alone does not read identification data. A card number or any name part does.
    TZFindFields birthOnly;
    birthOnly.BirthDate = 20000;
    TZFindFields card;
    card.MapNumber = QStringLiteral("12/25");
    const struct
    {
        TZFindKind kind;
        TZFindFields fields;
        bool reads;
    } cases[] = {
        {fkFIO, FIO(QStringLiteral("Иванов")), true},
        {fkFIO, FIO({}, QStringLiteral("Анна")), true},
        {fkFIO, card, true},
        {fkFIO, birthOnly, false},
        {fkCD, TZFindFields(), false},
        {fkInsuranceNum, TZFindFields(), true},
        {fkNewPas, TZFindFields(), true},
        {fkOldPas, TZFindFields(), true},
        {fkID, TZFindFields(), true},
    };
    // The kind is streamed as the failure message so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(ZFindReadsIdentification(c.kind, c.fields), c.reads) << c.kind;
}

TEST(PatientSQL, MissingOrPartlyFilledFieldsAreInputErrors)
{
    // Returns the field named by the input error, or -1 if the condition was built without one.
    const auto field = [](TZFindKind kind, const TZFindFields &f) {
        try {
            ZGetFindCondition(kind, f, Sys);
        } catch (const EZConditionInput &e) {
            return e.Field;
        }
        return -1;
    };
    // With every field empty, each form reports its own field. The old passport form reports its
    // first series part.
    TZFindFields f;
    EXPECT_EQ(field(fkInsuranceNum, f), TZFindFields::fInsuranceNum);
    EXPECT_EQ(field(fkCD, f), TZFindFields::fCD);
    EXPECT_EQ(field(fkNewPas, f), TZFindFields::fNewPas);
    EXPECT_EQ(field(fkOldPas, f), TZFindFields::fOldPasSer1);
    // A mask with some underscores left is refused, just like an empty one.
    f.InsuranceNum = QStringLiteral("123-45_-___-__");
    EXPECT_EQ(field(fkInsuranceNum, f), TZFindFields::fInsuranceNum);
    f.NewPas = QStringLiteral("12-34-______");
    EXPECT_EQ(field(fkNewPas, f), TZFindFields::fNewPas);
    // IIV is refused as a series, so the error still names the series part.
    f.OldPasSer1 = QStringLiteral("IIV");
    EXPECT_EQ(field(fkOldPas, f), TZFindFields::fOldPasSer1);
    // Once the series is accepted, a number with a space in it is reported against the number
    // field.
    f.OldPasSer1 = QStringLiteral("IV");
    f.OldPasNum = QStringLiteral("12 34");
    EXPECT_EQ(field(fkOldPas, f), TZFindFields::fOldPasNum);
}

TEST(PatientSQL, DuplicateFilters)
{
    // The family must match in full with "=", while the name and patronymic are compared by their
    // first letter only. Ёсипович gives 'Е%', and the second argument becomes NOT (CD=0).
    TZIdCheckFields names = Names(QStringLiteral("Иванов"), QStringLiteral("иван"), QStringLiteral("Ёсипович"));
    EXPECT_EQ(ZGetIdCheckFilter(names, 0),
              "((REPLACE(UPPER(Family),'Ё','Е')='ИВАНОВ')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE "
              "'И%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE 'Е%')) AND NOT (CD=0)");

    TZIdCheckFields all = names;
    all.MapNumber = QStringLiteral("12/25");
    all.OldPasSer1 = QStringLiteral("IV");
    all.OldPasSer2 = QStringLiteral("МЮ");
    all.OldPasNum = QStringLiteral("123456");
    all.NewPas = QStringLiteral("12-34-567890");
    all.InsuranceNum = QStringLiteral("123-456-789-01");
    // Each filled document adds an OR alternative, and CD 77 is excluded. The columns carry no A.
    // prefix here, unlike the search conditions. The old series IV becomes 4.
    EXPECT_EQ(ZGetIdCheckFilter(all, 77),
              "((REPLACE(UPPER(Family),'Ё','Е')='ИВАНОВ')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE "
              "'И%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE 'Е%')OR(MapNumber='12/25')"
              "OR(OldPasSer1=4)AND(OldPasSer2='МЮ')AND(OldPasNum=123456)"
              "OR(NewPasSer1='12')AND(NewPasSer2='34')AND(NewPasNum=567890)OR(InsuranceNum='12345678901')) AND NOT "
              "(CD=77)");

    // Blank masks are not filled; a half-filled passport cannot go in.
    TZIdCheckFields blank = names;
    // Masks with nothing typed count as empty, so the filter is identical to the one built from
    // names alone.
    blank.NewPas = QStringLiteral("__-__-______");
    blank.InsuranceNum = QStringLiteral("___-___-___-__");
    EXPECT_EQ(ZGetIdCheckFilter(blank, 0), ZGetIdCheckFilter(names, 0));
    EXPECT_EQ(NotOfTheDialect(ZGetIdCheckFilter(all, 77)), QStringList());
    // A passport with only its first part typed throws instead of giving a filter.
    blank.NewPas = QStringLiteral("12-__-______");
    EXPECT_THROW(ZGetIdCheckFilter(blank, 0), EZConditionInput);
}

// Names are stored in capitals; a clerk types them in any case, with Ё or
// Е. The duplicate check compares the whole family and the initials, the
// search the prefixes of what was typed.
TEST(PatientSQL, NamesTypedInAnyCaseOrWithYoFindThePatientStoredInCapitals)
{
    const QStringList stored[] = {
        {"КОМАРОВА", "НАТАЛЬЯ", "АЛЕКСАНДРОВНА"}, {"ФЕДОРОВА", "АЛЁНА", "ПЕТРОВНА"},
        {"СЕМЁНОВ", "ПЁТР", "ИВАНОВИЧ"},          {"SMITH", "JOHN", "PAUL"},
        {"КОМАРОВ", "НИКОЛАЙ", "АНДРЕЕВИЧ"},      {"О'БРАЙЕН-ПЕТРОВА", "АННА", "ЮРЬЕВНА"},
    };
    TRegistry registry;
    // The patients get codes 1 to 6 in the order listed, which the expected sets below refer to.
    for (int i = 0; i < int(std::size(stored)); ++i)
        registry.Add(i + 1, {{QStringLiteral("Family"), stored[i][0]},
                             {QStringLiteral("Name"), stored[i][1]},
                             {QStringLiteral("Patronymic"), stored[i][2]}});

    // Duplicates holds the codes the duplicate filter finds, and Found the codes the search finds,
    // both for the same typed name.
    const struct
    {
        QStringList Typed;
        QSet<qint32> Duplicates, Found;
    } cases[] = {
        {{"Комарова", "Наталья", "Александровна"}, {1}, {1}},
        {{"комарова", "наталья", "александровна"}, {1}, {1}},
        {{"КоМаРоВа", "НАТАЛЬЯ", "александровна"}, {1}, {1}},
        // The same family and initials: a possible duplicate, not a match.
        {{"Комарова", "Нина", "Андреевна"}, {1}, {}},
        {{"Комаров", "Николай", "Андреевич"}, {5}, {5}},
        // A family that begins another: the search finds both, the check
        // the whole family only.
        {{"Комаров", "Н", "А"}, {5}, {1, 5}},
        {{"Фёдорова", "Алена", "Петровна"}, {2}, {2}},
        {{"Семенов", "Петр", "иванович"}, {3}, {3}},
        {{"Smith", "john", "Paul"}, {4}, {4}},
        {{"о'брайен-Петрова", "Анна", "Юрьевна"}, {6}, {6}},
        {{"Комаровой", "Наталья", "Александровна"}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.join(' ').toStdString());
        // Passing -1 as the excluded code leaves every stored patient eligible, since codes start
        // at 1. This filter is run with 17 columns instead of the default 18.
        EXPECT_EQ(registry.Found(ZGetIdCheckFilter(Names(c.Typed[0], c.Typed[1], c.Typed[2]), -1), 17), c.Duplicates);
        EXPECT_EQ(registry.Found(ZGetFindCondition(fkFIO, FIO(c.Typed[0], c.Typed[1], c.Typed[2]), Sys)), c.Found);
    }
}

TEST(PatientSQL, HostileTextInEveryTypedFieldIsFoundAsText)
{
    // Each text mixes quotes, comment markers or a statement separator. Each must be stored and
    // then found as plain text.
    const QString hostile[] = {
        QStringLiteral("О'БРАЙЕН"),  QStringLiteral("' OR '1'='1"), QStringLiteral("А'; DELETE FROM Id; --"),
        QStringLiteral("Б/* x */'"), QStringLiteral("В''--"),
    };
    // Where each typed field lands, and the condition it gives.
    const struct
    {
        // The registry column the typed field is compared with. The same column can appear more
        // than once when it is reached through both the search and the duplicate check.
        const char *Column;
        std::function<QString(const QString &)> Condition;
    } fields[] = {
        {"Family", [](const QString &t) { return ZGetFindCondition(fkFIO, FIO(t), Sys); }},
        {"Name", [](const QString &t) { return ZGetFindCondition(fkFIO, FIO({}, t), Sys); }},
        {"Patronymic", [](const QString &t) { return ZGetFindCondition(fkFIO, FIO({}, {}, t), Sys); }},
        {"MapNumber",
         [](const QString &t) {
             // The address and card number are searched through the name form, with the names left
             // empty.
             TZFindFields f;
             f.MapNumber = t;
             return ZGetFindCondition(fkFIO, f, Sys);
         }},
        {"SuppInfo",
         [](const QString &t) {
             TZFindFields f;
             f.Address = t;
             return ZGetFindCondition(fkFIO, f, Sys);
         }},
        {"ID",
         [](const QString &t) {
             TZFindFields f;
             f.ID = t;
             return ZGetFindCondition(fkID, f, Sys);
         }},
        {"OldPasSer2",
         [](const QString &t) {
             TZFindFields f;
             f.OldPasSer1 = QStringLiteral("I");
             f.OldPasSer2 = t;
             f.OldPasNum = QStringLiteral("1");
             return ZGetFindCondition(fkOldPas, f, Sys);
         }},
        {"MapNumber",
         [](const QString &t) {
             // No stored patient is named НЕТ, so only the card-number alternative of the filter
             // can find a row.
             TZIdCheckFields f = Names(QStringLiteral("НЕТ"), QStringLiteral("Н"), QStringLiteral("Н"));
             f.MapNumber = t;
             return ZGetIdCheckFilter(f, -1);
         }},
        {"Family",
         [](const QString &t) {
             // Every stored row has the name ПЕТР ПЕТРОВИЧ, so the hostile family alone decides
             // which row matches.
             return ZGetIdCheckFilter(Names(t, QStringLiteral("ПЕТР"), QStringLiteral("ПЕТРОВИЧ")), -1);
         }},
    };
    for (const auto &field : fields) {
        const QString column = QLatin1String(field.Column);
        // Each field gets a fresh registry, so hostile text stored in one column never meets
        // another field's condition.
        TRegistry registry;
        for (int i = 0; i < int(std::size(hostile)); ++i) {
            QVariant value = hostile[i];
            if (column == QLatin1String("SuppInfo"))
                value = AnsiFromUnicode(hostile[i]); // the packed address is 8-bit text
            else if (column == QLatin1String("OldPasSer2"))
                value = hostile[i].left(2); // the field's mask holds two characters
            // Row i+1 holds the i-th hostile text. The passport series and number are set on every
            // row so the passport condition can match.
            registry.Add(i + 1, {{column, value}, {QStringLiteral("OldPasSer1"), 1}, {QStringLiteral("OldPasNum"), 1}});
        }
        for (int i = 0; i < int(std::size(hostile)); ++i) {
            // The typed text is cut the same way as the stored one, so the two compare equal.
            const QString typed = column == QLatin1String("OldPasSer2") ? hostile[i].left(2) : hostile[i];
            SCOPED_TRACE(column.toStdString() + ": " + typed.toStdString());
            // Exactly one row must match: the hostile text must neither widen the condition nor
            // fail to find its own row.
            EXPECT_EQ(registry.Found(field.Condition(typed)), QSet<qint32>{i + 1});
        }
        // Every row is still there after the hostile conditions have been run, so no condition
        // removed any data.
        EXPECT_EQ(registry.Found(QStringLiteral("(A.CD > 0)")).size(), int(std::size(hostile)));
    }
}
