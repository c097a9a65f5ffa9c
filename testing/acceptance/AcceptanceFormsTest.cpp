// Forms No. 7 and No. 35 as a registry clerk makes them: from the report
// menu, a year typed, the report previewed and written to PDF; the figures
// the PDF shows are the figures the registry holds. And the patients of one
// cell of form No. 35, listed from the patients list, and its choice
// cancelled by Esc; the district and institution choices of the report
// dialogs, and the data-entry report of what a user saved.
#include "testing/acceptance/CardRoads.h"
#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kYear = QStringLiteral("2024");
const QString kPreview = QStringLiteral("Предварительный просмотр");

class AcceptanceForms : public CardRoads
{
protected:
    // The cell choice of the 2011 form No. 35 from the patients list.
    QPointer<QWidget> OpenForm35Cell(QWidget *patients)
    {
        PressTool(patients, QStringLiteral("Отдельные запросы (по графам форм №7 и №35)"));
        ChooseFromMenu({QStringLiteral("Графы формы №35, утвержденной в 2011 году")});
        return WaitWindow(QStringLiteral("Выбор графы формы"));
    }

    // The form for the year from the report menu, exported from its preview
    // to PDF; the text of the PDF, laid out as printed.
    QString FormAsPdfText(const QString &title)
    {
        OpenMenu({QStringLiteral("Отчеты"), title});
        const QPointer<QWidget> dialog = WaitWindow(title);
        if (!dialog)
            return {};
        TypeInto(dialog, QStringLiteral("Год:"), kYear);
        Press(dialog, QStringLiteral("Отчет"));
        const QPointer<QWidget> preview = WaitWindow(kPreview);
        if (!preview)
            return {};
        Press(preview, QStringLiteral("PDF"));
        if (!WaitWindow(QStringLiteral("Экспорт в PDF")))
            return {};
        const QString file = FPdfDir.filePath(QStringLiteral("form.pdf"));
        Type(file);
        Key(Qt::Key_Return);
        WaitClosed(QStringLiteral("Экспорт в PDF"));
        WaitFor([&] { return QFile(file).size() > 0; }, QStringLiteral("the PDF file"));
        Key(Qt::Key_Escape);
        WaitClosed(kPreview);
        // The run keeps the year for the next run.
        EXPECT_EQ(FieldText(dialog, QStringLiteral("Год:")), kYear);
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(title);
        return PdfText(file);
    }

    static QString PdfText(const QString &file)
    {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed: " << pdftotext.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

    // The figures of the first line after `heading` that starts with
    // `caption` and holds the line number and the code: the numbers that
    // follow the code.
    static QList<int> LineFigures(const QString &text, const QString &heading, const QString &caption,
                                  const QString &row, const QString &code)
    {
        const QString after = text.mid(text.indexOf(heading));
        const QRegularExpression line(
            QStringLiteral("^\\s*%1\\s+(?:[МЖ]\\s+)?%2\\s+%3((?:\\s+\\d+)+)\\s*$")
                .arg(QRegularExpression::escape(caption), row, QRegularExpression::escape(code)),
            QRegularExpression::MultilineOption);
        return Numbers(line.match(after).captured(1));
    }

    // The figures of a summary table: the line under its numbered column
    // heads ("1 2 3 ..."), which stand under its heading.
    static QList<int> SummaryFigures(const QString &text, const QString &heading)
    {
        const QRegularExpression line(QRegularExpression::escape(heading)
                                      + QStringLiteral("\\s*\\n\\s*1(?:\\s+\\d+)*\\s*\\n((?:\\s+\\d+)+)\\s*\\n"));
        return Numbers(line.match(text).captured(1));
    }

    static QList<int> Numbers(const QString &figures)
    {
        QList<int> numbers;
        for (const QString &n : figures.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            numbers << n.toInt();
        return numbers;
    }

    // Diagnoses of the registry joined with their patients, counted under a
    // condition; ?1 and ?2 are the first and last day of the year.
    qint64 CountDiagnoses(const QString &condition)
    {
        const QDate first(kYear.toInt(), 1, 1);
        return SqlValue(QStringLiteral("SELECT COUNT(*) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND "
                                       "p.CD = d.PatientCD WHERE ")
                            + condition,
                        {RegistryDay(first), RegistryDay(first.addYears(1).addDays(-1))})
            .toLongLong();
    }

    QTemporaryDir FPdfDir;
};

// Malignant tumours of every site, and of the colon (C18).
const QString kAllSites = QStringLiteral("d.Top BETWEEN 0 AND 9699");
const QString kColon = QStringLiteral("d.Top BETWEEN 1800 AND 1899");
const QString kNewInYear = QStringLiteral("d.DsSDate BETWEEN ?1 AND ?2");
const QString kRegisteredByEnd = QStringLiteral("p.RegSDate > -32767 AND p.RegSDate <= ?2");

TEST_F(AcceptanceForms, Form7ForAYearPrintsTheRegistrysNewCasesBySexAndSite)
{
    QString text;
    RunLoggedIn([&] { text = FormAsPdfText(QStringLiteral("Форма №7")); });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("за год:"))) << text.left(400).toStdString();

