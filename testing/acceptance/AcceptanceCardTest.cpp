// The registration card as a registry clerk completes it: the diagnoses
// with their stored values, choices from the vocabularies by keys and by
// mouse, and every editor cancelled without a trace.
#include "testing/GridFit.h"
#include "testing/acceptance/CardRoads.h"
#include <QTableView>
#include <tuple>

namespace {

using AcceptanceCard = CardRoads;

TEST_F(AcceptanceCard, DiagnosesAreCountedAndTheEditorShowsWhatIsStored)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QList<QVariantList> first = Sql("SELECT Main, Stage, TNM_T, TNM_N, TNM_M, Method FROM Ds "
                                          "WHERE PatientCD = ? ORDER BY DsCD LIMIT 1",
                                          {cd});
    ASSERT_EQ(first.size(), 1);

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        EXPECT_EQ(FieldText(card, QStringLiteral("11. Число первичных злокачественных опухолей:")), "2");
        ChooseTab(card, QStringLiteral("Диагнозы и лечение"));
        EXPECT_EQ(ReadGrid(Grids(card).value(0)).Rows.size(), 2);
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        EXPECT_EQ(FieldText(ds, QStringLiteral("6. Признак основной опухоли:")), first[0][0].toBool() ? "1" : "0");
        const std::pair<const char *, int> stored[] = {{"10. Стадия опухолевого процесса:", 1},
                                                       {"9. TNM: T", 2},
                                                       {"N", 3},
                                                       {"M", 4},
                                                       {"12. Метод подтверждения диагноза:", 5}};
        for (const auto &[caption, column] : stored) {
            const QVariant code = first[0][column];
            if (!code.isNull() && code.toInt() >= 0) {
                EXPECT_FALSE(FieldText(ds, QString::fromUtf8(caption)).isEmpty()) << caption;
            }
        }
        EXPECT_TRUE(StatusText(ds).startsWith(QStringLiteral("Пациент: "))) << StatusText(ds).toStdString();
        Key(Qt::Key_Escape);
        WaitClosed(kDs);
        // The details of the current diagnosis show under the list.
        EXPECT_FALSE(FieldText(card, QStringLiteral("Стадия опухолевого процесса:")).isEmpty());
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

// A diagnosis completed from the vocabularies by keys and by mouse, with
// stage and TNM from their lists; saved with the card.
TEST_F(AcceptanceCard, DiagnosisChosenFromTheVocabulariesIsSavedWithTheCard)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QList<QVariantList> before = Sql("SELECT Top, Morph FROM Ds WHERE PatientCD = ? ORDER BY DsCD LIMIT 1", {cd});
    ASSERT_EQ(before.size(), 1);
    QMap<QString, QString> chosen;
    // The stage last: a chosen TNM proposes its stage.
    const QStringList lists{"9. TNM: T", "N", "M", "10. Стадия опухолевого процесса:"};

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QString top = FieldText(ds, QStringLiteral("3. Топография:"));
        const QString morph = FieldText(ds, QStringLiteral("4. Морфологический тип:"));
        // The topography by keys, the morphology by a click and Ok; the
        // double click is taken when the topography is chosen again. Another
        // site of the same category, so that the diagnosis's operations
        // still go with it.
        ChooseFromVocabulary(ds, QStringLiteral("3. Топография:"), top.left(3), QStringLiteral("check"), top);
        const QString newTop = FieldText(ds, QStringLiteral("3. Топография:"));
        EXPECT_NE(newTop, top);
        // A check of the new topography may ask first; the clerk goes on.
        GoOnIfAsked(ds);
        ChooseFromVocabulary(ds, QStringLiteral("4. Морфологический тип:"), QString(), QStringLiteral("double"), morph);
        EXPECT_NE(FieldText(ds, QStringLiteral("4. Морфологический тип:")), morph);
        for (const QString &list : lists) {
            const QStringList items = FieldItems(ds, list);
            ASSERT_FALSE(items.isEmpty()) << list.toStdString();
            Choose(ds, list, items.last());
            chosen[list] = FieldText(ds, list);
        }
        chosen["3. Топография:"] = FieldText(ds, QStringLiteral("3. Топография:"));
        chosen["4. Морфологический тип:"] = FieldText(ds, QStringLiteral("4. Морфологический тип:"));
        Press(ds, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kDs));
        // The card's list shows the new topography of the row.
        const TGridText diagnoses = ReadGrid(Grids(card).value(0));
        EXPECT_TRUE(chosen["3. Топография:"].startsWith(diagnoses.Rows.value(0).value(3)))
            << diagnoses.Rows.value(0).join(" | ").toStdString();
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    });

    const QList<QVariantList> after =
        Sql("SELECT Top, Morph, Stage, TNM_T, TNM_N, TNM_M FROM Ds WHERE PatientCD = ? ORDER BY DsCD LIMIT 1", {cd});
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after[0][0], before[0][0]);
    EXPECT_NE(after[0][1], before[0][1]);
    for (int column = 2; column < 6; ++column)
        EXPECT_GE(after[0][column].toInt(), 0) << column;
}

