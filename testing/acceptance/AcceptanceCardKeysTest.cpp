// The registration card's own keys: Ctrl+Ins on the district and the
// observing institution opens their reference and the card keeps what it
// shows, the other reference combos too; Enter on each of its lists opens
// the row as a double click does; the lists open at their first row; the
// observation editor takes the date first; Ctrl+Del empties a field of the
// identification editor, and a date of the card so that the digits typed
// next fill it from its first place; Enter moves on from the new card
// number's button without pressing it.
#include "testing/acceptance/CardRoads.h"
#include <QApplication>
#include <QGroupBox>

namespace {

class AcceptanceCardKeys : public CardRoads
{
protected:
    // A demo patient with diagnoses, hospitalisations and an observation
    // that states his tumours.
    qint64 PatientWithEveryList()
    {
        return SqlValue("SELECT P.CD FROM Patient P WHERE EXISTS (SELECT 1 FROM Ds D WHERE D.PatientCD = P.CD) "
                        "AND EXISTS (SELECT 1 FROM Hosp H WHERE H.PatientCD = P.CD) "
                        "AND EXISTS (SELECT 1 FROM Obs O JOIN ObsDs S ON S.PatientCD = O.PatientCD AND S.ObsCD = O.CD "
                        "WHERE O.PatientCD = P.CD) ORDER BY P.CD LIMIT 1")
            .toLongLong();
    }

    // A stored patient of a district of the local registry, observed by an
    // institution that is not the first of its list.
    qint64 PatientObservedElsewhere(qint32 localRegistry)
    {
        return SqlValue("SELECT P.CD FROM Patient P JOIN AREA A ON A.CD = P.AreaCD JOIN Id I ON I.DBCD = P.DBCD "
                        "AND I.CD = P.CD WHERE A.LocDBCD = ? AND P.ObserverCD > (SELECT MIN(CD) FROM OBSORG) "
                        "AND COALESCE(P.DeathSDate, -32767) = -32767 AND COALESCE(P.UnRegSDate, -32767) = -32767 "
                        "AND COALESCE(I.GAccess, 0) = 0 ORDER BY P.CD LIMIT 1",
                        {localRegistry})
            .toLongLong();
    }

    // A demo patient with at least two diagnoses, observations and
    // hospitalisations, so that a list left at another row shows.
    qint64 PatientWithTwoOfEachList()
    {
        return SqlValue("SELECT P.CD FROM Patient P WHERE (SELECT COUNT(*) FROM Ds D WHERE D.PatientCD = P.CD) >= 2 "
                        "AND (SELECT COUNT(*) FROM Obs O WHERE O.PatientCD = P.CD) >= 2 "
                        "AND (SELECT COUNT(*) FROM Hosp H WHERE H.PatientCD = P.CD) >= 2 ORDER BY P.CD LIMIT 1")
            .toLongLong();
    }

    int CurrentRow(QAbstractItemView *grid)
    {
        return Gui([&] { return grid->currentIndex().row(); });
    }
};

TEST_F(AcceptanceCardKeys, EnterOnEachListOfTheCardOpensItsRow)
{
    const qint64 cd = PatientWithEveryList();
    ASSERT_NE(cd, 0);
    struct TCase
    {
        QString Tab;
        int Grid;
        QString Title;
    };
    const TCase cases[] = {
        {QStringLiteral("Диагнозы и лечение"), 0, kDs},
        {QStringLiteral("Наблюдение"), 0, QStringLiteral("НАБЛЮДЕНИЕ")},
        {QStringLiteral("Наблюдение"), 1, QStringLiteral("СОСТОЯНИЕ ОПУХОЛЕВОГО ПРОЦЕССА (просмотр)")},
        {QStringLiteral("Госпитализация"), 0, QStringLiteral("ГОСПИТАЛИЗАЦИЯ")},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Title.toStdString());
            ChooseTab(card, c.Tab);
            const QPointer<QAbstractItemView> grid = Grids(card).value(c.Grid);
            ASSERT_TRUE(grid);
            ClickCell(grid, 0, 0);
            Key(Qt::Key_Return);
            ASSERT_TRUE(WaitWindow(c.Title));
            Key(Qt::Key_Escape);
            EXPECT_TRUE(WaitClosed(c.Title));
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kCard));
    });
}

