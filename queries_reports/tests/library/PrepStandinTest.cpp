// The preparation reports against a real stand-in: two patients of the
// query template with chemotherapy and hormone therapy courses, a third the
// template leaves out; the drugs and their totals per unit, and the patients
// with their drugs, worked out by hand, reach the preview, its PDF and the
// workbook read back. The template's two texts come through the parameter
// input, as the query-list form gives them; over demo patients both run
// from the query-list form itself.
#include "foundation/TZVocabulary.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RefUser.h"
#include "queries_reports/QLT.h"
#include "queries_reports/QT_Load.h"
#include "queries_reports/Rep_Prep.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "testing/FakeOffice.h"
#include "testing/LibraryReportFixture.h"
#include "testing/QueryTemplates.h"
#include "testing/ReportFixture.h"
#include "testing/StandinSession.h"
#include "testing/WorkbookReader.h"
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// The library's preview of either drug report.
void ShowPrep(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *)
{
    // The cast assumes the report object is a drug report. Kind 29 opens the first library
    // preview, the drugs with their totals. Every other kind opens the second preview, the
    // patients with their drugs; the tests pass only 29 and 30.
    auto *rep = static_cast<ZRepIntf::TZRep_Prep *>(AZRep);
    if (ARepTp == 29)
        ShowModal_Rep_FR_PREP_1(nullptr, rep);
    else
        ShowModal_Rep_FR_PREP_2(nullptr, rep);
}

// The join-and-where texts of a template "all but patient 3" over the
// chemotherapy and over the hormone therapy courses.
QString JoinWhere(const char *ACourse, const char *ACourseKey, int ACourseTp)
{
    // The first arg call fills %1 to %3 with the course table, its alias and its key column, and
    // the second fills %4 with the course type. The alias is F when the table name starts with C,
    // and G otherwise. For example, ("Chem", "ChemCD", 3) joins "Chem AS F" on
    // (F.ChemCD=H.CourseCD)AND(H.CourseTP=3), and ("Horm", "HormCD", 4) joins "Horm AS G" with
    // CourseTP=4. The trailing WHERE (A.CD<>3) leaves out the third patient.
    return QStringLiteral("JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)\r\n"
                          "JOIN %1 AS %2 ON (C.DBCD=%2.DBCD)AND(C.PatientCD=%2.PatientCD)AND(C.DsCD=%2.DsCD)\r\n"
                          "JOIN Prep AS H ON (%2.DBCD=H.DBCD)AND(%2.PatientCD=H.PatientCD)AND(%2.%3=H.CourseCD)"
                          "AND(H.CourseTP=%4)\r\nWHERE (A.CD<>3)")
        .arg(QString::fromLatin1(ACourse),
             QString::fromLatin1(ACourse).left(1) == u"C" ? QStringLiteral("F") : QStringLiteral("G"),
             QString::fromLatin1(ACourseKey))
        .arg(ACourseTp);
}

