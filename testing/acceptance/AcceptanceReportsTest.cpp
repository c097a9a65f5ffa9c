// The report dialogs of the report menu and its sub-menus as a user meets
// them: each closes by Esc, by "Выход" and by its close box right after it
// opens, with nothing typed and no question asked, and the program goes on.
#include "testing/Acceptance.h"
#include <QAbstractButton>

namespace {

using AcceptanceReports = AcceptanceTest;

// The top-level menu name that starts every path returned by ReportDialogs.
const QString kReports = QStringLiteral("Отчеты");

// One dialog to reach: the menu items clicked in order, and the window title that WaitWindow and
// WaitClosed look for.
struct TReportDialog
{
    QStringList menu;
    QString title;
};

// Every dialog of the menu; a sub-menu item's dialog is titled by the item.
QList<TReportDialog> ReportDialogs()
{
    // Items reached directly or through the "Препараты" sub-menu. Their titles differ from their
    // menu text, so each title is spelled out.
    QList<TReportDialog> dialogs = {
        {{kReports, "Форма №7, утвержденная в 2016 году"}, "Форма №7, утвержденная в 2016 году"},
        {{kReports, "Форма №7"}, "Форма №7"},
        {{kReports, "Форма №35"}, "Форма №35"},
        {{kReports, "\"Грубые\" и стандартизованные показатели"}, "\"Грубые\" и стандартизованные показатели"},
        {{kReports, "Аналитические таблицы и диаграммы"}, "Аналитические таблицы и диаграммы (ввод параметров)"},
        {{kReports, "Запросы-списки (с выбором полей)"}, "ЗАПРОС-СПИСОК (с выбором полей)"},
        {{kReports, "Ввод данных"}, "ВВОД ДАННЫХ"},
        {{kReports, "Препараты", "Препараты, использованные при лечении"},
         "Параметры отчета \"Препараты, использованные при лечении\""},
        {{kReports, "Препараты", "Список пациентов и использованных при их лечении препаратов"},
         "Параметры отчета \"Списки пациентов и использованных при их лечении препаратов\""},
    };
    // Each pair is a sub-menu of the report menu and its items. The titles match the item text
    // here, so the dialogs are generated: 6 + 3 + 3 + 3 = 15.
    const QList<QPair<QString, QStringList>> blocks = {
        {"Показатели службы",
         {"Показатели диагностики ЗНО", "Профилактическая работа", "Морфологическое подтверждение диагноза",
          "Методы подтверждения диагноза", "Позднее выявление ЗНО", "Одногодичная летальность"}},
        {"Лечение",
         {"Сведения о первичном специальном лечении ЗНО", "Распределение радикального лечения ЗНО по методам",
          "Причины незавершенности радикального лечения ЗНО"}},
        {"Заболеваемость",
         {"Заболеваемость ЗНО различных возрастно-половых групп населения", "Заболеваемость ЗНО (без пола)",
          "Стандартизованные показатели заболеваемости ЗНО"}},
        {"Смертность",
         {"Смертность от ЗНО различных возрастно-половых групп населения", "Смертность от ЗНО (без пола)",
          "Стандартизованные показатели смертности от ЗНО"}},
    };
    // For example, Отчеты → Смертность → "Смертность от ЗНО (без пола)" gives a dialog with that
    // same title.
    for (const auto &[group, items] : blocks)
        for (const QString &item : items)
            dialogs.append({{kReports, group, item}, item});
    // 9 listed plus 15 generated, so 24 dialogs.
    return dialogs;
}

TEST_F(AcceptanceReports, EveryReportDialogClosesByEscExitAndItsCloseBoxRightAfterItOpens)
{
    RunLoggedIn([&] {
        // The way of closing is the outer loop, so each of the 24 dialogs is opened three times,
        // 72 openings in one logged-in run.
        for (const QString &way : {QStringLiteral("Esc"), QStringLiteral("Выход"), QStringLiteral("close box")}) {
            for (const TReportDialog &d : ReportDialogs()) {
                // Labels a failure with its dialog and way, for example "Форма №35 by Esc".
                SCOPED_TRACE((d.title + " by " + way).toStdString());
                OpenMenu(d.menu);
                // A QPointer becomes null once the window is destroyed, so a vanished dialog fails
                // the assertion rather than dangling.
                const QPointer<QWidget> dialog = WaitWindow(d.title);
                // Failing here returns from the lambda, which ends all remaining rounds.
                ASSERT_TRUE(dialog);
                // A dialog with no "Выход" button is closed by its "Отмена" instead.
                if (way == QLatin1String("Esc"))
                    Key(Qt::Key_Escape);
                else if (way == QLatin1String("close box"))
                    CloseBox(dialog);
                else if (Button(dialog, way))
                    Press(dialog, way);
                else
                    Press(dialog, QStringLiteral("Отмена"));
                // Waits on the title, not the pointer, so the window must be gone by name.
                EXPECT_TRUE(WaitClosed(d.title));
                // No question and no message stays behind.
                EXPECT_TRUE(ModalWindow().isNull()) << Title(ModalWindow()).toStdString();
            }
        }
    });
}

} // namespace
