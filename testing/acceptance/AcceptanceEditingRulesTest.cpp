// The rules a clerk relies on while he keeps a card: Ctrl+P opens the
// "Регистр" menu, Space on the item a single choice holds takes its mark
// away, "Отмена" and Ctrl+Z close the card and each of its editors without
// a question and store nothing, also after the server refused the card, a
// date typed again is stored as the field shows it, the identification
// code takes letters but no spaces and a refused passport says "Введены
// неверные данные", and a user without the identification right sees no
// policy on any screen or print, nor the bar of "Ok" and "Выход" his option
// turns off.
#include "testing/acceptance/CardRoads.h"
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// A date as a short date field shows it, and back: two-digit years up to
// 49 are of this century.
QString ShortYearText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yy"));
}

QDate ShortYearDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yy"));
    return date.year() < 1950 ? date.addYears(100) : date;
}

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

    // Each text typed over the whole of the field in turn; an empty one
    // clears the field with Delete.
    void Retype(QWidget *window, const QString &caption, const QStringList &texts)
    {
        for (const QString &text : texts) {
            TypeInto(window, caption, text);
            if (text.isEmpty())
                Key(Qt::Key_Delete);
        }
    }

    // The editor closes at once, with no question on top of it.
    void ClosesUnasked(QWidget *parent, const QString &title)
    {
        EXPECT_TRUE(WaitClosed(title, 5000)) << title.toStdString();
        EXPECT_EQ(ModalWindow(), parent) << Title(ModalWindow()).toStdString();
    }

    // Whether the vocabulary tree's current item bears the mark of a choice:
    // its picture is not that of an item beside it, which is not chosen.
    bool CurrentMarked(QAbstractItemView *tree)
    {
        return Gui([&] {
            const auto picture = [](const QModelIndex &index) {
                const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
                return icon.isNull() ? qint64(0) : icon.cacheKey();
            };
            const QModelIndex at = tree->currentIndex();
            const QModelIndex other = at.siblingAtRow(at.row() > 0 ? at.row() - 1 : at.row() + 1);
            return picture(at) != 0 && picture(at) != picture(other);
        });
    }
};

