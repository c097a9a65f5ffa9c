// The user references as their editors leave them: a district added,
// renamed or deleted in its reference, by the user or by another user, is
// offered at once by the card, opened or new (and the user's own change by
// the report dialog), without a new login, also when a window read the
// districts for itself meanwhile, and its population is typed for a year
// stored before it; a change the server refuses is shown, naming what
// refers to the row, leaves the reference's window on what is stored and is
// not sent again, in each window that edits a reference; the lists of
// stored templates and of district registries show their names whole.
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/TSocketConnection.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZLoginService.h"
#include "session/T_dmCON.h"
#include "session/ZCommProc.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/GridFit.h"
#include "testing/acceptance/QueryRoads.h"
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>

namespace {

const QString kDistricts = QStringLiteral("РАЙОНЫ");
const QString kRegistries = QStringLiteral("РАЙОННЫЕ ВЕЛМОРЫ");
const QString kForm7 = QStringLiteral("Форма №7");
const QString kForm35 = QStringLiteral("Форма №35");
const QString kAnalytic = QStringLiteral("Аналитические таблицы и диаграммы");
const QString kFieldChoice = QStringLiteral("Выбор полей и показателей аналитической таблицы");
const QString kFieldLists = QStringLiteral("Шаблоны списков полей");

class AcceptanceReference : public QueryRoads
{
protected:
    // A registry's statement, as another user's session would make it.
    void Exec(const QString &statement)
    {
        TVmSrDatabase db;
        db.Open(Standin().DbFile());
        TVmSrQuery(db.Handle(), statement).Exec();
    }

    // The names of the rows of the reference window's grid.
    QStringList RowNames(QWidget *reference, const QString &header = QStringLiteral("Название района"))
    {
        const TGridText rows = ReadGrid(Grids(reference).value(0));
        const int column = rows.Column(header);
        QStringList names;
        for (const QStringList &row : rows.Rows)
            names << row.value(column);
        return names;
    }

    // The row of the reference window clicked by its name.
    void ClickRow(QWidget *reference, const QString &name, const QString &header = QStringLiteral("Название района"))
    {
        const int row = int(RowNames(reference, header).indexOf(name));
        ASSERT_GE(row, 0) << "no row " << name.toStdString();
        ClickCell(Grids(reference).value(0), row, 0);
    }

    // The cells of a grid whose text its column cuts.
    QStringList CutCells(QAbstractItemView *grid)
    {
        const QPointer<QAbstractItemView> shown(grid);
        return Gui([&] {
            const auto *table = qobject_cast<QTableView *>(shown.data());
            return table ? ZCutCells(*table) : QStringList{QStringLiteral("no grid")};
        });
    }

    // The texts of the chosen rows of a grid in the column with the header.
    QStringList ChosenNames(QAbstractItemView *grid, const QString &header)
    {
        const QPointer<QAbstractItemView> shown(grid);
        return Gui([&] {
            QStringList names;
            for (const QModelIndex &index : shown ? shown->selectionModel()->selectedIndexes() : QModelIndexList())
                if (shown->model()->headerData(index.column(), Qt::Horizontal).toString() == header)
                    names << index.data().toString();
            return names;
        });
    }

    // The tool that switches the delete mode on (it has no hint).
    QPointer<QWidget> DeleteModeTool(QWidget *window)
    {
        const QPointer<QWidget> shown(window);
        return Gui([&] {
            for (QToolButton *tool : shown ? shown->findChildren<QToolButton *>() : QList<QToolButton *>())
                if (tool->isCheckable() && tool->isVisible())
                    return QPointer<QWidget>(tool);
            return QPointer<QWidget>();
        });
    }

    // The district registries from the main menu, for editing.
    QPointer<QWidget> OpenRegistries()
    {
        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Локальные велморы")});
        return WaitWindow(kRegistries);
    }

    // The query-list window of the analytic tables over the diagnoses of a
    // year, and its field choice opened.
    QPointer<QWidget> OpenFieldChoice(QPointer<QWidget> &params)
    {
        OpenMenu({QStringLiteral("Отчеты"), kAnalytic});
        params = WaitWindow(kAnalytic + QStringLiteral(" (ввод параметров)"));
        if (!params)
            return {};
        ChooseTemplate(params, QStringLiteral("Выявленные за год"));
        Press(params, QStringLiteral("Выбор полей"));
        return WaitWindow(kFieldChoice);
    }

