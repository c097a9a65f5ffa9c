// The rules a clerk relies on while he keeps a card: the patients open by
// Ctrl+P, a vocabulary window keeps the value chosen before, a cancel with
// changes asks in the card and in each of its editors, the identification
// fields take only their characters and a refusal names its field, and a
// user without the identification right sees no policy on any screen or
// print.
#include "testing/acceptance/CardRoads.h"
#include <QMainWindow>
#include <QTemporaryDir>

namespace {

const QString kLeaveUnsaved = QStringLiteral("Выйти без сохранения изменений?");

class AcceptanceEditingRules : public CardRoads
{
protected:
    // A living patient with observations and hospitalisations.
    qint64 PatientWithObservationsAndStays()
    {
        return SqlValue("SELECT P.CD FROM Patient P WHERE (P.DeathSDate IS NULL OR P.DeathSDate = -32767) "
                        "AND EXISTS (SELECT 1 FROM Obs O WHERE O.PatientCD = P.CD) "
                        "AND EXISTS (SELECT 1 FROM Hosp H WHERE H.PatientCD = P.CD) ORDER BY P.CD LIMIT 1")
            .toLongLong();
    }

    // Chooses another item of the drop-down list than the one it shows.
    void ChooseAnother(QWidget *window, const QString &caption)
    {
        const QStringList items = FieldItems(window, caption);
        ASSERT_GE(items.size(), 2) << caption.toStdString();
        Choose(window, caption, items.value(items.indexOf(FieldText(window, caption)) == 1 ? 0 : 1));
    }

    // "Отмена" of a changed editor asks; "Нет" keeps it open with the
    // change, "Да" closes it.
    void CancelAsks(QWidget *editor, const QString &title)
    {
        Press(editor, QStringLiteral("Отмена"));
        EXPECT_EQ(AnswerMessage(QStringLiteral("Нет")).Text, kLeaveUnsaved);
        EXPECT_EQ(ModalWindow(), editor);
        Press(editor, QStringLiteral("Отмена"));
        EXPECT_EQ(AnswerMessage(QStringLiteral("Да")).Text, kLeaveUnsaved);
        EXPECT_TRUE(WaitClosed(title));
    }