TEST_F(AcceptanceCardKeys, CtrlInsOnTheDistrictAndTheObservingInstitutionOpensTheirReference)
{
    const struct
    {
        QString Caption;
        QString Reference;
    } combos[] = {
        {QStringLiteral("4. Район:"), QStringLiteral("РАЙОНЫ")},
        {QStringLiteral("12. Мед. учреждение, наблюдающее больного:"),
         QStringLiteral("НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ")},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> card =
            OpenNewCard(OpenPatients(), {QStringLiteral("Суворов"), QStringLiteral("Марк"), QStringLiteral("Ильич")},
                        QStringLiteral("12.07.58"));
        ASSERT_TRUE(card);
        for (const auto &combo : combos) {
            SCOPED_TRACE(combo.Reference.toStdString());
            const QStringList items = FieldItems(card, combo.Caption);
            ASSERT_GE(items.size(), 2);
            const QString chosen = items.value(1);
            Choose(card, combo.Caption, chosen);
            FocusCombo(card, combo.Caption);
            Key(Qt::Key_Insert, Qt::ControlModifier);
            const QPointer<QWidget> reference = WaitWindow(combo.Reference);
            ASSERT_TRUE(reference);
            Press(reference, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(combo.Reference));
            EXPECT_EQ(FieldText(card, combo.Caption), chosen);
        }
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
    });
}

// The first reference closed in a session reloads every reference the
// server reports changed since the session began: all of them. A card of
// the own registry's district shows the district in the combo of that
// registry's districts, a card of another registry's district in the combo
// of all districts, which the card keeps closed to editing, so that its
// Ctrl+Ins is on the institution. The reference closed, the district and the
// observing institution stay as they were, shown and saved. Each card in a session of its own, so that its reference
// is the first one closed.
TEST_F(AcceptanceCardKeys, ClosingAReferenceOpenedFromAStoredCardKeepsItsOtherCombos)
{
    const QString district = QStringLiteral("4. Район:");
    const QString observer = QStringLiteral("12. Мед. учреждение, наблюдающее больного:");
    const struct
    {
        const char *Card;
        qint32 LocalRegistry;
        QString Caption;
        QString Reference;
    } cases[] = {
        {"the own registry's district, Ctrl+Ins on the district", 1, district, QStringLiteral("РАЙОНЫ")},
        {"another registry's district, Ctrl+Ins on the institution", 2, observer,
         QStringLiteral("НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Card);
        const qint64 cd = PatientObservedElsewhere(c.LocalRegistry);
        ASSERT_NE(cd, 0);
        const QString stored = QStringLiteral("SELECT AreaCD, ObserverCD FROM Patient WHERE CD = ?");
        const QVariantList before = Sql(stored, {cd}).value(0);

        RunLoggedIn([&] {
            const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
            ASSERT_TRUE(card);
            const QStringList shown = {FieldText(card, district), FieldText(card, observer)};
            ASSERT_FALSE(shown.contains(QString()));
            FocusCombo(card, c.Caption);
            Key(Qt::Key_Insert, Qt::ControlModifier);
            const QPointer<QWidget> reference = WaitWindow(c.Reference);
            ASSERT_TRUE(reference);
            Press(reference, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(c.Reference));
            EXPECT_EQ((QStringList{FieldText(card, district), FieldText(card, observer)}), shown);
            Press(card, QStringLiteral("Ok"));
            EXPECT_TRUE(WaitClosed(kCard));
        });
        EXPECT_EQ(Sql(stored, {cd}).value(0), before);
    }
}

// A card opens with each of its lists at the first row: "Правка" on the
// diagnoses opens the first diagnosis, not the one the loading left current.
TEST_F(AcceptanceCardKeys, EachListOfTheCardOpensAtItsFirstRow)
{
    const qint64 cd = PatientWithTwoOfEachList();
    ASSERT_NE(cd, 0);
    const struct
    {
        QString Tab;
        int Grid;
    } lists[] = {
        {QStringLiteral("Диагнозы и лечение"), 0},
        {QStringLiteral("Наблюдение"), 0},
        {QStringLiteral("Госпитализация"), 0},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        for (const auto &list : lists) {
            SCOPED_TRACE(list.Tab.toStdString());
            ChooseTab(card, list.Tab);
            const QPointer<QAbstractItemView> grid = Grids(card).value(list.Grid);
            ASSERT_TRUE(grid);
            EXPECT_EQ(CurrentRow(grid), 0);
        }
        const QPointer<QWidget> ds =
            OpenFromPage(card, QStringLiteral("Диагнозы и лечение"), QStringLiteral("Правка"), kDs);
        ASSERT_TRUE(ds);
        EXPECT_EQ(FieldText(ds, QStringLiteral("1. Порядковый номер:")), QStringLiteral("1"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitClosed(kDs));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kCard));
    });
}

