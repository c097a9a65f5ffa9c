// The card print, the titled working-list print and the extract's document
// load against a real stand-in with demo patients, through the reports
// library linked in: the prepared pages go to a PDF read back with
// pdftotext, the document load's file is opened and read.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/Extract.h"
#include "patient_card/ZExtract.h"
#include "platform/core/AnsiText.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/report/ReportRenderer.h"
#include "queries_reports/Rep_PrintWL.h"
#include "queries_reports/Rep_RK.h"
#include "queries_reports/TZRep_EI.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "reports_library/ZFR_EI.h"
#include "testing/ClientModel.h"
#include "testing/FakeOffice.h"
#include "testing/LibraryReportFixture.h"
#include "testing/StandinSession.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Starts the program, waits up to sixty seconds and returns only its standard output, read as
// UTF-8. Standard error is dropped. A tool that cannot start or does not finish leaves whatever
// output was read, often an empty string, so a missing tool shows up as a failed text expectation
// rather than an exception.
QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from pdfinfo's report: the text after the six characters of "Pages:" up to
// the end of that line, trimmed. For example, "Pages:          3\n" gives 3. A missing label, or a
// value toInt cannot parse, gives 0, which fails the tests' at-least-one-page checks.
int PdfPages(const QString &file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? 0 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

QString PdfText(const QString &file)
{
    // -layout keeps printed columns side by side in the text, and "-" sends it to standard output,
    // where RunTool collects it; the tests only search this text with contains.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// Identifies one patient by the pair DemoPatient reads from one Patient row; Print_RK and the
// Family lookup always take both numbers together.
struct TKey
{
    qint32 DBCD;
    qint32 CD;
};

// Fixture that logs in, loads the report templates and sends every preview through OnShow, which
// writes the prepared pages to out.pdf so each test can read them back; it also keeps the client
// model and the extract info the print routines work on.
class PrintStandin : public StandinSession, protected TReportTemplates
{
protected:
    // Thirty demo patients: the working-list test requires at least that many records.
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("30")}; }

    // A living demo patient with diagnoses and observations.
    TKey DemoPatient()
    {
        // %1 is filled with one column name at a time; ORDER BY CD LIMIT 1 makes both queries land
        // on the same row, so DBCD and CD belong to one patient. The patient must have rows in
        // Obs, and COALESCE makes a NULL date and -32767 count alike.
        const QString sql = QStringLiteral("SELECT %1 FROM Patient WHERE CD IN (SELECT PatientCD FROM Obs) "
                                           "AND COALESCE(DeathSDate, -32767) = -32767 "
                                           "AND COALESCE(UnRegSDate, -32767) = -32767 ORDER BY CD LIMIT 1");
        return {Stored(sql.arg(QStringLiteral("DBCD"))).toInt(), Stored(sql.arg(QStringLiteral("CD"))).toInt()};
    }

    // Order matters: the base session is set up before logging in, templates are in place before
    // any report shows, and the client model is built only after the login, on the session's
    // application server.
    void SetUp() override
    {
        StandinSession::SetUp();
        LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
        UseTemplates();
        // The PDF is written before any document load, so the file exists for PdfText in every
        // test; the load to Word runs only when a test sets loadDocument, and its result is
        // checked here while the preview is still open.
        OnShow = [this](TZfrxPreviewForm &preview) {
            ZExportToPdf(*preview.PreparedPages(), pdf());
            if (loadDocument) {
                EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOWORD));
            }
        };
        client = std::make_unique<TClientModel>(Session(), Session().AppServer);
        // The extract info is given raw pointers to the client's patient object and to tree, which
        // is why TearDown destroys it before the client.
        zei = std::make_unique<TZExtractInfo>(client->pi.get(), nullptr, &tree);
        // One diagnosis entry goes into the vocabulary before the vocabulary is handed to the
        // extract sources.
        addSick(5004, "Молочная железа", "C50.4");
        TZExtractSources sources;
        sources.ZVocSick = &sick;
        zei->SetSources(sources);
    }
    void TearDown() override
    {
        // Reverse of construction: zei points into client, and both use the session the base
        // TearDown closes.
        zei.reset();
        client.reset();
        StandinSession::TearDown();
    }
    // One fixed path under FRoot: each show overwrites it, so a test reads it right after the show
    // it cares about.
    QString pdf() const { return FRoot.filePath(QStringLiteral("out.pdf")); }
    QString Family(const TKey &key)
    {
        // The surname expected in the printed card, the working list and the loaded documents,
        // read straight from the Id table with both key parts bound.
        return Stored(QStringLiteral("SELECT Family FROM Id WHERE DBCD = ? AND CD = ?"), {key.DBCD, key.CD}).toString();
    }
    // Builds the environment Print_RK runs in: the report is shown through the library's modal
    // card report, and Exec answers the format dialog itself, ticking the table or text-document
    // radio button for AChoice and returning mrOk; any other dialog gets mrCancel.
    TZPrintRKEnv RKEnv(TZRK_Format AChoice)
    {
        TZPrintRKEnv env;
        env.PI = client->pi.get();
        env.ZEI = zei.get();
        env.ShowReport = [](qint32, ZRepIntf::TZRepObject *rep) {
            ShowModal_Rep_FR_RK(nullptr, static_cast<ZRepIntf::TZRep_RK *>(rep));
        };
        // AChoice is captured by value because the environment is returned and used after this
        // call has ended.
        env.Exec = [AChoice](QDialog &dialog) {
            if (auto *format = qobject_cast<TfrmRep_RK *>(&dialog)) {
                (AChoice == foTable ? format->RadioButton_Table : format->RadioButton_TextDoc)->setChecked(true);
                return int(mrOk);
            }
            return int(mrCancel);
        };
        return env;
    }

    void addSick(quint16 cd, const char *text, const char *id)
    {
        // The new item's VL is a single byte whose only set bit is at position
        // TZID_Sick::FNum_C00_C96; the text passes through AnsiFromUnicode before it is stored.
        sick.AddItem(nullptr, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, true)->Data()->VL =
            QByteArray(1, char(1 << TZID_Sick::FNum_C00_C96));
        sick.MakeQuickItems();
    }

    TZCheckedVocTree sick;
    std::unique_ptr<TClientModel> client;
    // The extract's tree, filled through zei; the card test expects it empty once the print is
    // over.
    TZVocRK tree;
    std::unique_ptr<TZExtractInfo> zei;
    // Read by OnShow at each show; only the extract test sets it.
    bool loadDocument = false;
    // Receives the documents a load opens: tests reset its App and then read App->Documents().
    TFakeOffice office;
};

} // namespace