    // The stored field lists, from the field choice opened as above.
    QPointer<QWidget> OpenFieldLists(QPointer<QWidget> &params, QPointer<QWidget> &choice)
    {
        choice = OpenFieldChoice(params);
        if (!choice)
            return {};
        Press(choice, QStringLiteral("Шаблоны"));
        return WaitWindow(kFieldLists);
    }

    // A district typed into the item editor that the window's tool opened
    // (a new one put into the first district registry, the own one), and
    // taken by its Ok (a changed one saved when asked).
    void TypeDistrict(QWidget *reference, const QString &tool, const QString &name)
    {
        PressTool(reference, tool);
        const QPointer<QWidget> item = WaitWindow(QStringLiteral("РАЙОН"));
        ASSERT_TRUE(item);
        TypeInto(item, QStringLiteral("Название района"), name);
        const QString registry = QStringLiteral("Районная велмора:");
        if (FieldText(item, registry).isEmpty())
            Choose(item, registry, FieldItems(item, registry).value(0));
        Press(item, QStringLiteral("Ok"));
        if (tool.startsWith(QStringLiteral("Редактирование")))
            AnswerMessage(QStringLiteral("Да")); // "Сохранить изменения?"
        ASSERT_TRUE(WaitClosed(QStringLiteral("РАЙОН")));
    }

    // The districts reference from the main menu, for editing.
    QPointer<QWidget> OpenDistricts()
    {
        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Районы")});
        return WaitWindow(kDistricts);
    }

    // A district added by the districts reference's tool and its Ok.
    void AddDistrict(const QString &name)
    {
        const QPointer<QWidget> reference = OpenDistricts();
        ASSERT_TRUE(reference);
        TypeDistrict(reference, QStringLiteral("Добавление Ctrl+Д"), name);
        Press(reference, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDistricts));
    }