    const QString heading = QStringLiteral("Форма №7");
    const QString all = QStringLiteral("Злокачественные новообразования - всего");
    const qint64 men = CountDiagnoses(kNewInYear + " AND p.Sex = 1 AND " + kAllSites);
    const qint64 women = CountDiagnoses(kNewInYear + " AND p.Sex = 2 AND " + kAllSites);
    ASSERT_GT(men + women, 0) << "the demo registry has no diagnosis of " << kYear.toStdString();
    // Column 5 counts every age.
    EXPECT_EQ(LineFigures(text, heading, all, "01", "C00-C96").value(0, -1), men);
    EXPECT_EQ(LineFigures(text, heading, all, "02", "C00-C96").value(0, -1), women);
    EXPECT_EQ(LineFigures(text, heading, QStringLiteral("ободочной кишки"), "09", "C18").value(0, -1),
              CountDiagnoses(kNewInYear + " AND p.Sex = 1 AND " + kColon));
}

TEST_F(AcceptanceForms, Form35ForAYearPrintsTheRegistrysContingentDeathsAndNewCases)
{
    QString text;
    RunLoggedIn([&] { text = FormAsPdfText(QStringLiteral("Форма №35")); });
    ASSERT_FALSE(text.isEmpty());

    const QString table2100 = QStringLiteral("(таблица 2100)");
    const QList<int> all2100 =
        LineFigures(text, table2100, QStringLiteral("Злокачественные новообразования - всего"), "01", "C00-C96");
    ASSERT_EQ(all2100.size(), 6) << text.left(3000).toStdString();
    // Column 4: patients registered in the year; column 8: died in it (by
    // their main tumour); table 2310 of the edition of 2011: the new cases
    // of the year of line 01 subject to radical treatment.
    const QString main = QStringLiteral("d.Main > 0 AND ") + kAllSites + " AND " + kRegisteredByEnd;
    const qint64 registered = CountDiagnoses(main + " AND p.RegSDate >= ?1");
    const qint64 died = CountDiagnoses(main + " AND p.DeathSDate BETWEEN ?1 AND ?2");
    const qint64 newCases =
        CountDiagnoses(kNewInYear + " AND " + kAllSites + " AND " + kRegisteredByEnd + " AND d.PrimaryTreat IN (1, 2)");
    EXPECT_GT(registered + died + newCases, 0);
    EXPECT_EQ(all2100.value(0), registered);
    EXPECT_EQ(all2100.value(4), died);
    EXPECT_EQ(SummaryFigures(text, QStringLiteral("Таблица 2310")).value(0, -1), newCases);
}

// The patients of column 4 of table 2100 (registered in the year), chosen
// from the patients list, fill its working list.
TEST_F(AcceptanceForms, Form35CellListsThePatientsCountedInIt)
{
    const qint64 registered = CountDiagnoses(QStringLiteral("d.Main > 0 AND ") + kAllSites + " AND " + kRegisteredByEnd
                                             + " AND p.RegSDate >= ?1");
    ASSERT_GT(registered, 0);
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> cell = OpenForm35Cell(patients);
        ASSERT_TRUE(cell);
        EXPECT_EQ(FieldText(cell, QStringLiteral("Таблица:")), QStringLiteral("2100"));
        EXPECT_EQ(FieldText(cell, QStringLiteral("Графа:")), QStringLiteral("4"));
        EXPECT_EQ(FieldText(cell, QStringLiteral("Строка:")), QStringLiteral("01"));
        Press(cell, QStringLiteral("Выполнить"));
        const QPointer<QWidget> dialog = WaitWindow(QString());
        ASSERT_TRUE(dialog && dialog != cell);
        TypeInto(dialog, QStringLiteral("Год:"), kYear);
        Press(dialog, QStringLiteral("Выполнить"));
        WaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, QStringLiteral("the cell's dialog to close"));
        WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.size() == registered; },
                QStringLiteral("%1 patients in the list").arg(registered));
        EXPECT_TRUE(StatusText(patients).contains(kYear)) << StatusText(patients).toStdString();
    });
}

