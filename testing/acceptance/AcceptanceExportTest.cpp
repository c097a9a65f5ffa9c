// Exports into files that cannot be written, by the clerk's keys: the
// analytic table's workbook into a folder that refuses it or onto a file
// closed to writing, and the list with chosen fields with its temporary
// folder closed. Each is told in one box with its reason, the window stays
// open, the program goes on, and the next try into a good place writes.
#include "testing/acceptance/NoPrograms.h"
#include "testing/acceptance/QueryRoads.h"
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace {

// A file holding the text, or the text a file holds.
void Write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's temporary folder moved elsewhere for the length of a scope.
class TTempFolder
{
public:
    explicit TTempFolder(const QString &path) : FSaved(qgetenv("TMPDIR")), FWasSet(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TTempFolder()
    {
        if (FWasSet)
            qputenv("TMPDIR", FSaved);
        else
            qunsetenv("TMPDIR");
    }
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

private:
    QByteArray FSaved;
    bool FWasSet;
};

class AcceptanceExport : public QueryRoads
{
protected:
    // "Экспорт в Excel" of the analytic table and the file typed into its
    // dialog; the dialog's question whether to replace a file there is
    // answered yes.
    void ExportTableTo(QWidget *table, const QString &file, bool replace = false)
    {
        PressTool(table, QStringLiteral("Экспорт в Excel"));
        const QString dialog = QStringLiteral("Экспорт таблицы");
        ASSERT_TRUE(WaitWindow(dialog));
        Type(file);
        Key(Qt::Key_Return);
        // A completion list open under the name takes the first Enter.
        if (!replace && !WaitClosed(dialog, 2000))
            Key(Qt::Key_Return);
        if (replace) {
            QPointer<QMessageBox> question;
            ASSERT_TRUE(WaitFor([&] { return (question = qobject_cast<QMessageBox *>(ModalWindow())) != nullptr; },
                                QStringLiteral("the question whether to replace the file")));
            Press(question, Gui([&] { return question->button(QMessageBox::Yes)->text(); }));
        }
        WaitClosed(dialog);
    }

    // The export tried, and the box its failure shows answered: the only
    // box it shows.
    TMessageText FailedExport(const std::function<void()> &tryExport)
    {
        const qsizetype before = MessagesShown().size();
        tryExport();
        const TMessageText told = AnswerMessage(QStringLiteral("OK"));
        EXPECT_EQ(MessagesShown().size(), before + 1) << MessagesShown().join(QLatin1String(" / ")).toStdString();
        return told;
    }

    // The window is still shown and the program has not ended.
    bool StillRunning(const QPointer<QWidget> &window)
    {
        return Gui([&] { return window && window->isVisible(); }) && !ProgramExitCode();
    }
};

// Whether permission bits stop this user's writes (they do not stop the
// superuser's).
bool ClosedToWriting(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::WriteOnly | QIODevice::Append);
}

TEST_F(AcceptanceExport, TheAnalyticTablesWorkbookThatCannotBeWrittenIsToldAndTheTableStays)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // A file where the typed folder should be: no workbook can go there.
    const QString notAFolder = out.filePath(QStringLiteral("Отчеты"));
    Write(notAFolder, "kept");
    const QString intoNotAFolder = notAFolder + QStringLiteral("/rot.xlsx");
    const QString readOnly = out.filePath(QStringLiteral("rot.xlsx"));
    Write(readOnly, "kept");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const bool permissionsBite = ClosedToWriting(readOnly);
    const QString good = out.filePath(QStringLiteral("Таблица.xlsx"));
    TMessageText folderTold, fileTold;
    bool openAfterwards = false;

    RunLoggedIn([&] {
        const QPointer<QWidget> table = OpenAnalyticTable();
        ASSERT_TRUE(table);

        folderTold = FailedExport([&] { ExportTableTo(table, intoNotAFolder); });
        openAfterwards = StillRunning(table);

        if (permissionsBite) {
            fileTold = FailedExport([&] { ExportTableTo(table, readOnly, true); });
            EXPECT_TRUE(StillRunning(table));
        }

        ExportTableTo(table, good);
        WaitFor([&] { return QFileInfo(good).size() > 0; }, QStringLiteral("the workbook written"));
    });

    EXPECT_EQ(folderTold.Text.split(QRegularExpression(QStringLiteral("\r?\n"))),
              (QStringList{QStringLiteral("Не удалось записать файл ") + intoNotAFolder,
                           notAFolder + QStringLiteral(" не является папкой")}));
    EXPECT_TRUE(openAfterwards);
    EXPECT_EQ(Read(notAFolder), "kept");
    if (permissionsBite) {
        EXPECT_EQ(fileTold.Text.split(QRegularExpression(QStringLiteral("\r?\n"))),
                  (QStringList{QStringLiteral("Не удалось записать файл ") + readOnly,
                               QStringLiteral("Нет права записи в файл ") + readOnly}));
        EXPECT_EQ(Read(readOnly), "kept");
    }
    EXPECT_TRUE(Read(good).startsWith("PK"));
    for (const QString &shown : MessagesShown())
        EXPECT_FALSE(shown.contains(QStringLiteral("Фатальная ошибка"))) << shown.toStdString();
}

TEST_F(AcceptanceExport, TheListWithChosenFieldsWithItsTemporaryFolderClosedIsToldAndTheListStays)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // A file in the temporary folder's place.
    const QString notAFolder = out.filePath(QStringLiteral("temp"));
    Write(notAFolder, "kept");
    TNoPrograms desktop;
    TMessageText told, saved;
    bool openAfterwards = false;

    RunLoggedIn([&] {
        const QPointer<QWidget> list = RunListWithChosenFields(QStringLiteral("Выявленные за год"));
        ASSERT_TRUE(list);
        {
            const TTempFolder closed(notAFolder);
            told = FailedExport([&] { Press(list, QStringLiteral("Экспорт в Excel")); });
        }
        openAfterwards = StillRunning(list);

        Press(list, QStringLiteral("Экспорт в Excel"));
        saved = AnswerMessage(QStringLiteral("OK"));
    });

    EXPECT_EQ(told.Text.split(QRegularExpression(QStringLiteral("\r?\n"))),
              (QStringList{QStringLiteral("Не удалось создать временный файл в папке ") + notAFolder,
                           notAFolder + QStringLiteral(" не является папкой")}));
    EXPECT_TRUE(openAfterwards);
    ASSERT_TRUE(saved.Text.startsWith(kSavedPrefix)) << saved.Text.toStdString();
    const QString written = saved.Text.mid(kSavedPrefix.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_TRUE(Read(written).startsWith("PK")) << written.toStdString();
    QFile::remove(written);
    for (const QString &shown : MessagesShown())
        EXPECT_FALSE(shown.contains(QStringLiteral("Фатальная ошибка"))) << shown.toStdString();
}

} // namespace