    // The district's population of the age group 0-4 typed into the
    // population editor for 2025, its first sex shown, and saved.
    void TypePopulation(const QString &district, const QString &figure)
    {
        const QString population = QStringLiteral("НАСЕЛЕНИЕ"), year = QStringLiteral("НАСЕЛЕНИЕ ЗА 2025 ГОД"),
                      area = QStringLiteral("Район"), group = QStringLiteral("Возраст: 0-4");
        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Население")});
        const QPointer<QWidget> years = WaitWindow(population);
        ASSERT_TRUE(years);
        const TGridText yearRows = ReadGrid(Grids(years).value(0));
        const auto stored = std::find_if(yearRows.Rows.begin(), yearRows.Rows.end(), [&](const QStringList &row) {
            return row.value(yearRows.Column(QStringLiteral("Год"))) == QStringLiteral("2025");
        });
        ASSERT_NE(stored, yearRows.Rows.end());
        ClickCell(Grids(years).value(0), int(stored - yearRows.Rows.begin()), 0);
        Press(years, QStringLiteral("Данные"));
        const QPointer<QWidget> editor = WaitWindow(year);
        ASSERT_TRUE(editor);
        ChooseTab(editor, area);
        Press(editor, area + QLatin1Char(':'));
        const QPointer<QWidget> choice = WaitWindow(area);
        ASSERT_TRUE(choice);
        QStringList names;
        for (const QStringList &row : ReadGrid(Grids(choice).value(0)).Rows)
            names << row.value(0);
        const auto item =
            std::find_if(names.begin(), names.end(), [&](const QString &name) { return Offers({name}, district); });
        ASSERT_NE(item, names.end()) << names.join(QStringLiteral(", ")).toStdString();
        ClickCell(Grids(choice).value(0), int(item - names.begin()), 0);
        Press(choice, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(area));
        ClickCell(Grids(editor).value(0), 0, 0);
        Press(editor, QStringLiteral("Правка"));
        const QPointer<QWidget> figures = WaitWindow(group);
        ASSERT_TRUE(figures);
        TypeInto(figures, QStringLiteral("Всего:"), figure);
        Press(figures, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(group));
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(year));
        Press(years, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(population));
    }

    // The delete mode switched on and its warning read; the row deleted by
    // the tool and "Да".
    void DeleteRow(QWidget *reference, const QString &name)
    {
        PressTool(reference, QStringLiteral("Включить режим удаления"));
        EXPECT_TRUE(AnswerOk().contains(QStringLiteral("Пока включен режим удаления")));
        ClickRow(reference, name);
        PressTool(reference, QStringLiteral("Удаление Ctrl+У"));
        AnswerMessage(QStringLiteral("Да"));
    }

    // What the card of the patient, opened for editing from the patients
    // list, offers as its district; the card closed without saving, and the
    // list closed.
    QStringList CardDistricts(qint64 cd)
    {
        const QPointer<QWidget> patients = OpenPatients();
        const QPointer<QWidget> card = patients ? OpenCard(patients, cd) : nullptr;
        if (!card)
            return {QStringLiteral("no card")};
        const QStringList items = FieldItems(card, kDistrict);
        Press(card, QStringLiteral("Отмена"));
        WaitClosed(kCard);
        CloseBox(patients);
        WaitClosed(kPatients);
        return items;
    }

    // What form No. 7 offers as its districts ("отдельные районы").
    QStringList ReportDistricts()
    {
        OpenMenu({QStringLiteral("Отчеты"), kForm7});
        const QPointer<QWidget> dialog = WaitWindow(kForm7);
        if (!dialog)
            return {QStringLiteral("no dialog")};
        ChooseTerritory(dialog, QStringLiteral("отдельные районы"));
        const QString areas = QStringLiteral("Район(ы)");
        Press(dialog, areas);
        const QPointer<QWidget> choice = WaitWindow(areas);
        QStringList names;
        if (choice) {
            for (const QStringList &row : ReadGrid(Grids(choice).value(0)).Rows)
                names << row.value(0);
            Key(Qt::Key_Escape);
            WaitClosed(areas);
        }
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(kForm7);
        return names;
    }

    // Whether the item shows the district's name (after its code when the
    // user's options show codes).
    static bool Shows(const QString &item, const QString &name)
    {
        return item == name || item.endsWith(QStringLiteral(". ") + name);
    }
    static bool Offers(const QStringList &items, const QString &name)
    {
        return std::any_of(items.begin(), items.end(), [&](const QString &item) { return Shows(item, name); });
    }

    // The names of the own local registry's districts as stored, sorted.
    QStringList StoredDistricts()
    {
        QStringList names;
        for (const QVariantList &row : Sql("SELECT Name FROM AREA WHERE LocDBCD = 1"))
            names << row.value(0).toString();
        names.sort();
        return names;
    }

    // The names a district list offers, without the codes shown before
    // them, sorted.
    static QStringList DistrictNames(const QStringList &items)
    {
        static const QRegularExpression code(QStringLiteral("^\\S+\\. "));
        QStringList names;
        for (QString item : items)
            if (!item.isEmpty())
                names << item.remove(code);
        names.sort();
        return names;
    }
};