// Ctrl+P opens the "Регистр" menu, as the main window's start hint says,
// and its "Пациенты" opens the patients.
TEST_F(AcceptanceEditingRules, CtrlPOpensTheRegistryMenu)
{
    RunLoggedIn([&] {
        const QPointer<QWidget> main = Gui([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                    return QPointer<QWidget>(w);
            return QPointer<QWidget>();
        });
        ASSERT_TRUE(main);
        EXPECT_TRUE(Labels(main).join(QLatin1Char(' ')).contains(QStringLiteral("Ctrl+P открывает меню «Регистр»")))
            << Labels(main).join(QLatin1Char('|')).toStdString();
        Key(Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                            QStringLiteral("a menu")));
        EXPECT_EQ(Gui([] { return QApplication::activePopupWidget()->objectName(); }), QStringLiteral("NVelmora"));
        ChooseFromMenu({QStringLiteral("Пациенты")});
        const QPointer<QWidget> patients = WaitWindow(kPatients);
        ASSERT_TRUE(patients);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// Space on the item a single choice holds takes its mark away and a second
// Space puts it back, in the card's social group (whose items read ". " and
// the text) and in the diagnosis editor's topography; Esc then leaves with
// the item chosen.
TEST_F(AcceptanceEditingRules, SpaceOnTheChosenItemOfASingleChoiceUnchecksIt)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString prof = QStringLiteral("9. Соц.-проф. группа:");
    const QString top = QStringLiteral("3. Топография:");

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        const QPointer<QWidget> editors[] = {ds, card};
        const QString captions[] = {top, prof};
        for (int i = 0; i < 2; ++i) {
            QWidget *editor = editors[i];
            const QString &caption = captions[i];
            SCOPED_TRACE(caption.toStdString());
            if (editor == card) {
                Key(Qt::Key_Z, Qt::ControlModifier);
                ASSERT_TRUE(WaitClosed(kDs));
                ChooseTab(card, QStringLiteral("Пациент"));
            }
            const QString value = FieldText(editor, caption);
            ASSERT_FALSE(value.isEmpty());
            Press(editor, caption);
            ASSERT_TRUE(
                WaitFor([&] { return ModalWindow() && ModalWindow() != editor; }, QStringLiteral("the vocabulary")));
            const QPointer<QWidget> voc = ModalWindow();
            const QPointer<QAbstractItemView> tree = Grids(voc).value(0);
            ASSERT_TRUE(tree);
            EXPECT_TRUE(CurrentMarked(tree));
            if (editor == card) {
                // The social groups have no identifiers: the separator stands
                // before the text all the same.
                const QString item = Gui([&] { return tree->currentIndex().data().toString(); });
                EXPECT_TRUE(item.startsWith(QStringLiteral(". "))) << item.toStdString();
            }
            Key(Qt::Key_Space);
            EXPECT_FALSE(CurrentMarked(tree));
            Key(Qt::Key_Space);
            EXPECT_TRUE(CurrentMarked(tree));
            Key(Qt::Key_Escape);
            ASSERT_TRUE(
                WaitFor([&] { return voc.isNull() || !voc->isVisible(); }, QStringLiteral("the vocabulary to close")));
            EXPECT_EQ(FieldText(editor, caption), value);
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

// "Отмена" and Ctrl+Z close the card and each of its editors at once,
// changed or not, with no question, and nothing they held is stored.
TEST_F(AcceptanceEditingRules, CancelAndCtrlZCloseTheCardAndItsEditorsWithoutAQuestion)
{
    const qint64 cd = PatientWithObservationsAndStays();
    ASSERT_NE(cd, 0);
    const QString tables[] = {"Patient", "Id", "Obs", "Hosp"};
    const auto stored = [&] {
        QList<QList<QVariantList>> rows;
        for (const QString &table : tables)
            rows << Sql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                            .arg(table, table == "Patient" || table == "Id" ? "CD" : "PatientCD"),
                        {cd});
        return rows;
    };
    const QList<QList<QVariantList>> before = stored();
    const struct
    {
        const char *Tab;
        const char *Title;
        const char *Field;
        bool CtrlZ;
    } editors[] = {
        {"Наблюдение", "НАБЛЮДЕНИЕ", "2. Общее состояние пациента:", false},
        {"Госпитализация", "ГОСПИТАЛИЗАЦИЯ", "4. Цель госпитализации:", true},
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
            if (e.CtrlZ)
                Key(Qt::Key_Z, Qt::ControlModifier);
            else
                Press(editor, QStringLiteral("Отмена"));
            ClosesUnasked(card, QString::fromUtf8(e.Title));
        }
        {
            SCOPED_TRACE("the card");
            ChooseTab(card, QStringLiteral("Пациент"));
            TypeInto(card, QStringLiteral("7. Телефон:"), QStringLiteral("555-12-34"));
            Press(card, QStringLiteral("Отмена"));
            ClosesUnasked(patients, kCard);
        }
        {
            SCOPED_TRACE("the identification");
            Press(patients, QStringLiteral("ИД"));
            const QString title = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА");
            const QPointer<QWidget> id = WaitWindow(title);
            ASSERT_TRUE(id);
            Press(id, QStringLiteral("Правка"));
            TypeInto(id, QStringLiteral("Имя:"), QStringLiteral("ПЕТР"));
            Key(Qt::Key_Z, Qt::ControlModifier);
            ClosesUnasked(patients, title);
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    const QList<QList<QVariantList>> after = stored();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << tables[i].toStdString();
}

// A date typed again over the text the program showed, after the field was
// cleared, or after another date, is the date the field shows: the
// diagnosis editor's date and the card's registration date are stored as
// shown once the editor and the card are saved; another date typed is
// stored as that date.
TEST_F(AcceptanceEditingRules, ADateTypedAgainIsStoredAsShown)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    ASSERT_NE(cd, 0);
    const QString dsDate = QStringLiteral("2. Дата установления:");
    const QString regDate = QStringLiteral("13. Дата взятия на учет в ООД:");
    // The patient's registration date, then his diagnoses' dates.
    const auto stored = [&] {
        QList<qint64> days{SqlValue("SELECT RegSDate FROM Patient WHERE CD = ?", {cd}).toLongLong()};
        for (const QVariantList &row : Sql("SELECT DsSDate FROM Ds WHERE PatientCD = ? ORDER BY DsSDate", {cd}))
            days << row[0].toLongLong();
        return days;
    };
    // "S" stands for the date shown, "O" for the day before it, "" for a
    // cleared field.
    const struct
    {
        const char *Way;
        QStringList Typed;
    } ways[] = {
        {"over its text", {"S"}},
        {"after clearing it", {"", "S"}},
        {"after another date", {"O", "S"}},
        {"another date", {"O"}},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &way : ways) {
            SCOPED_TRACE(way.Way);
            QList<qint64> expected = stored();
            const QPointer<QWidget> card = OpenCard(patients, cd);
            ASSERT_TRUE(card);
            const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
            ASSERT_TRUE(ds);
            // The texts of the way typed over the field's date; the date
            // it showed.
            const auto retype = [&](QWidget *editor, const QString &caption) {
                const QDate shown = ShortYearDate(FieldText(editor, caption));
                const auto dateOf = [&](const QString &text) { return text == "S" ? shown : shown.addDays(-1); };
                QStringList typed;
                for (const QString &text : way.Typed)
                    typed << (text.isEmpty() ? QString() : dateOf(text).toString(QStringLiteral("ddMMyy")));
                Retype(editor, caption, typed);
                EXPECT_EQ(FieldText(editor, caption), ShortYearText(dateOf(way.Typed.last())));
                return RegistryDay(shown);
            };
            const qint64 dsDay = retype(ds, dsDate);
            Press(ds, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kDs));
            ChooseTab(card, QStringLiteral("Пациент"));
            const qint64 regDay = retype(card, regDate);
            Press(card, QStringLiteral("Ok"));
            ASSERT_TRUE(WaitClosed(kCard));
            if (way.Typed.last() == "O") {
                EXPECT_EQ(expected[0], regDay);
                expected[0] = regDay - 1;
                const qsizetype at = expected.indexOf(dsDay, 1);
                ASSERT_GT(at, 0) << dsDay;
                expected[at] = dsDay - 1;
                std::sort(expected.begin() + 1, expected.end());
            }
            EXPECT_EQ(stored(), expected);
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A card registered in life with a death date before its registration
// date: the server refuses its save, and the card stays open with what it
// holds; its close box, which saves without a question, only tries the save
// again. "Отмена" and Ctrl+Z then close it at once without a question, a
// new card and a stored one alike, and nothing of it is stored.
TEST_F(AcceptanceEditingRules, ACardWhoseSaveWasRefusedClosesByCancelAndCtrlZ)
{
    // A living patient still registered.
    const qint64 cd = SqlValue("SELECT CD FROM Patient WHERE (DeathSDate IS NULL OR DeathSDate = -32767) AND "
                               "(UnRegSDate IS NULL OR UnRegSDate = -32767) ORDER BY CD LIMIT 1")
                          .toLongLong();
    ASSERT_NE(cd, 0);
    const auto stored = [&] {
        return QList<QList<QVariantList>>{Sql("SELECT * FROM Id ORDER BY DBCD, CD"),
                                          Sql("SELECT * FROM Patient ORDER BY DBCD, CD")};
    };
    const QList<QList<QVariantList>> before = stored();
    const QString refused = QStringLiteral("Введенная дата больше даты смерти");
    const struct
    {
        const char *Card;
        bool New;
        bool CtrlZ;
    } cases[] = {
        {"a new card, left by Отмена", true, false},
        {"a stored card, left by Ctrl+Z", false, true},
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Card);
            const QPointer<QWidget> card =
                c.New ? OpenNewCard(patients,
                                    {QStringLiteral("Отказов"), QStringLiteral("Иван"), QStringLiteral("Ильич")},
                                    QStringLiteral("17.04.65"))
                      : OpenCard(patients, cd);
            ASSERT_TRUE(card);
            if (c.New)
                CompleteNewCardAlive(card, QStringLiteral("150625"));
            else
                TypeInto(card, QStringLiteral("13. Дата взятия на учет в ООД:"), QStringLiteral("150625"));
            ChooseRegisteredInLife(card);
            TypeInto(card, QStringLiteral("17. Дата смерти:"), QStringLiteral("050625"));
            Key(Qt::Key_Tab);
            const QString autopsy = QStringLiteral("19. Аутопсия:");
            Choose(card, autopsy, FieldItems(card, autopsy).value(0));
            Press(card, QStringLiteral("Ok"));
            const QString answer = AnswerOk();
            EXPECT_TRUE(answer.contains(refused)) << answer.toStdString();
            CloseBox(card);
            const QString again = AnswerOk();
            EXPECT_TRUE(again.contains(refused)) << again.toStdString();
            ASSERT_EQ(ModalWindow(), card) << Title(ModalWindow()).toStdString();
            if (c.CtrlZ)
                Key(Qt::Key_Z, Qt::ControlModifier);
            else
                Press(card, QStringLiteral("Отмена"));
            ClosesUnasked(patients, kCard);
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(stored(), before);
}

// The identification code is 12 characters with letters and no spaces, the
// policy number 16; a refused passport says "Введены неверные данные" as it
// stands.
TEST_F(AcceptanceEditingRules, IdentificationCodeTakesLettersAndRefusesSpaces)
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
            {"2. Идентификационный код:", "ab 12 жз", "ab12жз"},
            {"2. Идентификационный код:", "AB12CD34EF56GH", "AB12CD34EF56"},
            {"3. Страховой полис:   №", "xy34 5678901234567", "xy34 56789012345"},
        };
        for (const auto &f : fields) {
            const QString caption = QString::fromUtf8(f.Caption);
            TypeInto(id, caption, QString::fromUtf8(f.Typed));
            EXPECT_EQ(FieldText(id, caption), QString::fromUtf8(f.Taken)) << f.Typed;
        }
        TypeInto(id, QStringLiteral("7. Паспорт (нового образца):"), QStringLiteral("12345"));
        Key(Qt::Key_Tab);
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, QStringLiteral("Введены неверные данные"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        ClosesUnasked(patients, kNewId);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// "Отмена" closes the identification editor at once while its passport
// field holds an entry it refused, in a new patient's form and in a stored
// patient's, with no question; nothing is stored.
TEST_F(AcceptanceEditingRules, CancelClosesTheIdentificationOverARefusedEntry)
{
    const qint64 cd = PatientWithObservationsAndStays();
    ASSERT_NE(cd, 0);
    const QList<QVariantList> idBefore = Sql("SELECT * FROM Id WHERE CD = ?", {cd});
    const QVariant patientsBefore = SqlValue("SELECT COUNT(*) FROM Patient");
    const QString title = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА");
    const QString passport = QStringLiteral("7. Паспорт (нового образца):");

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        for (const bool isNew : {true, false}) {
            SCOPED_TRACE(isNew ? "a new patient" : "a stored patient");
            QPointer<QWidget> id;
            if (isNew) {
                id = OpenNewPatientForm(patients);
            } else {
                const auto [family, birth] = PatientOf(cd);
                FindPatient(patients, family, birth);
                Press(patients, QStringLiteral("ИД"));
                id = WaitWindow(title);
                if (id)
                    Press(id, QStringLiteral("Правка"));
            }
            ASSERT_TRUE(id);
            TypeInto(id, passport, QStringLiteral("12345"));
            Key(Qt::Key_Tab);
            EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, QStringLiteral("Введены неверные данные"));
            const QPointer<QWidget> field = Field(id, passport);
            ASSERT_TRUE(WaitFor([&] { return id && id->focusWidget() == field; },
                                QStringLiteral("the passport focused again")));
            Press(id, QStringLiteral("Отмена"));
            ClosesUnasked(patients, title);
        }
        CloseBox(patients);
        WaitClosed(kPatients);
    });
    EXPECT_EQ(Sql("SELECT * FROM Id WHERE CD = ?", {cd}), idBefore);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Patient"), patientsBefore);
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
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kNewId);
        CloseBox(patients);
        WaitClosed(kPatients);
    });
}

// A read-only user without the identification right: neither the view card
// nor the printed card shows the policy's date or insurer. His option
// hides the bar of the card's buttons, "Выход" with it, and Esc closes the
// view card.
TEST_F(AcceptanceEditingRules, ThePolicyIsHiddenWithoutTheIdentificationRight)
{
    const QList<QVariantList> found =
        Sql("SELECT I.CD, I.BirthSDate, I.PolicySDate, C.Name FROM Id I "
            "JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD JOIN POLCOMP C ON C.CD = I.PolicyCompanyCD "
            "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 10 "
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
        EXPECT_FALSE(Button(card, QStringLiteral("Выход")));
        Key(Qt::Key_Escape);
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
