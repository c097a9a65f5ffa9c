// The item editor of the user references: its title and the stored name
// show whole, also beside a long caption; a treating doctor added without
// a code of his own is listed by his registry code; Enter moves on from
// its buttons; a new district keeps the code it was offered.
#include "testing/WindowFit.h"
#include "testing/acceptance/QueryRoads.h"
#include <QAbstractButton>
#include <QLineEdit>

namespace {

const QString kDoctors = QStringLiteral("ЛЕЧАЩИЕ ВРАЧИ");

class AcceptanceReferenceItem : public QueryRoads
{
protected:
    // The name field of the item editor, cut or whole.
    bool NameCut(QWidget *item, const QString &caption)
    {
        const QPointer<QWidget> field = Field(item, caption);
        return Gui([&] {
            const auto *edit = qobject_cast<const QLineEdit *>(field.data());
            return !edit || edit->text().isEmpty() || ZIsEditCut(*edit);
        });
    }
};

// The observing institution's editor (from the menu) and the cross-table
// template's (from the analytic table), each on a stored row: the title
// and the whole name show.
TEST_F(AcceptanceReferenceItem, TheItemEditorShowsItsTitleAndTheStoredNameWhole)
{
    const QString institutions = QStringLiteral("НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ");
    const QString crossTables = QStringLiteral("Шаблоны аналитических кросс-таблиц");
    const QString analytic = QStringLiteral("Аналитические таблицы и диаграммы");
    const struct
    {
        QString Title;
        QString NameCaption;
        std::function<QPointer<QWidget>()> OpenList;
        QString Edit;
        std::function<void(QWidget *)> CloseList;
    } cases[] = {
        {QStringLiteral("НАБЛЮДАЮЩЕЕ МЕДИЦИНСКОЕ УЧРЕЖДЕНИЕ (правка)"),
         QStringLiteral("Название медицинского учреждения"),
         [&] {
             OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Наблюдающие медицинские учреждения")});
             return WaitWindow(institutions);
         },
         QStringLiteral("Редактирование Ctrl+Р"),
         [&](QWidget *list) {
             Press(list, QStringLiteral("Отмена"));
             WaitClosed(institutions);
         }},
        {QStringLiteral("ШАБЛОН АНАЛИТИЧЕСКОЙ КРОСС-ТАБЛИЦЫ (правка)"),
         QStringLiteral("Название шаблона аналитической кросс-таблицы"),
         [&] {
             const QPointer<QWidget> table = OpenAnalyticTable();
             if (table)
                 PressTool(table, crossTables);
             return WaitWindow(crossTables);
         },
         QStringLiteral("Правка"),
         [&](QWidget *list) {
             Press(list, QStringLiteral("Выход"));
             WaitClosed(crossTables);
             CloseBox(WaitWindow(analytic));
         }},
    };

    RunLoggedIn([&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Title.toStdString());
            const QPointer<QWidget> list = c.OpenList();
            ASSERT_TRUE(list);
            if (c.Edit.contains(QLatin1Char(' ')))
                PressTool(list, c.Edit);
            else
                Press(list, c.Edit);
            const QPointer<QWidget> item = WaitWindow(c.Title);
            ASSERT_TRUE(item);
            EXPECT_EQ(FitProblems(item), QString());
            EXPECT_FALSE(NameCut(item, c.NameCaption)) << FieldText(item, c.NameCaption).toStdString();
            Key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(WaitClosed(c.Title));
            c.CloseList(list);
        }
    });
}

// A treating doctor added with his name alone gets his registry code as
// his code: stored so, and listed so in the reference.
TEST_F(AcceptanceReferenceItem, ATreatingDoctorAddedWithoutACodeIsListedByHisRegistryCode)
{
    const QString name = QStringLiteral("Новиков Олег");
    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Лечащие врачи")});
        const QPointer<QWidget> doctors = WaitWindow(kDoctors);
        ASSERT_TRUE(doctors);
        PressTool(doctors, QStringLiteral("Добавление Ctrl+Д"));
        const QPointer<QWidget> item = WaitWindow(QStringLiteral("ЛЕЧАЩИЙ ВРАЧ (новый)"));
        ASSERT_TRUE(item);
        TypeInto(item, QStringLiteral("ФИО лечащего врача"), name);
        Press(item, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(QStringLiteral("ЛЕЧАЩИЙ ВРАЧ (новый)")));
        Press(doctors, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDoctors));

        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Лечащие врачи")});
        const QPointer<QWidget> again = WaitWindow(kDoctors);
        ASSERT_TRUE(again);
        const QList<QVariantList> stored = Sql("SELECT CD, ID FROM ZREF WHERE Name = ?", {name});
        ASSERT_EQ(stored.size(), 1);
        const QString code = stored[0][0].toString();
        EXPECT_EQ(stored[0][1].toString(), code);
        EXPECT_TRUE(ReadGrid(Grids(again).value(0)).Rows.contains(QStringList{name, code}));
        Press(again, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kDoctors));
    });
}

// A district added by keys: the editor offers the first free code in two
// digits; Enter on its "Ok" and on its "Отмена" moves on as from a field,
// neither closing the editor nor losing the name typed; Ok then stores the
// district with the code offered.
TEST_F(AcceptanceReferenceItem, EnterMovesOnFromTheItemEditorsButtonsAndTheDistrictKeepsItsOfferedCode)
{
    const QString districts = QStringLiteral("РАЙОНЫ"), title = QStringLiteral("РАЙОН (новый)");
    const QString nameCaption = QStringLiteral("Название района"), name = QStringLiteral("Морской");
    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Районы")});
        const QPointer<QWidget> list = WaitWindow(districts);
        ASSERT_TRUE(list);
        PressTool(list, QStringLiteral("Добавление Ctrl+Д"));
        const QPointer<QWidget> item = WaitWindow(title);
        ASSERT_TRUE(item);
        // Codes 1, 2, 3, 7 and 8 are taken.
        EXPECT_EQ(FieldText(item, QStringLiteral("Код:")), QStringLiteral("04"));
        TypeInto(item, nameCaption, name);
        const auto focused = [&] {
            const QPointer<QWidget> focus = FocusWidget();
            return Gui([&] {
                const auto *button = qobject_cast<const QAbstractButton *>(focus.data());
                return button ? button->text() : QString();
            });
        };
        for (int tab = 0; tab < 8 && focused() != QStringLiteral("Ok"); ++tab)
            Key(Qt::Key_Tab);
        ASSERT_EQ(focused(), QStringLiteral("Ok"));
        Key(Qt::Key_Return);
        EXPECT_EQ(focused(), QStringLiteral("Отмена"));
        Key(Qt::Key_Return);
        EXPECT_NE(focused(), QStringLiteral("Отмена"));
        EXPECT_EQ(ModalWindow(), item);
        EXPECT_EQ(FieldText(item, nameCaption), name);
        Press(item, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(title));
        Press(list, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(districts));
    });
    EXPECT_EQ(SqlValue("SELECT CD || '|' || ID FROM AREA WHERE Name = ?", {name}).toString(), QStringLiteral("4|04"));
}

} // namespace
