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

// A viewing user of two districts without the identification right.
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
        PressTool(patients, QStringLiteral("Загрузить всех ..."));
        ChooseFromMenu({QStringLiteral("Загрузить всех")});
        ASSERT_TRUE(WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.size() == DemoPatients(); },
                            QStringLiteral("every patient in the list")));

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
