// The titled working-list print of VM_BENCH_PATIENTS demo patients (default
// 10,000) through the report engine into a PDF, the patients' details
// fetched from the server in portions of 1000 as the print does, against
// writing the same rows as plain text lines with QPdfWriter in the same run.
// Prints the ratio (engine / plain text, the engine's overhead) and the
// time per page.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/TSocketConnection.h"
#include "platform/report/ReportRenderer.h"
#include "queries_reports/TZRep_QL.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR_QL.h"
#include "session/TZSession.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrServerThread.h"
#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The fixture builds a newly seeded registry in a temporary directory, adds the demo patients,
// starts a server on it and opens the working list that both benchmarks read.
struct TFixture
{
    QTemporaryDir Dir;
    std::unique_ptr<TBenchStandin> Standin;
    TZSession Session;
    TClientDataSet WL;
    int Patients = 0;
    // The page count is set by BM_EnginePrint and read by main. It stays 0 if that benchmark does
    // not run.
    int Pages = 0;

    TFixture()
    {
        const QString dbFile = Dir.filePath(QStringLiteral("bench.sqlite"));
        // An unset, unparsable or non-positive value yields 10,000 patients.
        Patients = qEnvironmentVariableIntValue("VM_BENCH_PATIENTS") > 0
                       ? qEnvironmentVariableIntValue("VM_BENCH_PATIENTS")
                       : 10000;
        TVmSrDatabase::Create(dbFile, ZVmSrSeedSql());
        {
            TVmSrDatabase db;
            db.Open(dbFile);
            ZVmSrAddDemoPatients(db, Patients);
        }
        Standin = std::make_unique<TBenchStandin>(dbFile);
        // The working list is prepared on the server before the client data set opens it through
        // Provider_WL.
        QVariantList all{2, QVariant()};
        Standin->AppServer()->Call(ZDisp::WL_Prepare, all);
        WL.SetRemoteServer(Standin->AppServer());
        WL.SetProviderName(QStringLiteral("Provider_WL"));
        WL.Open();
        Load_VelmoraPath(QStringLiteral(VM_REPORT_TEMPLATES "/../Bin/"));
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

QString PdfFile()
{
    return Fixture().Dir.filePath(QStringLiteral("print.pdf"));
}

void BM_EnginePrint(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        // Fresh data sets and a fresh report are made on every iteration, so no rows from an
        // earlier print carry over.
        TClientDataSet supp, patient, ds;
        TZRep_QL rep(f.Session, QStringLiteral("Список пациентов"), &f.WL, &supp, &patient, &ds, f.Standin->AppServer(),
                     {});
        TZFR_QL report(nullptr, QStringLiteral("QL"));
        report.LoadObject(&rep);
        report.PrepareReport();
        // The page count of the last print is what main uses for milliseconds per page.
        f.Pages = report.Report()->PreparedPages().Count();
        ZExportToPdf(report.Report()->PreparedPages(), PdfFile());
    }
    // Items are patients, so the rate is patients per second. main divides the patient count by it
    // to get seconds per print.
    state.SetItemsProcessed(state.iterations() * f.Patients);
}

// The same rows as text lines, as many to a page as fit.
void BM_PlainPdf(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        // Each iteration overwrites the same file that the engine print writes.
        QPdfWriter writer(PdfFile());
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Serif"), 7));
        const int lineHeight = painter.fontMetrics().height();
        const int pageHeight = painter.viewport().height();
        // The value y is the baseline of the next line. Starting at one line height keeps the
        // first line's glyphs inside the page.
        int y = lineHeight;
        for (f.WL.First(); !f.WL.Eof(); f.WL.Next()) {
            // A new page starts when the next line's baseline would pass the bottom of the
            // viewport.
            if (y + lineHeight > pageHeight) {
                writer.newPage();
                y = lineHeight;
            }
            painter.drawText(0, y,
                             f.WL.FieldByName(QStringLiteral("Family"))->AsString() + QLatin1Char(' ')
                                 + f.WL.FieldByName(QStringLiteral("Name"))->AsString() + QLatin1Char(' ')
                                 + f.WL.FieldByName(QStringLiteral("Patronymic"))->AsString() + QLatin1Char(' ')
                                 + f.WL.FieldByName(QStringLiteral("CD"))->AsString());
            y += lineHeight;
        }
    }
    state.SetItemsProcessed(state.iterations() * f.Patients);
}

// Each repetition is a single full print, three times over, timed by the wall clock.
BENCHMARK(BM_EnginePrint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_PlainPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform lets QApplication start without a display. A platform set in the
    // environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Building the fixture here keeps the registry set-up out of the first benchmark's time.
    Fixture();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double engine = reporter.rates["BM_EnginePrint"];
    const double plain = reporter.rates["BM_PlainPdf"];
    if (engine > 0 && plain > 0) {
        // For example, 10,000 patients at 5,000 per second give 2.00 s, and 200 pages give 10.0 ms
        // per page. The ratio plain / engine equals the engine's time over plain text's time.
        const double engineSeconds = Fixture().Patients / engine;
        std::printf("\nTitled working-list print of %d patients: %.2f s, %d pages, %.1f ms per page; "
                    "plain text through QPdfWriter %.2f s; ratio %.2fx\n",
                    Fixture().Patients, engineSeconds, Fixture().Pages,
                    1000.0 * engineSeconds / qMax(1, Fixture().Pages), Fixture().Patients / plain, plain / engine);
    }
    benchmark::Shutdown();
    return 0;
}