class PrepReport : public StandinSession, protected TReportTemplates
{
protected:
    // The base SetUp must run before the templates, the show hook and the PDF path are set. The
    // hand-worked rows go in only when InitArgs is empty, so the demo subclass never mixes them
    // into its generated patients.
    void SetUp() override
    {
        StandinSession::SetUp();
        UseTemplates({QStringLiteral("PREP_*")});
        OnShow = [this](TZfrxPreviewForm &preview) {
            caption = preview.windowTitle();
            values = MemoTexts(preview, IsTextMemo, 5);
            preview.ExportToPdf();
            EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        };
        ExportPdfTo(QStringLiteral("prep.pdf"));
        // Each vocabulary returns an empty string for an unknown code, through QHash::value. Only
        // codes 10 to 12, units 1 to 3 and topographies 1807 and 5004 resolve.
        vocs.PrepId = [](qint32 c) {
            return QHash<qint32, QString>{{10, "L01BC02"}, {11, "L01XA01"}, {12, "L02BA01"}}.value(c);
        };
        vocs.PrepText = [](qint32 c) {
            return QHash<qint32, QString>{{10, "Фторурацил"}, {11, "Цисплатин"}, {12, "Тамоксифен"}}.value(c);
        };
        vocs.UnitCaption = [](qint32 c) { return QHash<qint32, QString>{{1, "мг"}, {2, "мл"}, {3, "ЕД"}}.value(c); };
        vocs.TopId = [](qint32 c) { return QHash<qint32, QString>{{1807, "C18.7"}, {5004, "C50.4"}}.value(c); };
        // The hand-worked patients, unless the stand-in made demo patients.
        if (InitArgs().isEmpty())
            AddPatients();
    }
    // Each patient gets diagnosis 1. Patient 1 has chemotherapy courses 1 and 2, patient 3 has
    // course 1, and patient 2 has one hormone course. In the Prep rows, CourseTP 3 ties a row to
    // Chem and 4 to Horm, matching the course types that Run passes to JoinWhere.
    void AddPatients()
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        const auto exec = [&](const QString &sql) { TVmSrQuery(db.Handle(), sql).Step(); };
        const QString id =
            QStringLiteral("INSERT INTO Id (DBCD, CD, Family, Name, Patronymic, BirthSDate, Sex, MapNumber) "
                           "VALUES (838860800, %1, '%2', '%3', '%4', %5, %6, '%7')");
        // id.arg(1) fills %1, the three names fill %2 to %4, then the birth day fills %5, the sex
        // code %6 and the card number %7.
        exec(id.arg(1).arg("Иванов", "Иван", "Петрович").arg(ReportFixture::Day(1950, 2, 1)).arg(1).arg("17"));
        exec(id.arg(2).arg("Петрова", "Анна", "Ивановна").arg(ReportFixture::Day(1960, 4, 3)).arg(2).arg("18"));
        exec(id.arg(3).arg("Сидоров", "Олег", "Олегович").arg(ReportFixture::Day(1955, 5, 5)).arg(1).arg("19"));
        const QString ds = QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, Top) VALUES (838860800, %1, 1, %2)");
        exec(ds.arg(1).arg(1807));
        exec(ds.arg(2).arg(5004));
        exec(ds.arg(3).arg(1807));
        const QString chem =
            QStringLiteral("INSERT INTO Chem (DBCD, PatientCD, ChemCD, DsCD) VALUES (838860800, %1, %2, 1)");
        exec(chem.arg(1).arg(1));
        exec(chem.arg(1).arg(2));
        exec(chem.arg(3).arg(1));
        exec(QStringLiteral("INSERT INTO Horm (DBCD, PatientCD, HormCD, DsCD) VALUES (838860800, 2, 1, 1)"));
        const QString prep =
            QStringLiteral("INSERT INTO Prep (DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD, PrepDose, "
                           "PrepUnit) VALUES (838860800, %1, %2, %3, %4, %5, %6, %7)");
        // Patient 1: fluorouracil 500 + 250 mg in two courses and 20 IU,
        // cisplatin 50 ml; patient 2: tamoxifen 20 mg; patient 3 (left
        // out by the template): fluorouracil 1000 mg.
        exec(prep.arg(1).arg(3).arg(1).arg(1).arg(10).arg(500).arg(1));
        // This is the only row in unit 2, so cisplatin is the only drug reported in мл.
        exec(prep.arg(1).arg(3).arg(1).arg(2).arg(11).arg(50).arg(2));
        exec(prep.arg(1).arg(3).arg(2).arg(3).arg(10).arg(250).arg(1));
        // This row has unit code 3, so it stays apart from the 500 and 250 mg rows of the same
        // drug. Its total is 20 ЕД, beside 750 мг.
        exec(prep.arg(1).arg(3).arg(2).arg(4).arg(10).arg(20).arg(3));
        exec(prep.arg(2).arg(4).arg(1).arg(1).arg(12).arg(20).arg(1));
        // This row sums into nothing, because the template's WHERE drops patient 3; without that,
        // the fluorouracil total would be 1750 мг.
        exec(prep.arg(3).arg(3).arg(1).arg(1).arg(10).arg(1000).arg(1));
    }

    // The parameter callback gives the chemotherapy template as the first text and the hormone
    // template as the second. It returns true so the report goes on. Each progress message is
    // recorded as "message:lparam".
    TZResult Run(qint32 ARepTp)
    {
        sink.Clear();
        return ZRun_Rep_Prep(
            ARepTp, QStringLiteral("Химиотерапия 2024"),
            [](QString &AText1, QString &AText2) {
                AText1 = JoinWhere("Chem", "ChemCD", 3);
                AText2 = JoinWhere("Horm", "HormCD", 4);
                return true;
            },
            Session().AppServer, vocs, ShowPrep,
            [this](quint32 AMsg, qint32 ALParam) { progress << QStringLiteral("%1:%2").arg(AMsg).arg(ALParam); });
    }

    // EXPECT_TRUE records the failure, but the method still returns an empty map when no document
    // was opened. A missing workbook then shows up as failed cell checks rather than a crash.
    QMap<QString, QString> Workbook()
    {
        EXPECT_TRUE(office.App);
        if (!office.App || office.App->Documents().isEmpty())
            return {};
        return XlsxCells(office.App->Documents().last(), 1);
    }

    TZPrepVocs vocs;
    TFakeOffice office;
    QStringList values;
    QStringList progress;
    QString caption;
};

