// The patient providers read what the session prepared, and the generated
// demo patients are complete, consistent and the same for the same seed.
#include "standin_server/VmSrPatientService.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrDispatcher.h"
#include "testing/StandinServiceFixture.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Fixture over a registry of 40 generated demo patients, the count DemoPatientsAreConsistent
// checks; each test reads providers as session 1 after setting that session's patient state.
class PatientService : public StandinServiceFixture
{
protected:
    PatientService() : StandinServiceFixture(40) {}

    // Read and State both go through As(1), so an OpenPatient or WorkingList set through State()
    // is what the next Read sees.
    TDataPacket Read(const QString &provider) { return StandinServiceFixture::Read(As(1), provider); }
    TVmSrPatientState &State() { return As(1).State<TVmSrPatientState>(); }
};

} // namespace

TEST_F(PatientService, CardProvidersGiveTheOpenPatientsRowsOnly)
{
    // The patient with the most diagnoses, and another one.
    const qint32 dbcd = Scalar("SELECT DBCD FROM Id LIMIT 1").toInt();
    // Takes the patient with the most Ds rows, ties going to the lowest code, so the Provider_Ds
    // check after the loop can expect at least two rows.
    const qint32 cd = Scalar("SELECT PatientCD FROM Ds GROUP BY PatientCD ORDER BY COUNT(*) DESC, PatientCD").toInt();
    // A code of 0 means no patient was found, and the per-table checks below would prove nothing.
    ASSERT_NE(cd, 0);

    for (const TVmSrCardTable &table : ZVmSrCardTables()) {
        SCOPED_TRACE(table.Provider.toStdString());
        // With no open patient a provider still describes its fields but gives no rows, which lets
        // the columns and key flags be compared with the table itself.
        State().OpenPatient.reset();
        const TDataPacket none = Read(table.Provider);
        EXPECT_TRUE(none.Rows.isEmpty());
        QStringList names;
        for (const TPacketField &f : none.Fields) {
            names << f.Name;
            // A field carries pfaKey exactly when the card table lists it as a key column.
            EXPECT_EQ(bool(f.Attrs & pfaKey), table.Key.contains(f.Name)) << f.Name.toStdString();
        }
        // Every column but the folded names, which the server keeps for itself.
        EXPECT_EQ(names, Texts(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE name NOT IN "
                                              "('FamilyFold', 'NameFold', 'PatronymicFold')")
                                   .arg(table.Table)));

        State().OpenPatient = TVmSrPatientKey{dbcd, cd};
        const TDataPacket rows = Read(table.Provider);
        // If the patient column were missing, indexOf gives -1, QList::value returns an empty
        // QVariant and every row check below fails with 0.
        const int patientColumn = int(names.indexOf(table.PatientColumn));
        EXPECT_EQ(
            QString::number(rows.Rows.size()),
            Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table.Table, table.PatientColumn), {cd})
                .toString());
        for (const QVariantList &row : rows.Rows)
            EXPECT_EQ(row.value(patientColumn).toInt(), cd);
    }
    // The loop leaves the open patient set to cd, but this line sets it again so the checks below
    // do not depend on the loop.
    State().OpenPatient = TVmSrPatientKey{dbcd, cd};
    EXPECT_EQ(Read("Provider_Id").Rows.size(), 1);
    EXPECT_GE(Read("Provider_Ds").Rows.size(), 2);
}

TEST_F(PatientService, WorkingListGivesItsRowsInTheListsOrder)
{
    const QStringList codes = Texts("SELECT CD FROM Id ORDER BY CD LIMIT 3");
    const qint32 dbcd = Scalar("SELECT DBCD FROM Id LIMIT 1").toInt();
    EXPECT_TRUE(Read("Provider_WL").Rows.isEmpty());

    // Of five entries, 999 and the one with dbcd + 1 match no Id row, so three rows are expected,
    // in the list's order (third, first, second code) rather than sorted by code.
    State().WorkingList = {{dbcd, codes[2].toInt()},
                           {dbcd, codes[0].toInt()},
                           {dbcd, 999},
                           {dbcd + 1, codes[1].toInt()},
                           {dbcd, codes[1].toInt()}};
    const TDataPacket list = Read("Provider_WL");
    QStringList names;
    for (const TPacketField &f : list.Fields)
        names << f.Name;
    EXPECT_EQ(names, ZVmSrWorkingListColumns());
    // Field 1 holds the patient code, which is why rows are compared with CD at index 1 below.
    EXPECT_EQ(list.Fields[1].DataType, ftInteger);
    EXPECT_EQ(list.Fields[3].DataType, ftString);
    EXPECT_EQ(list.Fields[3].Size, 12);
    ASSERT_EQ(list.Rows.size(), 3);
    EXPECT_EQ(list.Rows[0][1].toString(), codes[2]);
    EXPECT_EQ(list.Rows[1][1].toString(), codes[0]);
    EXPECT_EQ(list.Rows[2][1].toString(), codes[1]);
}