// A district added, renamed and deleted through the districts reference
// (from the menu, and added by Ctrl+Ins from a card left open) is at once
// what the card of the own registry and the report's district choice
// offer, and a patient is put into the new district in the same session.
TEST_F(AcceptanceReference, ADistrictChangedInItsReferenceIsOfferedAtOnce)
{
    const qint64 cd = PatientOfOwnRegistry();
    ASSERT_NE(cd, 0);
    const QString added = QStringLiteral("Морской"), renamed = QStringLiteral("Приморский"),
                  fromCard = QStringLiteral("Портовый");
    const QString stored = QStringLiteral("SELECT Name FROM AREA WHERE LocDBCD = 1 ORDER BY CD");

    RunLoggedIn([&] {
        QPointer<QWidget> reference = OpenDistricts();
        ASSERT_TRUE(reference);
        TypeDistrict(reference, QStringLiteral("Добавление Ctrl+Д"), added);
        Press(reference, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDistricts));
        ASSERT_EQ(SqlValue("SELECT COUNT(*) FROM AREA WHERE Name = ? AND LocDBCD = 1", {added}).toInt(), 1);
        // Its code text is its code in two digits, as the editor offered it.
        EXPECT_EQ(SqlValue("SELECT ID FROM AREA WHERE Name = ?", {added}).toString(),
                  SqlValue("SELECT printf('%02d', CD) FROM AREA WHERE Name = ?", {added}).toString());
        EXPECT_TRUE(Offers(CardDistricts(cd), added));
        EXPECT_TRUE(Offers(ReportDistricts(), added));

        reference = OpenDistricts();
        ASSERT_TRUE(reference);
        ClickRow(reference, added);
        TypeDistrict(reference, QStringLiteral("Редактирование Ctrl+Р"), renamed);
        Press(reference, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDistricts));
        const QStringList renamedCard = CardDistricts(cd);
        EXPECT_TRUE(Offers(renamedCard, renamed));
        EXPECT_FALSE(Offers(renamedCard, added));
        const QStringList renamedReport = ReportDistricts();
        EXPECT_TRUE(Offers(renamedReport, renamed));
        EXPECT_FALSE(Offers(renamedReport, added));

        reference = OpenDistricts();
        ASSERT_TRUE(reference);
        DeleteRow(reference, renamed);
        Press(reference, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDistricts));
        EXPECT_FALSE(Offers(CardDistricts(cd), renamed));
        EXPECT_FALSE(Offers(ReportDistricts(), renamed));

        // Added from the open card, and chosen there for the patient.
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        FocusCombo(card, kDistrict);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        reference = WaitWindow(kDistricts);
        ASSERT_TRUE(reference);
        TypeDistrict(reference, QStringLiteral("Добавление Ctrl+Д"), fromCard);
        Press(reference, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDistricts));
        ChooseDistrict(card, fromCard);
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });

    // The moved card takes a code of its new district.
    EXPECT_EQ(
        SqlValue("SELECT COUNT(*) FROM Patient P JOIN AREA A ON A.CD = P.AreaCD WHERE A.Name = ?", {fromCard}).toInt(),
        1);
    QStringList names;
    for (const QVariantList &row : Sql(stored))
        names << row.value(0).toString();
    EXPECT_FALSE(names.contains(added) || names.contains(renamed)) << names.join(QStringLiteral(", ")).toStdString();
}

// A district another user adds, deletes and gives its code to the next one
// while the user works is what the user's next opened card offers, without
// a new login: the server tells the card that the districts changed, and
// the program reads them again.
TEST_F(AcceptanceReference, ADistrictAnotherUserChangesIsOfferedByTheNextCard)
{
    const qint64 cd = PatientOfOwnRegistry();
    ASSERT_NE(cd, 0);
    const qint32 dbcd = SqlValue("SELECT DBCD FROM SYSINFO").toInt();
    const QString added = QStringLiteral("Морской"), reused = QStringLiteral("Портовый");

    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        EXPECT_FALSE(Offers(CardDistricts(cd), added));
        TAdministratorElsewhere admin(Standin().Port(), AdminPassword());
        const qint32 district = admin.AddDistrict(dbcd, added);
        EXPECT_TRUE(Offers(CardDistricts(cd), added));
        admin.DeleteDistrict(district);
        EXPECT_FALSE(Offers(CardDistricts(cd), added));
        EXPECT_EQ(admin.AddDistrict(dbcd, reused), district);
        const QStringList offered = CardDistricts(cd);
        EXPECT_TRUE(Offers(offered, reused));
        EXPECT_FALSE(Offers(offered, added));
    });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM AREA WHERE Name = ?", {added}).toInt(), 0);
}