TEST_F(PrintStandin, RegistrationCardPrintsAsATable)
{
    const TKey key = DemoPatient();
    // Starts at the text document so the later check proves Print_RK wrote the dialog's choice
    // back through the reference.
    TZRK_Format format = foTextDoc;
    Print_RK(format, key.DBCD, key.CD, RKEnv(foTable));
    EXPECT_EQ(format, foTable) << "the choice is remembered";
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(client->pi->Mode(), mdNONE) << "the patient is released";
    EXPECT_EQ(tree.Count(), 0) << "the extract is cleared";
    EXPECT_GE(PdfPages(pdf()), 1);
    const QString text = PdfText(pdf());
    // Each heading of the card and the patient's surname must appear somewhere in the exported
    // text.
    for (const QString &expected :
         {QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА ОНКОЛОГИЧЕСКОГО БОЛЬНОГО"), QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ"),
          QStringLiteral("ПАЦИЕНТ"), QStringLiteral("ДИАГНОЗЫ И ЛЕЧЕНИЕ"), QStringLiteral("дата установления"),
          Family(key)})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    // Cancelling the format dialog prints nothing and still releases the patient.
    TZPrintRKEnv cancel = RKEnv(foTable);
    // Only Exec changes: the cancelled dialog must leave Shown at 1 and still release the patient.
    cancel.Exec = [](QDialog &) { return int(mrCancel); };
    Print_RK(format, key.DBCD, key.CD, cancel);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(client->pi->Mode(), mdNONE);
}