// Esc in the cell choice cancels it as "Отмена" does: no cell's dialog
// opens, and the list and its title stay as they were.
TEST_F(AcceptanceForms, EscInTheCellChoiceCancelsIt)
{
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_TRUE(LoadAllPatients(patients));
        const QString status = StatusText(patients);
        const TGridText rows = ReadGrid(Grids(patients).value(0));
        ASSERT_TRUE(OpenForm35Cell(patients));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(WaitClosed(QStringLiteral("Выбор графы формы")));
        EXPECT_TRUE(WaitFor([&] { return !ModalWindow() || ModalWindow() == patients; },
                            QStringLiteral("nothing opened after the cancelled choice")))
            << Title(ModalWindow()).toStdString();
        EXPECT_EQ(StatusText(patients), status);
        EXPECT_EQ(ReadGrid(Grids(patients).value(0)).Rows, rows.Rows);
    });
}

// The cell's dialog chooses its districts as the report dialogs do: the
// patients of the cell in the district fill the list.
TEST_F(AcceptanceForms, Form35CellOfADistrictListsItsPatients)
{
    const qint64 registered = CountDiagnoses(QStringLiteral("d.Main > 0 AND ") + kAllSites + " AND " + kRegisteredByEnd
                                             + " AND p.RegSDate >= ?1 AND p.AreaCD = 1");
    ASSERT_GT(registered, 0);
    // Fewer than the region's: the district narrows the list.
    ASSERT_LT(registered, CountDiagnoses(QStringLiteral("d.Main > 0 AND ") + kAllSites + " AND " + kRegisteredByEnd
                                         + " AND p.RegSDate >= ?1"));
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> cell = OpenForm35Cell(patients);
        ASSERT_TRUE(cell);
        Press(cell, QStringLiteral("Выполнить"));
        const QPointer<QWidget> dialog = WaitWindow(QString());
        ASSERT_TRUE(dialog && dialog != cell);
        TypeInto(dialog, QStringLiteral("Год:"), kYear);
        ChooseTerritory(dialog, QStringLiteral("отдельные районы"));
        TickInChoice(dialog, QStringLiteral("Район(ы)"), QStringLiteral("Район(ы)"), {QStringLiteral("Центральный")});
        Press(dialog, QStringLiteral("Выполнить"));
        WaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, QStringLiteral("the cell's dialog to close"));
        WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.size() == registered; },
                QStringLiteral("%1 patients in the list").arg(registered));
    });
}