// A new observation and one opened by "Правка" take the date first, also
// after a tumour state was opened from the editor the time before: the
// clerk types the date at once. The tumour state's RECIST response stands
// among its further details.
TEST_F(AcceptanceCardKeys, TheObservationEditorTakesTheDateFirst)
{
    const qint64 cd = PatientWithTwoOfEachList();
    ASSERT_NE(cd, 0);
    const QString obsTitle = QStringLiteral("НАБЛЮДЕНИЕ");
    const QString stateTitle = QStringLiteral("СОСТОЯНИЕ ОПУХОЛЕВОГО ПРОЦЕССА");

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        for (const QString &button : {QStringLiteral("Правка"), QStringLiteral("Правка"), QStringLiteral("Новое")}) {
            SCOPED_TRACE(button.toStdString());
            const QPointer<QWidget> obs = OpenFromPage(card, QStringLiteral("Наблюдение"), button, obsTitle);
            ASSERT_TRUE(obs);
            const QPointer<QWidget> date = Field(obs, QStringLiteral("1. Дата наблюдения:"));
            EXPECT_TRUE(WaitFor([&] { return FocusWidget() == date; }, QStringLiteral("the date focused")));
            if (button == QStringLiteral("Правка")) {
                Press(obs, QStringLiteral("Правка"));
                const QPointer<QWidget> state = WaitWindow(stateTitle);
                ASSERT_TRUE(state);
                const QPointer<QWidget> recist = Field(state, QStringLiteral("Ответ на лечение (RECIST):"));
                ASSERT_TRUE(recist);
                EXPECT_EQ(Gui([&] {
                              const auto *group = qobject_cast<QGroupBox *>(recist->parentWidget());
                              return group ? group->title() : QString();
                          }),
                          QStringLiteral("Дополнительные сведения:"));
                Key(Qt::Key_Z, Qt::ControlModifier);
                ASSERT_TRUE(WaitClosed(stateTitle));
            }
            Key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(WaitClosed(obsTitle));
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kCard));
    });
}