    // Presses the vocabulary field's button, then Space and Esc in the
    // window with its current item as it opened.
    void SpaceAndEscIn(QWidget *editor, const QString &caption)
    {
        const QPointer<QWidget> before = ModalWindow();
        Press(editor, caption);
        ASSERT_TRUE(
            WaitFor([&] { return ModalWindow() && ModalWindow() != before; }, QStringLiteral("the vocabulary")));
        const QPointer<QWidget> voc = ModalWindow();
        Key(Qt::Key_Space);
        Key(Qt::Key_Escape);
        WaitFor([&] { return voc.isNull() || !voc->isVisible(); }, QStringLiteral("the vocabulary to close"));
    }
};

TEST_F(AcceptanceEditingRules, CtrlPOpensThePatients)
{
    RunLoggedIn([&] {
        Key(Qt::Key_P, Qt::ControlModifier);
        const QPointer<QWidget> patients = WaitWindow(kPatients);
        ASSERT_TRUE(patients);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// Space on the item a field holds, then Esc: the field keeps it, in the
// diagnosis editor's topography and in the card's social group.
TEST_F(AcceptanceEditingRules, SpaceThenEscKeepsTheChosenItem)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString prof = QStringLiteral("9. Соц.-проф. группа:");
    const QString top = QStringLiteral("3. Топография:");

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QString group = FieldText(card, prof);
        ASSERT_FALSE(group.isEmpty());
        for (int round = 0; round < 2; ++round) {
            SpaceAndEscIn(card, prof);
            EXPECT_EQ(FieldText(card, prof), group) << "round " << round;
        }

        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QString topography = FieldText(ds, top);
        ASSERT_FALSE(topography.isEmpty());
        for (int round = 0; round < 2; ++round) {
            SpaceAndEscIn(ds, top);
            EXPECT_EQ(FieldText(ds, top), topography) << "round " << round;
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitClosed(kDs));
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

// The card and each of its editors ask before "Отмена" drops a change, and
// what was dropped is not stored.
TEST_F(AcceptanceEditingRules, CancelWithChangesAsksInTheCardAndItsEditors)
{
    const qint64 cd = PatientWithObservationsAndStays();
    ASSERT_NE(cd, 0);
    const QString tables[] = {"Patient", "Id", "Obs", "Hosp"};
    QList<QList<QVariantList>> before;
    for (const QString &table : tables)
        before << Sql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                          .arg(table, table == "Patient" || table == "Id" ? "CD" : "PatientCD"),
                      {cd});
    const struct
    {
        const char *Tab;
        const char *Title;
        const char *Field;
    } editors[] = {
        {"Наблюдение", "НАБЛЮДЕНИЕ", "2. Общее состояние пациента:"},
        {"Госпитализация", "ГОСПИТАЛИЗАЦИЯ", "4. Цель госпитализации:"},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        for (const auto &e : editors) {
            SCOPED_TRACE(e.Title);
            ChooseTab(card, QString::fromUtf8(e.Tab));
            ClickCell(Grids(card).value(0), 0, 0);
            Press(card, QStringLiteral("Правка"));
            const QPointer<QWidget> editor = WaitWindow(QString::fromUtf8(e.Title));
            ASSERT_TRUE(editor);
            ChooseAnother(editor, QString::fromUtf8(e.Field));
            CancelAsks(editor, QString::fromUtf8(e.Title));
        }
        {
            SCOPED_TRACE("the card");
            // Unchanged, it closes at once.
            Press(card, QStringLiteral("Отмена"));
            ASSERT_TRUE(WaitClosed(kCard));
            const QPointer<QWidget> again = OpenCard(patients, cd);
            ASSERT_TRUE(again);
            ChooseTab(again, QStringLiteral("Пациент"));
            TypeInto(again, QStringLiteral("7. Телефон:"), QStringLiteral("555-12-34"));
            CancelAsks(again, kCard);
        }
        {
            SCOPED_TRACE("the identification");
            Press(patients, QStringLiteral("ИД"));
            const QPointer<QWidget> id = WaitWindow(QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА"));
            ASSERT_TRUE(id);
            Press(id, QStringLiteral("Правка"));
            TypeInto(id, QStringLiteral("Имя:"), QStringLiteral("ПЕТР"));
            CancelAsks(id, QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА"));
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(Sql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                          .arg(tables[i], tables[i] == "Patient" || tables[i] == "Id" ? "CD" : "PatientCD"),
                      {cd}),
                  before[i])
            << tables[i].toStdString();
}

// The identification code and the policy number take digits only; an
// incomplete passport is refused with its field named.
TEST_F(AcceptanceEditingRules, IdentificationFieldsTakeOnlyTheirCharacters)
{
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = OpenNewPatientForm(patients);
        ASSERT_TRUE(id);
        const struct
        {
            const char *Caption;
            const char *Typed;
            const char *Taken;
        } fields[] = {
            {"2. Идентификационный код:", "abc12жз", "12"},
            {"3. Страховой полис:   №", "xy34", "34"},
        };
        for (const auto &f : fields) {
            const QString caption = QString::fromUtf8(f.Caption);
            TypeInto(id, caption, QString::fromUtf8(f.Typed));
            EXPECT_EQ(FieldText(id, caption), QString::fromUtf8(f.Taken)) << f.Caption;
        }
        TypeInto(id, QStringLiteral("7. Паспорт (нового образца):"), QStringLiteral("12345"));
        Key(Qt::Key_Tab);
        const TMessageText refusal = AnswerMessage(QStringLiteral("OK"));
        EXPECT_TRUE(refusal.Text.contains(QStringLiteral("\"7. Паспорт (нового образца)\"")))
            << refusal.Text.toStdString();
        Key(Qt::Key_Escape);
        WaitClosed(kNewId);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A new patient's insurer is one of the insurance companies, and
// Ctrl+Insert on their list opens them for adding one.
TEST_F(AcceptanceEditingRules, ThePolicyIssuerIsChosenFromTheInsuranceCompanies)
{
    const QList<QVariantList> companies = Sql("SELECT Name FROM POLCOMP ORDER BY CD");
    ASSERT_FALSE(companies.isEmpty());
    const QString issuer = QStringLiteral("кем выдан");
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = OpenNewPatientForm(patients);
        ASSERT_TRUE(id);
        const QString offered = FieldItems(id, issuer).join(QLatin1Char('|'));
        for (const QVariantList &company : companies)
            EXPECT_TRUE(offered.contains(company[0].toString())) << offered.toStdString();
        // From the policy's number to its date, then to its issuer.
        TypeInto(id, QStringLiteral("3. Страховой полис:   №"), QStringLiteral("1234"));
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Down);
        const QString chosen = FieldText(id, issuer);
        EXPECT_FALSE(chosen.isEmpty());
        Key(Qt::Key_Insert, Qt::ControlModifier);
        const QPointer<QWidget> reference = WaitWindow(QStringLiteral("СТРАХОВЫЕ КОМПАНИИ"));
        ASSERT_TRUE(reference);
        EXPECT_EQ(Title(reference), QStringLiteral("СТРАХОВЫЕ КОМПАНИИ (правка)"));
        CloseBox(reference);
        EXPECT_TRUE(WaitClosed(QStringLiteral("СТРАХОВЫЕ КОМПАНИИ")));
        EXPECT_EQ(FieldText(id, issuer), chosen);
        Key(Qt::Key_Escape);
        WaitClosed(kNewId);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A viewing user without the identification right: neither the view card
// nor the printed card shows the policy's date or insurer, and the view
// card closes by its button.
TEST_F(AcceptanceEditingRules, ThePolicyIsHiddenWithoutTheIdentificationRight)
{
    const QList<QVariantList> found =
        Sql("SELECT I.CD, I.BirthSDate, I.PolicySDate, C.Name FROM Id I "
            "JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD JOIN POLCOMP C ON C.CD = I.PolicyCompanyCD "
            "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 20 "
            "AND (SELECT COUNT(*) FROM Id J WHERE J.BirthSDate = I.BirthSDate) = 1 ORDER BY I.CD LIMIT 1");
    ASSERT_EQ(found.size(), 1);
    const QString birth = RegistryDateText(found[0][1].toLongLong());
    const QString issued = RegistryDateText(found[0][2].toLongLong());
    const QStringList policy = {issued, QString(issued).remove(6, 2), found[0][3].toString()};
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QString summary, printed;

    RunProgram({"-h", Standin().Host(), "-l", "SIDOROV", "-p", "sidorov-2026"}, [&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_EQ(FindPatient(patients, QString(), birth).Rows.size(), 1);
        Press(patients, QStringLiteral("Просмотр"));
        const QPointer<QWidget> card = WaitWindow(kCard);
        ASSERT_TRUE(card);
        summary = FieldText(card, QStringLiteral("1. Идентификационные данные:"));
        Press(card, QStringLiteral("Выход"));
        EXPECT_TRUE(WaitClosed(kCard));

        Press(patients, QStringLiteral("РК"));
        const QPointer<QWidget> format = WaitWindow(QStringLiteral("Формат РК"));
        ASSERT_TRUE(format);
        Press(format, QStringLiteral("Текстовый документ"));
        Press(format, QStringLiteral("Выполнить"));
        const QPointer<QWidget> text = WaitWindow(kCard);
        ASSERT_TRUE(text);
        Press(text, QStringLiteral("Печать"));
        printed = ExportPreviewToPdf(out.filePath(QStringLiteral("card.pdf")));
        Press(text, QStringLiteral("Выход"));
        WaitClosed(kCard);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_TRUE(summary.contains(QStringLiteral("кем выдан"))) << summary.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("кем выдан"))) << printed.toStdString();
    for (const QString &shown : policy) {
        EXPECT_FALSE(summary.contains(shown)) << shown.toStdString() << " in the view card:\n" << summary.toStdString();
        EXPECT_FALSE(printed.contains(shown)) << shown.toStdString() << " in the printed card:\n"
                                              << printed.toStdString();
    }
}

} // namespace