TEST_F(PrintStandin, MissingCardTemplateShowsItsMessageAndReleasesThePatient)
{
    // Without RK.fr3 no preview opens; the message goes to the sink instead, its first line ending
    // in CR LF.
    RemoveTemplate(QStringLiteral("RK.fr3"));
    const TKey key = DemoPatient();
    TZRK_Format format = foTable;
    Print_RK(format, key.DBCD, key.CD, RKEnv(foTable));
    EXPECT_EQ(Shown, 0);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
    EXPECT_EQ(client->pi->Mode(), mdNONE);
}

TEST_F(PrintStandin, TitledWorkingListPrintsEveryPatient)
{
    QVariantList args{2, QVariant()};
    // The working list is prepared on the server with these arguments before the dataset over the
    // same server is opened and counted.
    Session().AppServer->Call(ZDisp::WL_Prepare, args);
    client->dm.CDS_WL->SetRemoteServer(Session().AppServer);
    client->dm.CDS_WL->Open();
    const int patients = client->dm.CDS_WL->RecordCount();
    ASSERT_GE(patients, 30);
    TZPrintWLEnv env;
    env.Session = &Session();
    env.CDS_WL = client->dm.CDS_WL;
    env.RemoteServer = Session().AppServer;
    env.ZVocSick = &sick;
    QStringList progress;
    env.ShowReport = [](qint32, ZRepIntf::TZRepObject *rep) {
        ShowModal_Rep_FR_QL(nullptr, static_cast<ZRepIntf::TZRep_QL *>(rep));
    };
    TfrmRep_PrintWL form(env);
    // Loaded with an empty title, so the first click stops at the title check.
    form.Load(mdEDIT, QString());
    form.BitBtn_Rep->click();
    // Runs the events the click left queued before the sink and Shown are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.Shown().size(), 1) << "an empty title is refused";
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не введена позиция \"Название отчета\"!"));
    EXPECT_EQ(Shown, 0);

    form.Edit_PrintWL_Header->setText(QStringLiteral("Список пациентов участка"));
    form.BitBtn_Rep->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.StatusBar_Info[1]->text().isEmpty()) << "cleared at the end";
    const QString text = PdfText(pdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Список пациентов участка")));
    client->dm.CDS_WL->First();
    // Walks every record of the working list: each surname must appear in the PDF text.
    for (; !client->dm.CDS_WL->Eof(); client->dm.CDS_WL->Next()) {
        const QString family = client->dm.CDS_WL->FieldByName(QStringLiteral("Family"))->AsString();
        EXPECT_TRUE(text.contains(family)) << family.toStdString();
    }
    EXPECT_GE(PdfPages(pdf()), 1);

    // A print that fails is Shown and leaves the dialog usable.
    sink.Clear();
    // A copy of env, made in an immediately called lambda, whose ShowReport throws; the dialog
    // must show its fixed heading, a newline and the exception's text, and then stay enabled.
    TfrmRep_PrintWL failing([&] {
        TZPrintWLEnv broken = env;
        broken.ShowReport = [](qint32, ZRepIntf::TZRepObject *) {
            throw EZRuntimeError(QStringLiteral("В библиотеке отчетов нет отчета TZFR_QL!"));
        };
        return broken;
    }());
    // A non-empty title, so the validation passes and the throwing ShowReport is reached.
    failing.Load(mdEDIT, QStringLiteral("Список"));
    failing.BitBtn_Rep->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text,
              QStringLiteral("Ошибка при формировании отчета!\nВ библиотеке отчетов нет отчета TZFR_QL!"));
    EXPECT_TRUE(failing.isEnabled());
    EXPECT_TRUE(failing.BitBtn_Rep->isEnabled());
}