// Treatment of a diagnosis: an operation and a pathomorphology examination
// with its result, typed into their editors and saved with the card.
TEST_F(AcceptanceCard, OperationAndPathomorphologyWithItsResultAreSavedWithTheCard)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const auto count = [&](const char *table) {
        return SqlValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientCD = ?").arg(QLatin1String(table)), {cd})
            .toLongLong();
    };
    const qint64 operations = count("Oper"), examinations = count("ZIGX"), results = count("ZIGXRES");

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);

        const QPointer<QWidget> oper =
            OpenFromPage(ds, QStringLiteral("Операции"), QStringLiteral("Новая"), QStringLiteral("ОПЕРАЦИЯ"));
        ASSERT_TRUE(oper);
        TypeInto(oper, QStringLiteral("2. Дата проведения:"), QStringLiteral("10.03.24"));
        // An operation that goes with any site.
        const QString name = ChooseFromVocabulary(oper, QStringLiteral("3. Название операции:"), QStringLiteral("101"),
                                                  QStringLiteral("double"));
        GoOnIfAsked(oper);
        Press(oper, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(QStringLiteral("ОПЕРАЦИЯ")));
        EXPECT_EQ(ReadGrid(Grids(ds).value(0)).Cell("Дата", "10.03.24", "Название"), name);

        const QPointer<QWidget> igx = OpenFromPage(ds, QStringLiteral("Патоморфология"), QStringLiteral("Новое"),
                                                   QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"));
        ASSERT_TRUE(igx);
        TypeInto(igx, QStringLiteral("2. Дата исследования:"), QStringLiteral("12.03.24"));
        TypeInto(igx, QStringLiteral("4. Идентификатор:"), QStringLiteral("ГИ-2024-117"));
        Choose(igx, QStringLiteral("6. Забор материала из:"),
               FieldItems(igx, QStringLiteral("6. Забор материала из:")).value(0));
        Press(igx, QStringLiteral("Д"));
        const QPointer<QWidget> res = WaitWindow(QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"));
        ASSERT_TRUE(res);
        Choose(res, QStringLiteral("3. Вид исследования:"),
               FieldItems(res, QStringLiteral("3. Вид исследования:")).value(0));
        Press(res, QStringLiteral("Ok"));
        if (const QPointer<QWidget> box = ModalWindow(); box && box != res && box != igx)
            ADD_FAILURE() << WaitMessage().Text.toStdString();
        ASSERT_TRUE(WaitClosed(QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ")));
        EXPECT_EQ(ReadGrid(Grids(igx).value(0)).Rows.size(), 1);
        Press(igx, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ")));

        Press(ds, QStringLiteral("Ok"));
        // An operation after the diagnosis's end of special treatment is
        // warned about, and the editor goes on once the warning is read; a
        // diagnosis without that end closes at once, back to the card.
        if (const QPointer<QWidget> box = ModalWindow(); box && box != ds && box != card) {
            EXPECT_TRUE(AnswerMessage(QStringLiteral("Ok"))
                            .Text.startsWith(QStringLiteral("У данного диагноза есть курсы лечения")));
        }
        ASSERT_TRUE(WaitClosed(kDs));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    });

    EXPECT_EQ(count("Oper"), operations + 1);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Oper WHERE PatientCD = ? AND OperSDate = ? AND Oper > 0",
                       {cd, RegistryDay(QDate(2024, 3, 10))})
                  .toLongLong(),
              1);
    EXPECT_EQ(count("ZIGX"), examinations + 1);
    EXPECT_EQ(
        SqlValue("SELECT COUNT(*) FROM ZIGX WHERE PatientCD = ? AND TestId = ?", {cd, "ГИ-2024-117"}).toLongLong(), 1);
    EXPECT_EQ(count("ZIGXRES"), results + 1);
}

