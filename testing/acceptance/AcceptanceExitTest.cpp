// The program closed from outside while windows are open, as a desktop
// logout or shutdown closes it with a termination signal: the windows close
// top first, nothing unsaved is stored, no question waits for an answer, and
// the program ends with 0; after a fatal error the same, ending with 1.
#include "codec/ZSystem.h"
#include "testing/acceptance/CardRoads.h"
#include <QApplication>
#include <csignal>
#include <unistd.h>

namespace {

class AcceptanceExit : public CardRoads
{
protected:
    // Sends the signal to this process, where the program runs, as the
    // desktop sends it; the exit code the program then ends with.
    std::optional<int> EndBySignal(int signal)
    {
        ::kill(::getpid(), signal);
        WaitFor([this] { return ProgramExitCode().has_value(); }, QStringLiteral("the program to end"), 30000);
        return ProgramExitCode();
    }

    // The titles of the windows still shown.
    QStringList ShownWindows()
    {
        return Gui([] {
            QStringList titles;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    titles << w->windowTitle();
            return titles;
        });
    }

    // The patient's card with a new address typed in, and over it his first
    // diagnosis with another "Выявлен врачом" chosen: edits nobody saved.
    void EditCardAndDiagnosis(qint64 cd)
    {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        TypeInto(card, QStringLiteral("6. Домашний адрес:"), QStringLiteral("ул. Новая, д. 1"));
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QString detected = QStringLiteral("16. Выявлен врачом:");
        const QStringList items = FieldItems(ds, detected);
        ASSERT_GE(items.size(), 2);
        Choose(ds, detected, items.value(items.indexOf(FieldText(ds, detected)) == 1 ? 0 : 1));
    }

    // What the registry holds of the patient's card.
    QList<QVariantList> StoredCard(qint64 cd)
    {
        return Sql("SELECT * FROM Id WHERE CD = ?", {cd}) + Sql("SELECT * FROM Patient WHERE CD = ?", {cd})
               + Sql("SELECT * FROM Ds WHERE PatientCD = ? ORDER BY DsCD", {cd});
    }
};

TEST_F(AcceptanceExit, TerminationWithAnEditedCardAndDiagnosisOpenClosesThemUnsavedAndEndsWithZero)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QList<QVariantList> before = StoredCard(cd);

    RunLoggedIn([&] {
        ASSERT_NO_FATAL_FAILURE(EditCardAndDiagnosis(cd));
        EXPECT_EQ(EndBySignal(SIGTERM), 0);
        EXPECT_EQ(ShownWindows(), QStringList());
    });
    EXPECT_EQ(StoredCard(cd), before);
}

TEST_F(AcceptanceExit, AFatalErrorWithAnEditedCardAndDiagnosisOpenClosesThemUnsavedAndEndsWithOne)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QList<QVariantList> before = StoredCard(cd);

    RunLoggedIn([&] {
        ASSERT_NO_FATAL_FAILURE(EditCardAndDiagnosis(cd));
        // No key makes a fault: one arrives as the program's handler gets it.
        QMetaObject::invokeMethod(
            qApp, [] { ZHandleException(EZRuntimeError(QStringLiteral("Проверка аварийного завершения"))); },
            Qt::QueuedConnection);
        const TMessageText fatal = WaitMessage();
        EXPECT_TRUE(fatal.Text.contains(QStringLiteral("Проверка аварийного завершения")))
            << fatal.Buttons.join(',').toStdString();
        Press(ModalWindow(), fatal.Buttons.value(0));
        WaitFor([this] { return ProgramExitCode().has_value(); }, QStringLiteral("the program to end"), 30000);
        EXPECT_EQ(ProgramExitCode(), 1);
        EXPECT_EQ(ShownWindows(), QStringList());
    });
    EXPECT_EQ(StoredCard(cd), before);
}

TEST_F(AcceptanceExit, HangupWithAReportDialogOpenClosesItAndEndsWithZero)
{
    RunLoggedIn([&] {
        OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Форма №7")});
        ASSERT_TRUE(WaitWindow(QStringLiteral("Форма №7")));

        EXPECT_EQ(EndBySignal(SIGHUP), 0);
        EXPECT_EQ(ShownWindows(), QStringList());
    });
}

} // namespace
