// Everyday steps of a clerk, each checked as he takes it: the main window,
// a query template chosen, the analytic table, a new diagnosis and a new
// patient, the demo registry, file dialogs; the diagnosis editor's list
// buttons, Ctrl+Del in a report dialog and the TNM vocabulary's window with
// its search.
#include "platform/core/UserFolders.h"
#include "testing/acceptance/QueryRoads.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>

namespace {

// Title of the window that lists query templates; it is used both to wait for that window to open
// and to wait for it to close.
const QString kQueryList = QStringLiteral("ЗАПРОС-СПИСОК");

// Helpers shared by both tests. Each reads widget state inside a Gui call, so the value it returns
// reflects the moment of the call.
class AcceptanceEveryday : public QueryRoads
{
protected:
    // Finds the first visible QMainWindow among the top-level widgets. It returns a null QPointer
    // when none is shown, so callers can ASSERT on it.
    QPointer<QWidget> MainWindow()
    {
        return Gui([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                    return QPointer<QWidget>(w);
            return QPointer<QWidget>();
        });
    }

    QString ToolTip(QWidget *window, const QString &caption)
    {
        const QPointer<QAbstractButton> button = Button(window, caption);
        // When the button is missing, the result is a non-empty text naming the caption. A failing
        // comparison then shows which button was absent instead of an empty tooltip.
        return Gui([&] { return button ? button->toolTip() : QStringLiteral("no button ") + caption; });
    }

    bool Checked(QWidget *window, const QString &caption)
    {
        const QPointer<QAbstractButton> button = Button(window, caption);
        // A missing button counts as unchecked.
        return Gui([&] { return button && button->isChecked(); });
    }

    // The card of a living demo patient one of whose diagnoses has G given.
    QPointer<QWidget> OpenCardWithGrade(int &row)
    {
        // Finds the lowest PatientCD with a diagnosis whose TNM_G is 3 and whose DeathSDate is
        // null or -32767. The subquery counts that patient's diagnoses in the same DBCD with a
        // smaller DsCD. For example, diagnoses with DsCD 5, 8 and 12, with G3 on 12, give a count
        // of 2.
        const QList<QVariantList> found =
            Sql("SELECT D.PatientCD, (SELECT COUNT(*) FROM Ds E WHERE E.DBCD = D.DBCD AND E.PatientCD = D.PatientCD "
                "AND E.DsCD < D.DsCD) FROM Ds D JOIN Patient P ON P.DBCD = D.DBCD AND P.CD = D.PatientCD "
                "WHERE D.TNM_G = 3 AND (P.DeathSDate IS NULL OR P.DeathSDate = -32767) ORDER BY D.PatientCD LIMIT 1");
        // If no such patient exists, the result is a null pointer and the caller's
        // ASSERT_TRUE(card) stops that step.
        if (found.isEmpty())
            return {};
        // The count is the diagnosis's row in the card, assuming the card lists diagnoses in DsCD
        // order. In the example above, row becomes 2.
        row = found[0][1].toInt();
        // The family name and birth date are what FindPatient uses to locate the patient in the
        // list.
        const auto [family, birth] = PatientOf(found[0][0].toLongLong());
        const QPointer<QWidget> patients = OpenPatients();
        if (!patients)
            return {};
        FindPatient(patients, family, birth);
        Press(patients, QStringLiteral("Правка"));
        return WaitWindow(kCard);
    }

    // "Отмена" of an editor; a question whether to drop the edits is
    // answered yes.
    void Cancel(QWidget *window)
    {
        // Guarded pointer, so the waits below stay valid if the editor is destroyed when it
        // closes.
        const QPointer<QWidget> editor(window);
        const QString title = Title(window);
        Press(window, QStringLiteral("Отмена"));
        // The wait ends in one of three ways: the editor is gone, it is hidden, or another modal
        // window is on top of it. That other window is taken to be the "drop edits?" question.
        WaitFor([&] { return !editor || !editor->isVisible() || ModalWindow() != editor; },
                QStringLiteral("%1 closed or asking").arg(title));
        // Still visible means a question is up, so its first button is pressed. If the message has
        // no buttons, value(0) gives an empty caption.
        if (Gui([&] { return editor && editor->isVisible(); }))
            AnswerMessage(WaitMessage().Buttons.value(0));
        WaitClosed(title);
    }