// A chemotherapy course with a drug and its dose, typed into its editors,
// saved with the card and found again when the card is reopened.
TEST_F(AcceptanceCard, ChemotherapyCourseWithItsDrugIsSavedAndReopened)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString chem = QStringLiteral("КУРС ХИМИОТЕРАПИИ");
    const qint64 courses = SqlValue("SELECT COUNT(*) FROM Chem WHERE PatientCD = ?", {cd}).toLongLong();
    QString drug;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        QPointer<QWidget> course = OpenFromPage(ds, QStringLiteral("Химиотерапия"), QStringLiteral("Новый"), chem);
        ASSERT_TRUE(course);
        TypeInto(course, QStringLiteral("2. Дата начала:"), QStringLiteral("01.04.24"));
        TypeInto(course, QStringLiteral("3. Дата окончания:"), QStringLiteral("20.04.24"));
        for (const QString &list :
             {QStringLiteral("4. Вид химиотерапии:"), QStringLiteral("5. Применение на этапах лечения:"),
              QStringLiteral("6. Условия проведения:")})
            Choose(course, list, FieldItems(course, list).value(0));
        // The drug from its vocabulary, then its dose and unit in its own
        // editor.
        drug = ChooseFromVocabulary(course, QStringLiteral("Д"), QString(), QStringLiteral("check"));
        GoOnIfAsked(course);
        const TGridText drugs = ReadGrid(Grids(course).value(0));
        ASSERT_EQ(drugs.Rows.size(), 1);
        ClickCell(Grids(course).value(0), 0, 0, true);
        const QPointer<QWidget> prep = WaitWindow(QStringLiteral("ПРЕПАРАТ"));
        ASSERT_TRUE(prep);
        TypeInto(prep, QStringLiteral("2. Суммарная доза:"), QStringLiteral("1200"));
        Choose(prep, QStringLiteral("3. Единицы измерения:"),
               FieldItems(prep, QStringLiteral("3. Единицы измерения:")).value(0));
        Press(prep, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(QStringLiteral("ПРЕПАРАТ")));
        EXPECT_EQ(ReadGrid(Grids(course).value(0)).Cell("Название", drugs.Rows[0][0], "Доза").trimmed(), "1200");
        Press(course, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(chem));
        EXPECT_EQ(ReadGrid(Grids(ds).value(0)).Cell("Дата", "01.04.24", "Дата"), "01.04.24");
        // The course's kind shows whole in the list.
        const QPointer<QAbstractItemView> courses = Grids(ds).value(0);
        EXPECT_EQ(Gui([&] { return ZCutCells(*qobject_cast<QTableView *>(courses.data())); }), QStringList());
        Press(ds, QStringLiteral("Ok"));
        // A course after the end of special treatment is warned about.
        if (const QPointer<QWidget> box = ModalWindow(); box && box != ds && box != card)
            AnswerMessage(WaitMessage().Buttons.value(0));
        ASSERT_TRUE(WaitClosed(kDs));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));

        // Reopened from the list: the course and its drug are there.
        Press(patients, QStringLiteral("Правка"));
        card = WaitWindow(kCard);
        ASSERT_TRUE(card);
        ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        ChooseTab(ds, QStringLiteral("Химиотерапия"));
        const TGridText reopened = ReadGrid(Grids(ds).value(0));
        const int row =
            int(std::find_if(reopened.Rows.begin(), reopened.Rows.end(),
                             [&](const QStringList &r) { return r.value(reopened.Column("Дата")) == "01.04.24"; })
                - reopened.Rows.begin());
        ASSERT_LT(row, reopened.Rows.size());
        ClickCell(Grids(ds).value(0), row, 0, true);
        course = WaitWindow(chem);
        ASSERT_TRUE(course);
        EXPECT_EQ(FieldText(course, QStringLiteral("3. Дата окончания:")), "20.04.24");
        EXPECT_EQ(ReadGrid(Grids(course).value(0)).Cell("Название", drugs.Rows[0][0], "Доза").trimmed(), "1200");
        Key(Qt::Key_Escape);
        WaitClosed(chem);
        Key(Qt::Key_Escape);
        WaitClosed(kDs);
        Press(card, QStringLiteral("Отмена"));
        WaitClosed(kCard);
    });

    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Chem WHERE PatientCD = ?", {cd}).toLongLong(), courses + 1);
    const QList<QVariantList> saved =
        Sql("SELECT C.ChemEndSDate, P.PrepDose FROM Chem C JOIN Prep P ON P.PatientCD = C.PatientCD AND P.CourseTP = 3 "
            "AND P.CourseCD = C.ChemCD WHERE C.PatientCD = ? AND C.ChemSDate = ?",
            {cd, RegistryDay(QDate(2024, 4, 1))});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toLongLong(), RegistryDay(QDate(2024, 4, 20)));
    EXPECT_DOUBLE_EQ(saved[0][1].toDouble(), 1200);
    EXPECT_FALSE(drug.isEmpty());
}

