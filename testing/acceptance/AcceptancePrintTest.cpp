// The registration card and the patients list printed to PDF from the
// patients window, and what the pages say checked against the registry.
#include "testing/acceptance/CardRoads.h"
#include <QTemporaryDir>

namespace {

using AcceptancePrint = CardRoads;

// Finds one patient by family and birth date, prints the registration card as a table and the list
// under a typed title, and exports each from its preview to a PDF. After the program ends, it
// searches the text of both PDFs for the registry's values.
TEST_F(AcceptancePrint, CardAndListArePrintedToPdfWithThePatientsData)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QList<QVariantList> patient =
        Sql("SELECT Family, Name, Patronymic, BirthSDate, MapNumber FROM Id WHERE CD = ?", {cd});
    ASSERT_EQ(patient.size(), 1);
    const QString family = patient[0][0].toString();
    const QString name = patient[0][1].toString();
    // BirthSDate is read as a number, and RegistryDateText gives its text form. That one string
    // serves both the search and the checks on the PDFs' text.
    const QString birth = RegistryDateText(patient[0][3].toLongLong());
    // The patients who share the family and birth date: the list as found.
    const qint64 namesakes =
        SqlValue("SELECT COUNT(*) FROM Id WHERE Family = ? AND BirthSDate = ?", {family, patient[0][3]}).toLongLong();
    // QTemporaryDir removes the folder and both PDFs when the test ends.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Set inside the run's lambda, which captures by reference, and checked only after RunLoggedIn
    // returns.
    QString card, list;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        // The found rows must equal the namesakes counted in the registry, so a search that lists
        // other patients too fails here.
        EXPECT_EQ(FindPatient(patients, family, birth).Rows.size(), namesakes);

        Press(patients, QStringLiteral("РК"));
        const QPointer<QWidget> format = WaitWindow(QStringLiteral("Формат РК"));
        ASSERT_TRUE(format);
        // From the text document to the table by the arrow key.
        Key(Qt::Key_Down);
        Press(format, QStringLiteral("Выполнить"));
        // ExportPreviewToPdf returns the text of the PDF it writes, and the loop after the run
        // searches that text.
        card = ExportPreviewToPdf(out.filePath(QStringLiteral("card.pdf")));

        PressTool(patients, QStringLiteral("Печать списка"));
        const QPointer<QWidget> title = WaitWindow(QStringLiteral("Введите название отчета"));
        ASSERT_TRUE(title);
        TypeInto(title, QStringLiteral("Название отчета:"), QStringLiteral("Список для сверки"));
        Press(title, QStringLiteral("Отчет"));
        list = ExportPreviewToPdf(out.filePath(QStringLiteral("list.pdf")));
        // The title window stays open under the preview and is left by its own "Выход" once the
        // list is exported.
        Press(title, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Введите название отчета"));
    });

    // Family, name and birth date must each appear in the card, and a failure prints the whole
    // card text.
    for (const QString &text : {family, name, birth})
        EXPECT_TRUE(card.contains(text)) << text.toStdString() << " not in the card:\n" << card.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("Список для сверки"))) << list.toStdString();
    EXPECT_TRUE(list.contains(family) && list.contains(birth)) << list.toStdString();
}

// The list print walks every patient of the list; afterwards the row the
// clerk chose is still the current one, and "Правка" opens that patient.
TEST_F(AcceptancePrint, AfterTheListPrintEditOpensThePatientChosenBeforeIt)
{
    // Row 1 is chosen and compared with the last row. If the print left the grid on a later row,
    // the current row would not be 1 and the card would show another patient.
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        ASSERT_TRUE(LoadAllPatients(patients));
        const QPointer<QAbstractItemView> grid = Grids(patients).value(0);
        const TGridText list = ReadGrid(grid);
        const QString chosen = list.Rows[1].value(list.Column(QStringLiteral("Фамилия, Имя, Отчество")));
        const QString last = list.Rows.last().value(list.Column(QStringLiteral("Фамилия, Имя, Отчество")));
        // If the two names were equal, opening the wrong row could not be told apart, so the test
        // stops there.
        ASSERT_NE(chosen, last);
        ClickCell(grid, 1, 0);

        PressTool(patients, QStringLiteral("Печать списка"));
        const QPointer<QWidget> title = WaitWindow(QStringLiteral("Введите название отчета"));
        ASSERT_TRUE(title);
        Press(title, QStringLiteral("Отчет"));
        const QPointer<QWidget> preview = WaitPreview();
        ASSERT_TRUE(preview);
        CloseBox(preview);
        // The wait ends when the QPointer turns null on deletion or when the preview is only
        // hidden; either counts as closed.
        WaitFor([&] { return preview.isNull() || !preview->isVisible(); }, QStringLiteral("the preview to close"));
        Press(title, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Введите название отчета"));

        // The current row is read on the GUI thread through Gui, and 1 is the row clicked before
        // the print.
        EXPECT_EQ(Gui([&] { return grid->currentIndex().row(); }), 1);
        Press(patients, QStringLiteral("Правка"));
        const QPointer<QWidget> card = WaitWindow(kCard);
        ASSERT_TRUE(card);
        const QString identity = FieldText(card, QStringLiteral("1. Идентификационные данные:"));
        EXPECT_TRUE(identity.contains(chosen)) << identity.toStdString() << " is not " << chosen.toStdString();
        Press(card, QStringLiteral("Отмена"));
        WaitClosed(kCard);
    });
}

} // namespace