// The list of patients of whom nothing is known leaves a loaded list and
// its title alone when it loads nothing: closed by "Выход", or run for a
// district where nobody is missing. The list print offers the same title.
TEST_F(AcceptanceForms, PatientsWithoutInformationKeepTheListAndItsTitleWhenNothingIsLoaded)
{
    const QString noObs = QStringLiteral("Список пациентов, о которых нет сведений");
    const QString dialogTitle = QStringLiteral("Пациенты, о которых нет сведений");
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_TRUE(LoadAllPatients(patients));
        const QString status = StatusText(patients);
        ASSERT_TRUE(status.startsWith(QStringLiteral("Выполнен запрос \"Загрузить всех\""))) << status.toStdString();
        const TGridText rows = ReadGrid(Grids(patients).value(0));

        PressTool(patients, noObs);
        QPointer<QWidget> dialog = WaitWindow(dialogTitle);
        ASSERT_TRUE(dialog);
        Press(dialog, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(dialogTitle));
        EXPECT_EQ(StatusText(patients), status);

        PressTool(patients, noObs);
        dialog = WaitWindow(dialogTitle);
        ASSERT_TRUE(dialog);
        TypeInto(dialog, QStringLiteral("Год:"), kYear);
        ChooseTerritory(dialog, QStringLiteral("отдельные районы"));
        TickInChoice(dialog, QStringLiteral("Район(ы)"), QStringLiteral("Район(ы)"), {QStringLiteral("Лесной")});
        Press(dialog, QStringLiteral("Выполнить"));
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text,
                  QStringLiteral("Не найдено ни одного пациента, удовлетворяющего условию запроса!"));
        Press(dialog, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(dialogTitle));
        EXPECT_EQ(StatusText(patients), status);
        EXPECT_EQ(ReadGrid(Grids(patients).value(0)).Rows, rows.Rows);

        PressTool(patients, QStringLiteral("Печать списка"));
        const QPointer<QWidget> print = WaitWindow(QStringLiteral("Введите название отчета"));
        ASSERT_TRUE(print);
        EXPECT_EQ(FieldText(print, QStringLiteral("Название отчета:")), QStringLiteral("Список всех пациентов"));
        Press(print, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Введите название отчета"));
    });
    // Every patient is still in the registry the list showed.
    EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM Patient")).toInt(), DemoPatients());
}

// A district, or an observing institution of the region, chosen in the
// report's dialog shows in its memo and reaches the report: the report is
// made, and its pages name the choice.
TEST_F(AcceptanceForms, ADistrictOrInstitutionChosenInTheDialogReachesTheReport)
{
    struct TCase
    {
        QString Report, Territory, Button, ChoiceTitle, Item;
    };
    const QString areas = QStringLiteral("Район(ы)");
    const QString orgs = QStringLiteral("Наблюдающие медицинские учреждения:");
    const QString orgsTitle = QStringLiteral("Наблюдающие медицинские учреждения");
    const QList<TCase> cases = {
        {QStringLiteral("\"Грубые\" и стандартизованные показатели"), QStringLiteral("отдельные районы"), areas, areas,
         QStringLiteral("Центральный")},
        {QStringLiteral("Форма №35"), QStringLiteral("отдельные районы"), areas, areas, QStringLiteral("Ленинский")},
        {QStringLiteral("Форма №7"), QStringLiteral("регион"), orgs, orgsTitle,
         QStringLiteral("Центральная районная больница")},
    };
    QStringList texts;
    RunLoggedIn([&] {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Report.toStdString());
            OpenMenu({QStringLiteral("Отчеты"), c.Report});
            const QPointer<QWidget> dialog = WaitWindow(c.Report);
            ASSERT_TRUE(dialog);
            TypeInto(dialog, QStringLiteral("Год:"), kYear);
            ChooseTerritory(dialog, c.Territory);
            TickInChoice(dialog, c.Button, c.ChoiceTitle, {c.Item});
            const QString memo = Gui([&] {
                for (QPlainTextEdit *edit : dialog->findChildren<QPlainTextEdit *>())
                    if (!edit->toPlainText().isEmpty())
                        return edit->toPlainText();
                return QString();
            });
            EXPECT_EQ(memo, c.Item);
            Press(dialog, QStringLiteral("Отчет"));
            texts << ExportPreviewToPdf(FPdfDir.filePath(QStringLiteral("chosen%1.pdf").arg(texts.size())));
            EXPECT_TRUE(ModalWindow() == dialog) << Title(ModalWindow()).toStdString();
            Press(dialog, QStringLiteral("Выход"));
            WaitClosed(c.Report);
        }
    });
    ASSERT_EQ(texts.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(texts[i].contains(cases[i].Item)) << texts[i].left(1500).toStdString();
}