TEST_F(PatientService, DemoPatientsAreConsistent)
{
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Id").toString(), "40");
    // Every identification row also has its Patient row under the same DBCD and CD.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Id JOIN Patient USING (DBCD, CD)").toString(), "40");
    // Every patient: one main diagnosis, the count of diagnoses kept, a
    // district that exists in the patient code's top byte, registered after birth.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Id WHERE (SELECT COUNT(*) FROM Ds WHERE Ds.PatientCD = Id.CD "
                     "AND Main) <> 1")
                  .toString(),
              "0");
    // AreaCD must equal the top byte of CD (CD >> 24), DsCount must equal the real number of Ds
    // rows, and registration must come strictly after birth.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Patient P WHERE DsCount <> (SELECT COUNT(*) FROM Ds "
                     "WHERE Ds.PatientCD = P.CD) OR AreaCD <> (CD >> 24) OR RegSDate <= BirthSDate "
                     "OR AreaCD NOT IN (SELECT CD FROM AREA)")
                  .toString(),
              "0");
    // Card rows belong to a patient and a diagnosis, with the odd keys of the basic registry.
    for (const char *table : {"Oper", "Ray", "Chem", "Horm", "ZIGX"})
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 T WHERE NOT EXISTS (SELECT 1 FROM Ds "
                                        "WHERE Ds.PatientCD = T.PatientCD AND Ds.DsCD = T.DsCD)")
                             .arg(QLatin1String(table)))
                      .toString(),
                  "0")
            << table;
    // No diagnosis code is even.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Ds WHERE DsCD % 2 = 0").toString(), "0");
    // Each Prep row must point to a chemotherapy course (CourseTP 3) or a hormone course (CourseTP
    // 4) of the same patient.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Prep P WHERE NOT EXISTS (SELECT 1 FROM Chem C WHERE P.CourseTP = 3 "
                     "AND C.PatientCD = P.PatientCD AND C.ChemCD = P.CourseCD) AND NOT EXISTS (SELECT 1 FROM Horm H "
                     "WHERE P.CourseTP = 4 AND H.PatientCD = P.PatientCD AND H.HormCD = P.CourseCD)")
                  .toString(),
              "0");
    // Names in Cyrillic capitals, as the identification editor takes them.
    const QRegularExpression capitals(QStringLiteral("^[А-ЯЁ-]+$"));
    for (const QString &name : Texts("SELECT Family || ' ' || Name || ' ' || Patronymic FROM Id"))
        for (const QString &part : name.split(QLatin1Char(' ')))
            EXPECT_TRUE(capitals.match(part).hasMatch()) << name.toStdString();
    // Address and telephone as two length-prefixed Windows-1251 texts.
    TVmSrQuery supp(Db.Handle(), "SELECT SuppInfo FROM Id");
    // Layout is: a length byte, the address, a length byte, the telephone. For example, a 20-byte
    // address and a 7-byte telephone give 1 + 20 + 1 + 7 = 29 bytes.
    while (supp.Step()) {
        const QByteArray stored = supp.Value(0).toByteArray();
        ASSERT_GE(stored.size(), 2);
        const int addressSize = quint8(stored[0]);
        // Keeps the second length byte inside the blob before it is read.
        ASSERT_LT(addressSize + 1, stored.size());
        EXPECT_EQ(stored.size(), addressSize + 2 + quint8(stored[addressSize + 1]));
        const QString address = UnicodeFromAnsi(stored.mid(1, addressSize));
        EXPECT_TRUE(address.contains(QStringLiteral(", ул. ")) || address.contains(QStringLiteral(", пер. ")))
            << address.toStdString();
    }
    // Non-empty Oper and Obs tables keep the card checks above from passing vacuously.
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM Oper").toInt(), 0);
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM Obs").toInt(), 0);
}

TEST_F(PatientService, DemoPatientsRepeatForTheSameSeedAndAddAfterTheLast)
{
    // Joins each Id row and each Ds row into one text line, so two registries match only if codes,
    // names, birth dates, map numbers and diagnoses all agree in order.
    const auto dump = [](TVmSrTestRegistry &from) {
        return from.Texts("SELECT CD || Family || Name || Patronymic || BirthSDate || MapNumber FROM Id ORDER BY CD")
               + from.Texts("SELECT PatientCD || ':' || DsCD || ':' || Top || ':' || IsInfo FROM Ds ORDER BY 1");
    };
    TVmSrTestRegistry again(40);
    EXPECT_EQ(dump(again), dump(*this));

    ZVmSrAddDemoPatients(Db, 5);
    // 16777215 masks the low 24 bits of CD, the part below the area byte, so the five added
    // patients reuse no earlier number or map number.
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT CD & 16777215) FROM Id").toString(), "45");
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT MapNumber) FROM Id").toString(), "45");
}