// A drug taken by a double click in its vocabulary becomes the course's
// current line, with the focus on the drug list and no editor open: the
// line added, not the list's first one when the list held lines before. A
// line's dose editor opens from the list, by "Редактирование", by Enter and
// by a double click on the line.
TEST_F(AcceptanceCard, AnAddedDrugIsCurrentAndItsDoseEditorOpensFromTheList)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString chem = QStringLiteral("КУРС ХИМИОТЕРАПИИ");
    const QString dose = QStringLiteral("ПРЕПАРАТ");

    RunLoggedIn([&] {
        const auto [card, ds, course] = OpenNewChemCourse(cd);
        ASSERT_TRUE(course);
        const QPointer<QAbstractItemView> drugs = Grids(course).value(0);
        ASSERT_TRUE(drugs);
        // The lines held before stay first, the line added follows them and
        // is the current one, as the grid shows it.
        const auto addedIsCurrent = [&](const QList<QStringList> &before) {
            ASSERT_TRUE(WaitFor([&] { return course && course->focusWidget() == drugs; },
                                QStringLiteral("the focus on the drug list")));
            EXPECT_EQ(ModalWindow(), course) << Title(ModalWindow()).toStdString();
            const QList<QStringList> lines = ReadGrid(drugs).Rows;
            ASSERT_EQ(lines.size(), before.size() + 1);
            ASSERT_EQ(lines.mid(0, before.size()), before);
            const int current = Gui([&] { return drugs->currentIndex().row(); });
            EXPECT_EQ(lines.value(current), lines.last()) << "current line " << current;
        };
        const auto doseEditorOpens = [&] {
            const QPointer<QWidget> prep = WaitWindow(dose);
            ASSERT_TRUE(prep);
            Press(prep, QStringLiteral("Отмена"));
            ASSERT_TRUE(WaitClosed(dose));
        };
        // Two drugs, one after the other, the second a chemotherapy drug of
        // another name (bleomycin).
        ChooseFromVocabulary(course, QStringLiteral("Д"), QString(), QStringLiteral("double"));
        GoOnIfAsked(course);
        addedIsCurrent({});
        const QList<QStringList> one = ReadGrid(drugs).Rows;
        ChooseFromVocabulary(course, QStringLiteral("Д"), QStringLiteral("L01DC01"), QStringLiteral("double"));
        GoOnIfAsked(course);
        addedIsCurrent(one);
        ASSERT_NE(ReadGrid(drugs).Rows.value(1), one.value(0)) << "the two lines read alike";

        // The edit button, Enter on a line clicked, a double click on each line.
        AcceptanceTest::PressTool(course, QStringLiteral("Редактирование"));
        doseEditorOpens();
        ClickCell(drugs, 1, 0);
        Key(Qt::Key_Return);
        doseEditorOpens();
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            ClickCell(drugs, row, 0, true);
            doseEditorOpens();
        }
        for (const auto &[window, title] : {std::pair{course, chem}, {ds, kDs}, {card, kCard}}) {
            Press(window, QStringLiteral("Отмена"));
            if (!WaitClosed(title, 3000))
                AnswerMessage(QStringLiteral("Да"));
            EXPECT_TRUE(WaitClosed(title));
        }
    });
}

