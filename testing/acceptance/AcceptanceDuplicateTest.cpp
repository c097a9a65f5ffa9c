// A clerk registers a patient the registry already holds, typing the names
// as people write them (small letters, Ё for the stored Е): the duplicate
// check shows the registered patient, the clerk takes him instead of a new
// card, and the search finds him typed the same way. Among namesakes the
// exact twin comes first.
#include "testing/acceptance/CardRoads.h"

namespace {

using AcceptanceDuplicate = CardRoads;

TEST_F(AcceptanceDuplicate, APatientTypedInSmallLettersAndWithYoIsFoundByTheCheckAndTheSearch)
{
    // Stored in capitals with Е; typed in small letters with Ё.
    const QList<QVariantList> stored = Sql("SELECT Family, Name, Patronymic, BirthSDate, Sex, MapNumber FROM Id "
                                           "WHERE Family LIKE 'ФЕДОРОВ%' ORDER BY CD LIMIT 1");
    ASSERT_EQ(stored.size(), 1);
    const QString family = stored[0][0].toString();
    const QString fio = family + " " + stored[0][1].toString() + " " + stored[0][2].toString();
    const QString birth = RegistryDateText(stored[0][3].toLongLong());
    const QString sex = stored[0][4].toInt() == 2 ? QStringLiteral("женский") : QStringLiteral("мужской");
    const QString mapNumber = stored[0][5].toString();
    const QString typedFamily = family.toLower().replace(QStringLiteral("фед"), QStringLiteral("фёд"));
    const qint64 before = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = TypeNewPatient(
            patients, {typedFamily, stored[0][1].toString().toLower(), stored[0][2].toString().toLower()}, birth, sex);
        ASSERT_TRUE(id);
        Press(id, QStringLiteral("Ok"));

        const QPointer<QWidget> check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        const TGridText shown = ReadGrid(Grids(check).value(0));
        EXPECT_EQ(shown.Cell("№ карты", mapNumber, "Фамилия, Имя, Отчество"), fio);
        EXPECT_EQ(shown.Cell("№ карты", mapNumber, "Родился"), birth);
        // The same person: taken into the list instead of a new card.
        for (int row = 0; row < shown.Rows.size(); ++row)
            if (shown.Rows[row].value(shown.Column("№ карты")) == mapNumber)
                ClickCell(Grids(check).value(0), row, 0);
        Press(check, QStringLiteral("Есть"));
        EXPECT_TRUE(WaitClosed(kNewId));
        const auto listed = [&] {
            return ReadGrid(Grids(patients).value(0)).Cell("№ карты", mapNumber, "Фамилия, Имя, Отчество");
        };
        EXPECT_TRUE(WaitFor([&] { return listed() == fio; }, QStringLiteral("the patient in the list")));

        // The search by the family as typed.
        const TGridText found = FindPatient(patients, typedFamily, birth);
        EXPECT_EQ(found.Cell("№ карты", mapNumber, "Фамилия, Имя, Отчество"), fio);
    });

    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), before);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id WHERE Family = ? AND MapNumber = ?", {family, mapNumber}).toInt(), 1);
}

// The names, birth date and sex of a patient whose family and initials
// an earlier patient shares: both are listed, the exact twin first and
// highlighted.
TEST_F(AcceptanceDuplicate, TheExactTwinIsListedFirstAndHighlighted)
{
    const QList<QVariantList> twin =
        Sql("SELECT CD, Family, Name, Patronymic, BirthSDate, Sex, MapNumber FROM Id A WHERE EXISTS (SELECT 1 FROM Id "
            "B WHERE B.CD < A.CD AND B.Family = A.Family AND substr(B.Name, 1, 1) = substr(A.Name, 1, 1) AND "
            "substr(B.Patronymic, 1, 1) = substr(A.Patronymic, 1, 1)) ORDER BY CD DESC LIMIT 1");
    ASSERT_EQ(twin.size(), 1);
    const QList<QVariantList> other =
        Sql("SELECT MapNumber FROM Id WHERE CD < ? AND Family = ? AND substr(Name, 1, 1) = substr(?, 1, 1) AND "
            "substr(Patronymic, 1, 1) = substr(?, 1, 1) ORDER BY CD LIMIT 1",
            {twin[0][0], twin[0][1], twin[0][2], twin[0][3]});
    ASSERT_EQ(other.size(), 1);
    const QString mapNumber = twin[0][6].toString();

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id =
            TypeNewPatient(patients, {twin[0][1].toString(), twin[0][2].toString(), twin[0][3].toString()},
                           RegistryDateText(twin[0][4].toLongLong()),
                           twin[0][5].toInt() == 2 ? QStringLiteral("женский") : QStringLiteral("мужской"));
        ASSERT_TRUE(id);
        Press(id, QStringLiteral("Ok"));

        const QPointer<QWidget> check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        const QPointer<QAbstractItemView> grid = Grids(check).value(0);
        const TGridText shown = ReadGrid(grid);
        ASSERT_GE(shown.Rows.size(), 2);
        EXPECT_EQ(shown.Rows[0].value(shown.Column("№ карты")), mapNumber);
        EXPECT_FALSE(shown.Cell("№ карты", other[0][0].toString(), "№ карты").isEmpty());
        EXPECT_TRUE(Gui([&] { return grid->selectionModel()->isRowSelected(0, QModelIndex()); }));
        Press(check, QStringLiteral("Отмена"));
        WaitClosed(kLookAlikes);
        Press(id, QStringLiteral("Отмена"));
        if (!WaitClosed(kNewId, 3000))
            AnswerMessage(QStringLiteral("Да"));
        EXPECT_TRUE(WaitClosed(kNewId));
    });
}

} // namespace