// The drugs are sorted by name, so Тамоксифен comes before Фторурацил and Цисплатин.
// Fluorouracil's two мг rows add to 500 + 250 = 750, and its ЕД row follows on a second line.
TEST_F(PrepReport, DrugsWithTheirTotalsPerUnit)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    EXPECT_EQ(Run(29).Notes, QList<TZNote>());
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(caption, QStringLiteral("Препараты, использованные при лечении"));
    // Ordered by name; two rows of one unit add up, another unit is a line of its own.
    EXPECT_EQ(values, QStringList({"T_Header=Химиотерапия 2024", "PrepId=L02BA01", "PrepName=Тамоксифен",
                                   "PrepInall=20", "PrepUnitId=мг", "PrepId=L01BC02", "PrepName=Фторурацил",
                                   "PrepInall=750\r\n20", "PrepUnitId=мг\r\nЕД", "PrepId=L01XA01", "PrepName=Цисплатин",
                                   "PrepInall=50", "PrepUnitId=мл"}));
    EXPECT_GT(QFileInfo(FRoot.filePath("prep.pdf")).size(), 0);
    // Only the first five progress entries are fixed, in this order. Any later ones are not
    // checked.
    EXPECT_EQ(progress.mid(0, 5), QStringList({"0:0", "1444:2", "1444:3", "1444:4", "1445:0"}));

    const QMap<QString, QString> cells = Workbook();
    // The second unit line of fluorouracil takes its own row, 10. There column A is left empty, so
    // the drug's code appears only on row 9.
    const std::pair<const char *, const char *> expected[] = {
        {"A1", "Химиотерапия 2024"},
        {"A8", "L02BA01"},
        {"C8", "20"},
        {"D8", "мг"},
        {"A9", "L01BC02"},
        {"C9", "750"},
        {"D9", "мг"},
        {"C10", "20"},
        {"D10", "ЕД"},
        {"A10", ""},
        {"A11", "L01XA01"},
        {"B11", "Цисплатин"},
        {"C11", "50"},
        {"D11", "мл"},
    };
    for (const auto &[ref, text] : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    EXPECT_FALSE(cells.contains("A12"));
}

