// A card stores only the reference rows it showed. Another user who
// deletes the district chosen in an open card and gives its code to a new
// one (also while the identification window of the new patient is open),
// or renames it, stops the card's save: the clerk is told which field holds
// what now, the card stays open with what was typed, and the district chosen
// again is saved. A change of other districts lets the save go on. Whatever
// reloads the references in between (a look at a reference from the card or
// from a section's editor), every changed field the clerk set is named in
// one message before anything is stored, the card shows the new names, and
// the next Ok stores them; a stored row the clerk left as it was, and the
// identification window saved on its own, follow the same rule.
#include "testing/acceptance/CardRoads.h"

namespace {

const QString kPhone = QStringLiteral("7. Телефон:");
const QString kSettlement = QStringLiteral("5. Населенный пункт:");
const QString kObserver = QStringLiteral("12. Мед. учреждение, наблюдающее больного:");
const QString kIssuer = QStringLiteral("кем выдан");
const QString kIdPanel = QStringLiteral("1. Идентификационные данные:");
const QString kIdView = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА (просмотр)");
const QString kHosp = QStringLiteral("ГОСПИТАЛИЗАЦИЯ");
const QString kSendOrg = QStringLiteral("5. Направившее учреждение:");
const QString kSendOrgs = QStringLiteral("НАПРАВЛЯЮЩИЕ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИИ");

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
        return TellsOf(message, QStringLiteral("4. Район"), shown, now);
    }
    static bool TellsOf(const QString &message, const QString &field, const QString &shown, const QString &now)
    {
        // A settlement's name is shown with its identifier after it.
        return message.contains(QStringLiteral("\"%1\"").arg(field))
               && message.contains(QStringLiteral("\"%1").arg(shown))
               && message.contains(QStringLiteral("\"%1").arg(now));
    }

    // The item of the list beside the caption that ends with the name (the
    // user's options may show codes before names).
    void ChooseEndingWith(QWidget *window, const QString &caption, const QString &name)
    {
        const QStringList items = FieldItems(window, caption);
        const auto item =
            std::find_if(items.begin(), items.end(), [&](const QString &shown) { return shown.endsWith(name); });
        ASSERT_NE(item, items.end()) << items.join(QStringLiteral(", ")).toStdString();
        Choose(window, caption, *item);
    }

    // Ctrl+Ins on the combo beside the caption, and the reference window it
    // opens left by "Отмена".
    void LookAtReference(QWidget *window, const QString &caption, const QString &reference)
    {
        FocusCombo(window, caption);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        const QPointer<QWidget> shown = WaitWindow(reference);
        ASSERT_TRUE(shown);
        Press(shown, QStringLiteral("Отмена"));
        ASSERT_TRUE(WaitClosed(reference));
    }

    // Ctrl+Ins on the combo beside the caption, the row of the name renamed
    // in the reference window (of its item editor's title and name caption),
    // and the window left by Ok.
    void RenameThroughReference(QWidget *window, const QString &caption, const QString &reference, const QString &item,
                                const QString &nameCaption, const QString &name, const QString &renamed)
    {
        FocusCombo(window, caption);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        const QPointer<QWidget> list = WaitWindow(reference);
        ASSERT_TRUE(list);
        const QPointer<QAbstractItemView> grid = Grids(list).value(0);
        const QList<QStringList> rows = ReadGrid(grid).Rows;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QStringList &r) { return r.contains(name); });
        ASSERT_NE(row, rows.end()) << name.toStdString();
        ClickCell(grid, int(row - rows.begin()), 0);
        PressTool(list, QStringLiteral("Редактирование Ctrl+Р"));
        const QString title = item + QStringLiteral(" (правка)");
        const QPointer<QWidget> editor = WaitWindow(title);
        ASSERT_TRUE(editor);
        TypeInto(editor, nameCaption, renamed);
        Press(editor, QStringLiteral("Ok"));
        AnswerMessage(QStringLiteral("Да")); // "Сохранить изменения?"
        ASSERT_TRUE(WaitClosed(title));
        Press(list, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(reference));
    }

    // A new hospitalisation of the card: its admission date and first aim
    // typed, its referring organisation chosen; the editor left open.
    QPointer<QWidget> NewHospitalisation(QWidget *card, const QString &admitted, const QString &sentBy)
    {
        const QPointer<QWidget> hosp =
            OpenFromPage(card, QStringLiteral("Госпитализация"), QStringLiteral("Новая"), kHosp);
        if (!hosp)
            return hosp;
        TypeInto(hosp, QStringLiteral("1. Дата поступления:"), admitted);
        const QString aim = QStringLiteral("4. Цель госпитализации:");
        Choose(hosp, aim, FieldItems(hosp, aim).value(0));
        ChooseEndingWith(hosp, kSendOrg, sentBy);
        return hosp;
    }

    // The names of the referring organisations the stored hospitalisations
    // of the patient name, by admission; none named: "-".
    QStringList StoredSendersOf(const QString &family)
    {
        QStringList names;
        for (const QVariantList &row :
             Sql("SELECT COALESCE(S.Name, '-') FROM Hosp H JOIN Id I ON I.DBCD = H.DBCD AND I.CD = H.PatientCD "
                 "LEFT JOIN SENDORG S ON S.CD = H.SendOrg WHERE I.Family = ? ORDER BY H.BegSDate",
                 {family}))
            names << row.value(0).toString();
        return names;
    }

    // "Отмена" of an editor in which nothing was typed.
    void Leave(QWidget *editor, const QString &title)
    {
        Press(editor, QStringLiteral("Отмена"));
        ASSERT_TRUE(WaitClosed(title));
    }

    // The stored names of the new patient's district, settlement and insurer.
    QVariantList StoredNamesOf(const QString &family)
    {
        return Sql("SELECT A.Name, S.Name, C.Name FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                   "JOIN AREA A ON A.CD = P.AreaCD LEFT JOIN SUBAREA S ON S.CD = P.SubAreaCD "
                   "LEFT JOIN POLCOMP C ON C.CD = I.PolicyCompanyCD WHERE I.Family = ?",
                   {family})
            .value(0);
    }

    // A living patient of the own registry's districts with a diagnosis,
    // who lives outside the settlement of code 3.
    qint64 PatientWithADiagnosis()
    {
        return SqlValue("SELECT P.CD FROM Patient P JOIN AREA A ON A.CD = P.AreaCD JOIN Id I ON I.DBCD = P.DBCD "
                        "AND I.CD = P.CD WHERE A.LocDBCD = 1 AND COALESCE(P.DeathSDate, -32767) = -32767 "
                        "AND COALESCE(P.UnRegSDate, -32767) = -32767 AND COALESCE(I.GAccess, 0) = 0 "
                        "AND COALESCE(P.SubAreaCD, 0) <> 3 AND I.PolicyCompanyCD IS NOT NULL "
                        "AND EXISTS (SELECT 1 FROM Ds D WHERE D.DBCD = P.DBCD AND D.PatientCD = P.CD) "
                        "ORDER BY P.CD LIMIT 1")
            .toLongLong();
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

// A new card: the insurer chosen in the identification window, the
// district and the settlement on the card. Another user renames the
// settlement and the insurer, deletes the district and gives its code to a
// new one; the clerk looks at the observing institutions and leaves them by
// "Отмена", which reads the references again. The card shows the new names,
// its Ok names every changed field before anything is stored, and the next
// Ok stores what the card shows.
TEST_F(AcceptanceCardReference, ALookAtAReferenceDoesNotLetTheChangedRowsThroughUntold)
{
    const QString family = QStringLiteral("Заречнов");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 code = admin.AddDistrict(Dbcd(), QStringLiteral("Морской"));
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = TypeNewPatient(patients, {family, QStringLiteral("Глеб"), QStringLiteral("Ильич")},
                                                    QStringLiteral("17.04.65"), QStringLiteral("мужской"));
        ASSERT_TRUE(id);
        ChooseEndingWith(id, kIssuer, QStringLiteral("Ингосстрах-М"));
        const QPointer<QWidget> card = TakeNewPatient(id);
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        ChooseDistrict(card, QStringLiteral("Морской"));
        ChooseFromVocabulary(card, kSettlement, QStringLiteral("с. Заречное"), QStringLiteral("double"));
        ASSERT_TRUE(FieldText(card, kSettlement).contains(QStringLiteral("с. Заречное")));

        admin.RenameRow(3, QStringLiteral("Provider_SubArea"), 3, QStringLiteral("пос. Подгорный"));
        admin.RenameRow(1, QStringLiteral("Provider_PolicyCompany"), 2, QStringLiteral("Ингосстрах-Юг"));
        admin.DeleteDistrict(code);
        EXPECT_EQ(admin.AddDistrict(Dbcd(), QStringLiteral("Портовый")), code);
        LookAtReference(card, kObserver, QStringLiteral("НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ"));

        EXPECT_TRUE(FieldText(card, kDistrict).endsWith(QStringLiteral("Портовый")));
        EXPECT_TRUE(FieldText(card, kSettlement).contains(QStringLiteral("пос. Подгорный")))
            << FieldText(card, kSettlement).toStdString();
        EXPECT_TRUE(FieldText(card, kIdPanel).contains(QStringLiteral("Ингосстрах-Юг")))
            << FieldText(card, kIdPanel).toStdString();
        const qsizetype before = MessagesShown().size();
        const QString told = RefusedSave(card);
        EXPECT_EQ(MessagesShown().size(), before + 1);
        EXPECT_TRUE(StoredNamesOf(family).isEmpty());
        EXPECT_TRUE(TellsOf(told, QStringLiteral("Морской"), QStringLiteral("Портовый"))) << told.toStdString();
        EXPECT_TRUE(TellsOf(told, QStringLiteral("5. Населенный пункт"), QStringLiteral("с. Заречное"),
                            QStringLiteral("пос. Подгорный")))
            << told.toStdString();
        EXPECT_TRUE(TellsOf(told, QStringLiteral("3. Страховой полис, кем выдан"), QStringLiteral("Ингосстрах-М"),
                            QStringLiteral("Ингосстрах-Юг")))
            << told.toStdString();

        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(StoredNamesOf(family), (QVariantList{QStringLiteral("Портовый"), QStringLiteral("пос. Подгорный"),
                                                   QStringLiteral("Ингосстрах-Юг")}));
}

// The same look taken from a section's editor: a new operation's surgeon,
// on an opened card whose district and settlement the clerk set. His
// patient's insurer, which he left as it was, is renamed too and stops
// nothing.
TEST_F(AcceptanceCardReference, ALookFromASectionEditorDoesNotLetTheChangedRowsThroughUntold)
{
    const qint64 cd = PatientWithADiagnosis();
    ASSERT_NE(cd, 0);
    const qint32 insurer = SqlValue("SELECT PolicyCompanyCD FROM Id WHERE CD = ?", {cd}).toInt();
    // A new district gives the patient a new code: he is found by his names.
    const QString family = PatientOf(cd).first;
    const qint64 birthDay = SqlValue("SELECT BirthSDate FROM Id WHERE CD = ?", {cd}).toLongLong();
    const QString stored = QStringLiteral("SELECT A.Name, S.Name FROM Id I JOIN Patient P ON P.DBCD = I.DBCD "
                                          "AND P.CD = I.CD JOIN AREA A ON A.CD = P.AreaCD LEFT JOIN SUBAREA S "
                                          "ON S.CD = P.SubAreaCD WHERE I.Family = ? AND I.BirthSDate = ?");
    const QVariantList before = Sql(stored, {family, birthDay}).value(0);
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 code = admin.AddDistrict(Dbcd(), QStringLiteral("Морской"));
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        ChooseDistrict(card, QStringLiteral("Морской"));
        ChooseFromVocabulary(card, kSettlement, QStringLiteral("с. Заречное"), QStringLiteral("double"));

        admin.RenameDistrict(code, QStringLiteral("Приморский"));
        admin.RenameRow(3, QStringLiteral("Provider_SubArea"), 3, QStringLiteral("пос. Подгорный"));
        admin.RenameRow(1, QStringLiteral("Provider_PolicyCompany"), insurer, QStringLiteral("Страховщик-Юг"));
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QString operTitle = QStringLiteral("ОПЕРАЦИЯ");
        const QPointer<QWidget> oper = OpenFromPage(ds, QStringLiteral("Операции"), QStringLiteral("Новая"), operTitle);
        ASSERT_TRUE(oper);
        LookAtReference(oper, QStringLiteral("6. Кто проводил:"), QStringLiteral("ХИРУРГИ"));
        Leave(oper, operTitle);
        Leave(ds, kDs);
        ChooseTab(card, QStringLiteral("Пациент"));

        EXPECT_TRUE(FieldText(card, kDistrict).endsWith(QStringLiteral("Приморский")));
        EXPECT_TRUE(FieldText(card, kSettlement).contains(QStringLiteral("пос. Подгорный")));
        EXPECT_TRUE(FieldText(card, kIdPanel).contains(QStringLiteral("Страховщик-Юг")));
        const QString told = RefusedSave(card);
        EXPECT_EQ(Sql(stored, {family, birthDay}).value(0), before);
        EXPECT_TRUE(TellsOf(told, QStringLiteral("Морской"), QStringLiteral("Приморский"))) << told.toStdString();
        EXPECT_TRUE(TellsOf(told, QStringLiteral("5. Населенный пункт"), QStringLiteral("с. Заречное"),
                            QStringLiteral("пос. Подгорный")))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Страховщик-Юг"))) << told.toStdString();

        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(Sql(stored, {family, birthDay}).value(0),
              (QVariantList{QStringLiteral("Приморский"), QStringLiteral("пос. Подгорный")}));
}

// The insurer renamed and the district's code reused while a new card is
// open, Ok pressed at once: one message names both fields, and the second
// Ok stores what it named.
TEST_F(AcceptanceCardReference, OneMessageNamesEveryChangedFieldAndTheNextOkStoresThem)
{
    const QString family = QStringLiteral("Степанцев");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 code = admin.AddDistrict(Dbcd(), QStringLiteral("Степной"));
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = TypeNewPatient(patients, {family, QStringLiteral("Олег"), QStringLiteral("Ильич")},
                                                    QStringLiteral("03.09.61"), QStringLiteral("мужской"));
        ASSERT_TRUE(id);
        ChooseEndingWith(id, kIssuer, QStringLiteral("РЕСО-Мед"));
        const QPointer<QWidget> card = TakeNewPatient(id);
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        ChooseDistrict(card, QStringLiteral("Степной"));

        admin.RenameRow(1, QStringLiteral("Provider_PolicyCompany"), 3, QStringLiteral("РЕСО-Юг"));
        admin.DeleteDistrict(code);
        EXPECT_EQ(admin.AddDistrict(Dbcd(), QStringLiteral("Луговой")), code);
        const qsizetype before = MessagesShown().size();
        const QString told = RefusedSave(card);
        EXPECT_EQ(MessagesShown().size(), before + 1);
        EXPECT_TRUE(StoredNamesOf(family).isEmpty());
        EXPECT_TRUE(TellsOf(told, QStringLiteral("Степной"), QStringLiteral("Луговой"))) << told.toStdString();
        EXPECT_TRUE(TellsOf(told, QStringLiteral("3. Страховой полис, кем выдан"), QStringLiteral("РЕСО-Мед"),
                            QStringLiteral("РЕСО-Юг")))
            << told.toStdString();

        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    const QVariantList names = StoredNamesOf(family);
    EXPECT_EQ(names.value(0), QStringLiteral("Луговой"));
    EXPECT_EQ(names.value(2), QStringLiteral("РЕСО-Юг"));
}

// An opened card whose clerk changed only the phone is saved at the first
// Ok, though another user renamed the patient's insurer meanwhile.
TEST_F(AcceptanceCardReference, AStoredRowTheClerkLeftAsItWasStopsNothing)
{
    const qint64 cd = PatientWithADiagnosis();
    ASSERT_NE(cd, 0);
    const qint32 insurer = SqlValue("SELECT PolicyCompanyCD FROM Id WHERE CD = ?", {cd}).toInt();
    const QString phone = QStringLiteral("8-900-111-22-33");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        TypeInto(card, kPhone, phone);
        admin.RenameRow(1, QStringLiteral("Provider_PolicyCompany"), insurer, QStringLiteral("Страховщик-Юг"));
        const qsizetype before = MessagesShown().size();
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        EXPECT_EQ(MessagesShown().size(), before);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_TRUE(SqlValue("SELECT SuppInfo FROM Id WHERE CD = ?", {cd}).toByteArray().contains(phone.toLatin1()));
}

// The identification window opened on its own from the list and saved
// there: an insurer the clerk chose that was renamed meanwhile stops the
// first Ok with a message, the second stores it; one he left as it was
// stops nothing.
TEST_F(AcceptanceCardReference, TheIdentificationWindowSavedOnItsOwnTellsOfItsInsurerRenamed)
{
    const qint64 cd = PatientWithADiagnosis();
    ASSERT_NE(cd, 0);
    const auto [family, birth] = PatientOf(cd);
    const QString issuer = QStringLiteral("SELECT PolicyCompanyCD, PolicyNumber FROM Id WHERE CD = ?");
    const struct
    {
        const char *Change;
        bool ChooseInsurer;
        QString Renamed;
    } cases[] = {
        {"another insurer chosen, then renamed", true, QStringLiteral("Страховщик-Север")},
        {"the policy number typed, the insurer renamed", false, QStringLiteral("Страховщик-Юг")},
    };
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        FindPatient(patients, family, birth);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Change);
            const qint32 insurer = SqlValue("SELECT PolicyCompanyCD FROM Id WHERE CD = ?", {cd}).toInt();
            const qint32 other = insurer == 1 ? 2 : 1;
            Press(patients, QStringLiteral("ИД"));
            const QPointer<QWidget> id = WaitWindow(kIdView);
            ASSERT_TRUE(id);
            Press(id, QStringLiteral("Правка"));
            const QString chosenName =
                SqlValue("SELECT Name FROM POLCOMP WHERE CD = ?", {c.ChooseInsurer ? other : insurer}).toString();
            if (c.ChooseInsurer)
                ChooseEndingWith(id, kIssuer, chosenName);
            TypeInto(id, QStringLiteral("3. Страховой полис:   №"), QStringLiteral("77-%1").arg(int(c.ChooseInsurer)));
            admin.RenameRow(1, QStringLiteral("Provider_PolicyCompany"), c.ChooseInsurer ? other : insurer, c.Renamed);
            const QVariantList stored = Sql(issuer, {cd}).value(0);
            Press(id, QStringLiteral("Ok"));
            if (c.ChooseInsurer) {
                const QString told = AnswerOk();
                EXPECT_TRUE(TellsOf(told, QStringLiteral("3. Страховой полис, кем выдан"), chosenName, c.Renamed))
                    << told.toStdString();
                EXPECT_EQ(Sql(issuer, {cd}).value(0), stored);
                EXPECT_TRUE(FieldText(id, kIssuer).endsWith(c.Renamed));
                Press(id, QStringLiteral("Ok"));
            }
            EXPECT_TRUE(WaitClosed(QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА")));
            EXPECT_EQ(Sql(issuer, {cd}).value(0).value(0).toInt(), c.ChooseInsurer ? other : insurer);
            EXPECT_EQ(Sql(issuer, {cd}).value(0).value(1).toString(),
                      QStringLiteral("77-%1").arg(int(c.ChooseInsurer)));
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A new card's first hospitalisation names a referring organisation that
// the administrator then deletes; a look from the open editor empties the
// field, and the editor is left by Ok. A second hospitalisation with
// another organisation does not hide it: the card's Ok tells of the first
// one's row gone, and the next Ok stores it without an organisation.
TEST_F(AcceptanceCardReference, ARowDeletedUnderOneHospitalisationIsToldWhateverTheOthersHold)
{
    const QString family = QStringLiteral("Приречнов"), gone = QStringLiteral("Портовая поликлиника");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 org = admin.AddRow(7, QStringLiteral("Provider_SendOrg"), Dbcd(), gone);
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenNewCard(
            patients, {family, QStringLiteral("Иван"), QStringLiteral("Петрович")}, QStringLiteral("12.06.58"));
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        const QPointer<QWidget> first = NewHospitalisation(card, QStringLiteral("05.03.24"), gone);
        ASSERT_TRUE(first);
        admin.DeleteRow(7, QStringLiteral("Provider_SendOrg"), org);
        LookAtReference(first, kSendOrg, kSendOrgs);
        EXPECT_EQ(FieldText(first, kSendOrg), QString());
        Press(first, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kHosp));
        const QPointer<QWidget> second =
            NewHospitalisation(card, QStringLiteral("20.03.24"), QStringLiteral("Поликлиника № 1"));
        ASSERT_TRUE(second);
        Press(second, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kHosp));

        const QString told = RefusedSave(card);
        EXPECT_TRUE(
            told.contains(QStringLiteral("\"5. Направившее учреждение\": было \"%1\", строка удалена").arg(gone)))
            << told.toStdString();
        EXPECT_TRUE(StoredSendersOf(family).isEmpty());
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(StoredSendersOf(family), (QStringList{QStringLiteral("-"), QStringLiteral("Поликлиника № 1")}));
}

// A new card whose insurer and district the administrator deletes: the
// look that empties the district makes the first Ok say that the district
// was deleted; with another district chosen, the next Ok tells of the
// insurer gone, and the one after stores the card without an insurer, with
// what the clerk typed.
TEST_F(AcceptanceCardReference, ANewCardStoppedForRowsDeletedUnderItIsSavedAsShown)
{
    const QString family = QStringLiteral("Альфин"), insurerName = QStringLiteral("Альфа-Мед");
    const QString phone = QStringLiteral("8-900-222-33-44");
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const qint32 insurer = admin.AddRow(1, QStringLiteral("Provider_PolicyCompany"), Dbcd(), insurerName);
        const qint32 district = admin.AddDistrict(Dbcd(), QStringLiteral("Морской"));
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = TypeNewPatient(patients, {family, QStringLiteral("Глеб"), QStringLiteral("Ильич")},
                                                    QStringLiteral("11.02.66"), QStringLiteral("мужской"));
        ASSERT_TRUE(id);
        ChooseEndingWith(id, kIssuer, insurerName);
        const QPointer<QWidget> card = TakeNewPatient(id);
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        ChooseDistrict(card, QStringLiteral("Морской"));
        TypeInto(card, kPhone, phone);
        admin.DeleteRow(1, QStringLiteral("Provider_PolicyCompany"), insurer);
        admin.DeleteDistrict(district);
        LookAtReference(card, kObserver, QStringLiteral("НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ"));

        const QString noDistrict = RefusedSave(card);
        EXPECT_TRUE(noDistrict.contains(QStringLiteral("Не заполнена графа \"4. Район\"!")))
            << noDistrict.toStdString();
        EXPECT_TRUE(noDistrict.contains(QStringLiteral("\"Морской\", выбранный в ней, удален")))
            << noDistrict.toStdString();
        Choose(card, kDistrict, FieldItems(card, kDistrict).value(0));
        const QString told = RefusedSave(card);
        EXPECT_TRUE(told.contains(
            QStringLiteral("\"3. Страховой полис, кем выдан\": было \"%1\", строка удалена").arg(insurerName)))
            << told.toStdString();
        EXPECT_TRUE(StoredNamesOf(family).isEmpty());
        EXPECT_FALSE(FieldText(card, kIdPanel).contains(insurerName)) << FieldText(card, kIdPanel).toStdString();
        EXPECT_EQ(FieldText(card, kPhone), phone);

        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    const QVariantList stored = Sql("SELECT PolicyCompanyCD, SuppInfo FROM Id WHERE Family = ?", {family}).value(0);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].isNull()) << stored[0].toString().toStdString();
    EXPECT_TRUE(stored[1].toByteArray().contains(phone.toLatin1()));
}

