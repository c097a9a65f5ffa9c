// The data-entry report from its dialog against a real stand-in: users
// enter and change cards on known days, the server counts the rows each
// created in the period, and the counts reach the preview, its PDF and the
// workbook read back; input errors stop before the server.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZMask.h"
#include "queries_reports/Rep_OW.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "session/ZDataProc.h"
#include "testing/FakeOffice.h"
#include "testing/LibraryReportFixture.h"
#include "testing/ReportFixture.h"
#include "testing/StandinSession.h"
#include "testing/WorkbookReader.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using ReportFixture::Day;

class DataEntryDialog : public StandinSession, protected TReportTemplates
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        UseTemplates({QStringLiteral("OW.fr3"), QStringLiteral("OW_.vmd")});
        OnShow = [this](TZfrxPreviewForm &preview) {
            texts = MemoTexts(preview, IsTextMemo);
            preview.ExportToPdf();
            EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        };
        ExportPdfTo(QStringLiteral("ow.pdf"));
    }
    void TearDown() override
    {
        form.reset();
        StandinSession::TearDown();
    }

    // A card row created by the user on the day and changed by another
    // user later, as the card saves stamp them.
    void Entered(const char *table, const char *keys, int key, qint32 user, qint32 day)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        const QString keyValues = QString(QStringLiteral("1, ")).repeated(QString::fromLatin1(keys).count(u',') - 1);
        TVmSrQuery query(db.Handle(), QStringLiteral("INSERT INTO %1 (%2, SDate, AddSDate, UserCD, AddUserCD) "
                                                     "VALUES (838860800, %3%4, ?, ?, 1, ?)")
                                          .arg(QString::fromLatin1(table), QString::fromLatin1(keys), keyValues)
                                          .arg(key));
        query.Bind(1, Day(2024, 12, 1)).Bind(2, day).Bind(3, user);
        query.Step();
    }

    // The dialog over the server's users, ready for a period and a choice;
    // the users list is handed over closed, as the session keeps it.
    void Open(const QList<qint32> &AChosen)
    {
        users.Load_ZEncrypt(nullptr, false);
        ZBindProvider(&users, Session().AppServer, QStringLiteral("Provider_Users"));
        form = std::make_unique<TfrmRep_OW>(Session().AppServer, &voc);
        form->Load(mdCHOICE, 32, 0, 0, 0, &users);
        form->ZChooseVoc = [AChosen](TZCheckedVocTree &AVoc, const QString &) {
            AVoc.ClearChecked();
            for (qint32 code : AChosen)
                AVoc.AddCodeToCheckedObjects(code);
            return true;
        };
        form->ZShowReport = [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *,
                               ZRepIntf::TZRep_SuppInfo_SysInfo *) {
            ShowModal_Rep_FR_OW(nullptr, static_cast<ZRepIntf::TZRep_OW *>(AZRep));
        };
    }
    void Run(const QString &ABeg, const QString &AEnd)
    {
        form->ZMaskEditSDate_Beg->SetText(ABeg);
        form->ZMaskEditSDate_End->SetText(AEnd);
        sink.Clear();
        form->Run();
        QCoreApplication::processEvents();
    }

    TZClientDataSet users;
    TZCheckedVocTree voc;
    std::unique_ptr<TfrmRep_OW> form;
    TFakeOffice office;
    QStringList texts;
};

