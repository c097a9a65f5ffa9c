// The data-entry counts over card rows created by three users on known
// days: rows outside the period, rows another user changed later and users
// not asked for are not counted; a row the basic local registry stamped
// with the code negated counts for its user; the total adds the eleven
// counts.
#include "standin_server/VmSrDataEntryService.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrProvider.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>

namespace {

class DataEntryService : public StandinServiceFixture
{
protected:
    // A row of the table created by the user on the day and last changed by
    // another user on day 900.
    void Row(const char *table, const char *keys, int key, qint32 addUser, qint32 addDay)
    {
        TVmSrQuery query(
            Db.Handle(),
            QStringLiteral("INSERT INTO %1 (%2, SDate, AddSDate, UserCD, AddUserCD) "
                           "VALUES (838860800, %3%4, 900, ?, 99, ?)")
                .arg(QString::fromLatin1(table), QString::fromLatin1(keys))
                .arg(QString(QStringLiteral("1, ")).repeated(QString::fromLatin1(keys).count(QLatin1Char(',')) - 1))
                .arg(key));
        query.Bind(1, addDay).Bind(2, addUser);
        query.Step();
    }
};

TEST_F(DataEntryService, CountsTheRowsEachUserCreatedInThePeriod)
{
    // Period: days 100..200.
    Row("Id", "DBCD, CD", 1, 2, 100); // user 2, first day
    Row("Patient", "DBCD, CD", 1, 2, 100);
    Row("Ds", "DBCD, PatientCD, DsCD", 1, 2, 150);
    Row("Ds", "DBCD, PatientCD, DsCD", 2, 2, 201); // a day too late
    Row("Obs", "DBCD, PatientCD, CD", 1, -2, 160); // user 2 in the basic local registry
    Row("Id", "DBCD, CD", 2, 3, 200);              // user 3, last day
    Row("Patient", "DBCD, CD", 2, 3, 99);          // a day too early
    Row("Prep", "DBCD, PatientCD, CD", 1, 3, 120);
    Row("Prep", "DBCD, PatientCD, CD", 2, 3, 121);
    Row("Hosp", "DBCD, PatientCD, CD", 1, 3, 130);
    Row("Oper", "DBCD, PatientCD, OperCD", 1, 5, 110); // user 5 is not asked for
    const TDataPacket packet = TDataPacket::Decode(ZVmSrDataEntryRows(Db, 100, 200, {3, 2, 1}, -1));

    QStringList names;
    for (const TPacketField &f : packet.Fields)
        names << f.Name;
    EXPECT_EQ(names, QStringList({"AddUserCd", "UFIO", "UName", "Count_A", "Count_B", "Count_C", "Count_D", "Count_E",
                                  "Count_F", "Count_G", "Count_H", "Count_I", "Count_J", "Count_K", "ZInall"}));
    // Ordered by name: Администратор (1), Иванов (2), Петров (3).
    ASSERT_EQ(packet.Rows.size(), 3);
    const QList<QList<int>> expected = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 4},
        {3, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 4},
    };
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(packet.Rows[r][0].toInt(), expected[r][0]);
        for (int c = 1; c <= 12; ++c)
            EXPECT_EQ(packet.Rows[r][c + 2].toInt(), expected[r][c])
                << "row " << r << " column " << names[c + 2].toStdString();
    }
    EXPECT_EQ(packet.Rows[1][1].toString(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(packet.Rows[1][2].toString(), QStringLiteral("IVANOV"));
}

} // namespace