// An observation typed into the card; the state of a tumour on it opens by
// Enter on the card's grid.
TEST_F(AcceptanceCard, ObservationIsAddedAndATumourStateOpensByEnterOnTheCardsGrid)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const qint64 observations = SqlValue("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?", {cd}).toLongLong();
    ASSERT_GT(observations, 0);
    // The new observation states the tumours diagnosed by its date, and no
    // other observation's states.
    const qint64 monitored =
        SqlValue("SELECT COUNT(*) FROM Ds WHERE PatientCD = ? AND DsSDate <= ?", {cd, RegistryDay(QDate(2025, 5, 15))})
            .toLongLong();
    ASSERT_GT(monitored, 0);

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> obs = TypeObservation(card, QStringLiteral("15.05.25"));
        ASSERT_TRUE(obs);
        EXPECT_EQ(ReadGrid(Grids(obs).value(0)).Rows.size(), monitored);
        Press(obs, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(QStringLiteral("НАБЛЮДЕНИЕ")));

        const QList<QPointer<QAbstractItemView>> grids = Grids(card);
        ASSERT_EQ(grids.size(), 2);
        EXPECT_EQ(ReadGrid(grids[0]).Cell("Дата", "15.05.25", "Дата"), "15.05.25");
        ClickCell(grids[0], ReadGrid(grids[0]).Rows.size() - 1, 0);
        EXPECT_EQ(ReadGrid(grids[1]).Rows.size(), monitored);
        ClickCell(grids[1], 0, 1);
        Key(Qt::Key_Return);
        const QPointer<QWidget> state = WaitWindow(QStringLiteral("СОСТОЯНИЕ ОПУХОЛЕВОГО ПРОЦЕССА (просмотр)"));
        ASSERT_TRUE(state);
        EXPECT_FALSE(FieldText(state, QStringLiteral("2. Топография:")).isEmpty());
        Key(Qt::Key_Escape);
        WaitClosed(QStringLiteral("СОСТОЯНИЕ ОПУХОЛЕВОГО ПРОЦЕССА"));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    });

    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Obs WHERE PatientCD = ?", {cd}).toLongLong(), observations + 1);
    EXPECT_EQ(
        SqlValue("SELECT COUNT(*) FROM Obs WHERE PatientCD = ? AND ObsSDate = ?", {cd, RegistryDay(QDate(2025, 5, 15))})
            .toLongLong(),
        1);
}

// A card saved and opened again from the list by "Правка" shows its
// diagnoses as before.
TEST_F(AcceptanceCard, CardReopenedAfterASaveShowsItsDiagnoses)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString insurer =
        SqlValue("SELECT c.Name FROM Id i JOIN POLCOMP c ON c.CD = i.PolicyCompanyCD WHERE i.CD = ?", {cd}).toString();
    ASSERT_FALSE(insurer.isEmpty());

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        TypeInto(card, QStringLiteral("7. Телефон:"), QStringLiteral("555-12-34"));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Press(patients, QStringLiteral("Правка"));
            card = WaitWindow(kCard);
            ASSERT_TRUE(card);
            EXPECT_EQ(FieldText(card, QStringLiteral("11. Число первичных злокачественных опухолей:")), "2");
            // The identity summary names the policy's insurer after the policy line, once.
            const QStringList summary =
                FieldText(card, QStringLiteral("1. Идентификационные данные:")).split(QLatin1Char('\n'));
            ASSERT_GE(summary.size(), 4);
            EXPECT_TRUE(summary.at(2).startsWith(QStringLiteral(" Страховой полис: № ")))
                << summary.at(2).toStdString();
            EXPECT_EQ(summary.at(3), QStringLiteral(" кем выдан ") + insurer);
            ChooseTab(card, QStringLiteral("Диагнозы и лечение"));
            EXPECT_EQ(ReadGrid(Grids(card).value(0)).Rows.size(), 2);
            const QPointer<QWidget> ds = OpenDiagnosis(card, 1);
            ASSERT_TRUE(ds);
            Key(Qt::Key_Escape);
            ASSERT_TRUE(WaitClosed(kDs));
            Press(card, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kCard));
        }
    });

    // The phone is kept in the identification's supplement.
    EXPECT_EQ(SqlValue("SELECT instr(SuppInfo, CAST('555-12-34' AS BLOB)) > 0 FROM Id WHERE CD = ?", {cd}).toInt(), 1);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Ds WHERE PatientCD = ?", {cd}).toLongLong(), 2);
}

