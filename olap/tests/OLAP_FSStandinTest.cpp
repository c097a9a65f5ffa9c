// The analytic table against a real stand-in server with demo patients,
// built as the query-list form runs it from the field tree's choice: its
// cells are the counts SQLite makes, over all patients and over those a
// stored query-list template selects.
#include "OLAPStandin.h"
#include "StoredTemplates.h"
#include "foundation/TZVocabulary.h"
#include "olap/OLAP.h"
#include "olap/OLAP_FS.h"
#include "olap/ZOLAP_Const.h"
#include "olap/ZOLAP_FieldTree.h"
#include "olap/ZRunOLAP.h"
#include "olap/ZScriptLoad.h"
#include "queries_reports/QLT.h"
#include "queries_reports/QT_Load.h"
#include "testing/QueryTemplates.h"
#include <QCheckBox>

namespace {

using FieldChoiceStandin = OLAPUserStandin;

TEST_F(FieldChoiceStandin, TableFromTheTreesChoiceHasTheCountsOfSqlite)
{
    // The run has no owning form here, so the table is run directly, as the field tree's choice
    // starts it.
    TZOLAP_Run run(Session(), services, nullptr, &dm);
    TZOLAP_FieldChoice &choice = run.FieldChoice(5)->Choice();
    // Streaming the code into the assertion names the field whose choice failed.
    for (int cd : {SexCode, DsYearCode, TopCode, AgeGroupCode})
        ASSERT_TRUE(choice.Choose(cd)) << cd;
    TZOLAP_FS_SET expected;
    for (int cd : {SexCode, DsYearCode, TopCode, AgeGroupCode})
        expected.Include(cd);
    // The chosen set must be exactly these four codes, with nothing added beside them.
    EXPECT_EQ(choice.ChosenSet(), expected);

    // Sums every cell shown, so it can be compared with the total diagnosis count once the run
    // returns.
    qint64 checked = 0;
    // Replacing ShowModal keeps any real dialog from opening: the lambda checks the table while
    // the form exists, then reports the form as accepted.
    run.ShowModal = [&](QDialog *form) {
        TZOLAP_Table &table = static_cast<TfrmOLAP *>(form)->Table();
        TZPivotLayout layout = table.DefaultLayout();
        // Only sex and diagnosis year go on the axes, so each cell adds up the top and age group
        // fields that stay off them.
        layout.RowFields = {"Z_Sex"};
        layout.ColumnFields = {"Z_DS_Year"};
        table.Apply(layout);
        const TZPivot &pivot = table.Pivot();
        // Node 0 of each axis is its root, and its children are the single values of that field.
        for (int sexNode : pivot.RowNodes().at(0).Children)
            for (int yearNode : pivot.ColumnNodes().at(0).Children) {
                const QVariant sex = pivot.RowNodes().at(sexNode).Value;
                const QVariant dsYear = pivot.ColumnNodes().at(yearNode).Value;
                // The year is counted in days from 1960-04-15; a null date, or one at or below
                // -32767, becomes year -1, so undated diagnoses still have a column to compare.
                EXPECT_EQ(pivot.Value(sexNode, yearNode, 0).toLongLong(),
                          Stored("SELECT COUNT(*) FROM Ds AS D JOIN Patient AS P ON P.DBCD = D.DBCD AND P.CD = "
                                 "D.PatientCD WHERE P.Sex = ? AND IIF(D.DsSDate IS NULL OR D.DsSDate <= -32767, -1, "
                                 "CAST(strftime('%Y', julianday('1960-04-15') + D.DsSDate) AS INTEGER)) = ?",
                                 {sex, dsYear})
                              .toLongLong());
                checked += pivot.Value(sexNode, yearNode, 0).toLongLong();
            }
        return int(QDialog::Accepted);
    };
    const TZValueResult<TZFieldQueryRun> shown = run.Run(5, "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A");
    ASSERT_TRUE(shown.HasValue());
    EXPECT_EQ(shown.Value(), TZFieldQueryRun::Shown);
    // If the sum equals the number of Ds rows, each diagnosis fell in exactly one sex-and-year
    // cell and none was lost or counted twice.
    EXPECT_EQ(checked, Stored("SELECT COUNT(*) FROM Ds").toLongLong());
}

// Each run opens a window of its own, as the query-list form runs tables:
// the incidence table offers the mean and the median age over its age
// group, and a survival table run next with the same age group does not
// (its rows hold no cases to age).
TEST_F(FieldChoiceStandin, OnlyTheRateTablesOfferTheMeanAndMedianAge)
{
    TZOLAP_Run run(Session(), services, nullptr, &dm);
    TZOLAP_FieldChoice &choice = run.FieldChoice(ZOLAP_QT_Table)->Choice();
    QList<bool> offered;
    run.ShowModal = [&](QDialog *form) {
        auto *table = static_cast<TfrmOLAP *>(form);
        // Both cubes carry the age group, so a difference in what is offered cannot come from a
        // missing field.
        EXPECT_TRUE(table->Table().Cube().FieldByName(QStringLiteral("Z_AgeGroup")));
        // Records true only when both the mean and the median age boxes are enabled.
        offered << (table->MeasureBox(miAverageAge)->isEnabled() && table->MeasureBox(miMedianAge)->isEnabled());
        return int(QDialog::Accepted);
    };
    // The order sets the expected list: the rate table first, then the survival table.
    for (const TZOLAP_RateTp rate : {rtDsCount_StatRate, rtVPK}) {
        SCOPED_TRACE(ZGet_RateTpCaption(rate).toStdString());
        ASSERT_TRUE(choice.SetZRateTp(rate));
        // Switching the table type must keep the age group chosen, or the two runs would not be
        // compared on the same field.
        EXPECT_TRUE(choice.Chosen().contains(AgeGroupCode));
        const TZValueResult<TZFieldQueryRun> shown = run.Run(ZOLAP_QT_Table, AllPatients);
        ASSERT_TRUE(shown.HasValue());
        EXPECT_EQ(shown.Value(), TZFieldQueryRun::Shown);
    }
    EXPECT_EQ(offered, (QList<bool>{true, false}));
}

// The user reference of the query-list templates.
constexpr qint32 QueryListRef = 11;

TEST_F(FieldChoiceStandin, QueryListFormBuildsTheTableOfTheDiagnosesItsTemplateFinds)
{
    const int year = MiddleDiagnosisYear();
    TTemplates templates;
    StoreQueryListTemplate(QStringLiteral("Органы пищеварения"), templates.Digestive(year));
    // Reads the templates stored under the query-list reference, which the form is given as its
    // template target.
    TStoredTemplates stored(Session().AppServer, QueryListRef);
    TfrmQLT editor;
    editor.SetQueryTmp(&templates.tmp);
    TfrmQT_Load form(Session(), templates.tmp, &editor);
    form.Targets.Templates = [&](quint8) { return stored.Ref(); };
    // Stands in for the template editor's dialog: it marks the editor checked and returns OK, as a
    // user accepting it would.
    form.ShowModalHiding = [&](QDialog *) {
        editor.SetZIsChecked(true);
        return int(mrOk);
    };
    TZOLAP_Run run(Session(), services, &form, &dm);
    // Binding to the form's targets lets the form's choice of a template start this run.
    run.Bind(form.Targets);
    form.Load_QT_Type(ZOLAP_QT_Table);
    form.ZVocListQT->Voc().SetSelected(2);
    form.ZChooseSelected();
    for (int cd : {SexCode, DsYearCode})
        ASSERT_TRUE(run.FieldChoice(ZOLAP_QT_Table)->Choice().Choose(cd)) << cd;

    QMap<QPair<int, int>, qint64> cells;
    run.ShowModal = [&](QDialog *shown) {
        auto *table = qobject_cast<TfrmOLAP *>(shown);
        EXPECT_NE(table, nullptr);
        // Returning early keeps the code below from using a null form.
        if (!table)
            return int(QDialog::Rejected);
        table->MoveField("Z_Sex", "rows");
        table->MoveField("Z_DS_Year", "columns");
        const TZPivot &pivot = table->Table().Pivot();
        for (int sex : pivot.RowNodes().at(0).Children)
            for (int dsYear : pivot.ColumnNodes().at(0).Children)
                cells.insert({pivot.RowNodes().at(sex).Value.toInt(), pivot.ColumnNodes().at(dsYear).Value.toInt()},
                             pivot.Value(sex, dsYear, 0).toLongLong());
        return int(QDialog::Accepted);
    };
    form.Execute();
    // Gtest only builds the streamed message when the check fails, so first() is reached only when
    // there are messages.
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();

    QMap<QPair<int, int>, qint64> direct;
    TVmSrDatabase db;
    db.Open(standin->DbFile());
    // Counts the year's diagnoses of tops 1600 to 2099 by sex, the same selection the stored
    // template makes.
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT P.Sex, COUNT(*) FROM Ds AS C JOIN Patient AS P "
                                                 "ON P.DBCD = C.DBCD AND P.CD = C.PatientCD "
                                                 "WHERE C.Top BETWEEN 1600 AND 2099 AND C.DsSDate BETWEEN %1 AND %2 "
                                                 "GROUP BY P.Sex")
                                      .arg(DayOf(year, 1, 1))
                                      .arg(DayOf(year, 12, 31)));
    while (query.Step())
        direct.insert({query.Value(0).toInt(), year}, query.Value(1).toLongLong());
    // An empty result would let the equality pass with an empty table too.
    ASSERT_FALSE(direct.isEmpty());
    // Exact equality also proves the table has no column for any other year.
    EXPECT_EQ(cells, direct);
}

} // namespace