// A new card, which opens nothing on the server, offers the districts as
// stored after another user added one, renamed it, deleted it and gave its
// code to the next one he added; the patient saved with the district chosen
// by its name is stored in that district.
TEST_F(AcceptanceReference, ANewCardOffersTheDistrictsAnotherUserChanged)
{
    const qint32 dbcd = SqlValue("SELECT DBCD FROM SYSINFO").toInt();
    const QStringList names = {QStringLiteral("Приморцев"), QStringLiteral("Глеб"), QStringLiteral("Ильич")};
    const QString birthDate = QStringLiteral("17.04.65");
    const QString reused = QStringLiteral("Портовый");

    RunProgram({"-h", Standin().Host(), "-l", "IVANOV", "-p", "ivanov-2026"}, [&] {
        TAdministratorElsewhere admin(Standin().Port(), AdminPassword());
        qint32 district = 0;
        const struct
        {
            const char *Change;
            std::function<void()> Make;
        } changes[] = {
            {"added", [&] { district = admin.AddDistrict(dbcd, QStringLiteral("Морской")); }},
            {"renamed", [&] { admin.RenameDistrict(district, QStringLiteral("Приморский")); }},
            {"deleted, its code taken by the next one",
             [&] {
                 admin.DeleteDistrict(district);
                 EXPECT_EQ(admin.AddDistrict(dbcd, reused), district);
             }},
        };
        for (const auto &c : changes) {
            SCOPED_TRACE(c.Change);
            c.Make();
            const QPointer<QWidget> patients = OpenPatients();
            ASSERT_TRUE(patients);
            const QPointer<QWidget> card = OpenNewCard(patients, names, birthDate);
            ASSERT_TRUE(card);
            EXPECT_EQ(DistrictNames(FieldItems(card, kDistrict)), StoredDistricts());
            Press(card, QStringLiteral("Отмена"));
            ASSERT_TRUE(WaitClosed(kCard));
            CloseBox(patients);
            ASSERT_TRUE(WaitClosed(kPatients));
        }

        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenNewCard(patients, names, birthDate);
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        ChooseDistrict(card, reused);
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
        CloseBox(patients);
        WaitClosed(kPatients);
    });

    EXPECT_EQ(SqlValue("SELECT A.Name FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                       "JOIN AREA A ON A.CD = P.AreaCD WHERE I.Family = ?",
                       {names.value(0)})
                  .toString(),
              reused);
}

// A district another user adds or renames is what the next new card and the
// next opened card offer, also when a window read the districts for a copy
// of its own meanwhile: the districts window closed with "Отмена", or form
// No. 35 opened and left. Each of the four rounds makes a change of its own.
TEST_F(AcceptanceReference, AWindowThatReadsTheDistrictsLeavesAnotherUsersChangeToTheCards)
{
    const qint64 cd = PatientOfOwnRegistry();
    ASSERT_NE(cd, 0);
    const qint32 dbcd = SqlValue("SELECT DBCD FROM SYSINFO").toInt();
    const qint32 district = SqlValue("SELECT MAX(CD) + 1 FROM AREA").toInt();
    const QStringList names = {QStringLiteral("Морской"), QStringLiteral("Приморский"), QStringLiteral("Портовый"),
                               QStringLiteral("Причальный")};
    const QStringList patient = {QStringLiteral("Приморцев"), QStringLiteral("Глеб"), QStringLiteral("Ильич")};

    const struct
    {
        const char *Name;
        std::function<void()> Walk;
    } windows[] = {
        {"the districts window closed with Отмена",
         [&] {
             const QPointer<QWidget> reference = OpenDistricts();
             ASSERT_TRUE(reference);
             Press(reference, QStringLiteral("Отмена"));
             ASSERT_TRUE(WaitClosed(kDistricts));
         }},
        {"form No. 35 opened and left",
         [&] {
             OpenMenu({QStringLiteral("Отчеты"), kForm35});
             const QPointer<QWidget> dialog = WaitWindow(kForm35);
             ASSERT_TRUE(dialog);
             Press(dialog, QStringLiteral("Выход"));
             ASSERT_TRUE(WaitClosed(kForm35));
         }},
    };
    const struct
    {
        const char *Name;
        std::function<QStringList()> Offered;
    } cards[] = {
        {"the next new card",
         [&] {
             const QPointer<QWidget> patients = OpenPatients();
             const QPointer<QWidget> card =
                 patients ? OpenNewCard(patients, patient, QStringLiteral("17.04.65")) : nullptr;
             if (!card)
                 return QStringList{QStringLiteral("no card")};
             const QStringList items = FieldItems(card, kDistrict);
             Press(card, QStringLiteral("Отмена"));
             WaitClosed(kCard);
             CloseBox(patients);
             WaitClosed(kPatients);
             return items;
         }},
        {"the next opened card", [&] { return CardDistricts(cd); }},
    };

    RunLoggedIn([&] {
        qsizetype round = 0;
        for (const auto &window : windows)
            for (const auto &card : cards) {
                SCOPED_TRACE(std::string(window.Name) + ", " + card.Name);
                const QString name = names.value(round);
                // Another user's change, written to the registry: its triggers
                // raise the districts' change number as a save through the
                // server does (the clerk here is ADMIN, whom a second
                // connection of the administrator would not leave beside it).
                if (round == 0)
                    Exec(QStringLiteral("INSERT INTO AREA VALUES (%1, %2, '%3', '%2', 24000, 24000, 2, 2, 1)")
                             .arg(dbcd)
                             .arg(district)
                             .arg(name));
                else
                    Exec(QStringLiteral("UPDATE AREA SET Name = '%1' WHERE CD = %2").arg(name).arg(district));
                window.Walk();
                const QStringList offered = card.Offered();
                EXPECT_TRUE(Offers(offered, name)) << offered.join(QStringLiteral(", ")).toStdString();
                if (round > 0) {
                    EXPECT_FALSE(Offers(offered, names.value(round - 1)));
                }
                ++round;
            }
    });
}