// A diagnosis opened by "Правка" and left by Esc, then the card by "Ok":
// the diagnosis keeps the treatment flags it was stored with, the flag of
// courses that were all ambulatory included, and gets none it had not.
TEST_F(AcceptanceCard, DiagnosisSavedUnchangedKeepsItsTreatmentFlags)
{
    // A living patient with one diagnosis that has courses, all of them
    // ambulatory or not, and no end of special treatment to warn about.
    const auto patientWith = [&](bool AAmbulatory) {
        return Sql(QStringLiteral("SELECT D.PatientCD, D.IsInfo FROM Ds D JOIN Patient P ON P.DBCD = D.DBCD AND "
                                  "P.CD = D.PatientCD WHERE (P.DeathSDate IS NULL OR P.DeathSDate = -32767) AND "
                                  "(D.IsInfo & 15) <> 0 AND (D.IsInfo & 16) = ? AND (D.EndSpecTreatSDate IS NULL OR "
                                  "D.EndSpecTreatSDate = -32767) AND (SELECT COUNT(*) FROM Ds O WHERE O.DBCD = D.DBCD "
                                  "AND O.PatientCD = D.PatientCD) = 1 ORDER BY D.PatientCD LIMIT 1"),
                   {AAmbulatory ? 16 : 0})
            .value(0);
    };
    const QList<QVariantList> patients{patientWith(true), patientWith(false)};
    for (const QVariantList &p : patients)
        ASSERT_EQ(p.size(), 2);

    RunLoggedIn([&] {
        const QPointer<QWidget> list = OpenPatients();
        ASSERT_TRUE(list);
        for (const QVariantList &p : patients) {
            const QPointer<QWidget> card = OpenCard(list, p[0].toLongLong());
            ASSERT_TRUE(card);
            ASSERT_TRUE(OpenDiagnosis(card, 0));
            Key(Qt::Key_Escape);
            ASSERT_TRUE(WaitClosed(kDs));
            Press(card, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kCard));
        }
    });

    for (const QVariantList &p : patients)
        EXPECT_EQ(SqlValue("SELECT IsInfo FROM Ds WHERE PatientCD = ?", {p[0]}).toInt(), p[1].toInt()) << p[0].toInt();
}

// Edits dropped by Cancel, Ctrl+Z and the close box leave the registry as
// it was.
TEST_F(AcceptanceCard, CancelledEditsLeaveNothingStored)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const auto snapshot = [&] {
        return Sql("SELECT 'Ds', COUNT(*), TOTAL(Stage), TOTAL(Top) FROM Ds WHERE PatientCD = ?1 "
                   "UNION ALL SELECT 'Obs', COUNT(*), TOTAL(ObsSDate), 0 FROM Obs WHERE PatientCD = ?1 "
                   "UNION ALL SELECT 'Hosp', COUNT(*), 0, 0 FROM Hosp WHERE PatientCD = ?1 "
                   "UNION ALL SELECT 'Patient', COUNT(*), TOTAL(RegSDate), TOTAL(AreaTP) FROM Patient WHERE CD = ?1",
                   {cd});
    };
    const QList<QVariantList> before = snapshot();

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        TypeInto(card, QStringLiteral("13. Дата взятия на учет в ООД:"), QStringLiteral("02.02.22"));
        // An observation closed by its close box counts as Ok: it stays in
        // the card until the card is cancelled.
        const QPointer<QWidget> obs = TypeObservation(card, QStringLiteral("16.05.25"));
        ASSERT_TRUE(obs);
        CloseBox(obs);
        WaitClosed(QStringLiteral("НАБЛЮДЕНИЕ"));
        // A diagnosis changed and dropped by Ctrl+Z.
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QStringList stages = FieldItems(ds, QStringLiteral("10. Стадия опухолевого процесса:"));
        const QString stage = FieldText(ds, QStringLiteral("10. Стадия опухолевого процесса:"));
        Choose(ds, QStringLiteral("10. Стадия опухолевого процесса:"),
               stages.value(stages.indexOf(stage) == 0 ? 1 : 0));
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kDs);
        // The card's cancel drops its own change and the observation it took.
        Press(card, QStringLiteral("Отмена"));
        EXPECT_TRUE(WaitClosed(kCard));
    });

    EXPECT_EQ(snapshot(), before);
}

} // namespace

