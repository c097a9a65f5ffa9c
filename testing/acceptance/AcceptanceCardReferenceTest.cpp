// A card stores only the reference rows it showed. Another user who
// deletes the district chosen in an open card and gives its code to a new
// one (also while the identification window of the new patient is open),
// or renames it, stops the card's save: the clerk is told which field holds
// what now, the card stays open with what was typed, and the district chosen
// again is saved. A change of other districts lets the save go on.
#include "testing/acceptance/CardRoads.h"

namespace {

const QString kPhone = QStringLiteral("7. Телефон:");

class AcceptanceCardReference : public CardRoads
{
protected:
    qint32 Dbcd() { return SqlValue("SELECT DBCD FROM SYSINFO").toInt(); }

    // The program of a clerk, and the administrator at work beside him.
    void RunBesideAdministrator(const std::function<void(TAdministratorElsewhere &)> &steps)
    {
        RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
            TAdministratorElsewhere admin(Standin().Port(), AdminPassword());
            steps(admin);
        });
    }

    // The district of the stored patients with the family; none stored: empty.
    QStringList StoredDistrictsOf(const QString &family)
    {
        QStringList names;
        for (const QVariantList &row : Sql("SELECT A.Name FROM Id I JOIN Patient P ON P.DBCD = I.DBCD "
                                           "AND P.CD = I.CD JOIN AREA A ON A.CD = P.AreaCD WHERE I.Family = ?",
                                           {family}))
            names << row.value(0).toString();
        return names;
    }

    qint64 PatientsIn(const QString &district)
    {
        return SqlValue("SELECT COUNT(*) FROM Patient P JOIN AREA A ON A.CD = P.AreaCD WHERE A.Name = ?", {district})
            .toLongLong();
    }

    // Ok of the card, which stops the save with a message: its text; the
    // card is left open.
    QString RefusedSave(QWidget *card)
    {
        Press(card, QStringLiteral("Ok"));
        const QString told = AnswerOk();
        const QPointer<QWidget> shown(card);
        EXPECT_TRUE(Gui([&] { return shown && shown->isVisible(); })) << "the card closed";
        return told;
    }

    // Whether the message names the district field and both names.
    static bool TellsOf(const QString &message, const QString &shown, const QString &now)
    {
        return message.contains(QStringLiteral("4. Район")) && message.contains(shown) && message.contains(now);
    }
};

// A new card's district deleted and its code given to another district,
// while the card or the identification window before it is open.
TEST_F(AcceptanceCardReference, ANewCardTellsOfItsDistrictDeletedAndItsCodeReused)
{
    const struct
    {
        const char *While;
        QString Family, Chosen, Reused;
        bool InIdentification;
    } cases[] = {
        {"the card is open", QStringLiteral("Приморцев"), QStringLiteral("Морской"), QStringLiteral("Портовый"), false},
        {"the identification window is open", QStringLiteral("Речников"), QStringLiteral("Речной"),
         QStringLiteral("Озерный"), true},
    };
    const QString phone = QStringLiteral("8-900-123-45-67");

    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.While);
            const qint32 code = admin.AddDistrict(Dbcd(), c.Chosen);
            const auto reuse = [&] {
                admin.DeleteDistrict(code);
                EXPECT_EQ(admin.AddDistrict(Dbcd(), c.Reused), code);
            };
            const QPointer<QWidget> patients = OpenPatients();
            ASSERT_TRUE(patients);
            const QPointer<QWidget> id =
                TypeNewPatient(patients, {c.Family, QStringLiteral("Глеб"), QStringLiteral("Ильич")},
                               QStringLiteral("17.04.65"), QStringLiteral("мужской"));
            ASSERT_TRUE(id);
            if (c.InIdentification)
                reuse();
            const QPointer<QWidget> card = TakeNewPatient(id);
            ASSERT_TRUE(card);
            CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
            ChooseDistrict(card, c.Chosen);
            TypeInto(card, kPhone, phone);
            if (!c.InIdentification)
                reuse();

            const QString told = RefusedSave(card);
            EXPECT_TRUE(TellsOf(told, c.Chosen, c.Reused)) << told.toStdString();
            EXPECT_TRUE(StoredDistrictsOf(c.Family).isEmpty());
            EXPECT_EQ(FieldText(card, kPhone), phone);
            EXPECT_TRUE(FieldText(card, kDistrict).endsWith(c.Reused)) << FieldText(card, kDistrict).toStdString();

            ChooseDistrict(card, c.Reused);
            Press(card, QStringLiteral("Ok"));
            EXPECT_TRUE(WaitClosed(kCard));
            CloseBox(patients);
            WaitClosed(kPatients);
            EXPECT_EQ(StoredDistrictsOf(c.Family), QStringList{c.Reused});
        }
    });
}

// An opened card's new district renamed while the card is open (deleting
// it waits for the card: no delete mode while a card is edited).
TEST_F(AcceptanceCardReference, AnOpenedCardTellsOfItsDistrictRenamed)
{
    const qint64 cd = PatientOfOwnRegistry();
    ASSERT_NE(cd, 0);
    const QString chosen = QStringLiteral("Морской"), renamed = QStringLiteral("Приморский");

    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 code = admin.AddDistrict(Dbcd(), chosen);
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        const QString phone = QStringLiteral("8-900-765-43-21");
        TypeInto(card, kPhone, phone);
        ChooseDistrict(card, chosen);
        admin.RenameDistrict(code, renamed);

        const QString told = RefusedSave(card);
        EXPECT_TRUE(TellsOf(told, chosen, renamed)) << told.toStdString();
        EXPECT_EQ(PatientsIn(renamed), 0);
        EXPECT_EQ(FieldText(card, kPhone), phone);

        ChooseDistrict(card, renamed);
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(PatientsIn(renamed), 1);
}

// Another district added, renamed or deleted while a new card is open: the
// district the card shows is as it was, and the card is saved at once.
TEST_F(AcceptanceCardReference, AChangeOfOtherDistrictsLetsTheSaveGoOn)
{
    const QString chosen = QStringLiteral("Морской"), other = QStringLiteral("Лесной");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        admin.AddDistrict(Dbcd(), chosen);
        qint32 otherCode = 0;
        const struct
        {
            const char *Change;
            QString Family;
            std::function<void()> Make;
        } cases[] = {
            {"another district added", QStringLiteral("Лесников"),
             [&] { otherCode = admin.AddDistrict(Dbcd(), other); }},
            {"another district renamed", QStringLiteral("Полевой"),
             [&] { admin.RenameDistrict(otherCode, QStringLiteral("Полевой")); }},
            {"another district deleted", QStringLiteral("Степанов"), [&] { admin.DeleteDistrict(otherCode); }},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Change);
            const QPointer<QWidget> patients = OpenPatients();
            ASSERT_TRUE(patients);
            const QPointer<QWidget> card = OpenNewCard(
                patients, {c.Family, QStringLiteral("Петр"), QStringLiteral("Ильич")}, QStringLiteral("02.05.71"));
            ASSERT_TRUE(card);
            CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
            ChooseDistrict(card, chosen);
            c.Make();
            Press(card, QStringLiteral("Ok"));
            EXPECT_TRUE(WaitClosed(kCard));
            CloseBox(patients);
            WaitClosed(kPatients);
            EXPECT_EQ(StoredDistrictsOf(c.Family), QStringList{chosen});
        }
    });
}

} // namespace
