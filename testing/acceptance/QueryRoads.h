#pragma once
// Steps of the query-list roads that several suites take: a stored
// template chosen into a query-list window, the default fields chosen.
#include "testing/acceptance/CardRoads.h"

class QueryRoads : public CardRoads
{
protected:
    // Chooses the stored template by Space on it: its editor opens for the
    // values; "Выбрать" and Ok take it into the query.
    void ChooseTemplate(QWidget *queryList, const QString &name)
    {
        const QPointer<QAbstractItemView> list = Grids(queryList).value(0);
        const int row = int(ReadGrid(list).Rows.indexOf(QStringList{name}));
        ASSERT_GE(row, 0) << "no template " << name.toStdString();
        ClickCell(list, row, 0);
        Key(Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return ModalWindow() && ModalWindow() != queryList; },
                            QStringLiteral("the template's editor")));
        const QPointer<QWidget> editor = ModalWindow();
        Press(editor, QStringLiteral("Выбрать"));
        Press(editor, QStringLiteral("Ok"));
        WaitBackTo(queryList);
    }

    // "Выбор полей" of the query-list window: the default fields.
    void ChooseDefaultFields(QWidget *queryList, const QString &title)
    {
        Press(queryList, QStringLiteral("Выбор полей"));
        const QPointer<QWidget> choice = WaitWindow(title);
        ASSERT_TRUE(choice);
        Press(choice, QStringLiteral("По умолчанию"));
        Press(choice, QStringLiteral("Ok"));
        WaitBackTo(queryList);
    }

    void WaitBackTo(QWidget *queryList)
    {
        WaitFor([&] { return ModalWindow() == queryList; }, QStringLiteral("the query-list window again"));
    }

    // Diagnoses of the registry made in the year.
    qint64 DiagnosesOf(int year)
    {
        return SqlValue(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE DsSDate BETWEEN ? AND ?"),
                        {RegistryDay(QDate(year, 1, 1)), RegistryDay(QDate(year, 12, 31))})
            .toLongLong();
    }
};
