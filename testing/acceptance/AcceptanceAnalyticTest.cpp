// The analytic table as a registry analyst builds it: a stored query
// template and the default fields chosen, the table computed, fields dragged
// with the mouse into its rows and columns; the total it shows is the
// registry's count, and the chart draws it.
#include "testing/acceptance/QueryRoads.h"
#include <QAbstractButton>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>

namespace {

class AcceptanceAnalytic : public QueryRoads
{
protected:
    // Drags the field's item from one area onto another with the mouse.
    void DragField(QListWidget *from, const QString &field, QListWidget *to)
    {
        QPointer<QListWidget> source(from), target(to);
        const QRect item = Gui([&] {
            const QList<QListWidgetItem *> found = source->findItems(field, Qt::MatchExactly);
            return found.isEmpty() ? QRect() : source->visualItemRect(found.first());
        });
        ASSERT_TRUE(item.isValid()) << "no field " << field.toStdString();
        Drag(Gui([&] { return QPointer<QWidget>(source->viewport()); }), item.center(),
             Gui([&] { return QPointer<QWidget>(target->viewport()); }));
        WaitFor([&] { return Fields(target).contains(field); }, QStringLiteral("the field %1 moved").arg(field));
    }
};

TEST_F(AcceptanceAnalytic, FieldsDraggedIntoRowsAndColumnsGiveTheRegistrysTotalAndItsChart)
{
    const qint64 diagnoses = DiagnosesOf(2025);
    ASSERT_GT(diagnoses, 0);
    RunLoggedIn([&] {
        const QPointer<QWidget> table = OpenAnalyticTable();
        ASSERT_TRUE(table);
        const QPointer<QListWidget> fields = Area(table, QStringLiteral("Поля"));
        const QPointer<QListWidget> rows = Area(table, QStringLiteral("Строки"));
        const QPointer<QListWidget> columns = Area(table, QStringLiteral("Столбцы"));
        ASSERT_TRUE(fields && rows && columns);
        const QString region = QStringLiteral("Регион"), sex = QStringLiteral("Пол");
        const QString year = QStringLiteral("Год установления диагноза");
        DragField(fields, region, rows);
        DragField(fields, sex, rows);
        DragField(fields, year, columns);
        EXPECT_EQ(Fields(rows), (QStringList{region, sex}));
        EXPECT_EQ(Fields(columns), QStringList{year});

        const TGridText grid = ReadGrid(Grids(table).value(0));
        EXPECT_EQ(grid.Headers, (QStringList{QStringLiteral("2025"), QStringLiteral("Итого")}));
        ASSERT_FALSE(grid.Rows.isEmpty());
        EXPECT_EQ(grid.Rows.last().last(), QString::number(diagnoses));

        ChooseTab(table, QStringLiteral("Диаграмма"));
        const QStringList legend = Gui([&] {
            QStringList labels;
            if (auto *view = table->findChild<QChartView *>())
                for (QLegendMarker *marker : view->chart()->legend()->markers())
                    labels << marker->label();
            return labels;
        });
        EXPECT_FALSE(legend.isEmpty());
        for (const QString &label : legend)
            EXPECT_FALSE(label.trimmed().isEmpty()) << legend.join(QLatin1Char('|')).toStdString();
    });
}

// The ready layout of the structure by site puts the sites into the rows,
// the region into the columns: one row per site found, and the registry's
// total.
TEST_F(AcceptanceAnalytic, TheReadyLayoutOfTheStructureBySiteShowsEverySite)
{
    const qint64 diagnoses = DiagnosesOf(2025);
    const qint64 sites =
        SqlValue(QStringLiteral("SELECT COUNT(DISTINCT Top / 100) FROM Ds WHERE DsSDate BETWEEN ? AND ?"),
                 {RegistryDay(QDate(2025, 1, 1)), RegistryDay(QDate(2025, 12, 31))})
            .toLongLong();
    ASSERT_GT(sites, 1);
    RunLoggedIn([&] {
        const QPointer<QWidget> table = OpenAnalyticTable();
        ASSERT_TRUE(table);
        PressTool(table, QStringLiteral("Примеры шаблонов аналитических кросс-таблиц"));
        ChooseFromMenu({QStringLiteral("Структура заболеваемости ЗНО по топографии"), QStringLiteral("По регионам")});
        const QPointer<QAbstractItemView> grid = Grids(table).value(0);
        WaitFor([&] { return ReadGrid(grid).Rows.size() > 1; }, QStringLiteral("the sites in the rows"));
        const TGridText shown = ReadGrid(grid);
        EXPECT_EQ(shown.Rows.size(), sites + 1);
        ASSERT_FALSE(shown.Rows.isEmpty());
        EXPECT_EQ(shown.Rows.last().last(), QString::number(diagnoses));
    });
}

} // namespace
