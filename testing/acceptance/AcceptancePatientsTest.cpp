// The patients list as a registry clerk uses it: registering a new patient
// by typing, the duplicate check against a real look-alike, finding the
// patient again by the birth date and correcting the birth date.
#include "testing/acceptance/CardRoads.h"

namespace {

using AcceptancePatients = CardRoads;

TEST_F(AcceptancePatients, NewPatientTypedAsClerksTypePassesTheDuplicateCheckAndIsFoundByTheBirthDate)
{
    // A demo patient whose names the new one shares; only the birth date
    // differs.
    const QList<QVariantList> lookAlike =
        Sql("SELECT Family, Name, Patronymic, MapNumber FROM Id WHERE Sex = 2 ORDER BY CD LIMIT 1");
    ASSERT_EQ(lookAlike.size(), 1);
    const QString family = lookAlike[0][0].toString();
    const QString name = lookAlike[0][1].toString();
    const QString patronymic = lookAlike[0][2].toString();
    const qint64 before = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();

    // Both forms of the year are typed: the two-digit one in the new card,
    // the four-digit one in the search.
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id =
            TypeNewPatient(patients, {family, name, patronymic}, QStringLiteral("17.04.65"), QStringLiteral("женский"));
        ASSERT_TRUE(id);
        EXPECT_EQ(FieldText(id, QStringLiteral("5. Дата рождения:")), QStringLiteral("17.04.1965"));
        Press(id, QStringLiteral("Ok"));

        const QPointer<QWidget> check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        const TGridText shown = ReadGrid(Grids(check).value(0));
        EXPECT_EQ(shown.Headers, (QStringList{"Фамилия, Имя, Отчество", "Родился", "№ карты", "!"}));
        EXPECT_EQ(shown.Cell("№ карты", lookAlike[0][3].toString(), "Фамилия, Имя, Отчество"),
                  family + " " + name + " " + patronymic);
        // Not the same person: the new patient is registered as typed.
        Press(check, QStringLiteral("Ok"));

        SaveNewCardAlive();

        // Found again by the birth date alone.
        const TGridText found = FindPatient(patients, QString(), QStringLiteral("17.04.1965"));
        EXPECT_EQ(found.Rows.size(), 1);
        EXPECT_EQ(found.Cell("Родился", "17.04.1965", "Фамилия, Имя, Отчество"),
                  family + " " + name + " " + patronymic);
    });

    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), before + 1);
    const QList<QVariantList> stored = Sql("SELECT I.Name, I.BirthSDate, P.BirthSDate, P.RegSDate FROM Id I "
                                           "JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                                           "WHERE I.Family = ? AND I.BirthSDate = ?",
                                           {family, RegistryDay(QDate(1965, 4, 17))});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), name);
    EXPECT_EQ(stored[0][2].toLongLong(), RegistryDay(QDate(1965, 4, 17)));
    EXPECT_EQ(stored[0][3].toLongLong(), RegistryDay(QDate(2024, 3, 1)));
}

} // namespace

namespace {

// The row of the list the grid has current, whether it is selected and
// whether it shows in the grid's viewport.
struct TCurrentRow
{
    int Row = -1;
    bool Selected = false;
    bool Shown = false;
};

class AcceptancePatientChoice : public CardRoads
{
protected:
    TCurrentRow CurrentRow(QAbstractItemView *grid)
    {
        return Gui([&] {
            TCurrentRow current;
            const QModelIndex index = grid->currentIndex();
            current.Row = index.row();
            current.Selected = grid->selectionModel()->isRowSelected(index.row(), QModelIndex());
            current.Shown = index.isValid() && grid->viewport()->rect().contains(grid->visualRect(index));
            return current;
        });
    }
};

// A patient chosen by the search who is already in the loaded list, far
// down it, and a patient just registered: the list shows each as its
// current, selected row.
TEST_F(AcceptancePatientChoice, AChosenOrNewPatientIsTheListsShownCurrentRow)
{
    const QList<QVariantList> last =
        Sql("SELECT Family, BirthSDate FROM Id I WHERE (SELECT COUNT(*) FROM Id J WHERE J.Family = I.Family AND "
            "J.BirthSDate = I.BirthSDate) = 1 ORDER BY Family DESC LIMIT 1");
    ASSERT_EQ(last.size(), 1);
    const QString family = last[0][0].toString();
    const QString birth = RegistryDateText(last[0][1].toLongLong());
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_TRUE(LoadAllPatients(patients));
        const QPointer<QAbstractItemView> grid = Grids(patients).value(0);
        ClickCell(grid, 0, 0);
        FindPatient(patients, family, birth);
        const TGridText list = ReadGrid(grid);
        TCurrentRow current = CurrentRow(grid);
        ASSERT_GE(current.Row, 0);
        EXPECT_EQ(list.Rows.value(current.Row).value(list.Column("Родился")), birth);
        EXPECT_TRUE(list.Rows.value(current.Row).value(0).startsWith(family, Qt::CaseInsensitive))
            << list.Rows.value(current.Row).value(0).toStdString();
        EXPECT_TRUE(current.Selected);
        EXPECT_TRUE(current.Shown);

        // A new patient, registered from the top of the list.
        ClickCell(grid, 0, 0);
        RegisterPatient(patients, {QStringLiteral("Яковлев"), QStringLiteral("Олег"), QStringLiteral("Ильич")},
                        QStringLiteral("03.05.51"));
        const TGridText after = ReadGrid(grid);
        current = CurrentRow(grid);
        ASSERT_GE(current.Row, 0);
        EXPECT_EQ(after.Rows.value(current.Row).value(0), QStringLiteral("Яковлев Олег Ильич"));
        EXPECT_TRUE(current.Selected);
        EXPECT_TRUE(current.Shown);
    });
}

} // namespace

namespace {

using AcceptancePatientsUnderMenu = CardRoads;

// Menu commands that release the card group for their own windows, chosen
// while the patients list is open on it: the list keeps working.
TEST_F(AcceptancePatientsUnderMenu, CommandsThatReleaseTheCardGroupLeaveTheOpenPatientsListWorking)
{
    const QList<QVariantList> patient = Sql("SELECT Family, BirthSDate FROM Id ORDER BY CD LIMIT 1");
    ASSERT_EQ(patient.size(), 1);
    const QString family = patient[0][0].toString();
    const QString birthDate = RegistryDateText(patient[0][1].toLongLong());
    const QList<QPair<QStringList, QString>> commands = {
        {{QStringLiteral("Отчеты"), QStringLiteral("Форма №7")}, QStringLiteral("Форма №7")},
        {{QStringLiteral("Настройки"), QStringLiteral("Пользователь")}, QStringLiteral("НАСТРОЙКА")},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &[menu, title] : commands) {
            SCOPED_TRACE(menu.join(" > ").toStdString());
            OpenMenu(menu);
            const QPointer<QWidget> window = WaitWindow(title);
            ASSERT_TRUE(window);
            CloseBox(window);
            ASSERT_TRUE(WaitClosed(title));
            ASSERT_TRUE(WaitWindow(kPatients));
            const TGridText found = FindPatient(patients, family, birthDate);
            EXPECT_EQ(found.Cell("Родился", birthDate, "Фамилия, Имя, Отчество").section(' ', 0, 0), family);
        }
    });
}

} // namespace
