// Query lists as a registry clerk runs them: from the patients list a
// stored template chosen, the list run, and the patients it finds loaded
// into the working list, as many as the registry holds; from the report
// menu the list with chosen fields and the card of one of its rows, and the
// drug report with its progress; the numbers of the chosen templates, the
// summary's measure, and the search keys of a template's editor.
#include "testing/acceptance/QueryRoads.h"
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTextEdit>

namespace {

const QString kQueryList = QStringLiteral("ЗАПРОС-СПИСОК");

class AcceptanceQueries : public QueryRoads
{
protected:
    // The query-list window from the patients list.
    QPointer<QWidget> OpenQueryList(QWidget *patients)
    {
        PressTool(patients, QStringLiteral("Запросы-списки"));
        return WaitWindow(kQueryList);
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

// The analytic table's query names its chosen templates by the numbers a
// formula takes, also once the formula is chosen, and its summary names the
// measure between the templates and the fields.
TEST_F(AcceptanceQueries, TheChosenTemplatesShowTheirNumbersAndTheSummaryTheMeasure)
{
    const QStringList names = {QStringLiteral("Умершие за год"), QStringLiteral("Выявленные за год")};
    QStringList ids;
    for (const QVariantList &row :
         Sql(QStringLiteral("SELECT ID FROM QUERIES WHERE Name IN (?, ?) ORDER BY CD"), {names[0], names[1]}))
        ids << row.value(0).toString().trimmed();
    ASSERT_EQ(ids.size(), 2);
    const QString title = QStringLiteral("Аналитические таблицы и диаграммы");
    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Отчеты"), title});
        const QPointer<QWidget> params = WaitWindow(title + QStringLiteral(" (ввод параметров)"));
        ASSERT_TRUE(params);
        for (const QString &name : names)
            ChooseTemplate(params, name);
        const auto chosen = [&] {
            for (const QString &label : Labels(params))
                if (label.startsWith(ids.join(QStringLiteral(", ")) + QStringLiteral(" (")))
                    return label;
            return QString();
        };
        EXPECT_FALSE(chosen().isEmpty()) << Labels(params).join(QLatin1Char('|')).toStdString();
        Press(params, QStringLiteral("условию, заданному формулой"));
        EXPECT_FALSE(chosen().isEmpty()) << Labels(params).join(QLatin1Char('|')).toStdString();

        const QStringList summary = Gui([&] {
            auto *edit = params->findChild<QTextEdit *>();
            return edit ? edit->toPlainText().split(QLatin1Char('\n')) : QStringList();
        });
        const qsizetype templates = summary.indexOf(QStringLiteral("Шаблоны запросов"));
        const qsizetype measure = summary.indexOf(QStringLiteral("Показатели"));
        const qsizetype fields = summary.indexOf(QStringLiteral("Поля"));
        EXPECT_TRUE(templates == 0 && templates < measure && measure < fields)
            << summary.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(summary.value(measure + 1), QStringLiteral("   Количество диагнозов"));
        Press(params, QStringLiteral("Выход"));
        EXPECT_TRUE(WaitClosed(title + QStringLiteral(" (ввод параметров)")));
    });
}

// The template's editor opened from a query names the search keys in its
// status line, and they search its tree: Ctrl+F finds an item, F3 finds it
// again from the top.
TEST_F(AcceptanceQueries, TheTemplateEditorOfAQuerySearchesByCtrlFAndF3)
{
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> queryList = OpenQueryList(patients);
        ASSERT_TRUE(queryList);
        const QPointer<QWidget> editor = OpenTemplate(queryList, QStringLiteral("Умершие за год"));
        ASSERT_TRUE(editor);
        const QStringList labels = Labels(editor);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString &label) {
            return label.contains(QStringLiteral("Ctrl+F - поиск  F3 - продолжить поиск"));
        })) << labels.join(QLatin1Char('|')).toStdString();

        const QPointer<QAbstractItemView> tree = Grids(editor).value(0);
        ASSERT_TRUE(tree);
        // The template's item under its section; the search looks for its
        // last word from the section.
        const QString item = Gui([&] {
            const QModelIndex section = tree->model()->index(0, 0);
            return tree->model()->index(0, 0, section).data().toString();
        });
        const QString word = item.section(QLatin1Char(' '), -1);
        ASSERT_FALSE(word.isEmpty());
        const auto current = [&] { return Gui([&] { return tree->currentIndex().data().toString(); }); };
        ClickCell(tree, 0, 0);
        ASSERT_FALSE(current().contains(word)) << current().toStdString();
        Key(Qt::Key_F, Qt::ControlModifier);
        const QPointer<QWidget> find = WaitWindow(QStringLiteral("ПОИСК"));
        ASSERT_TRUE(find);
        TypeInto(find, QStringLiteral("Найти:"), word);
        Press(find, QStringLiteral("Искать"));
        WaitClosed(QStringLiteral("ПОИСК"));
        EXPECT_TRUE(current().contains(word)) << current().toStdString();
        ClickCell(tree, 0, 0);
        Key(Qt::Key_F3);
        EXPECT_TRUE(WaitFor([&] { return current().contains(word); }, QStringLiteral("F3 finding ") + word))
            << current().toStdString();
        Press(editor, QStringLiteral("Отмена"));
        WaitFor([&] { return ModalWindow() == queryList; }, QStringLiteral("the query-list window again"));
        Press(queryList, QStringLiteral("Выход"));
        EXPECT_TRUE(WaitClosed(kQueryList));
    });
}

// What the labels of a window's status bar painted, in order: the text
// a user saw flash by while the program was busy.
class TPaintedTexts : public QObject
{
public:
    QStringList Texts;