// A deletion the server refuses, in each window that edits a reference:
// the refusal is shown, the window stays on what is stored (the row back),
// Cancel and a new opening show the row too, and a later Ok closes the
// window without sending anything again and deletes nothing. The field list
// is refused as a cross-table template names it; the district as another
// administrator gave it to a clerk while the deletion was pending; the
// district registry as another one put a district into it meanwhile, which
// the window then shows.
TEST_F(AcceptanceReference, ARefusedDeletionLeavesTheStoredRowsAndIsNotSentAgain)
{
    Exec(QStringLiteral("INSERT INTO AREA VALUES (838860800, 9, 'Морской', '9', 24000, 24000, 1, 1, 1)"));
    const QString south = QStringLiteral("Южная районная велмора");
    Exec(QStringLiteral("INSERT INTO ZLOCDB VALUES (838860800, 3, '%1', '03', 24000, 24000, 1, 1)").arg(south));
    QPointer<QWidget> params, choice;
    const struct
    {
        const char *Window;
        QString Title;
        QString Header;
        QString Row;
        QString Table;
        std::function<QPointer<QWidget>()> Open;
        std::function<void(QWidget *)> Delete;
        QString Meanwhile;
        // What else the window shows of the stored rows after the refusal.
        std::function<void(QWidget *)> ShowsStored;
    } cases[] = {
        {"the field lists of the analytic tables",
         kFieldLists,
         QStringLiteral("Название"),
         QStringLiteral("Стадии по районам"),
         QStringLiteral("ZTMPS"),
         [&] {
             Press(choice, QStringLiteral("Шаблоны"));
             return WaitWindow(kFieldLists);
         },
         [&](QWidget *list) {
             ClickRow(list, QStringLiteral("Стадии по районам"), QStringLiteral("Название"));
             Press(list, QStringLiteral("Удаление"));
             AnswerMessage(QStringLiteral("Да"));
         },
         QString(),
         {}},
        {"the districts reference",
         kDistricts,
         QStringLiteral("Название района"),
         QStringLiteral("Морской"),
         QStringLiteral("AREA"),
         [&] { return OpenDistricts(); },
         [&](QWidget *reference) { DeleteRow(reference, QStringLiteral("Морской")); },
         QStringLiteral("INSERT INTO USERAREA (UserCd, AreaCd) SELECT CD, 9 FROM USERINFO WHERE UName = 'IVANOV'"),
         {}},
        {"the district registries", kRegistries, QStringLiteral("Название"), south, QStringLiteral("ZLOCDB"),
         [&] { return OpenRegistries(); },
         [&](QWidget *registries) {
             Click(DeleteModeTool(registries));
             EXPECT_TRUE(AnswerOk().contains(QStringLiteral("Пока включен режим удаления")));
             ClickRow(registries, south, QStringLiteral("Название"));
             PressTool(registries, QStringLiteral("Удаление"));
         },
         QStringLiteral("INSERT INTO AREA VALUES (838860800, 10, 'Южный', '10', 24000, 24000, 1, 1, 3)"),
         [&](QWidget *registries) {
             ClickRow(registries, south, QStringLiteral("Название"));
             const TGridText districts = ReadGrid(Grids(registries).value(1));
             EXPECT_EQ(districts.Rows.value(0).value(districts.Column(QStringLiteral("Название"))),
                       QStringLiteral("Южный"));
         }},
    };

    RunLoggedIn([&] {
        choice = OpenFieldChoice(params);
        ASSERT_TRUE(choice);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Window);
            const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Name = ?").arg(c.Table);
            const qint64 stored = SqlValue(count, {c.Row}).toLongLong();
            ASSERT_GT(stored, 0);
            QPointer<QWidget> window = c.Open();
            ASSERT_TRUE(window);
            c.Delete(window);
            EXPECT_FALSE(RowNames(window, c.Header).contains(c.Row));
            if (!c.Meanwhile.isEmpty())
                Exec(c.Meanwhile);
            Press(window, QStringLiteral("Ok"));
            EXPECT_TRUE(AnswerOk().contains(QStringLiteral("удалить невозможно")));
            EXPECT_EQ(ModalWindow(), window) << Title(ModalWindow()).toStdString();
            EXPECT_TRUE(RowNames(window, c.Header).contains(c.Row));
            if (c.ShowsStored)
                c.ShowsStored(window);

            Press(window, QStringLiteral("Отмена"));
            ASSERT_TRUE(WaitClosed(c.Title));
            window = c.Open();
            ASSERT_TRUE(window);
            EXPECT_TRUE(RowNames(window, c.Header).contains(c.Row));
            Press(window, QStringLiteral("Ok"));
            EXPECT_TRUE(WaitClosed(c.Title));
            EXPECT_EQ(SqlValue(count, {c.Row}).toLongLong(), stored);
            if (choice) {
                Press(choice, QStringLiteral("Отмена"));
                WaitClosed(kFieldChoice);
                Press(params, QStringLiteral("Выход"));
                WaitClosed(kAnalytic);
                choice = nullptr;
            }
        }
    });
}

