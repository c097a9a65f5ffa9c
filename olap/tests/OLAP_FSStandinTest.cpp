// The analytic table against a real stand-in server with demo patients,
// built as the query-list form runs it from the field tree's choice: its
// cells are the counts SQLite makes.
#include "olap/OLAP.h"
#include "olap/OLAP_FS.h"
#include "olap/ZRunOLAP.h"
#include "olap/_DM_OLAP.h"
#include "session/ZSessionData.h"
#include "testing/ClientModel.h"
#include "testing/StandinSession.h"

namespace {

constexpr int SexCode = 5;
constexpr int DsYearCode = 28;
constexpr int TopCode = 33;
constexpr int AgeGroupCode = 32;

class FieldChoiceStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }

    void SetUp() override
    {
        StandinSession::SetUp();
        LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
        user = std::make_unique<TClientUser>(ZAppServer);
        ZUserInfo = &user->user;
    }
    void TearDown() override
    {
        ZUserInfo = nullptr;
        StandinSession::TearDown();
    }

    std::unique_ptr<TClientUser> user;
    T_dmOLAP dm;
};

TEST_F(FieldChoiceStandin, TableFromTheTreesChoiceHasTheCountsOfSqlite)
{
    TZOLAP_Run run(nullptr, &dm);
    TZOLAP_FieldChoice &choice = run.FieldChoice(5)->Choice();
    for (int cd : {SexCode, DsYearCode, TopCode, AgeGroupCode})
        ASSERT_TRUE(choice.Choose(cd)) << cd;
    TZOLAP_FS_SET expected;
    for (int cd : {SexCode, DsYearCode, TopCode, AgeGroupCode})
        expected.Include(cd);
    EXPECT_EQ(choice.ChosenSet(), expected);

    qint64 checked = 0;
    run.ShowModal = [&](QDialog *form) {
        TZOLAP_Table &table = static_cast<TfrmOLAP *>(form)->Table();
        TZPivotLayout layout = table.DefaultLayout();
        layout.RowFields = {"Z_Sex"};
        layout.ColumnFields = {"Z_DS_Year"};
        table.Apply(layout);
        const TZPivot &pivot = table.Pivot();
        for (int sexNode : pivot.RowNodes().at(0).Children)
            for (int yearNode : pivot.ColumnNodes().at(0).Children) {
                const QVariant sex = pivot.RowNodes().at(sexNode).Value;
                const QVariant dsYear = pivot.ColumnNodes().at(yearNode).Value;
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
    QString error;
    ASSERT_EQ(run.Run(5, "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A", error), 0) << error.toStdString();
    EXPECT_EQ(checked, Stored("SELECT COUNT(*) FROM Ds").toLongLong());
}

} // namespace