    void Watch(QWidget *window)
    {
        for (QLabel *label : window->findChild<QStatusBar *>()->findChildren<QLabel *>())
            label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *label = qobject_cast<QLabel *>(watched); label && !label->text().isEmpty())
                Texts << label->text();
        return false;
    }
};

TEST_F(AcceptanceQueries, TheListWithChosenFieldsShowsItsRowsAndPrintsTheCardOfTheCurrentRow)
{
    const qint64 diagnoses = DiagnosesOf(2025);
    QStringList districts;
    for (const QVariantList &row : Sql(QStringLiteral("SELECT Name FROM AREA")))
        districts << row.value(0).toString();
    RunLoggedIn([&] {
        const QPointer<QWidget> result = RunListWithChosenFields(QStringLiteral("Выявленные за год"));
        ASSERT_TRUE(result);
        const TGridText rows = ReadGrid(Grids(result).value(0));
        EXPECT_EQ(rows.Rows.size(), diagnoses);
        EXPECT_TRUE(Labels(result).contains(QStringLiteral("Записей: %1").arg(diagnoses)));
        const int district = rows.Column(QStringLiteral("Район"));
        ASSERT_GE(district, 0) << rows.Headers.join(QLatin1Char('|')).toStdString();
        for (const QStringList &row : rows.Rows)
            EXPECT_TRUE(districts.contains(row.value(district))) << row.join(QLatin1Char('|')).toStdString();

        ASSERT_GE(rows.Rows.size(), 2);
        const QString family = rows.Rows[1].value(0).section(QLatin1Char(' '), 0, 0);
        ClickCell(Grids(result).value(0), 1, 0);
        Press(result, QStringLiteral("Регистрационная карта пациента"));
        const QPointer<QWidget> format = WaitWindow(QStringLiteral("Формат РК"));
        ASSERT_TRUE(format);
        Press(format, QStringLiteral("Текстовый документ"));
        Press(format, QStringLiteral("Выполнить"));
        const QPointer<QWidget> card = WaitWindow(QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА"));
        ASSERT_TRUE(card);
        const QString text = Gui([&] {
            auto *edit = card->findChild<QTextEdit *>();
            return edit ? edit->toPlainText() : QString();
        });
        EXPECT_TRUE(text.contains(family, Qt::CaseInsensitive))
            << family.toStdString() << " in " << text.left(300).toStdString();
        Press(card, QStringLiteral("Выход"));
        EXPECT_TRUE(WaitClosed(QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА")));
    });
}

// An analytic table run and closed first leaves the list with chosen fields
// filling every column it shows.
TEST_F(AcceptanceQueries, TheListWithChosenFieldsAfterAnAnalyticTableFillsEveryColumn)
{
    const QString tableParams = QStringLiteral("Аналитические таблицы и диаграммы (ввод параметров)");
    RunLoggedIn([&] {
        const QPointer<QWidget> table = OpenAnalyticTable();
        ASSERT_TRUE(table);
        // Its parameters' window comes back when the table is closed.
        CloseBox(table);
        const QPointer<QWidget> params = WaitWindow(tableParams);
        ASSERT_TRUE(params);
        CloseBox(params);
        ASSERT_TRUE(WaitClosed(tableParams));

        const QPointer<QWidget> result = RunListWithChosenFields(QStringLiteral("Умершие за год"));
        ASSERT_TRUE(result);
        const TGridText rows = ReadGrid(Grids(result).value(0));
        ASSERT_FALSE(rows.Rows.isEmpty());
        ASSERT_GT(rows.Headers.size(), 2) << rows.Headers.join(QLatin1Char('|')).toStdString();
        int empty = 0;
        for (const QStringList &row : rows.Rows)
            for (int column = 0; column < rows.Headers.size(); ++column)
                empty += row.value(column).trimmed().isEmpty() ? 1 : 0;
        EXPECT_EQ(empty, 0) << rows.Headers.join(QLatin1Char('|')).toStdString() << " / "
                            << rows.Rows.first().join(QLatin1Char('|')).toStdString();
        CloseBox(result);
        EXPECT_TRUE(WaitClosed(QStringLiteral("Список пациентов")));
    });
}

// The drug report says in the form's status bar that it is being made and
// counts its records there while the reports library prints them, and the
// preview shows the report.
TEST_F(AcceptanceQueries, TheDrugReportShowsItsProgressWhileItPrints)
{
    TPaintedTexts painted;
    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Препараты"),
                  QStringLiteral("Препараты, использованные при лечении")});
        const QPointer<QWidget> form =
            WaitWindow(QStringLiteral("Параметры отчета \"Препараты, использованные при лечении\""));
        ASSERT_TRUE(form);
        ChooseTemplate(form, QStringLiteral("Выявленные за год"));
        Gui([&] { painted.Watch(form); });
        Press(form, QStringLiteral("Выполнить"));
        const QPointer<QWidget> preview = WaitWindow(QStringLiteral("Препараты, использованные при лечении"));
        ASSERT_TRUE(preview);
        const QStringList texts = Gui([&] { return painted.Texts; });
        const bool counted = std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.toInt() > 0; });
        EXPECT_TRUE(counted) << texts.join(QLatin1String(" / ")).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Выполняется формирование отчета")))
            << texts.join(QLatin1String(" / ")).toStdString();
        Key(Qt::Key_Escape);
        EXPECT_TRUE(WaitClosed(QStringLiteral("Препараты, использованные при лечении")));
        // The form stays open for the next report, its status cleared.
        EXPECT_TRUE(WaitFor([&] { return StatusText(form).isEmpty(); }, QStringLiteral("the status cleared")));
    });
}

} // namespace