// The stored templates of the analytic tables and the district registries
// show their names whole in the windows that list them, at the windows' own
// size.
TEST_F(AcceptanceReference, TheListsOfTemplatesAndOfDistrictRegistriesShowTheNamesWhole)
{
    RunLoggedIn([&] {
        QPointer<QWidget> params, choice;
        const QPointer<QWidget> fieldLists = OpenFieldLists(params, choice);
        ASSERT_TRUE(fieldLists);
        EXPECT_EQ(CutCells(Grids(fieldLists).value(0)), QStringList());
        Press(fieldLists, QStringLiteral("Отмена"));
        ASSERT_TRUE(WaitClosed(kFieldLists));

        Press(choice, QStringLiteral("По умолчанию"));
        Press(choice, QStringLiteral("Ok"));
        WaitBackTo(params);
        Press(params, QStringLiteral("Выполнить"));
        const QPointer<QWidget> table = WaitWindow(kAnalytic);
        ASSERT_TRUE(table);
        const QString crossTables = QStringLiteral("Шаблоны аналитических кросс-таблиц");
        PressTool(table, crossTables);
        const QPointer<QWidget> layouts = WaitWindow(crossTables);
        ASSERT_TRUE(layouts);
        EXPECT_EQ(CutCells(Grids(layouts).value(0)), QStringList());
        Press(layouts, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(crossTables));
        CloseBox(table);
        WaitBackTo(params);
        Press(params, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(kAnalytic));

        const QPointer<QWidget> registries = OpenRegistries();
        ASSERT_TRUE(registries);
        ClickRow(registries, QStringLiteral("Северная районная велмора"), QStringLiteral("Название"));
        for (const QPointer<QAbstractItemView> &grid : Grids(registries)) {
            EXPECT_FALSE(ReadGrid(grid).Rows.isEmpty());
            EXPECT_EQ(CutCells(grid), QStringList());
        }
        Press(registries, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kRegistries));
    });
}