    // The file dialog a button opens: the folder it starts in; closed again.
    QString FileDialogFolder()
    {
        // If no QFileDialog becomes modal, the result is an empty string. The comparison with
        // ZDocumentsDir then fails instead of hanging.
        if (!WaitFor([&] { return qobject_cast<QFileDialog *>(ModalWindow()) != nullptr; },
                     QStringLiteral("the file dialog")))
            return {};
        const QPointer<QWidget> dialog = ModalWindow();
        // The cast relies on the wait above having just found a QFileDialog as the modal window.
        const QString folder =
            Gui([&] { return static_cast<QFileDialog *>(dialog.data())->directory().absolutePath(); });
        // Escape cancels the dialog, so no file is written.
        Key(Qt::Key_Escape);
        // Waits until the dialog is no longer modal, so the next step does not act on it.
        WaitFor([&] { return ModalWindow() != dialog; }, QStringLiteral("the file dialog closed"));
        return folder;
    }
};

TEST_F(AcceptanceEveryday, MainWindowTemplatesNewPatientAndDiagnosisBehave)
{
    // A social group that does not fit the age at registration: preschool
    // children (code 9), pupils (4) and pensioners (3) of the vocabulary.
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Patient WHERE (ProfGroupCD = 9 AND RegSDate - BirthSDate >= 8 * 366) "
                       "OR (ProfGroupCD = 4 AND RegSDate - BirthSDate >= 19 * 366) "
                       "OR (ProfGroupCD = 3 AND RegSDate - BirthSDate < 59 * 365)")
                  .toInt(),
              0);
    // This size still meets the minimum of 1000 by 650 checked below. The second session then
    // expects exactly this size back, which shows the size carries over between logins.
    const QSize moved(1100, 700);
    RunLoggedIn([&] {
        SCOPED_TRACE("the main window");
        const QPointer<QWidget> main = MainWindow();
        ASSERT_TRUE(main);
        // An empty string from FitProblems means no problems were reported.
        EXPECT_EQ(FitProblems(main), QString());
        const QSize size = Gui([&] { return main->size(); });
        EXPECT_GE(size.width(), 1000);
        EXPECT_GE(size.height(), 650);
        EXPECT_TRUE(Labels(main).join(QLatin1Char(' ')).contains(QStringLiteral("«Регистр» → «Пациенты»")))
            << Labels(main).join(QLatin1Char('|')).toStdString();
        // The user drags the window smaller; no key does it.
        Gui([&] { main->resize(moved); });
    });
    RunLoggedIn([&] {
        SCOPED_TRACE("the main window again");
        const QPointer<QWidget> main = MainWindow();
        ASSERT_TRUE(main);
        EXPECT_EQ(Gui([&] { return main->size(); }), moved);
    });
    RunLoggedIn([&] {
        {
            SCOPED_TRACE("a query template chosen");
            const QPointer<QWidget> patients = OpenPatients();
            ASSERT_TRUE(patients);
            // Opens the query-template list from the patients window's toolbar.
            PressTool(patients, QStringLiteral("Запросы-списки"));
            const QPointer<QWidget> queryList = WaitWindow(kQueryList);
            ASSERT_TRUE(queryList);
            const QPointer<QAbstractItemView> list = Grids(queryList).value(0);
            const QString name = QStringLiteral("Выявленные за год");
            // The row is found by matching a whole grid row equal to the single cell holding the
            // name. The row is clicked in column 0, then Space opens the template's editor.
            ClickCell(list, int(ReadGrid(list).Rows.indexOf(QStringList{name})), 0);
            Key(Qt::Key_Space);
            // The editor counts as open once a modal window other than the list itself is up.
            ASSERT_TRUE(WaitFor([&] { return ModalWindow() && ModalWindow() != queryList; },
                                QStringLiteral("the template's editor")));
            const QPointer<QWidget> editor = ModalWindow();
            EXPECT_TRUE(Labels(editor).join(QLatin1Char(' ')).contains(QStringLiteral("Отметьте \"Выбрать\"")))
                << Labels(editor).join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(ToolTip(editor, QStringLiteral("Выбрать")).isEmpty());
            Press(editor, QStringLiteral("Выбрать"));
            Press(editor, QStringLiteral("Ok"));
            WaitBackTo(queryList);
            // The template's ID is trimmed before building the expected label. For example, an ID
            // of "12" gives "12 («Выявленные за год»)".
            const QString code = SqlValue("SELECT ID FROM QUERIES WHERE Name = ?", {name}).toString().trimmed();
            EXPECT_TRUE(Labels(queryList).contains(QStringLiteral("%1 («%2»)").arg(code, name)))
                << Labels(queryList).join(QLatin1Char('|')).toStdString();
            Press(queryList, QStringLiteral("Выход"));
            WaitClosed(kQueryList);
        }
        {
            SCOPED_TRACE("a new patient");
            const QPointer<QWidget> patients = OpenPatients();
            Press(patients, QStringLiteral("Новый"));
            const QPointer<QWidget> id = WaitWindow(QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА"));
            ASSERT_TRUE(id);
            // Its labels and fields stand in the middle of the window,
            // maximised as the administrator's option has it.
            const auto [left, right, width] = Gui([&] {
                const auto *scroll = id->findChild<QScrollArea *>();
                int from = id->width(), to = 0;
                for (QWidget *field : scroll->widget()->findChildren<QWidget *>()) {
                    const auto *label = qobject_cast<QLabel *>(field);
                    // Skips hidden widgets and empty labels, and anything that is not a label,
                    // line edit or combo box, so containers and spacers do not widen the span.
                    if (!field->isVisible() || (label && label->text().isEmpty())
                        || !(label || qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field)))
                        continue;
                    from = qMin(from, field->mapTo(id, QPoint(0, 0)).x());
                    to = qMax(to, field->mapTo(id, QPoint(field->width(), 0)).x());
                }
                return std::tuple(from, to, id->width());
            });
            // Centred means the left and right margins differ by at most 60 pixels. For example,
            // width 1000, left 200, right 820 gives margins of 200 and 180, a difference of 20,
            // which passes.
            EXPECT_LE(std::abs(left - (width - right)), 60) << left << " " << right << " " << width;
            EXPECT_EQ(FitProblems(id), QString());
            // Cancel answers the drop-edits question if one appears, so no patient is stored.
            Cancel(id);
        }
        {
            SCOPED_TRACE("a new diagnosis after one with G3");
            int row = 0;
            const QPointer<QWidget> card = OpenCardWithGrade(row);
            ASSERT_TRUE(card);
            QPointer<QWidget> ds = OpenDiagnosis(card, row);
            ASSERT_TRUE(ds);
            // The query chose a diagnosis with TNM_G = 3, so its editor must show G3.
            EXPECT_EQ(FieldText(ds, QStringLiteral("G")), QStringLiteral("G3"));
            Cancel(ds);
            // A new diagnosis opened from the same card must start with G, L and V blank instead
            // of taking them from the earlier diagnosis.
            ds = OpenDiagnosis(card, row, QStringLiteral("Новый"));
            ASSERT_TRUE(ds);
            for (const QString &category : {QStringLiteral("G"), QStringLiteral("L"), QStringLiteral("V")})
                EXPECT_EQ(FieldText(ds, category), QString()) << category.toStdString();
            Cancel(ds);
            // The observations' states as the grid gives them, unpadded.
            ChooseTab(card, QStringLiteral("Наблюдение"));
            const QPointer<QAbstractItemView> observations = Grids(card).value(0);
            // Reads the display text of every cell of every row of the first grid on the
            // observation tab.
            const QStringList states = Gui([&] {
                QStringList texts;
                const QAbstractItemModel *model = observations->model();
                for (int r = 0; r < model->rowCount(); ++r)
                    for (int c = 0; c < model->columnCount(); ++c)
                        texts << model->index(r, c).data().toString();
                return texts;
            });
            // Guards against an empty grid, which would let the loop below pass without checking
            // anything.
            EXPECT_FALSE(states.isEmpty());
            for (const QString &state : states)
                EXPECT_FALSE(state.startsWith(QLatin1Char(' '))) << state.toStdString();
            Cancel(card);
        }
        {
            SCOPED_TRACE("the analytic table");
            const QPointer<QWidget> table = OpenAnalyticTable();
            ASSERT_TRUE(table);
            // Field names in the "Поля" area. None may carry a leading bracket, and the topography
            // group must be among them.
            const QStringList fields = Fields(Area(table, QStringLiteral("Поля")));
            EXPECT_TRUE(fields.contains(QStringLiteral("Топография (группа)"))) << fields.join('|').toStdString();
            for (const QString &field : fields)
                EXPECT_FALSE(field.startsWith(QLatin1Char('['))) << field.toStdString();
            PressTool(table, QStringLiteral("Экспорт в Excel"));
            // Exporting to Excel must start its file dialog in the folder that UserFolders reports
            // as ZDocumentsDir.
            EXPECT_EQ(FileDialogFolder(), ZDocumentsDir());
        }
    });
}

