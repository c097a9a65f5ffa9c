// Query lists as a registry clerk runs them from the patients list: a
// stored template chosen, the list run, and the patients it finds loaded
// into the working list, as many as the registry holds.
#include "testing/acceptance/CardRoads.h"

namespace {

const QString kQueryList = QStringLiteral("ЗАПРОС-СПИСОК");
const QString kTemplate = QStringLiteral("ШАБЛОН ЗАПРОСА-СПИСКА");

class AcceptanceQueries : public CardRoads
{
protected:
    // The query-list window from the patients list.
    QPointer<QWidget> OpenQueryList(QWidget *patients)
    {
        PressTool(patients, QStringLiteral("Запросы-списки"));
        return WaitWindow(kQueryList);
    }

    // Chooses the stored template by Space on it: its editor opens for the
    // values; "Выбрать" and Ok take it into the query.
    void ChooseTemplate(QWidget *queryList, const QString &name)
    {
        const QPointer<QAbstractItemView> list = Grids(queryList).value(0);
        const int row = int(ReadGrid(list).Rows.indexOf(QStringList{name}));
        ASSERT_GE(row, 0) << "no template " << name.toStdString();
        ClickCell(list, row, 0);
        Key(Qt::Key_Space);
        const QPointer<QWidget> editor = WaitWindow(kTemplate);
        ASSERT_TRUE(editor);
        Press(editor, QStringLiteral("Выбрать"));
        Press(editor, QStringLiteral("Ok"));
        WaitFor([&] { return ModalWindow() == queryList; }, QStringLiteral("the query list again"));
    }

    // Distinct patients of the registry whose day column lies in the year.
    qint64 PatientsIn(const QString &table, const QString &column, int year)
    {
        const QString patient = table == QLatin1String("Patient") ? QStringLiteral("CD") : QStringLiteral("PatientCD");
        return SqlValue(QStringLiteral("SELECT COUNT(DISTINCT DBCD || '.' || %1) FROM %2 WHERE %3 BETWEEN ? AND ?")
                            .arg(patient, table, column),
                        {RegistryDay(QDate(year, 1, 1)), RegistryDay(QDate(year, 12, 31))})
            .toLongLong();
    }
};

TEST_F(AcceptanceQueries, EveryStoredTemplateRunsAndLoadsThePatientsItFinds)
{
    struct TCase
    {
        QString name;
        qint64 patients;
    };
    const QList<TCase> cases = {
        {QStringLiteral("Умершие за год"), PatientsIn("Patient", "DeathSDate", 2025)},
        {QStringLiteral("Выявленные за год"), PatientsIn("Ds", "DsSDate", 2025)},
    };
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            ASSERT_GT(c.patients, 0);
            const QPointer<QWidget> queryList = OpenQueryList(patients);
            ASSERT_TRUE(queryList);
            // The window keeps the last query's choice.
            Press(queryList, QStringLiteral("Очистить"));
            ChooseTemplate(queryList, c.name);
            Press(queryList, QStringLiteral("Выполнить"));
            const TMessageText found = WaitMessage();
            EXPECT_TRUE(found.Text.contains(QString::number(c.patients))) << found.Text.toStdString();
            Key(Qt::Key_Return);
            EXPECT_TRUE(WaitClosed(kQueryList));
            EXPECT_TRUE(WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.size() == c.patients; },
                                QStringLiteral("%1 patients in the list").arg(c.patients)));
        }
    });
}

} // namespace
