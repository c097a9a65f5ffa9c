// The district a card is stored under: a new card, or a card moved to
// another district, takes a code whose top byte is the district chosen for
// the save that stores it, also after the server refused a save with
// another district; a clerk who picks a district that is not his is told
// so, and saves once he picks his own. A refused save stores nothing and
// leaves the card open with what was typed. A clerk who takes a patient
// of the duplicate list is told when the patient lies outside his
// districts and keeps what he typed; his own district's patient is taken.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrPatientService.h"
#include "testing/acceptance/CardRoads.h"
#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

namespace {

class AcceptanceDistrict : public CardRoads
{
protected:
    // Every row of the card tables.
    QList<QList<QVariantList>> CardRows()
    {
        QList<QList<QVariantList>> rows;
        for (const TVmSrCardTable &table : ZVmSrCardTables())
            rows << Sql(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table.Table));
        return rows;
    }

    // The count of rows of each card table under the patient code.
    QList<qint64> RowsOf(qint64 cd)
    {
        QList<qint64> counts;
        for (const TVmSrCardTable &table : ZVmSrCardTables())
            counts << SqlValue(
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table.Table, table.PatientColumn),
                          {cd})
                          .toLongLong();
        return counts;
    }

    // The codes of the registry's cards.
    QSet<qint64> Codes()
    {
        QSet<qint64> codes;
        for (const QVariantList &row : Sql("SELECT CD FROM Id"))
            codes << row[0].toLongLong();
        return codes;
    }

    qint64 DistrictCode(const QString &name)
    {
        return SqlValue("SELECT CD FROM AREA WHERE Name = ?", {name}).toLongLong();
    }

    // A living patient of the district, open to every user, with diagnoses
    // and observations.
    qint64 PatientOfDistrict(const QString &district)
    {
        return SqlValue("SELECT P.CD FROM Patient P JOIN Id I ON I.DBCD = P.DBCD AND I.CD = P.CD "
                        "WHERE COALESCE(P.DeathSDate, -32767) = -32767 AND COALESCE(P.UnRegSDate, -32767) = -32767 "
                        "AND P.AreaCD = ? AND COALESCE(I.GAccess, 0) = 0 "
                        "AND EXISTS (SELECT 1 FROM Ds D WHERE D.PatientCD = P.CD) "
                        "AND EXISTS (SELECT 1 FROM Obs O WHERE O.PatientCD = P.CD) ORDER BY P.CD LIMIT 1",
                        {DistrictCode(district)})
            .toLongLong();
    }

    // The names, birth date and sex of a patient of the district open to
    // every user whose family and initials no patient of the other
    // district open to every user shares.
    QVariantList TwinOfDistrict(const QString &district, const QString &other)
    {
        const QList<QVariantList> rows =
            Sql("SELECT I.Family, I.Name, I.Patronymic, I.BirthSDate, I.Sex, I.MapNumber FROM Id I JOIN Patient P "
                "ON P.DBCD = I.DBCD AND P.CD = I.CD WHERE P.AreaCD = ?1 AND COALESCE(I.GAccess, 0) = 0 "
                "AND NOT EXISTS (SELECT 1 FROM Id J JOIN Patient Q ON Q.DBCD = J.DBCD AND Q.CD = J.CD "
                "WHERE Q.AreaCD = ?2 AND COALESCE(J.GAccess, 0) = 0 AND J.Family = I.Family "
                "AND substr(J.Name, 1, 1) = substr(I.Name, 1, 1) "
                "AND substr(J.Patronymic, 1, 1) = substr(I.Patronymic, 1, 1)) ORDER BY P.CD LIMIT 1",
                {DistrictCode(district), DistrictCode(other)});
        return rows.value(0);
    }

    // The first row of the grid that passes; -1 for none.
    static int RowWhere(const TGridText &grid, const std::function<bool(const QStringList &)> &passes)
    {
        const auto row = std::find_if(grid.Rows.begin(), grid.Rows.end(), passes);
        return row == grid.Rows.end() ? -1 : int(row - grid.Rows.begin());
    }

    // The user's rights cover only this district.
    void KeepToDistrict(const QString &user, const QString &district)
    {
        TVmSrDatabase db;
        db.Open(Standin().DbFile());
        TVmSrQuery(db.Handle(), QStringLiteral("INSERT INTO USERAREA (UserCd, AreaCd) "
                                               "SELECT CD, ? FROM USERINFO WHERE UName = ?"))
            .Bind(1, DistrictCode(district))
            .Bind(2, user)
            .Exec();
    }

    // A new card or the stored one, opened from the list.
    QPointer<QWidget> OpenNewOrStored(QWidget *patients, bool isNew, qint64 stored)
    {
        if (!isNew)
            return OpenCard(patients, stored);
        const QPointer<QWidget> card =
            OpenNewCard(patients, {QStringLiteral("Районов"), QStringLiteral("Олег"), QStringLiteral("Ильич")},
                        QStringLiteral("17.04.65"));
        if (card)
            CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        return card;
    }

    // Pressing "Ok" of the card, the save is refused with the text; the card
    // stays open with the district it shows, and nothing is stored.
    void SaveIsRefused(QWidget *card, const QString &text)
    {
        const QString district = FieldText(card, kDistrict);
        const QList<QList<QVariantList>> before = CardRows();
        Press(card, QStringLiteral("Ok"));
        const QString answer = AnswerOk();
        EXPECT_TRUE(answer.contains(text)) << answer.toStdString();
        EXPECT_EQ(ModalWindow(), card) << Title(ModalWindow()).toStdString();
        EXPECT_EQ(FieldText(card, kDistrict), district);
        EXPECT_TRUE(CardRows() == before) << "a refused save stored rows";
    }

    // The card saved by "Ok"; the code it is stored under, the one new code
    // of the registry when it got one, else the stored code.
    qint64 SavedCode(QWidget *card, qint64 stored)
    {
        const QSet<qint64> before = Codes();
        Press(card, QStringLiteral("Ok"));
        if (!WaitClosed(kCard))
            return 0;
        const QSet<qint64> added = Codes() - before;
        EXPECT_LE(added.size(), 1);
        return added.isEmpty() ? stored : *added.begin();
    }

    // The card under the code is stored in the district: its top byte and
    // the patient's district.
    void ExpectInDistrict(qint64 cd, const QString &district)
    {
        EXPECT_EQ(qint64(quint32(cd) >> 24), DistrictCode(district)) << cd;
        EXPECT_EQ(SqlValue("SELECT AreaCD FROM Patient WHERE CD = ?", {cd}).toLongLong(), DistrictCode(district));
    }
};