// A deletion of a field list, pending until Ok, takes the row out of the
// list at once, leaving no empty row, and the next template is chosen; the
// item editor names its field after the field lists; Cancel keeps the
// deleted one stored.
TEST_F(AcceptanceReference, TheFieldListEditorNamesItsFieldAndADeletedTemplateLeavesNoEmptyRow)
{
    const QString first = QStringLiteral("Пол и возраст"), next = QStringLiteral("Стадии по районам");
    const QString name = QStringLiteral("Название"), item = QStringLiteral("ШАБЛОН СПИСКА ПОЛЕЙ");
    RunLoggedIn([&] {
        QPointer<QWidget> params, choice;
        const QPointer<QWidget> list = OpenFieldLists(params, choice);
        ASSERT_TRUE(list);

        ClickRow(list, first, name);
        Press(list, QStringLiteral("Удаление"));
        AnswerMessage(QStringLiteral("Да"));
        EXPECT_EQ(RowNames(list, name), QStringList{next});
        EXPECT_EQ(ChosenNames(Grids(list).value(0), name), QStringList{next});

        Press(list, QStringLiteral("Просмотр"));
        const QPointer<QWidget> editor = WaitWindow(item);
        ASSERT_TRUE(editor);
        EXPECT_EQ(FieldText(editor, QStringLiteral("Название шаблона списка полей")), next);
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitClosed(item));
        Press(list, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kFieldLists));
    });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM ZTMPS WHERE Name = ?", {first}).toInt(), 1);
}

// A district added after its year's population is stored: its population
// is typed in the population editor for that year and saved.
TEST_F(AcceptanceReference, APopulationIsTypedForADistrictAddedAfterItsYear)
{
    const QString added = QStringLiteral("Морской");
    RunLoggedIn([&] {
        AddDistrict(added);
        TypePopulation(added, QStringLiteral("1234"));
    });

    QStringList rows;
    for (const QVariantList &row : Sql("SELECT P.Sex || ':' || P.G_0 FROM POPDATA P JOIN AREA A ON A.CD = P.AreaCd "
                                       "WHERE A.Name = ? AND P.Year_ = 2025 ORDER BY P.Sex",
                                       {added}))
        rows << row.value(0).toString();
    EXPECT_EQ(rows, QStringList({QStringLiteral("1:1234"), QStringLiteral("2:0")}));
}

// A district that no card names, but its population figures or an
// account's districts do, is deleted in the delete mode: the deletion waits
// for Ok, whose refusal names what refers to the district, not patients;
// the window stays, and the district stays stored.
TEST_F(AcceptanceReference, ADeletedDistrictIsRefusedNamingWhatRefersToIt)
{
    const struct
    {
        const char *Refers;
        QString District;
        std::function<void(const QString &)> Refer;
        QString Holders;
    } cases[] = {
        {"population figures", QStringLiteral("Тестовый"),
         [&](const QString &district) { TypePopulation(district, QStringLiteral("1234")); },
         QStringLiteral("данные о численности населения")},
        {"an account's districts", QStringLiteral("Учебный"),
         [&](const QString &district) {
             Exec(QStringLiteral("INSERT INTO USERAREA (UserCd, AreaCd) SELECT U.CD, A.CD FROM USERINFO U, AREA A "
                                 "WHERE U.UName = 'SIDOROV' AND A.Name = '%1'")
                      .arg(district));
         },
         QStringLiteral("доступные районы пользователей")},
    };
    const QString count = QStringLiteral("SELECT COUNT(*) FROM AREA WHERE Name = ?");

    RunLoggedIn([&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Refers);
            AddDistrict(c.District);
            c.Refer(c.District);
            const QPointer<QWidget> reference = OpenDistricts();
            ASSERT_TRUE(reference);
            DeleteRow(reference, c.District);
            ASSERT_FALSE(RowNames(reference).contains(c.District));
            Press(reference, QStringLiteral("Ok"));
            const QString told = AnswerOk();
            EXPECT_TRUE(told.contains(c.Holders)) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("пациент"))) << told.toStdString();
            EXPECT_EQ(ModalWindow(), reference) << Title(ModalWindow()).toStdString();
            Press(reference, QStringLiteral("Отмена"));
            ASSERT_TRUE(WaitClosed(kDistricts));
            EXPECT_EQ(SqlValue(count, {c.District}).toInt(), 1);
        }
    });
}

} // namespace
