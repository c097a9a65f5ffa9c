// The report dialogs of the report menu as a user meets them: each closes
// by Esc right after it opens, with nothing typed and no question asked, and
// the program goes on.
#include "testing/Acceptance.h"

namespace {

using AcceptanceReports = AcceptanceTest;

TEST_F(AcceptanceReports, EveryReportDialogClosesByEscRightAfterItOpens)
{
    struct TCase
    {
        QStringList menu;
        QString title;
    };
    const QString reports = QStringLiteral("Отчеты");
    const QList<TCase> cases = {
        {{reports, "Форма №7, утвержденная в 2016 году"}, "Форма №7, утвержденная в 2016 году"},
        {{reports, "Форма №7"}, "Форма №7"},
        {{reports, "Форма №35"}, "Форма №35"},
        {{reports, "\"Грубые\" и стандартизованные показатели"}, "\"Грубые\" и стандартизованные показатели"},
        {{reports, "Аналитические таблицы и диаграммы"}, "Аналитические таблицы и диаграммы (ввод параметров)"},
        {{reports, "Запросы-списки (с выбором полей)"}, "ЗАПРОС-СПИСОК (с выбором полей)"},
        {{reports, "Ввод данных"}, "ВВОД ДАННЫХ"},
    };
    RunLoggedIn([&] {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.title.toStdString());
            OpenMenu(c.menu);
            ASSERT_TRUE(WaitWindow(c.title));
            Key(Qt::Key_Escape);
            EXPECT_TRUE(WaitClosed(c.title));
            // No question and no message stays behind.
            EXPECT_TRUE(ModalWindow().isNull()) << Title(ModalWindow()).toStdString();
        }
    });
}

} // namespace