// A new card and a stored card moved to another district, each refused
// once (a death date before the registration date) with one district and
// saved with another: the card is stored in the district of its save, in
// the top byte of its code and as its district, and a moved card takes all
// its rows to its new code.
TEST_F(AcceptanceDistrict, ACardRefusedOnceIsStoredInTheDistrictOfTheSaveThatStoresIt)
{
    const QString home = QStringLiteral("Заречный");
    const qint64 stored = PatientOfDistrict(home);
    ASSERT_NE(stored, 0);
    const QList<qint64> storedRows = RowsOf(stored);
    const struct
    {
        const char *Card;
        bool New;
        QString Refused;
        QString Saved;
    } cases[] = {
        {"a new card", true, QStringLiteral("Центральный"), QStringLiteral("Ленинский")},
        {"a stored card moved", false, QStringLiteral("Центральный"), QStringLiteral("Ленинский")},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Card);
            const QPointer<QWidget> card = OpenNewOrStored(patients, c.New, stored);
            ASSERT_TRUE(card);
            ChooseDistrict(card, c.Refused);
            TypeInto(card, QStringLiteral("13. Дата взятия на учет в ООД:"), QStringLiteral("150625"));
            ChooseRegisteredInLife(card);
            const QString death = QStringLiteral("17. Дата смерти:");
            TypeInto(card, death, QStringLiteral("050625"));
            Key(Qt::Key_Tab);
            const QString autopsy = QStringLiteral("19. Аутопсия:");
            Choose(card, autopsy, FieldItems(card, autopsy).value(0));
            SaveIsRefused(card, QStringLiteral("Введенная дата больше даты смерти"));

            TypeInto(card, death, QString());
            Key(Qt::Key_Delete);
            Key(Qt::Key_Tab);
            ChooseDistrict(card, c.Saved);
            const qint64 cd = SavedCode(card, stored);
            ASSERT_NE(cd, stored);
            ExpectInDistrict(cd, c.Saved);
            if (!c.New) {
                EXPECT_EQ(RowsOf(cd), storedRows);
                EXPECT_EQ(RowsOf(stored), QList<qint64>(storedRows.size(), 0));
            }
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A clerk whose rights cover one district picks another for a new card and
// for a stored card of his district: the save is refused with a message
// naming that district and the card stays open with what he typed; with
// his own district the same card saves, the new one under a code of his
// district, the stored one under its own code.
TEST_F(AcceptanceDistrict, AClerkIsToldTheDistrictIsNotHisAndSavesWithHisOwn)
{
    const QString own = QStringLiteral("Заречный"), other = QStringLiteral("Центральный");
    const qint64 stored = PatientOfDistrict(own);
    ASSERT_NE(stored, 0);
    KeepToDistrict(QStringLiteral("IVANOV"), own);
    const QString phone = QStringLiteral("555-12-34");
    const struct
    {
        const char *Card;
        bool New;
    } cases[] = {{"a new card", true}, {"a stored card", false}};

    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Card);
            const QPointer<QWidget> card = OpenNewOrStored(patients, c.New, stored);
            ASSERT_TRUE(card);
            TypeInto(card, QStringLiteral("7. Телефон:"), phone);
            ChooseDistrict(card, other);
            SaveIsRefused(
                card,
                QStringLiteral("Ошибка при сохранении данных: Район «%1» не входит в районы пользователя").arg(other));
            EXPECT_EQ(FieldText(card, QStringLiteral("7. Телефон:")), phone);

            ChooseDistrict(card, own);
            const qint64 cd = SavedCode(card, stored);
            EXPECT_EQ(cd == stored, !c.New);
            ExpectInDistrict(cd, own);
            EXPECT_TRUE(
                SqlValue("SELECT SuppInfo FROM Id WHERE CD = ?", {cd}).toByteArray().contains(phone.toLatin1()));
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A clerk held to his district types a new patient whose twin the duplicate
// list shows. "Есть" on the twin of another district tells him so in six
// lines and keeps the editor open with what he typed, its first field
// focused, and nothing comes into the list; "Есть" on a patient of his own
// district takes that patient into the list instead of a new card.
TEST_F(AcceptanceDistrict, AClerkTakesAPatientOfTheDuplicateListOnlyInHisDistricts)
{
    const QString own = QStringLiteral("Заречный"), other = QStringLiteral("Центральный");
    const QVariantList elsewhere = TwinOfDistrict(other, own);
    const QVariantList ours = TwinOfDistrict(own, other);
    ASSERT_FALSE(elsewhere.isEmpty() || ours.isEmpty());
    KeepToDistrict(QStringLiteral("IVANOV"), own);
    const qint64 cards = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();
    const QStringList sixLines = {QStringLiteral("Пациент зарегистрирован в районе,"),
                                  QStringLiteral("который не входит в список Вам доступных!"),
                                  QStringLiteral("Карта пациента доступна только пользователям"),
                                  QStringLiteral("с соответствующими правами!"),
                                  QStringLiteral("Обратитесь к администратору, если есть необходимость"),
                                  QStringLiteral("в корректировке регистрационной карты этого пациента!")};
    const auto sexOf = [](const QVariantList &p) {
        return p[4].toInt() == 2 ? QStringLiteral("женский") : QStringLiteral("мужской");
    };
    const auto namesOf = [](const QVariantList &p) {
        return QStringList{p[0].toString(), p[1].toString(), p[2].toString()};
    };

    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const TGridText listBefore = ReadGrid(Grids(patients).value(0));

        // Another district's twin: his names are not shown, his birth date is.
        const QPointer<QWidget> id = OpenNewPatientForm(patients);
        ASSERT_TRUE(id);
        ASSERT_TRUE(WaitFor([&] { return Gui([&] { return id->isAncestorOf(QApplication::focusWidget()); }); },
                            QStringLiteral("the first field focused")));
        const QPointer<QWidget> first = FocusWidget();
        const QString birth = RegistryDateText(elsewhere[3].toLongLong());
        TypeInto(id, QStringLiteral("4. Фамилия:"), elsewhere[0].toString());
        TypeInto(id, QStringLiteral("Имя:"), elsewhere[1].toString());
        TypeInto(id, QStringLiteral("Отчество:"), elsewhere[2].toString());
        TypeInto(id, QStringLiteral("5. Дата рождения:"), birth);
        Choose(id, QStringLiteral("6. Пол:"), sexOf(elsewhere));
        const QStringList typed = {FieldText(id, QStringLiteral("4. Фамилия:")), FieldText(id, QStringLiteral("Имя:")),
                                   FieldText(id, QStringLiteral("Отчество:")),
                                   FieldText(id, QStringLiteral("5. Дата рождения:")),
                                   FieldText(id, QStringLiteral("6. Пол:"))};
        Press(id, QStringLiteral("Ok"));
        QPointer<QWidget> check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        TGridText shown = ReadGrid(Grids(check).value(0));
        const int twinRow = RowWhere(shown, [&](const QStringList &row) {
            return row.value(shown.Column("Родился")) == birth
                   && row.value(shown.Column("Фамилия, Имя, Отчество")).trimmed().isEmpty();
        });
        ASSERT_GE(twinRow, 0);
        ClickCell(Grids(check).value(0), twinRow, 0);
        Press(check, QStringLiteral("Есть"));
        const QString told = AnswerOk();
        EXPECT_EQ(told.split(QRegularExpression(QStringLiteral("\\r?\\n"))), sixLines) << told.toStdString();
        EXPECT_EQ(ModalWindow(), id) << Title(ModalWindow()).toStdString();
        EXPECT_TRUE(WaitFor([&] { return Gui([&] { return id->focusWidget() == first; }); },
                            QStringLiteral("the first field focused again")));
        EXPECT_EQ(
            (QStringList{FieldText(id, QStringLiteral("4. Фамилия:")), FieldText(id, QStringLiteral("Имя:")),
                         FieldText(id, QStringLiteral("Отчество:")), FieldText(id, QStringLiteral("5. Дата рождения:")),
                         FieldText(id, QStringLiteral("6. Пол:"))}),
            typed);
        Press(id, QStringLiteral("Отмена"));
        if (!WaitClosed(kNewId, 3000))
            AnswerMessage(QStringLiteral("Да"));
        ASSERT_TRUE(WaitClosed(kNewId));
        EXPECT_EQ(ReadGrid(Grids(patients).value(0)).Rows, listBefore.Rows);

        // His own district's patient is taken into the list.
        const QString mapNumber = ours[5].toString();
        const QPointer<QWidget> again =
            TypeNewPatient(patients, namesOf(ours), RegistryDateText(ours[3].toLongLong()), sexOf(ours));
        ASSERT_TRUE(again);
        Press(again, QStringLiteral("Ok"));
        check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        shown = ReadGrid(Grids(check).value(0));
        const int ourRow =
            RowWhere(shown, [&](const QStringList &row) { return row.value(shown.Column("№ карты")) == mapNumber; });
        ASSERT_GE(ourRow, 0);
        ClickCell(Grids(check).value(0), ourRow, 0);
        Press(check, QStringLiteral("Есть"));
        EXPECT_TRUE(WaitClosed(kNewId));
        const QString fio = namesOf(ours).join(QLatin1Char(' '));
        EXPECT_TRUE(WaitFor(
            [&] {
                return ReadGrid(Grids(patients).value(0)).Cell("№ карты", mapNumber, "Фамилия, Имя, Отчество") == fio;
            },
            QStringLiteral("the patient of his district in the list")));
        CloseBox(patients);
        WaitClosed(kPatients);
    });

    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), cards);
}