namespace {

// What a walk through the windows of the patients and card roads saw: for
// each window (by the way it was reached) why it did not fit at its first
// opening, the header texts of each grid it showed, and those it showed cut
// at its first look.
struct TWindowWalk
{
    QMap<QString, QString> Fit;
    QMap<QString, QStringList> Grids;
    QMap<QString, QStringList> Cut;
};

class AcceptanceCardWindows : public CardRoads
{
protected:
    void Look(const QString &where, QWidget *window, bool grids = true)
    {
        if (!Walk.Fit.contains(where))
            Walk.Fit[where] = FitProblems(window);
        const QList<QPointer<QAbstractItemView>> shown = Grids(window);
        for (int i = 0; grids && i < shown.size(); ++i)
            if (!Gui([&] { return shown[i]->inherits("QTreeView"); })) {
                const QString grid = where + (i ? QStringLiteral(" %1").arg(i + 1) : QString());
                const TGridText text = ReadGrid(shown[i]);
                Walk.Grids[grid] = text.Headers;
                if (!Walk.Cut.contains(grid))
                    Walk.Cut[grid] = text.CutHeaders;
            }
    }

    // A child editor opened by the button of the window's current page,
    // looked at and cancelled with Ctrl+Z.
    void LookAtChild(QWidget *window, const QString &button, const QString &where)
    {
        const QPointer<QWidget> before = ModalWindow();
        Press(window, button);
        if (!WaitFor([&] { return ModalWindow() && ModalWindow() != before; }, where))
            return;
        const QPointer<QWidget> child = ModalWindow();
        Look(where, child);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitFor([&] { return child.isNull() || !child->isVisible(); }, where + QStringLiteral(" to close"));
    }

    void WalkTheWindows()
    {
        const qint64 cd = PatientWithTwoDiagnoses();
        RunLoggedIn([&] {
            const QPointer<QWidget> patients = OpenPatients();
            ASSERT_TRUE(patients);
            Look("ПАЦИЕНТЫ", patients);
            const auto [family, birth] = PatientOf(cd);
            Press(patients, QStringLiteral("Поиск"));
            const QPointer<QWidget> find = WaitWindow(kFind);
            ASSERT_TRUE(find);
            Look("ПОИСК ПАЦИЕНТА", find, false);
            TypeInto(find, QStringLiteral("Фамилия:"), family);
            Press(find, QStringLiteral("Найти"));
            const QPointer<QAbstractButton> choose = Button(find, QStringLiteral("Выбрать"));
            ASSERT_TRUE(WaitFor([&] { return choose->isEnabled(); }, "the search result"));
            Look("ПОИСК ПАЦИЕНТА", find);
            Press(find, QStringLiteral("Выбрать"));
            WaitClosed(kFind);
            Look("ПАЦИЕНТЫ", patients);

            Press(patients, QStringLiteral("Правка"));
            const QPointer<QWidget> card = WaitWindow(kCard);
            ASSERT_TRUE(card);
            Look("РЕГИСТРАЦИОННАЯ КАРТА", card);
            ChooseTab(card, QStringLiteral("Диагнозы и лечение"));
            Look("РЕГИСТРАЦИОННАЯ КАРТА: диагнозы", card);
            ChooseTab(card, QStringLiteral("Наблюдение"));
            Look("РЕГИСТРАЦИОННАЯ КАРТА: наблюдения", card);
            LookAtChild(card, QStringLiteral("Новое"), "НАБЛЮДЕНИЕ");
            ChooseTab(card, QStringLiteral("Госпитализация"));
            Look("РЕГИСТРАЦИОННАЯ КАРТА: госпитализации", card);
            LookAtChild(card, QStringLiteral("Новая"), "ГОСПИТАЛИЗАЦИЯ");

            const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
            ASSERT_TRUE(ds);
            Look("ДИАГНОЗ И ЛЕЧЕНИЕ", ds);
            LookAtChild(ds, QStringLiteral("3. Топография:"), "справочник топографий");
            const std::tuple<const char *, const char *, const char *> pages[] = {
                {"Операции", "Новая", "ОПЕРАЦИЯ"},
                {"Лучевое лечение", "Новый", "КУРС ЛУЧЕВОГО ЛЕЧЕНИЯ"},
                {"Гормоноиммунотерапия", "Новый", "курс гормоноиммунотерапии"},
                {"Химиотерапия", "Новый", "курс химиотерапии"},
                {"Патоморфология", "Новое", "ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"}};
            for (const auto &[tab, add, editor] : pages) {
                ChooseTab(ds, QString::fromUtf8(tab));
                Look(QStringLiteral("ДИАГНОЗ И ЛЕЧЕНИЕ: ") + QString::fromUtf8(tab), ds);
                LookAtChild(ds, QString::fromUtf8(add), QString::fromUtf8(editor));
            }
            Key(Qt::Key_Z, Qt::ControlModifier);
            WaitClosed(kDs);
            Key(Qt::Key_Z, Qt::ControlModifier);
            WaitClosed(kCard);
        });
    }

