// A clerk registers a patient the registry already holds, typing the names
// as people write them (small letters, Ё for the stored Е): the duplicate
// check shows the registered patient, the clerk takes him instead of a new
// card, and the search finds him typed the same way.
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

} // namespace