// The extract and the registration card's text each load into a document
// named after the report and the patient.
TEST_F(PrintStandin, ExtractAndCardLoadIntoDocumentsNamedAfterThem)
{
    const TKey key = DemoPatient();
    // The patient is loaded for viewing and the extract filled before any form prints; the FIO
    // then gives the expected document names.
    ASSERT_TRUE(client->pi->Load(mdVIEW, key.DBCD, key.CD));
    zei->Load();
    const QString fio = client->pi->GetFIO();
    ASSERT_FALSE(fio.isEmpty());
    struct TCase
    {
        TZExtractTP kind;
        QString heading; // a text of the document
        QString name;    // what the document is named after
    };
    const TCase cases[] = {
        {TZExtractTP::etExtract, QStringLiteral("ВЫПИСКА ИЗ ПОПУЛЯЦИОННОЙ ВЕЛМОРЫ"), QStringLiteral("Выписка ") + fio},
        {TZExtractTP::etRK, QStringLiteral("ПАЦИЕНТ"), QStringLiteral("Регистрационная карта ") + fio},
    };
    // Installs the routine the extract form prints through; it is reset with an empty routine
    // after the loop so later tests do not inherit it.
    ZSetExtractPrint([](QTextEdit *edit, const QString &fio, const QString &name) {
        TZRep_EI rep(edit, fio, name);
        ShowModal_Rep_FR_EI(nullptr, &rep);
    });
    loadDocument = true;
    // Pulls one member of the document's zip archive to standard output with unzip -p, an ODT file
    // being such an archive.
    const auto part = [](const QString &file, const char *name) {
        return RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QLatin1String(name)});
    };
    QString extract;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared each case so exactly one document, the one this case loaded, is found.
        office.App.reset();
        TfrmExtract form;
        form.Load(mdEDIT, zei.get(), c.kind);
        form.SpeedButton_Print->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(PdfText(pdf()).contains(c.heading));
        ASSERT_TRUE(office.App);
        ASSERT_EQ(office.App->Documents().size(), 1);
        const QString document = office.App->Documents()[0];
        EXPECT_TRUE(IsDocumentNamed(document, c.name, QStringLiteral("odt"))) << document.toStdString();
        const QString content = part(document, "content.xml");
        // The document is removed once its content is read, so the next case's file stands alone.
        QFile::remove(document);
        EXPECT_TRUE(content.contains(c.heading));
        EXPECT_TRUE(content.contains(Family(key)));
        if (c.kind == TZExtractTP::etExtract)
            extract = content;
    }
    ZSetExtractPrint({});
    client->pi->UnLoad();
    // Two previews in all: one per case.
    EXPECT_EQ(Shown, 2);
    EXPECT_TRUE(extract.contains(QStringLiteral("ЗАКЛЮЧИТЕЛЬНЫЙ ДИАГНОЗ")));

    // The page header: the name given in bold underlined Times New Roman,
    // and the page number at a right tab, on the master page of every page.
    const QString named = FRoot.filePath(QStringLiteral("named.odt"));
    // Written directly, with an ampersand in the name, to check it reaches styles.xml escaped as
    // &amp;.
    ZWriteExtractDocument(QTextDocument(QStringLiteral("x")), QStringLiteral("ИВАНОВ И.И. & СЫН"), named);
    const QString styles = part(named, "styles.xml");
    const qsizetype header = styles.indexOf(QStringLiteral("<style:header>"));
    ASSERT_GE(header, 0) << styles.toStdString();
    // The slice runs from the header's opening tag to its closing tag; the checks on headerText
    // look only inside it, while the style properties below are searched in the whole of
    // styles.xml.
    const QString headerText = styles.mid(header, styles.indexOf(QStringLiteral("</style:header>")) - header);
    EXPECT_TRUE(headerText.contains(QStringLiteral("ИВАНОВ И.И. &amp; СЫН"))) << headerText.toStdString();
    EXPECT_TRUE(headerText.contains(QStringLiteral("<text:page-number")));
    EXPECT_TRUE(headerText.contains(QStringLiteral("<text:tab/>")));
    for (const char *property : {"fo:font-weight=\"bold\"", "style:text-underline-style=\"solid\"",
                                 "style:font-name=\"Times New Roman\"", "style:type=\"right\""})
        EXPECT_TRUE(styles.contains(QLatin1String(property))) << property;
    EXPECT_TRUE(part(named, "META-INF/manifest.xml").contains(QStringLiteral("manifest:full-path=\"styles.xml\"")));
    EXPECT_TRUE(part(named, "content.xml").contains(QStringLiteral(">x<")));

    // A folder the document cannot be written to is an error of the load.
    QTextDocument text(QStringLiteral("x"));
    // No folder named none exists under FRoot, and the write must throw EZRuntimeError rather than
    // return.
    EXPECT_THROW(ZWriteExtractDocument(text, QString(), FRoot.filePath(QStringLiteral("none/x.odt"))), EZRuntimeError);
}