TEST_F(DataEntryDialog, CountsEachUsersEntriesOfThePeriodIntoPreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // March 2024. Иванов (2): a patient with its card and a diagnosis, and a
    // drug row on the last day; Петров (3): an observation on the first
    // day, a patient a day too early and an operation a day too late;
    // Сидоров (5) is not chosen.
    Entered("Id", "DBCD, CD", 1, 2, Day(2024, 3, 5));
    Entered("Patient", "DBCD, CD", 1, 2, Day(2024, 3, 5));
    Entered("Ds", "DBCD, PatientCD, DsCD", 1, 2, Day(2024, 3, 6));
    Entered("Prep", "DBCD, PatientCD, CD", 1, 2, Day(2024, 3, 31));
    Entered("Obs", "DBCD, PatientCD, CD", 1, 3, Day(2024, 3, 1));
    Entered("Patient", "DBCD, CD", 2, 3, Day(2024, 2, 29));
    Entered("Oper", "DBCD, PatientCD, OperCD", 1, 3, Day(2024, 4, 1));
    Entered("Hosp", "DBCD, PatientCD, CD", 1, 5, Day(2024, 3, 10));
    Open({3, 2});
    form->ChooseUsers();
    EXPECT_EQ(form->Memo_Users->toPlainText(), QStringLiteral("Иванов Иван Иванович, Петров Петр Петрович"));
    Run(QStringLiteral("01.03.24"), QStringLiteral("31.03.24"));
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // Preview: title, period, then the users by name with the eleven counts
    // (Id, Patient, Ds, Oper, Ray, Chem, Horm, Prep, Obs, ObsDs, Hosp) and the total.
    const QStringList names = {"Memo_FIO",        "Memo_Count_Id",  "Memo_Count_Patient", "Memo_Count_Ds",
                               "Memo_Count_Oper", "Memo_Count_Ray", "Memo_Count_Chem",    "Memo_Count_Horm",
                               "Memo_Count_Prep", "Memo_Count_Obs", "Memo_Count_ObsDs",   "Memo_Count_Hosp",
                               "Memo_ZInall"};
    const QList<QStringList> lines = {
        {"Иванов Иван Иванович", "1", "1", "1", "0", "0", "0", "0", "1", "0", "0", "0", "4"},
        {"Петров Петр Петрович", "0", "0", "0", "0", "0", "0", "0", "0", "1", "0", "0", "1"},
    };
    QStringList expected = {"Memo_T_Header=ВВОД ДАННЫХ", "Memo_Period_Data=01.03.24 - 31.03.24"};
    for (const QStringList &line : lines)
        for (int i = 0; i < names.size(); ++i)
            expected << names[i] + QLatin1Char('=') + line[i];
    EXPECT_EQ(texts, expected);
    EXPECT_GT(QFileInfo(FRoot.filePath("ow.pdf")).size(), 0);

    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    EXPECT_TRUE(IsDocumentNamed(office.App->Documents()[0], QStringLiteral("Ввод данных 01.03.24 - 31.03.24"),
                                QStringLiteral("xlsx")))
        << office.App->Documents()[0].toStdString();
    const QMap<QString, QString> cells = XlsxCells(office.App->Documents()[0], 1);
    EXPECT_EQ(cells.value("A1"), QStringLiteral("ВВОД ДАННЫХ"));
    EXPECT_EQ(cells.value("A4"), QStringLiteral("Период: 01.03.24 - 31.03.24"));
    // The counts are numbers, the names texts.
    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(office.App->Documents()[0], 1);
    const QString columns = QStringLiteral("ABCDEFGHIJKLM");
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < 13; ++c) {
            const TXlsxCell cell = typed.value(columns[c] + QString::number(11 + r));
            EXPECT_EQ(cell.Shown(), lines[r][c]) << columns[c].toLatin1() << 11 + r;
            EXPECT_EQ(cell.IsNumber, c > 0) << columns[c].toLatin1() << 11 + r;
        }
    EXPECT_FALSE(cells.contains("A13"));

    // A second run reads the rows afresh.
    Entered("Ray", "DBCD, PatientCD, RayCD", 1, 3, Day(2024, 3, 15));
    Run(QStringLiteral("01.03.24"), QStringLiteral("31.03.24"));
    ASSERT_EQ(Shown, 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_Count_Ray=1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Memo_ZInall=2")));
}

TEST_F(DataEntryDialog, InputErrorsStopBeforeTheServer)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open({2});
    struct TCase
    {
        const char *beg, *end;
        bool choose;
        const char *message;
    };
    const TCase cases[] = {
        {"", "31.03.24", true, "Не введена позиция \"Начало промежутка\"!"},
        {"01.03.24", "", true, "Не введена позиция \"Конец промежутка\"!"},
        {"02.03.24", "01.03.24", true, "Дата начала промежутка больше даты конца промежутка!"},
        {"01.03.24", "31.03.24", false, "Не введена позиция \" Пользователи\"!"},
    };
    for (const TCase &c : cases) {
        Open({2});
        if (c.choose)
            form->ChooseUsers();
        Run(QString::fromUtf8(c.beg), QString::fromUtf8(c.end));
        ASSERT_EQ(sink.Shown().size(), 1) << c.message;
        EXPECT_EQ(sink.Shown()[0].Text, QString::fromUtf8(c.message));
        EXPECT_TRUE(form->BitBtn_Run->isEnabled());
    }
    EXPECT_EQ(Shown, 0);
    // Equal dates are a period of one day.
    Open({2});
    form->ChooseUsers();
    Run(QStringLiteral("05.03.24"), QStringLiteral("05.03.24"));
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
}

TEST_F(DataEntryDialog, DateEditsAreColouredWhileFocused)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open({2});
    const QColor window = QApplication::palette().color(QPalette::Base);
    for (TZMaskEditSDate *edit : {form->ZMaskEditSDate_Beg, form->ZMaskEditSDate_End})
        for (const auto &[type, colour] : {std::pair{QEvent::FocusIn, QColor(Qt::cyan)}, {QEvent::FocusOut, window}}) {
            QFocusEvent event(type, Qt::TabFocusReason);
            QCoreApplication::sendEvent(edit, &event);
            EXPECT_EQ(edit->palette().color(QPalette::Base), colour) << int(type);
        }
}

class DataEntryDemo : public DataEntryDialog
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }
};

// The demo registry's cards, all entered by the administrator, from the
// dialog to the preview, its PDF and the workbook.
TEST_F(DataEntryDemo, TheAdministratorsEntriesReachThePreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open({1});
    form->ChooseUsers();
    Run(QStringLiteral("01.01.20"), QStringLiteral("30.06.26"));
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    ASSERT_TRUE(texts.contains(QStringLiteral("Memo_FIO=Администратор системы")));
    const QString total = texts.filter(QStringLiteral("Memo_ZInall=")).value(0).section(QLatin1Char('='), 1);
    EXPECT_GT(total.toInt(), 0) << total.toStdString();
    EXPECT_GT(QFileInfo(FRoot.filePath("ow.pdf")).size(), 0);
    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    const QMap<QString, QString> cells = XlsxCells(office.App->Documents()[0], 1);
    EXPECT_EQ(cells.value("A11"), QStringLiteral("Администратор системы"));
    EXPECT_EQ(cells.value("M11"), total);
}

} // namespace