// For patient 1, fluorouracil spans courses 1 and 2, giving CourseCount 2, and cisplatin has
// course 1 only. TopId is padded with two empty lines so that it lines up with the three unit
// lines.
TEST_F(PrepReport, PatientsWithTheDrugsOfTheirTreatment)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    EXPECT_EQ(Run(30).Notes, QList<TZNote>());
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(caption, QStringLiteral("Список пациентов и использованных при их лечении препаратов"));
    // The topography on its first line only, each drug with its courses on
    // the line where it starts, every unit a line of its own.
    EXPECT_EQ(values, QStringList({"T_Header=Химиотерапия 2024",
                                   "FIO=Иванов Иван Петрович",
                                   "BirthDate=01.02.1950",
                                   "Sex=М",
                                   "MapNumber=17",
                                   "TopId=C18.7\r\n\r\n",
                                   "PrepId=L01BC02\r\n\r\nL01XA01",
                                   "PrepName=Фторурацил\r\n\r\nЦисплатин",
                                   "CourseCount=2\r\n\r\n1",
                                   "PrepDose=750\r\n20\r\n50",
                                   "PrepUnitId=мг\r\nЕД\r\nмл",
                                   "FIO=Петрова Анна Ивановна",
                                   "BirthDate=03.04.1960",
                                   "Sex=Ж",
                                   "MapNumber=18",
                                   "TopId=C50.4",
                                   "PrepId=L02BA01",
                                   "PrepName=Тамоксифен",
                                   "CourseCount=1",
                                   "PrepDose=20",
                                   "PrepUnitId=мг"}));
    EXPECT_GT(QFileInfo(FRoot.filePath("prep.pdf")).size(), 0);

    const QMap<QString, QString> cells = Workbook();
    // Row 10 carries only fluorouracil's ЕД amount. Cisplatin starts on row 11, and Петрова on row
    // 12, with her single line.
    const std::pair<const char *, const char *> expected[] = {
        {"A9", "Иванов Иван Петрович"},
        {"E9", "C18.7"},
        {"F9", "L01BC02"},
        {"H9", "2"},
        {"I9", "750"},
        {"J9", "мг"},
        {"A10", ""},
        {"E10", ""},
        {"I10", "20"},
        {"J10", "ЕД"},
        {"F11", "L01XA01"},
        {"H11", "1"},
        {"I11", "50"},
        {"A12", "Петрова Анна Ивановна"},
        {"C12", "Ж"},
        {"E12", "C50.4"},
        {"I12", "20"},
    };
    for (const auto &[ref, text] : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    EXPECT_FALSE(cells.contains("A13"));
}

// Each case checks that the run fails with exactly one note of the expected kind. The text is
// matched by prefix, since the note may say more after the message.
TEST_F(PrepReport, NothingFoundAndRefusedTextsStopWithTheirMessages)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        qint32 repTp;
        QString text1;
        const char *message;
        TZNote::TKind kind;
    };
    // Appending AND(A.CD=99) to the template's WHERE matches no patient. The same empty result
    // then gives a different message for each report kind.
    const QString nobody = JoinWhere("Chem", "ChemCD", 3) + QStringLiteral("AND(A.CD=99)");
    const QString nobody2 = JoinWhere("Horm", "HormCD", 4) + QStringLiteral("AND(A.CD=99)");
    const TCase cases[] = {
        {29, nobody, "Препараты не найдены", TZNote::nkInfo},
        {30, nobody, "Пациенты и препараты не найдены", TZNote::nkInfo},
        {29, QStringLiteral("WHERE 1; DELETE FROM Id"), "Ошибка при формировании отчета!", TZNote::nkError},
    };
    for (const TCase &c : cases) {
        const TZResult result = ZRun_Rep_Prep(
            c.repTp, QStringLiteral("Пусто"),
            [&](QString &AText1, QString &AText2) {
                AText1 = c.text1;
                AText2 = nobody2;
                return true;
            },
            Session().AppServer, vocs,
            [](qint32, ZRepIntf::TZRepObject *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {});
        EXPECT_FALSE(result.Ok) << c.message;
        ASSERT_EQ(result.Notes.size(), 1) << c.message;
        EXPECT_EQ(result.Notes[0].Kind, c.kind) << c.message;
        EXPECT_TRUE(result.Notes[0].Text.startsWith(QString::fromUtf8(c.message)))
            << result.Notes[0].Text.toStdString();
    }
    // All three failures come back only as notes. Nothing is previewed, and nothing goes to the
    // message sink.
    EXPECT_EQ(Shown, 0);
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A cancelled parameter input tells nothing.
    const TZResult cancelled =
        ZRun_Rep_Prep(29, QString(), [](QString &, QString &) { return false; }, Session().AppServer, vocs, {});
    EXPECT_TRUE(cancelled.Ok);
    EXPECT_TRUE(cancelled.Notes.isEmpty());
}

class PrepReportDemo : public PrepReport
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }
};