// ADMIN saves an observation in the demo registry, the basic local one: his
// rows carry his code negated, the record information names him as the
// registry's own user, and the data-entry report of today, with him chosen
// from the listed users, counts them on his line.
TEST_F(AcceptanceForms, TheDataEntryReportListsTheUsersAndCountsWhatAdminSaved)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QList<QVariantList> admin = Sql("SELECT CD, UFIO FROM USERINFO WHERE UName = 'ADMIN'");
    ASSERT_EQ(admin.size(), 1);
    const qint64 users = SqlValue("SELECT COUNT(*) FROM USERINFO").toLongLong();
    const QString adminName = admin[0][1].toString();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
    const qint64 day = RegistryDay(QDate::currentDate());
    const QString window = QStringLiteral("ВВОД ДАННЫХ");
    const QString obsTitle = QStringLiteral("НАБЛЮДЕНИЕ");
    QString text;
    QString recordInfo;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> obs = TypeObservation(card, today);
        ASSERT_TRUE(obs);
        Press(obs, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(obsTitle));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));

        // The saved observation's record information, from the card opened again.
        card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        ChooseTab(card, QStringLiteral("Наблюдение"));
        const QPointer<QAbstractItemView> observations = Grids(card).value(0);
        const TGridText listed = ReadGrid(observations);
        int saved = int(listed.Rows.size()) - 1;
        while (saved >= 0 && listed.Rows[saved].value(listed.Column(QStringLiteral("Дата"))) != today)
            --saved;
        ASSERT_GE(saved, 0);
        ClickCell(observations, saved, 0);
        Press(card, QStringLiteral("Просмотр"));
        const QPointer<QWidget> shown = WaitWindow(obsTitle);
        ASSERT_TRUE(shown);
        Press(shown, QStringLiteral("Введено"));
        const TMessageText info = WaitMessage();
        recordInfo = info.Text;
        AnswerMessage(info.Buttons.value(0));
        Press(shown, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(obsTitle));
        Press(card, QStringLiteral("Отмена"));
        ASSERT_TRUE(WaitClosed(kCard));

        OpenMenu({QStringLiteral("Отчеты"), QStringLiteral("Ввод данных")});
        const QPointer<QWidget> dialog = WaitWindow(window);
        ASSERT_TRUE(dialog);
        Press(dialog, QStringLiteral(" Пользователи:    "));
        const QPointer<QWidget> choice = WaitWindow(QStringLiteral("Пользователи"));
        ASSERT_TRUE(choice);
        EXPECT_EQ(ReadGrid(Grids(choice).value(0)).Rows.size(), users);
        Key(Qt::Key_Escape);
        WaitClosed(QStringLiteral("Пользователи"));
        TickInChoice(dialog, QStringLiteral(" Пользователи:    "), QStringLiteral("Пользователи"), {adminName});
        TypeInto(dialog, QStringLiteral("Начало промежутка:"), today);
        TypeInto(dialog, QStringLiteral("Конец промежутка:"), today);
        Press(dialog, QStringLiteral("Отчет"));
        text = ExportPreviewToPdf(FPdfDir.filePath(QStringLiteral("entries.pdf")));
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(window);
    });

    const QString obsRow = QStringLiteral("FROM Obs WHERE PatientCD = ? AND AddSDate = ?");
    EXPECT_EQ(SqlValue("SELECT COUNT(*) " + obsRow, {cd, day}).toLongLong(), 1);
    const qint64 adminCd = admin[0][0].toLongLong();
    EXPECT_EQ(Sql("SELECT UserCD, AddUserCD " + obsRow, {cd, day}), (QList<QVariantList>{{-adminCd, -adminCd}}));
    const QString byAdmin = QStringLiteral(" (ИД пользователя - %1 <главный>)").arg(adminCd);
    EXPECT_TRUE(recordInfo.contains(QStringLiteral("Запись создана: ") + today + byAdmin)) << recordInfo.toStdString();
    const QRegularExpression line(
        QStringLiteral("^\\s*%1((?:\\s+\\d+)+)\\s*$").arg(QRegularExpression::escape(adminName)),
        QRegularExpression::MultilineOption);
    const QList<int> counts = Numbers(line.match(text).captured(1));
    ASSERT_FALSE(counts.isEmpty()) << text.toStdString();
    // The observation is counted, and the total is the rows he added today.
    qint64 added = 0;
    for (const char *table : {"Id", "Patient", "Ds", "Oper", "Ray", "Chem", "Horm", "Prep", "Obs", "ObsDs", "Hosp"})
        added += SqlValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ABS(AddUserCD) = ? AND AddSDate = ?")
                              .arg(QLatin1String(table)),
                          {adminCd, day})
                     .toLongLong();
    EXPECT_GE(added, 1);
    EXPECT_EQ(counts.last(), added) << text.toStdString();
}

} // namespace
