// The registration card's own keys: Ctrl+Ins on the district and the
// observing institution opens their reference and the card keeps what it
// shows, the other reference combos too; Enter on each of its lists opens
// the row as a double click does.
#include "testing/acceptance/CardRoads.h"
#include <QApplication>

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

    // Puts the focus on the combo beside the caption: a click drops its
    // list down, Esc closes the list and leaves the focus there.
    void FocusCombo(QWidget *window, const QString &caption)
    {
        Click(Field(window, caption));
        WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, QStringLiteral("the list dropped down"));
        Key(Qt::Key_Escape);
        WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, QStringLiteral("the list closed"));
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

} // namespace
