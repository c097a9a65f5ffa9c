#pragma once
// Steps of the query-list roads that several suites take: a stored
// template chosen into a query-list window, the default fields chosen, the
// list with chosen fields run, the analytic table opened.
#include "testing/acceptance/CardRoads.h"
#include <QGroupBox>
#include <QListWidget>

class QueryRoads : public CardRoads
{
protected:
    // Space on the stored template: its editor, open for the values.
    QPointer<QWidget> OpenTemplate(QWidget *queryList, const QString &name)
    {
        const QPointer<QAbstractItemView> list = Grids(queryList).value(0);
        const int row = int(ReadGrid(list).Rows.indexOf(QStringList{name}));
        if (row < 0) {
            ADD_FAILURE() << "no template " << name.toStdString();
            return {};
        }
        ClickCell(list, row, 0);
        Key(Qt::Key_Space);
        if (!WaitFor([&] { return ModalWindow() && ModalWindow() != queryList; },
                     QStringLiteral("the template's editor")))
            return {};
        return ModalWindow();
    }

    // Chooses the stored template by Space on it: its editor opens for the
    // values; "Выбрать" and Ok take it into the query.
    void ChooseTemplate(QWidget *queryList, const QString &name)
    {
        const QPointer<QWidget> editor = OpenTemplate(queryList, name);
        ASSERT_TRUE(editor);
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

    // The query list with field choice over the stored template with the
    // default fields, run: its list of patients.
    QPointer<QWidget> RunListWithChosenFields(const QString &name)
    {
        OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Запросы-списки (с выбором полей)")});
        const QPointer<QWidget> queryList = WaitWindow(QStringLiteral("ЗАПРОС-СПИСОК (с выбором полей)"));
        if (!queryList)
            return {};
        ChooseTemplate(queryList, name);
        ChooseDefaultFields(queryList, QStringLiteral("Выбор полей"));
        Press(queryList, QStringLiteral("Выполнить"));
        return WaitWindow(QStringLiteral("Список пациентов"));
    }

    // The analytic table over the diagnoses of 2025 (the stored template
    // "Выявленные за год") with the default fields, none laid out yet.
    QPointer<QWidget> OpenAnalyticTable()
    {
        const QString table = QStringLiteral("Аналитические таблицы и диаграммы");
        OpenMenu({QStringLiteral("Отчеты"), table});
        const QPointer<QWidget> params = WaitWindow(table + QStringLiteral(" (ввод параметров)"));
        if (!params)
            return {};
        ChooseTemplate(params, QStringLiteral("Выявленные за год"));
        ChooseDefaultFields(params, QStringLiteral("Выбор полей и показателей аналитической таблицы"));
        Press(params, QStringLiteral("Выполнить"));
        return WaitWindow(table);
    }

    // The field list of an area of the analytic table by its box's caption.
    QPointer<QListWidget> Area(QWidget *table, const QString &caption)
    {
        QPointer<QWidget> w(table);
        return Gui([&] {
            for (QGroupBox *box : w ? w->findChildren<QGroupBox *>() : QList<QGroupBox *>())
                if (box->isVisible() && box->title() == caption)
                    return QPointer<QListWidget>(box->findChild<QListWidget *>());
            return QPointer<QListWidget>();
        });
    }

    QStringList Fields(QListWidget *area)
    {
        QPointer<QListWidget> list(area);
        return Gui([&] {
            QStringList texts;
            for (int i = 0; list && i < list->count(); ++i)
                texts << list->item(i)->text();
            return texts;
        });
    }

    // Diagnoses of the registry made in the year.
    qint64 DiagnosesOf(int year)
    {
        return SqlValue(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE DsSDate BETWEEN ? AND ?"),
                        {RegistryDay(QDate(year, 1, 1)), RegistryDay(QDate(year, 12, 31))})
            .toLongLong();
    }
};