// Ctrl+Del empties the identification editor's focused field: an old
// passport's series typed alone, refused by Ok as incomplete, is cleared
// and Ok then saves the patient without it.
TEST_F(AcceptanceCardKeys, CtrlDelClearsTheFieldOfTheIdentificationEditor)
{
    const QString noOldPassport =
        QStringLiteral("COALESCE(OldPasSer1, 0) = 0 AND COALESCE(OldPasSer2, '') = '' AND COALESCE(OldPasNum, 0) = 0");
    const qint64 cd =
        SqlValue("SELECT CD FROM Id WHERE GAccess = 0 AND " + noOldPassport + " ORDER BY CD LIMIT 1").toLongLong();
    ASSERT_NE(cd, 0);
    const QString title = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА");
    const QString series = QStringLiteral("9. Паспорт (старого образца):   серия");

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const auto [family, birth] = PatientOf(cd);
        FindPatient(patients, family, birth);
        Press(patients, QStringLiteral("ИД"));
        const QPointer<QWidget> id = WaitWindow(title);
        ASSERT_TRUE(id);
        Press(id, QStringLiteral("Правка"));
        TypeInto(id, series, QStringLiteral("IV"));
        Press(id, QStringLiteral("Ok"));
        EXPECT_EQ(AnswerOk(), QStringLiteral("Не полностью введены данные паспорта старого образца"));
        Click(Field(id, series));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(FieldText(id, series), QString());
        Press(id, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(title));
    });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id WHERE CD = ? AND " + noOldPassport, {cd}).toInt(), 1);
}

// A registration date typed, emptied by Ctrl+Del and typed anew: the new
// digits fill the field from its first place and Ok stores that date.
TEST_F(AcceptanceCardKeys, CtrlDelEmptiesADateOfTheCardForTheDigitsTypedNext)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QString date = QStringLiteral("13. Дата взятия на учет в ООД:");

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        TypeInto(card, date, QStringLiteral("01.03.24"));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(FieldText(card, date).trimmed(), QStringLiteral(".  ."));
        Type(QStringLiteral("150324"));
        EXPECT_EQ(FieldText(card, date), QStringLiteral("15.03.24"));
        Press(card, QStringLiteral("Ok"));
        EXPECT_TRUE(WaitClosed(kCard));
    });
    EXPECT_EQ(SqlValue("SELECT RegSDate FROM Patient WHERE CD = ?", {cd}).toLongLong(),
              QDate(1960, 4, 15).daysTo(QDate(2024, 3, 15)));
}

// A card number typed, Enter, Enter: the focus passes the button "Получить
// новый номер амбулаторной карты" without pressing it, the typed number
// stays, and the counter gives no number away: the button, clicked then,
// gives the next number after the highest stored one.
TEST_F(AcceptanceCardKeys, EnterMovesOnFromTheNewCardNumberButton)
{
    const int year = QDate::currentDate().year() % 100;
    const qint64 highest = SqlValue("SELECT COALESCE(MAX(MapNumberAuto & 16777215), 0) FROM Id "
                                    "WHERE MapNumberAuto BETWEEN ? AND ?",
                                    {year << 24, (year << 24) | 16777215})
                               .toLongLong();
    const QString number = QStringLiteral("1. № регистрационной карты:");
    const QString typed = QStringLiteral("%1/%2").arg(highest + 500).arg(year, 2, 10, QLatin1Char('0'));
    const QString next = QStringLiteral("%1/%2").arg(highest + 1).arg(year, 2, 10, QLatin1Char('0'));

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        Key(Qt::Key_Y, Qt::ControlModifier);
        const QPointer<QWidget> id = WaitWindow(kNewId);
        ASSERT_TRUE(id);
        TypeInto(id, number, typed);
        Key(Qt::Key_Return);
        const QPointer<QWidget> numberField = Field(id, number);
        const QPointer<QAbstractButton> button = Button(id, QStringLiteral("Получить новый номер амбулаторной карты"));
        EXPECT_EQ(FocusWidget().data(), static_cast<QWidget *>(button.data()));
        Key(Qt::Key_Return);
        EXPECT_EQ(FocusWidget().data(), Field(id, QStringLiteral("2. Идентификационный код:")).data());
        EXPECT_EQ(FieldText(id, number), typed);
        EXPECT_TRUE(Gui([&] { return numberField && numberField->isEnabled(); }));
        Press(id, QStringLiteral("Получить новый номер амбулаторной карты"));
        EXPECT_EQ(FieldText(id, number), next);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kNewId));
    });
}

} // namespace
