// The stored query templates of a new registry are the program's own: each
// holds exactly what the template writer makes of its conditions over the
// client's query catalogue, loads through the template reader, and counts
// on the server the patients that SQL counts for the same conditions.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "programs/client/ZQueryLists.h"
#include "programs/tests/ClientFixture.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryListModel.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZQLoader.h"
#include <QDate>
#include <functional>

namespace {

class SeedTemplates : public ClientStandin
{
protected:
    // Seeding 300 demo patients gives the query lists patients to find, which the later EXPECT_GT
    // checks require.
    QStringList InitArgs() const override { return {"--demo-patients", "300"}; }

    QVariant Stored(const QString &sql, const QVariantList &binds = {}) { return standin->Stored(sql, binds); }
};

SDate Day(int year, int month, int day)
{
    // The value starts as ZNullSDate so that it is defined before the conversion writes into it.
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(year, month, day), value);
    return value;
}

} // namespace

TEST_F(SeedTemplates, StoredQueryTemplatesAreWrittenByTheProgramAndCount)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TZQueryTmp &tmp = client->QueryLists->QueryTmp();
    const TZQLoader &loader = client->QueryLists->Loader();
    const auto dates = [&](const char *id) {
        // Criteria are looked up by their id in the loader's catalogue of the client's queries.
        auto *criterion = dynamic_cast<TZID_QT_Interval_SDate *>(loader.ItemOfId(id));
        EXPECT_NE(criterion, nullptr) << id;
        return criterion;
    };
    const SDate from = Day(2025, 1, 1), to = Day(2025, 12, 31);
    // year is the range text for 2025, with both bounds as SDate numbers; noDay takes the column
    // name and matches rows whose date is -32767 or NULL.
    const QString year = QStringLiteral(" BETWEEN %1 AND %2").arg(from).arg(to);
    const QString noDay = QStringLiteral(" IN (-32767) OR %1 IS NULL");
    const struct
    {
        const char *Table;
        qint32 CD;
        quint8 Kind;
        std::function<void()> Conditions;
        QString Patients; // the SQL count of the patients it finds
    } templates[] = {
        {"QUERIES", 2, qtQueryList, [&] { dates("B.14")->Load(true, false, from, to); },
         QStringLiteral("SELECT COUNT(*) FROM Patient WHERE DeathSDate") + year},
        {"QUERIES", 3, qtQueryList, [&] { dates("C.01")->Load(true, false, from, to); },
         QStringLiteral("SELECT COUNT(DISTINCT PatientCD) FROM Ds WHERE DsSDate") + year},
        {"QUERIES_TEST", 2, qtQueryTest, [&] { dates("C.01")->Load(true, true, QVariant(), QVariant()); },
         QStringLiteral("SELECT COUNT(DISTINCT PatientCD) FROM Ds WHERE DsSDate") + noDay.arg("DsSDate")},
        {"QUERIES_TEST", 3, qtQueryTest, [&] { dates("B.19")->Load(true, true, QVariant(), QVariant()); },
         QStringLiteral("SELECT COUNT(*) FROM Patient WHERE NextObsSDate") + noDay.arg("NextObsSDate")},
    };
    // Each row names a stored template by table and CD, gives its kind and a lambda that sets its
    // conditions, and gives the SQL that counts the same patients.
    for (const auto &t : templates) {
        SCOPED_TRACE(std::string(t.Table) + " " + std::to_string(t.CD));
        tmp.LoadZVocFromMainZVoc();
        // Reloading the vocabulary and clearing the data keeps the previous row's conditions out
        // of this template's written bytes.
        tmp.ClearData();
        t.Conditions();
        tmp.LoadCheckedObjects(false);
        const QByteArray written = tmp.GetDataAsString();
        const QByteArray stored =
            Stored(QStringLiteral("SELECT DataVL FROM %1 WHERE CD = ?").arg(QLatin1String(t.Table)), {t.CD})
                .toByteArray();
        // On a mismatch the written bytes are printed as a hex literal; the count is then skipped,
        // since it would run a template other than the stored one.
        EXPECT_EQ(stored, written) << "written: X'" << written.toHex().toUpper().constData() << "'";
        if (stored != written)
            continue;
        EXPECT_NO_THROW(tmp.LoadFromString(stored));

        const QString id =
            Stored(QStringLiteral("SELECT ID FROM %1 WHERE CD = ?").arg(QLatin1String(t.Table)), {t.CD}).toString();
        const QList<TZQLTemplate> chosen{{id, stored}};
        TZQueryListModel model(tmp);
        model.Load_QT_Type(t.Kind, false);
        model.Recount(chosen);
        // A focus of None means the prepared query raises no problem to send the user back to.
        ASSERT_EQ(model.ZPrepareQuery(chosen, true, false).Focus, TZQLFocus::None);
        model.ZCalcQuery(session.AppServer);
        EXPECT_EQ(model.ZResult(), 0) << model.ZErrorMessage().toStdString();
        const qint64 expected = Stored(t.Patients).toLongLong();
        EXPECT_EQ(model.ZCalcResult(), expected);
        if (t.Kind == qtQueryList) {
            // Only the query lists must find someone; a test template's empty-date condition may
            // count zero.
            EXPECT_GT(expected, 0);
        }
    }

    // The formula over both query lists: written as the formula list writes
    // it, and counted as the patients in both.
    const QString formula = QStringLiteral("2 and 3");
    // The formula is stored as the row with Tp = 2, and its text "2 and 3" names the CDs of the
    // two query lists.
    const QByteArray stored = Stored(QStringLiteral("SELECT DataVL FROM QUERIES WHERE Tp = 2")).toByteArray();
    EXPECT_EQ(stored, ZFormulaToDataVL(formula, QByteArray()))
        << "written: X'" << ZFormulaToDataVL(formula, QByteArray()).toHex().toUpper().constData() << "'";
    EXPECT_EQ(UnicodeFromAnsi(ZFormulaOfDataVL(stored)), formula);
    QList<TZQLTemplate> both;
    for (const qint32 cd : {2, 3})
        both.append({Stored(QStringLiteral("SELECT ID FROM QUERIES WHERE CD = ?"), {cd}).toString(),
                     Stored(QStringLiteral("SELECT DataVL FROM QUERIES WHERE CD = ?"), {cd}).toByteArray()});
    TZQueryListModel model(tmp);
    model.Load_QT_Type(qtQueryList, false);
    model.LoadFormula(formula, qcFormula, both);
    ASSERT_EQ(model.ZPrepareQuery(both, true, false).Focus, TZQLFocus::None);
    model.ZCalcQuery(session.AppServer);
    EXPECT_EQ(model.ZResult(), 0) << model.ZErrorMessage().toStdString();
    // The expected count is the patients who died in 2025 and also have a diagnosis dated in 2025,
    // the intersection of templates 2 and 3.
    const qint64 expected = Stored(QStringLiteral("SELECT COUNT(*) FROM Patient p WHERE DeathSDate") + year
                                   + QStringLiteral(" AND EXISTS (SELECT 1 FROM Ds d WHERE d.PatientCD = p.CD AND "
                                                    "d.DsSDate")
                                   + year + ")")
                                .toLongLong();
    EXPECT_GT(expected, 0);
    EXPECT_EQ(model.ZCalcResult(), expected);
    // No message box may appear during the whole test.
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
}