// An opened card's two new hospitalisations; from the second one's editor
// the clerk renames the first one's referring organisation through Ctrl+Ins.
// Alone, his rename is saved at the first Ok; beside another user's rename
// of the second one's organisation, which the same reload brings, only the
// other user's is told.
TEST_F(AcceptanceCardReference, TheClerksOwnRenameThroughCtrlInsIsShownAnotherUsersIsTold)
{
    const qint64 cd = PatientOfOwnRegistry();
    ASSERT_NE(cd, 0);
    const QString item = QStringLiteral("НАПРАВЛЯЮЩАЯ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИЯ");
    const QString nameCaption = QStringLiteral("Название организации");
    const struct
    {
        const char *Road;
        QString Own, OwnRenamed, Other, OtherRenamed;
        QString Admitted;
    } cases[] = {
        {"the clerk's rename alone", QStringLiteral("Центральная районная больница"), QStringLiteral("ЦРБ Приморская"),
         QStringLiteral("Поликлиника № 1"), QString(), QStringLiteral("05.03.24")},
        {"beside another user's rename", QStringLiteral("ЦРБ Приморская"), QStringLiteral("ЦРБ Заречная"),
         QStringLiteral("Скорая медицинская помощь"), QStringLiteral("Станция скорой помощи"),
         QStringLiteral("05.04.24")},
    };
    // The referring organisations of the patient's hospitalisations, by
    // admission, with their keys.
    const auto senders = [&] {
        return Sql("SELECT H.CD, S.Name FROM Hosp H LEFT JOIN SENDORG S ON S.CD = H.SendOrg WHERE H.PatientCD = ? "
                   "ORDER BY H.BegSDate, H.CD",
                   {cd});
    };
    RunBesideAdministrator([&](TAdministratorElsewhere &admin) {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Road);
            QVariantList before;
            for (const QVariantList &row : senders())
                before << row.value(0);
            const QPointer<QWidget> card = OpenCard(patients, cd);
            ASSERT_TRUE(card);
            const QPointer<QWidget> first = NewHospitalisation(card, c.Admitted, c.Own);
            ASSERT_TRUE(first);
            Press(first, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kHosp));
            const QPointer<QWidget> second = NewHospitalisation(card, QStringLiteral("2") + c.Admitted.mid(1), c.Other);
            ASSERT_TRUE(second);
            if (!c.OtherRenamed.isEmpty()) {
                const qint32 other = SqlValue("SELECT CD FROM SENDORG WHERE Name = ?", {c.Other}).toInt();
                admin.RenameRow(7, QStringLiteral("Provider_SendOrg"), other, c.OtherRenamed);
            }
            RenameThroughReference(second, kSendOrg, kSendOrgs, item, nameCaption, c.Own, c.OwnRenamed);
            Press(second, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kHosp));

            const qsizetype shown = MessagesShown().size();
            Press(card, QStringLiteral("Ok"));
            if (!c.OtherRenamed.isEmpty()) {
                const QString told = AnswerOk();
                EXPECT_TRUE(TellsOf(told, QStringLiteral("5. Направившее учреждение"), c.Other, c.OtherRenamed))
                    << told.toStdString();
                EXPECT_FALSE(told.contains(c.Own) || told.contains(c.OwnRenamed)) << told.toStdString();
                Press(card, QStringLiteral("Ok"));
            }
            EXPECT_TRUE(WaitClosed(kCard));
            EXPECT_EQ(MessagesShown().size(), shown + (c.OtherRenamed.isEmpty() ? 0 : 1));
            QStringList names;
            for (const QVariantList &row : senders())
                if (!before.contains(row.value(0)))
                    names << row.value(1).toString();
            EXPECT_EQ(names, (QStringList{c.OwnRenamed, c.OtherRenamed.isEmpty() ? c.Other : c.OtherRenamed}));
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

} // namespace
