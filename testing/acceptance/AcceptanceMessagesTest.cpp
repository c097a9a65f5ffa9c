// What the program says at the steps where a clerk can lose work or be
// misled: a wrong date of death is told once, a search his rights keep
// from showing says so, a cancelled edit closes without a question, and
// the clearing of the working list asks first.
#include "testing/acceptance/CardRoads.h"

namespace {

using AcceptanceMessages = CardRoads;

TEST_F(AcceptanceMessages, AFutureDateOfDeathIsToldOnce)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    // The field takes a two-digit year.
    const QString future = QDate::currentDate().addYears(1).toString(QStringLiteral("dd.MM.yy"));
    const QList<QVariantList> before = Sql("SELECT * FROM Patient WHERE CD = ?", {cd});

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        TypeInto(card, QStringLiteral("17. Дата смерти:"), future);
        Key(Qt::Key_Tab);
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, QStringLiteral("Введенная дата больше системной даты"));
        // No second box follows (it would come in the same turn of the
        // program's loop), and the card goes on.
        Gui([] {});
        EXPECT_EQ(ModalWindow(), card) << Title(ModalWindow()).toStdString();
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
    EXPECT_EQ(Sql("SELECT * FROM Patient WHERE CD = ?", {cd}), before);
}

// A two-digit year up to 49 is of this century, so "01.10.46" is a birth
// date after today: refused with the date rules' message when the clerk
// leaves the field and before a save; no card opens and nothing is saved.
TEST_F(AcceptanceMessages, ABirthDateAfterTodayIsRefused)
{
    const qint64 before = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();
    const QString birth = QStringLiteral("5. Дата рождения:");
    const QString later = QStringLiteral("Введенная дата больше системной даты");

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id =
            TypeNewPatient(patients, {QStringLiteral("Небывалов"), QStringLiteral("Иван"), QStringLiteral("Петрович")},
                           QStringLiteral("01.10.51"), QStringLiteral("мужской"));
        ASSERT_TRUE(id);
        EXPECT_EQ(FieldText(id, birth), QStringLiteral("01.10.1951"));
        TypeInto(id, birth, QStringLiteral("01.10.46"));
        Key(Qt::Key_Tab);
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, later);
        const QPointer<QWidget> date = Field(id, birth);
        const auto dateFocused = [&] { return Gui([&] { return id->focusWidget() == date; }); };
        EXPECT_TRUE(WaitFor(dateFocused, QStringLiteral("the date focused")));
        // Towards "Ok" the date is checked once, before the save.
        Press(id, QStringLiteral("Ok"));
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, later);
        Gui([] {});
        EXPECT_EQ(ModalWindow(), id) << Title(ModalWindow()).toStdString();
        EXPECT_TRUE(dateFocused());
        Press(id, QStringLiteral("Отмена"));
        if (!WaitClosed(kNewId, 3000))
            AnswerMessage(QStringLiteral("Да"));
        EXPECT_TRUE(WaitClosed(kNewId));
    });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), before);
}

// A read-only user of two districts without the identification right.
TEST_F(AcceptanceMessages, ASearchTheUsersRightsHideSaysThereIsNoAccess)
{
    const qint64 otherDistrict =
        SqlValue("SELECT CD FROM Patient WHERE AreaCD NOT IN (3, 7) ORDER BY CD LIMIT 1").toLongLong();
    const auto [family, birth] = PatientOf(otherDistrict);

    RunProgram({"-h", Standin().Host(), "-l", "SIDOROV", "-p", "sidorov-2026"}, [&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        Press(patients, QStringLiteral("Поиск"));
        const QPointer<QWidget> find = WaitWindow(kFind);
        ASSERT_TRUE(find);
        TypeInto(find, QStringLiteral("Фамилия:"), family);
        Press(find, QStringLiteral("Найти"));
        const TMessageText byName = AnswerMessage(QStringLiteral("OK"));
        EXPECT_TRUE(byName.Text.contains(QStringLiteral("нет доступа к идентификационным данным пациентов")))
            << byName.Text.toStdString();
        Key(Qt::Key_Escape);
        WaitClosed(kFind);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// "Отмена" and Ctrl+Z of the diagnosis editor close it at once, changed or
// not, and drop the change.
TEST_F(AcceptanceMessages, ACancelledDiagnosisEditClosesWithoutAQuestion)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QList<QVariantList> before = Sql("SELECT * FROM Ds WHERE PatientCD = ? ORDER BY DsCD", {cd});

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        // Unchanged, it closes at once.
        Press(ds, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kDs));
        EXPECT_EQ(ModalWindow(), card);

        ASSERT_TRUE(OpenDiagnosis(card, 0));
        const QString detected = QStringLiteral("16. Выявлен врачом:");
        const QStringList items = FieldItems(ds, detected);
        ASSERT_GE(items.size(), 2);
        const QString other = items.value(items.indexOf(FieldText(ds, detected)) == 1 ? 0 : 1);
        Choose(ds, detected, other);
        Press(ds, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kDs, 5000));
        EXPECT_EQ(ModalWindow(), card);

        ASSERT_TRUE(OpenDiagnosis(card, 0));
        EXPECT_NE(FieldText(ds, detected), other);
        Choose(ds, detected, other);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kDs, 5000));
        EXPECT_EQ(ModalWindow(), card);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
    EXPECT_EQ(Sql("SELECT * FROM Ds WHERE PatientCD = ? ORDER BY DsCD", {cd}), before);
}

TEST_F(AcceptanceMessages, ClearingTheWorkingListAsksFirst)
{
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_TRUE(LoadAllPatients(patients));

        PressTool(patients, QStringLiteral("Очистить список"));
        EXPECT_EQ(
            AnswerMessage(QStringLiteral("Нет")).Text,
            QStringLiteral("Очистить рабочий список? Из него будут исключены все пациенты (%1).").arg(DemoPatients()));
        EXPECT_EQ(ReadGrid(Grids(patients).value(0)).Rows.size(), DemoPatients());

        PressTool(patients, QStringLiteral("Очистить список"));
        AnswerMessage(QStringLiteral("Да"));
        EXPECT_TRUE(WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.isEmpty(); },
                            QStringLiteral("the list to empty")));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

} // namespace
