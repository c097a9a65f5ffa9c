// A long working session as a busy clerk has it, in one run of the program:
// the whole list printed, the card and the extract loaded into documents
// and saved elsewhere, new patients, an insurance company added, a report
// dialog refusing an empty year twice, and form No. 35 loaded into
// workbooks again and again from one preview, the preview closed and opened
// anew. The reports library is loaded and unloaded for every report; what it
// leaves behind must not outlive it.
#include "testing/acceptance/CardRoads.h"
#include "testing/acceptance/NoPrograms.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace {

const QString kPreview = QStringLiteral("Предварительный просмотр");
const QString kForm35 = QStringLiteral("Форма №35");

// The types registered with Qt whose description lies in no loaded image
// (a library unloaded since): a later lookup of their names reads freed
// memory.
QStringList TypesOfUnloadedCode()
{
    QStringList stale;
    for (int id = QMetaType::User; QMetaType::isRegistered(id); ++id) {
        Dl_info info{};
        if (dladdr(QMetaType(id).iface(), &info) == 0)
            stale << QString::number(id);
    }
    return stale;
}

class AcceptanceSession : public CardRoads
{
protected:
    // The written document's path from the message that names it; the
    // message is answered "Сохранить как..." and the copy saved as `copy`
    // when one is given, else "OK".
    QString TakeWrittenDocument(const QString &copy = {})
    {
        const TMessageText told = WaitMessage();
        EXPECT_TRUE(told.Text.startsWith(kSavedPrefix)) << told.Text.toStdString();
        const QString written = told.Text.mid(kSavedPrefix.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (copy.isEmpty()) {
            AnswerMessage(QStringLiteral("OK"));
            return written;
        }
        AnswerMessage(QStringLiteral("Сохранить как..."));
        const QString dialog = QStringLiteral("Сохранить как");
        if (!WaitWindow(dialog))
            return written;
        Type(copy);
        Key(Qt::Key_Return);
        // A completion list open under the name takes the first Enter.
        if (!WaitClosed(dialog, 2000))
            Key(Qt::Key_Return);
        EXPECT_EQ(AnswerMessage(QStringLiteral("OK")).Text, kSavedPrefix + copy);
        return written;
    }

    // The card's text or the extract of the patient found in the list,
    // printed, loaded into a document and saved as `copy`; the document.
    QString DocumentOf(QWidget *patients, const QString &button, const QString &title, const QString &copy)
    {
        Press(patients, button);
        if (button == QStringLiteral("РК")) {
            const QPointer<QWidget> format = WaitWindow(QStringLiteral("Формат РК"));
            if (!format)
                return {};
            Press(format, QStringLiteral("Текстовый документ"));
            Press(format, QStringLiteral("Выполнить"));
        }
        const QPointer<QWidget> text = WaitWindow(title);
        if (!text)
            return {};
        Press(text, QStringLiteral("Печать"));
        const QPointer<QWidget> preview = WaitPreview();
        if (!preview)
            return {};
        PressTool(preview, QStringLiteral("Выгрузить в документ ODT"));
        const QString written = TakeWrittenDocument(copy);
        CloseBox(preview);
        WaitFor([&] { return preview.isNull() || !preview->isVisible(); }, QStringLiteral("the preview to close"));
        Press(text, QStringLiteral("Выход"));
        WaitClosed(title);
        return written;
    }

    // Form No. 35's preview on top loaded into a workbook; the workbook.
    QString Form35Workbook(QWidget *preview)
    {
        PressTool(preview, QStringLiteral("Выгрузить в книгу XLSX"));
        return TakeWrittenDocument();
    }
};

TEST_F(AcceptanceSession, ABusyDaysRoadsInOneSessionLeaveNothingOfTheUnloadedLibraryBehind)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const auto [family, birth] = PatientOf(cd);
    const qint64 patientsBefore = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();
    const QString company = QStringLiteral("Страховая компания Север");
    TNoPrograms desktop;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QStringList documents, books, staleAfterDocuments;

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);

        // The whole list printed and its preview closed.
        ASSERT_TRUE(LoadAllPatients(patients));
        PressTool(patients, QStringLiteral("Печать списка"));
        const QPointer<QWidget> title = WaitWindow(QStringLiteral("Введите название отчета"));
        ASSERT_TRUE(title);
        TypeInto(title, QStringLiteral("Название отчета:"), QStringLiteral("Все пациенты"));
        Press(title, QStringLiteral("Отчет"));
        const QPointer<QWidget> listPreview = WaitPreview();
        ASSERT_TRUE(listPreview);
        CloseBox(listPreview);
        WaitFor([&] { return listPreview.isNull() || !listPreview->isVisible(); },
                QStringLiteral("the list's preview to close"));
        Press(title, QStringLiteral("Выход"));
        WaitClosed(QStringLiteral("Введите название отчета"));

        // The card and the extract of one patient, each saved elsewhere.
        FindPatient(patients, family, birth);
        {
            SCOPED_TRACE("the card's document");
            documents << DocumentOf(patients, QStringLiteral("РК"), kCard, out.filePath(QStringLiteral("карта.odt")));
        }
        SCOPED_TRACE("the extract's document");
        documents << DocumentOf(patients, QStringLiteral("Выписка"), QStringLiteral("ВЫПИСКА"),
                                out.filePath(QStringLiteral("выписка.odt")));
        staleAfterDocuments = Gui([] { return TypesOfUnloadedCode(); });

        SCOPED_TRACE("new patients");
        RegisterPatient(patients, {QStringLiteral("Зимин"), QStringLiteral("Олег"), QStringLiteral("Петрович")},
                        QStringLiteral("03.05.51"));
        RegisterPatient(patients, {QStringLiteral("Лаптев"), QStringLiteral("Игорь"), QStringLiteral("Семенович")},
                        QStringLiteral("14.11.55"));
        CloseBox(patients);
        WaitClosed(kPatients);

        OpenMenu({QStringLiteral("Справочники"), QStringLiteral("Страховые компании")});
        const QPointer<QWidget> companies = WaitWindow(QStringLiteral("СТРАХОВЫЕ КОМПАНИИ"));
        ASSERT_TRUE(companies);
        Click(Grids(companies).value(0));
        Key(Qt::Key_Insert, Qt::ControlModifier);
        const QPointer<QWidget> newCompany = WaitWindow(QStringLiteral("СТРАХОВАЯ КОМПАНИЯ"));
        ASSERT_TRUE(newCompany);
        // The name is the editor's first field.
        Type(company);
        Press(newCompany, QStringLiteral("Ok"));
        WaitClosed(QStringLiteral("СТРАХОВАЯ КОМПАНИЯ"));
        Press(companies, QStringLiteral("Ok"));
        WaitClosed(QStringLiteral("СТРАХОВЫЕ КОМПАНИИ"));

        // Form No. 35 refused twice without a year, then made for 2025 by
        // the older form and loaded into workbooks from one preview, which
        // is closed and opened anew.
        OpenMenu({QStringLiteral("Отчеты"), kForm35});
        const QPointer<QWidget> dialog = WaitWindow(kForm35);
        ASSERT_TRUE(dialog);
        for (int k = 0; k < 2; ++k) {
            TypeInto(dialog, QStringLiteral("Год:"), QString());
            Key(Qt::Key_Delete);
            Press(dialog, QStringLiteral("Отчет"));
            const TMessageText refused = WaitMessage();
            EXPECT_EQ(refused.Text, QStringLiteral("Не введена позиция \"Год\"!"));
            AnswerMessage(refused.Buttons.value(0));
        }
        TypeInto(dialog, QStringLiteral("Год:"), QStringLiteral("2025"));
        const QPointer<QAbstractButton> edition =
            Button(dialog, QStringLiteral("Рассчитывать по форме, утвержденной в 2011 году"));
        ASSERT_TRUE(edition);
        if (Gui([&] { return edition->isChecked(); }))
            Click(edition);
        for (int opening = 0; opening < 2; ++opening) {
            Press(dialog, QStringLiteral("Отчет"));
            const QPointer<QWidget> preview = WaitPreview();
            ASSERT_TRUE(preview);
            for (int k = 0; k < 3; ++k)
                books << Form35Workbook(preview);
            Key(Qt::Key_Escape);
            WaitClosed(kPreview);
        }
        Press(dialog, QStringLiteral("Выход"));
        WaitClosed(kForm35);
    });

    EXPECT_TRUE(staleAfterDocuments.isEmpty())
        << "types of the unloaded library: " << staleAfterDocuments.join(", ").toStdString();
    const QStringList stale = TypesOfUnloadedCode();
    EXPECT_TRUE(stale.isEmpty()) << "types of the unloaded library: " << stale.join(", ").toStdString();
    for (const QString &copy : {out.filePath(QStringLiteral("карта.odt")), out.filePath(QStringLiteral("выписка.odt"))})
        EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
    ASSERT_EQ(books.size(), 6);
    for (const QString &file : documents + books) {
        QFile written(file);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly) && written.read(2) == "PK") << file.toStdString();
        QFile::remove(file);
    }
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), patientsBefore + 2);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM POLCOMP WHERE Name = ?", {company}).toLongLong(), 1);
}

} // namespace