    TWindowWalk Walk;
};

// The caption of every column a grid of these windows shows, whole at the
// grid's first showing; an internal key or a field name as a caption is a
// fault.
TEST_F(AcceptanceCardWindows, EveryGridShowsItsCaptionsAndNoInternalKey)
{
    const QStringList patients{"Фамилия, Имя, Отчество", "Родился", "№ карты", "!"};
    const QStringList numberDateKind{"№", "Дата", "Вид"};
    const QMap<QString, QStringList> expected{
        {"ПАЦИЕНТЫ", patients},
        {"ПОИСК ПАЦИЕНТА", patients},
        {"РЕГИСТРАЦИОННАЯ КАРТА: диагнозы", {"№", "!", "Дата", "Топография"}},
        {"РЕГИСТРАЦИОННАЯ КАРТА: наблюдения", {"Дата", "Общее состояние"}},
        {"РЕГИСТРАЦИОННАЯ КАРТА: наблюдения 2", {"№", "Топография", "Состояние"}},
        {"РЕГИСТРАЦИОННАЯ КАРТА: госпитализации", {"Поступил", "Выписан", "Цель госпитализации"}},
        {"НАБЛЮДЕНИЕ", {"№", "Топография", "Состояние"}},
        {"ДИАГНОЗ И ЛЕЧЕНИЕ: Операции", {"№", "Дата", "Название"}},
        {"ДИАГНОЗ И ЛЕЧЕНИЕ: Лучевое лечение", {"№", "Дата", "Способ облучения"}},
        {"ДИАГНОЗ И ЛЕЧЕНИЕ: Гормоноиммунотерапия", numberDateKind},
        {"ДИАГНОЗ И ЛЕЧЕНИЕ: Химиотерапия", numberDateKind},
        {"ДИАГНОЗ И ЛЕЧЕНИЕ: Патоморфология", {"№", "Дата", "Идентификатор"}},
        {"курс гормоноиммунотерапии", {"Название", "Доза", "Ед. изм."}},
        {"курс химиотерапии", {"Название", "Доза", "Ед. изм."}},
        {"ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ", {"№", "Вид исследования", "Результат", "Клиническая значимость"}},
    };
    ASSERT_NO_FATAL_FAILURE(WalkTheWindows());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(Walk.Grids.value(it.key()), it.value()) << it.key().toStdString();
    for (auto it = Walk.Grids.begin(); it != Walk.Grids.end(); ++it)
        EXPECT_TRUE(expected.contains(it.key()))
            << "a grid not in the table: " << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
    for (auto it = Walk.Cut.begin(); it != Walk.Cut.end(); ++it)
        EXPECT_TRUE(it.value().isEmpty())
            << "cut captions in " << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
}

TEST_F(AcceptanceCardWindows, EveryWindowFitsTheScreenWithItsButtonsAtItsFirstOpening)
{
    ASSERT_NO_FATAL_FAILURE(WalkTheWindows());
    EXPECT_GE(Walk.Fit.size(), 15);
    for (auto it = Walk.Fit.begin(); it != Walk.Fit.end(); ++it)
        EXPECT_TRUE(it.value().isEmpty()) << it.key().toStdString() << ": " << it.value().toStdString();
}

} // namespace