// A clerk held to his district makes form No. 7 over selected districts
// only: the territory is fixed to them; a district not his is refused
// naming it, and the dialog stays for his own, whose report is made.
TEST_F(AcceptanceDistrict, AClerkReportsOnlyOnHisDistricts)
{
    const QString own = QStringLiteral("Заречный"), other = QStringLiteral("Центральный");
    KeepToDistrict(QStringLiteral("IVANOV"), own);
    const QString title = QStringLiteral("Форма №7"), areas = QStringLiteral("Район(ы)");
    QTemporaryDir pdfDir;
    QString report;

    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        OpenMenu({QStringLiteral("Отчеты"), title});
        const QPointer<QWidget> dialog = WaitWindow(title);
        ASSERT_TRUE(dialog);
        const QPointer<QWidget> territory = Field(dialog, QStringLiteral("Территория:"));
        ASSERT_TRUE(territory);
        EXPECT_TRUE(FieldText(dialog, QStringLiteral("Территория:")).endsWith(QStringLiteral("отдельные районы")));
        EXPECT_FALSE(Gui([&] { return territory->isEnabled(); }));
        TypeInto(dialog, QStringLiteral("Год:"), QStringLiteral("2024"));

        TickInChoice(dialog, areas, areas, {other});
        Press(dialog, QStringLiteral("Отчет"));
        const QString told = AnswerOk();
        EXPECT_TRUE(told.contains(QStringLiteral("Район «%1» не входит в районы пользователя").arg(other)))
            << told.toStdString();
        EXPECT_EQ(ModalWindow(), dialog) << Title(ModalWindow()).toStdString();

        TickInChoice(dialog, areas, areas, {other, own});
        Press(dialog, QStringLiteral("Отчет"));
        report = ExportPreviewToPdf(pdfDir.filePath(QStringLiteral("own.pdf")));
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(title);
    });
    EXPECT_TRUE(report.contains(own)) << report.left(1500).toStdString();
}

} // namespace