// Both reports from the query-list form's drug-report kinds, over a stored
// template of every diagnosis since 2000: the form's join-and-where texts
// reach the server, and the report the preview, its PDF and its workbook.
TEST_F(PrepReportDemo, BothReportsRunFromTheQueryListFormToThePreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TTemplates templates;
    {
        // The template is stored with code 9 and its date range, which the form later selects. The
        // inner scope ends the database handle before the form reads the table.
        const QByteArray since2000 =
            templates.Stored([&] { templates.dsDate->Load(true, false, DayOf(2000, 1, 1), DayOf(2026, 12, 31)); });
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery insert(db.Handle(), QStringLiteral("INSERT INTO QUERIES VALUES (9, 'С 2000 года', '9', 1, 9, ?)"));
        insert.Bind(1, since2000);
        insert.Exec();
    }
    const TZRefUserEntry &entry = *ZFindRefUserEntry(11);
    TZClientDataSet cds;
    ZDeclareRefUserFields(&cds, entry.DataSet);
    auto ref = ZCreateRefUser(entry, &cds, Session().AppServer, 0);
    ref->Load(false, entry.Filter, -1);
    TfrmQLT editor;
    editor.SetQueryTmp(&templates.tmp);
    TfrmQT_Load form(Session(), templates.tmp, &editor);
    // The form takes its template list from the loaded reference rather than from its own source.
    form.Targets.Templates = [&](quint8) { return static_cast<TZRefUserExtWithData *>(ref.get()); };
    // What the form's status bar shows after each progress message.
    QStringList progress;
    // The form's query-template kind picks the report kind: qtRepPrep1 gives 29, any other kind
    // gives 30. Each progress message is first handed to the form. Only then are both status
    // panels recorded, so each entry is what the form shows after that message.
    form.Targets.RepPrep = [&](quint8 AKind, const QString &ATitle, const QString &AJoinWhere1,
                               const QString &AJoinWhere2, const TZPrepProgress &AProgress) {
        return ZRun_Rep_Prep(
            AKind == qtRepPrep1 ? 29 : 30, ATitle,
            [&](QString &AText1, QString &AText2) {
                AText1 = AJoinWhere1;
                AText2 = AJoinWhere2;
                return true;
            },
            Session().AppServer, vocs, ShowPrep,
            [&](quint32 AMsg, qint32 ALParam) {
                AProgress(AMsg, ALParam);
                progress << form.StatusPanel_1->text() + QLatin1Char('|') + form.StatusPanel_2->text();
            });
    };
    // The modal editor is never shown. The hook marks it checked and answers OK, so Execute goes
    // on to the report.
    form.ShowModalHiding = [&](QDialog *) {
        editor.SetZIsChecked(true);
        return int(mrOk);
    };
    for (const quint8 kind : {quint8(qtRepPrep1), quint8(qtRepPrep2)}) {
        SCOPED_TRACE(int(kind));
        // The old PDF is removed, so the size check below proves that this kind's run wrote one.
        QFile::remove(FRoot.filePath("prep.pdf"));
        form.Load_QT_Type(kind);
        form.ZVocListQT->Voc().SetSelected(9);
        // The chosen template's texts are loaded first, and then the title is set to the name the
        // workbook must show in A1.
        form.ZChooseSelected();
        form.Edit_Name->setText(QStringLiteral("С 2000 ГОДА"));
        sink.Clear();
        progress.clear();
        const int before = Shown;
        form.Execute();
        ASSERT_EQ(Shown, before + 1);
        ASSERT_GE(progress.size(), 3);
        EXPECT_EQ(progress.mid(0, 2),
                  QStringList({"Выполняется формирование отчета|", "Выполняется формирование отчета|2"}));
        // After the last message, both status panels are empty.
        EXPECT_EQ(progress.last(), QStringLiteral("|"));
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        // A record has 4 memos in the drug report (code, name, total, unit) and 10 in the patient
        // report (name, birth date, sex, card number, topography, then five drug fields). More
        // values than the header plus one record means at least one record reached the preview.
        EXPECT_GT(values.size(), 1 + (kind == qtRepPrep1 ? 4 : 10)) << "the header and at least one record";
        EXPECT_GT(QFileInfo(FRoot.filePath("prep.pdf")).size(), 0);
        const QMap<QString, QString> cells = Workbook();
        EXPECT_EQ(cells.value("A1"), QStringLiteral("С 2000 ГОДА"));
        // C8 holds the first drug's total in the first report, and A9 the first patient's name in
        // the second.
        EXPECT_FALSE(cells.value(kind == qtRepPrep1 ? "C8" : "A9").isEmpty()) << "a total, a patient";
        // The form is cleared, so the next kind starts from an empty selection.
        form.Clear();
    }
}

} // namespace