TEST_F(AcceptanceEveryday, ListButtonsCtrlDelAndTnmVocabularyBehave)
{
    RunLoggedIn([&] {
        {
            SCOPED_TRACE("the diagnosis editor's list buttons");
            int row = 0;
            const QPointer<QWidget> card = OpenCardWithGrade(row);
            ASSERT_TRUE(card);
            const QPointer<QWidget> ds = OpenDiagnosis(card, row);
            ASSERT_TRUE(ds);
            // Each treatment tab paired with the caption its add button must carry. The caption's
            // ending varies from tab to tab, so each is checked as written.
            const QList<std::pair<QString, QString>> pages = {
                {QStringLiteral("Операции"), QStringLiteral("Новая")},
                {QStringLiteral("Лучевое лечение"), QStringLiteral("Новый")},
                {QStringLiteral("Гормоноиммунотерапия"), QStringLiteral("Новый")},
                {QStringLiteral("Химиотерапия"), QStringLiteral("Новый")},
                {QStringLiteral("Патоморфология"), QStringLiteral("Новое")},
            };
            for (const auto &[page, add] : pages) {
                ChooseTab(ds, page);
                // Button yields a null pointer when no button has the caption, and the expectation
                // reports the tab.
                EXPECT_TRUE(Button(ds, add)) << page.toStdString();
            }
            ChooseTab(ds, QStringLiteral("Химиотерапия"));
            // The tooltip must match exactly. A missing button gives the "no button" text and
            // fails visibly.
            EXPECT_EQ(ToolTip(ds, QStringLiteral("Копия")),
                      QStringLiteral("Копировать данные последнего курса химиотерапии"));
            Cancel(ds);
            Cancel(card);
        }
        {
            SCOPED_TRACE("Ctrl+Del in a report dialog");
            OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Форма №7")});
            const QPointer<QWidget> dialog = WaitWindow(QStringLiteral("Форма №7"));
            ASSERT_TRUE(dialog);
            const QString form2011 = QStringLiteral("Рассчитывать по форме, утвержденной в 2011 году");
            // A click takes the focus and the box; Space ticks it again.
            Click(Button(dialog, form2011), QPoint(6, 6));
            // The box is ticked before Ctrl+Del, so clearing it can be observed.
            if (!Checked(dialog, form2011))
                Key(Qt::Key_Space);
            ASSERT_TRUE(Checked(dialog, form2011));
            Key(Qt::Key_Delete, Qt::ControlModifier);
            // Ctrl+Del on the focused check box must untick it.
            EXPECT_FALSE(Checked(dialog, form2011));
            const QString territory = FieldText(dialog, QStringLiteral("Территория:"));
            // The territory's text is read first. Then the field is clicked and Escape pressed
            // before Ctrl+Del, which must leave that text unchanged.
            Click(Field(dialog, QStringLiteral("Территория:")));
            Key(Qt::Key_Escape);
            Key(Qt::Key_Delete, Qt::ControlModifier);
            EXPECT_EQ(FieldText(dialog, QStringLiteral("Территория:")), territory);
            TypeInto(dialog, QStringLiteral("Год:"), QStringLiteral("2025"));
            Key(Qt::Key_Delete, Qt::ControlModifier);
            // Ctrl+Del after typing a year must empty the field. Text made only of spaces and
            // underscores counts as empty.
            EXPECT_EQ(FieldText(dialog, QStringLiteral("Год:")).trimmed().remove(QLatin1Char('_')), QString());
            Press(dialog, QStringLiteral("Выход"));
            WaitClosed(QStringLiteral("Форма №7"));
        }
        {
            SCOPED_TRACE("the TNM vocabulary");
            OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Классификация TNM")});
            const QPointer<QWidget> voc = WaitWindow(QStringLiteral("СПРАВОЧНИК TNM"));
            ASSERT_TRUE(voc);
            // The demo's sites with their stage groups; the search finds
            // one by its text.
            const QList<QPointer<QAbstractItemView>> trees = Grids(voc);
            ASSERT_FALSE(trees.isEmpty());
            const QPointer<QAbstractItemView> tree = trees.first();
            // Builds a predicate for FindInTree that matches any item whose display text contains
            // the given UTF-8 text.
            const auto named = [](const char *text) {
                return [text](const QModelIndex &item) {
                    return item.data().toString().contains(QString::fromUtf8(text));
                };
            };
            EXPECT_TRUE(FindInTree(tree, named("Предстательная железа")).isValid());
            // Ctrl+F in the vocabulary opens the search window titled "ПОИСК".
            Key(Qt::Key_F, Qt::ControlModifier);
            const QPointer<QWidget> find = WaitWindow(QStringLiteral("ПОИСК"));
            ASSERT_TRUE(find);
            TypeInto(find, QStringLiteral("Найти:"), QStringLiteral("Молочная"));
            Press(find, QStringLiteral("Искать"));
            WaitClosed(QStringLiteral("ПОИСК"));
            // Only part of the name was typed, yet the current tree item after the search must
            // contain the full site name.
            EXPECT_TRUE(Gui([&] {
                            return tree->currentIndex().data().toString();
                        }).contains(QStringLiteral("Молочная железа")));
            // Escape closes the vocabulary window, and the wait confirms it has closed.
            Key(Qt::Key_Escape);
            WaitClosed(QStringLiteral("СПРАВОЧНИК TNM"));
        }
    });
}

} // namespace
