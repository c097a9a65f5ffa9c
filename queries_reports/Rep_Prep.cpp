/*
 * Builds the two preparation reports for the reports library. ZRun_Rep_Prep gets the two
 * join-and-where texts, has the server prepare the rows, and opens the main dataset. Only when
 * that dataset has records does it open the detail datasets and hand a TZRep_Prep_1 or
 * TZRep_Prep_2 to the show callback. RepInitialize reads every detail row into in-memory maps
 * once. Each QuickRepNeedData call then has the subclass's FillRecord write the current main
 * record's column texts, one line per detail group joined by CRLF, and steps to the next record.
 * Exceptions from std::exception become a refused TZResult, and the five datasets are closed in
 * every case.
 */
#include "queries_reports/Rep_Prep.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZWaitCursor.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include <QApplication>

namespace {

// Joins the lines inside one column text, so each line of a cell is separated by a Windows line
// break.
const QString CRLF = QStringLiteral("\r\n");

// Reads the named field of the dataset's current record as an integer.
qint32 IntOf(TClientDataSet *ACDS, const char *AField)
{
    return ACDS->FieldByName(QString::fromLatin1(AField))->AsInteger();
}

// Gives an empty text when the vocabulary function was not set, so an incomplete TZPrepVocs still
// prints, with blank cells.
QString Lookup(const std::function<QString(qint32)> &AFunction, qint32 ACode)
{
    return AFunction ? AFunction(ACode) : QString();
}

} // namespace

// --- shared ---------------------------------------------------------------

TZRep_Prep::TZRep_Prep(const QString &AHeader, qint32 ARepTp, qint32 ALastCol, TClientDataSet *AMain,
                       const TZPrepVocs &AVocs, TZPrepProgress AProgress)
    : FHeader(AHeader), FRepTp(ARepTp), FLastCol(ALastCol), FMain(AMain), FVocs(AVocs), FProgress(std::move(AProgress))
{}

// Copies the report type, last column and header into the print object before the records are
// printed.
void TZRep_Prep::LoadTitle()
{
    FQROBJ->RepTp = FRepTp;
    FQROBJ->LastCol = FLastCol;
    FQROBJ->QRLabel_T_Header_Caption = FHeader;
}

// Details are read before the main dataset is rewound. FCurrRecNo starts at 1, so only the first
// QuickRepNeedData call enables the title band.
void TZRep_Prep::RepInitialize()
{
    LoadDetails();
    FMain->First();
    FCurrRecNo = 1;
}

// Handles one main record per call. When the main dataset is at its end it reports the end of
// progress and leaves the other outputs unchanged.
void TZRep_Prep::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &,
                                  qint32 &LineCount)
{
    MoreData = !FMain->Eof();
    if (!MoreData) {
        if (FProgress)
            FProgress(ZPrep_WM_PROGRESSEND, 0);
        return;
    }
    // True only on the first call after RepInitialize, since the counter is incremented right
    // after.
    QRBand_T_Enabled = FCurrRecNo == 1;
    ++FCurrRecNo;
    if (FProgress)
        FProgress(ZPrep_WM_PROGRESS, FCurrRecNo);
    // FillRecord appends with += and CRLF separators, so the texts of the previous record must be
    // emptied first.
    for (QString &text : FQROBJ->QRLabel_Value_Caption)
        text.clear();
    // The texts carry their own line breaks; the workbook takes one row per line.
    LineCount = qMax(1, FillRecord());
    // The record is consumed before the summary flag is computed, so the summary band is enabled
    // only on the call that printed the last record.
    FMain->Next();
    QRBand_S_Enabled = FMain->Eof();
}

// Called with the number of lines already collected, before one more is added. The error is raised
// once that count reaches 255, so a record keeps at most 255 lines.
void TZRep_Prep::CheckLineCount(int ALines, const char *AClassName) const
{
    if (ALines >= cnsMaxLineCount)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре %1.SetBlockData!\r\nFLineCount > cnsMaxLineCount")
                                 .arg(QString::fromLatin1(AClassName)));
}

// The unit code -1 prints as "-"; any other code is looked up in the unit vocabulary.
QString TZRep_Prep::UnitText(qint32 AUnit) const
{
    return AUnit == -1 ? QStringLiteral("-") : Lookup(FVocs.UnitCaption, AUnit);
}

// Prints three decimals, then drops trailing zeros and a bare point. For example, 1.75 becomes
// "1.750", then "1.75", then "1,75"; 3 becomes "3.000", then "3.", then "3"; 0 becomes "0".
QString TZRep_Prep::DoseText(double AValue)
{
    // "0.###" with the program's decimal comma.
    QString text = QString::number(AValue, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// --- drugs with totals ------------------------------------------------------

TZRep_Prep_1::TZRep_Prep_1(const QString &AHeader, qint32 ARepTp, TClientDataSet *ACDS_PL, TClientDataSet *ACDS_PI,
                           IAppServer *ARemoteServer, const TZPrepVocs &AVocs, TZPrepProgress AProgress)
    : TZRep_Prep(AHeader, ARepTp, 3, ACDS_PL, AVocs, std::move(AProgress)), FCDS_PI(ACDS_PI)
{
    // The report object binds its datasets to their server providers when it is constructed, so it
    // must exist before they are opened.
    ZBindProvider(ACDS_PL, ARemoteServer, QStringLiteral("DSP_Prep_PL"));
    ZBindProvider(ACDS_PI, ARemoteServer, QStringLiteral("DSP_Prep_PI"));
    // Sorting the totals by drug and then unit makes the rows of one drug and one unit adjacent.
    // LoadDetails keeps that order and FillRecord relies on it to merge them.
    ACDS_PI->SetIndexFieldNames(QStringLiteral("Prep_PrepCd;Prep_PrepUnit"));
}

// Walks every drug record once and posts its identifier and name, at most 50 characters, taken
// from the vocabularies. The index set afterwards orders the printed list by the filled-in name
// and identifier.
void TZRep_Prep_1::Load_CDS_PL()
{
    for (FMain->First(); !FMain->Eof(); FMain->Next()) {
        const qint32 prep = IntOf(FMain, "Prep_PrepCd");
        FMain->Edit();
        FMain->FieldByName(QStringLiteral("Prep_PrepId"))->SetAsString(Lookup(FVocs.PrepId, prep));
        FMain->FieldByName(QStringLiteral("Prep_PrepName"))->SetAsString(Lookup(FVocs.PrepText, prep).left(50));
        FMain->Post();
    }
    FMain->SetIndexFieldNames(QStringLiteral("Prep_PrepName;Prep_PrepId"));
}

// Reads every totals row as drug code to a pair of unit and total.
void TZRep_Prep_1::LoadDetails()
{
    FTotals.clear();
    QList<QPair<qint32, QPair<qint32, double>>> rows;
    for (FCDS_PI->First(); !FCDS_PI->Eof(); FCDS_PI->Next())
        rows.append({IntOf(FCDS_PI, "Prep_PrepCd"),
                     {IntOf(FCDS_PI, "Prep_PrepUnit"), FCDS_PI->FieldByName(QStringLiteral("ZINALL"))->AsFloat()}});
    // A multi-hash gives back the values of a key newest first.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        FTotals.insert(it->first, it->second);
}

// Collects the current drug's totals, adding up consecutive rows with the same unit. For example,
// the rows (unit 2, 1.5), (2, 0.25) and (5, 3) give units [2, 5] and totals [1.75, 3]. Column 3
// then reads "1,75" CRLF "3", column 4 gets the two unit captions, and 2 is returned. A drug
// without totals returns 0.
qint32 TZRep_Prep_1::FillRecord()
{
    const qint32 prep = IntOf(FMain, "Prep_PrepCd");
    QList<qint32> units;
    QList<double> totals;
    // Steps through all values stored under this drug's key and stops at the first value of
    // another key or at the end.
    for (auto it = FTotals.constFind(prep); it != FTotals.cend() && it.key() == prep; ++it) {
        const auto &[unit, total] = it.value();
        if (!units.isEmpty() && units.last() == unit) {
            totals.last() += total;
            continue;
        }
        CheckLineCount(int(units.size()), "TZRep_Prep_1");
        units << unit;
        totals << total;
    }
    QString *v = FQROBJ->QRLabel_Value_Caption;
    v[1] = FMain->FieldByName(QStringLiteral("Prep_PrepId"))->AsString();
    v[2] = FMain->FieldByName(QStringLiteral("Prep_PrepName"))->AsString();
    for (int line = 0; line < units.size(); ++line) {
        const QString sep = line == 0 ? QString() : CRLF;
        v[3] += sep + DoseText(totals[line]);
        v[4] += sep + UnitText(units[line]);
    }
    return qint32(units.size());
}

// --- patients with their drugs ----------------------------------------------

TZRep_Prep_2::TZRep_Prep_2(const QString &AHeader, qint32 ARepTp, TClientDataSet *ACDS_WL, TClientDataSet *ACDS_DP,
                           TClientDataSet *ACDS_CC, IAppServer *ARemoteServer, const TZPrepVocs &AVocs,
                           TZPrepProgress AProgress)
    : TZRep_Prep(AHeader, ARepTp, 9, ACDS_WL, AVocs, std::move(AProgress)), FCDS_DP(ACDS_DP), FCDS_CC(ACDS_CC)
{
    // Each dataset is bound to its own provider, and each gets an index that groups its rows the
    // way FillRecord reads them.
    ZBindProvider(ACDS_WL, ARemoteServer, QStringLiteral("DSP_Prep_WL"));
    ZBindProvider(ACDS_DP, ARemoteServer, QStringLiteral("DSP_Prep_DP"));
    ZBindProvider(ACDS_CC, ARemoteServer, QStringLiteral("DSP_Prep_CC"));
    ACDS_WL->SetIndexFieldNames(QStringLiteral("Family;Name;Patronymic"));
    // Doses sorted by patient, topography, drug and unit, so the doses of one combination are
    // adjacent for FillRecord.
    ACDS_DP->SetIndexFieldNames(QStringLiteral("Id_Cd;Ds_Top;Prep_PrepCd;Prep_PrepUnit"));
    ACDS_CC->SetIndexFieldNames(QStringLiteral("Id_Cd;Ds_Top;Prep_PrepCd;Prep_CourseTp"));
}

namespace {

// Builds one text key from the four codes. For example, patient 12, topography 3, drug 7 and
// course type 4 give "12/3/7/4".
QString CourseKey(qint32 APatient, qint32 ATop, qint32 APrep, qint32 ACourseTp)
{
    return QStringLiteral("%1/%2/%3/%4").arg(APatient).arg(ATop).arg(APrep).arg(ACourseTp);
}

} // namespace

// Groups the dose rows per patient in the dataset's index order. Course counts are summed per key,
// so several rows with the same four codes add up.
void TZRep_Prep_2::LoadDetails()
{
    FDoses.clear();
    FCourses.clear();
    for (FCDS_DP->First(); !FCDS_DP->Eof(); FCDS_DP->Next())
        FDoses[IntOf(FCDS_DP, "Id_CD")].append({IntOf(FCDS_DP, "Ds_Top"), IntOf(FCDS_DP, "Prep_PrepCd"),
                                                IntOf(FCDS_DP, "Prep_PrepUnit"),
                                                FCDS_DP->FieldByName(QStringLiteral("ZSUM_DOSE"))->AsFloat()});
    for (FCDS_CC->First(); !FCDS_CC->Eof(); FCDS_CC->Next())
        FCourses[CourseKey(IntOf(FCDS_CC, "Id_CD"), IntOf(FCDS_CC, "Ds_Top"), IntOf(FCDS_CC, "Prep_PrepCd"),
                           IntOf(FCDS_CC, "Prep_CourseTp"))] += IntOf(FCDS_CC, "ZCourseCount");
}

// Fills the patient's own columns 1 to 4, then one line per run of doses with the same topography,
// drug and unit, with the doses of a run summed.
qint32 TZRep_Prep_2::FillRecord()
{
    QString *v = FQROBJ->QRLabel_Value_Caption;
    const qint32 patient = IntOf(FMain, "CD");
    const auto text = [this](const char *AField) {
        return FMain->FieldByName(QString::fromLatin1(AField))->AsString();
    };
    // Surname, name and patronymic joined by single spaces.
    v[1] = QStringList({text("Family"), text("Name"), text("Patronymic")}).join(QLatin1Char(' '));
    v[2] = ZSDateToText(QStringLiteral("dd.mm.yyyy"), SDate(IntOf(FMain, "BirthSDate")));
    const qint32 sex = IntOf(FMain, "Sex");
    // Sex code 1 and 2 get their letters; any other code leaves the column empty.
    v[3] = sex == 1 ? QStringLiteral("М") : sex == 2 ? QStringLiteral("Ж") : QString();
    v[4] = text("MapNumber");

    // No code taken yet.
    constexpr qint32 none = -32768;
    // NewTop and NewPrep mark the first line of a topography or a drug. Only those lines print the
    // topography or drug texts.
    struct TLine
    {
        bool NewTop, NewPrep;
        qint32 Top, PrepCd, Unit;
        double Dose;
    };
    QList<TLine> lines;
    qint32 top = none;
    qint32 prep = none;
    qint32 unit = none;
    for (const TDose &d : FDoses.value(patient)) {
        CheckLineCount(int(lines.size()), "TZRep_Prep_2");
        // The sentinel forces the first dose to open a line. A change of topography also counts as
        // a new drug, and a new drug as a new unit. For example, the doses (1,5,2,1.0),
        // (1,5,2,0.5), (1,5,3,2) and (1,8,2,1) give three lines: dose 1,5 with new topography and
        // drug, dose 2 for unit 3, and dose 1 with new drug 8.
        const bool newTop = d.Top != top || top == none;
        const bool newPrep = newTop || d.PrepCd != prep || prep == none;
        const bool newUnit = newPrep || d.Unit != unit || unit == none;
        top = d.Top;
        prep = d.PrepCd;
        unit = d.Unit;
        if (newUnit)
            lines.append({newTop, newPrep, d.Top, d.PrepCd, d.Unit, d.Dose});
        else
            lines.last().Dose += d.Dose;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const TLine &l = lines[i];
        const QString sep = i == 0 ? QString() : CRLF;
        v[5] += sep + (l.NewTop ? Lookup(FVocs.TopId, l.Top) : QString());
        if (l.NewPrep) {
            // The course count shown is the sum of course types 3 and 4 for this patient,
            // topography and drug. A missing key counts as 0.
            const qint32 courses = FCourses.value(CourseKey(patient, l.Top, l.PrepCd, 3))
                                   + FCourses.value(CourseKey(patient, l.Top, l.PrepCd, 4));
            v[6] += sep + Lookup(FVocs.PrepId, l.PrepCd);
            v[7] += sep + Lookup(FVocs.PrepText, l.PrepCd).left(50);
            v[8] += sep + QString::number(courses);
        } else {
            // Lines that continue a drug still get a separator in columns 6 to 8, so every column
            // keeps the same number of lines and the rows stay aligned.
            v[6] += sep;
            v[7] += sep;
            v[8] += sep;
        }
        v[9] += sep + DoseText(l.Dose);
        v[10] += sep + UnitText(l.Unit);
    }
    return qint32(lines.size());
}

// --- datasets and the run -----------------------------------------------------

T_dmPREP::T_dmPREP()
{
    // Creates all five datasets. The accessors index them as PL, PI, WL, DP and CC in that order.
    for (std::unique_ptr<TZClientDataSet> &cds : FCDS)
        cds = std::make_unique<TZClientDataSet>();
}

T_dmPREP::~T_dmPREP() = default;

void T_dmPREP::CloseAll()
{
    // Closes every dataset, whether or not it was opened.
    for (const std::unique_ptr<TZClientDataSet> &cds : FCDS)
        cds->Close();
}

namespace {

// Opens the datasets; refused when one cannot be opened.
TZResult OpenAll(const QList<TClientDataSet *> &ADataSets, const QString &AReportName)
{
    // Opens the datasets in list order and stops at the first failure. An empty list succeeds.
    try {
        for (TClientDataSet *cds : ADataSets)
            cds->Open();
    } catch (const std::exception &) {
        ZPassSessionEnd();
        return TZResult::Refused(
            QStringLiteral("Непредвиденная ошибка при выполнении запроса\r\n\"%1\"!").arg(AReportName));
    }
    return {};
}

} // namespace

TZResult ZRun_Rep_Prep(qint32 ARepTp, const QString &AHeader, const TZPrepParamsInput &AInput, IAppServer *AServer,
                       const TZPrepVocs &AVocs, const TZShowReport &AShowReport, TZPrepProgress AProgress)
{
    QString joinWhere1;
    QString joinWhere2;
    // An unset input callback or a cancelled input returns an empty result and prepares nothing.
    if (!AInput || !AInput(joinWhere1, joinWhere2))
        return {};
    // Report type rtPrep_1 is the drug list; any other type runs the patient report.
    const bool isList = ARepTp == rtPrep_1;
    const QString reportName = isList ? QStringLiteral("Препараты, использованные при лечении")
                                      : QStringLiteral("Список пациентов и использованных при их лечении препаратов");
    T_dmPREP dm;
    // The preparation on the server, the datasets and the library's print.
    const auto print = [&]() -> TZResult {
        // The wait cursor stays for the whole preparation. Anything thrown here is caught by the
        // outer try below.
        const TZWaitCursor wait;
        if (!AServer)
            throw EZRuntimeError(QStringLiteral("Нет соединения с сервером!"));
        const qint32 dispId = isList ? ZDisp::Rep_Prep1_Prepare : ZDisp::Rep_Prep2_Prepare;
        // The report object is created before the server call and before the datasets open, since
        // its constructor binds the providers and sets the indexes.
        std::unique_ptr<TZRep_Prep> report;
        if (isList)
            report =
                std::make_unique<TZRep_Prep_1>(AHeader, ARepTp, dm.CDS_PL(), dm.CDS_PI(), AServer, AVocs, AProgress);
        else
            report = std::make_unique<TZRep_Prep_2>(AHeader, ARepTp, dm.CDS_WL(), dm.CDS_DP(), dm.CDS_CC(), AServer,
                                                    AVocs, AProgress);
        QVariantList args{joinWhere1, joinWhere2};
        IVmServer6JDDisp(AServer).Invoke(dispId, args);
        // A nonzero code from the server stops the run with the server's own message text.
        if (ZDispOut(dispId, args, ZArgAny::Code).toInt() != 0)
            throw EZRuntimeError(ZDispOut(dispId, args, ZArgAny::Text).toString());
        // Only the main dataset is opened first. When it is empty the run ends with an information
        // note, and the details are never opened.
        TClientDataSet *main = isList ? static_cast<TClientDataSet *>(dm.CDS_PL()) : dm.CDS_WL();
        if (const TZResult opened = OpenAll({main}, reportName); !opened)
            return opened;
        if (main->IsEmpty())
            return TZResult::Refused(isList ? QStringLiteral("Препараты не найдены")
                                            : QStringLiteral("Пациенты и препараты не найдены"),
                                     TZNote::nkInfo);
        const QList<TClientDataSet *> details =
            isList ? QList<TClientDataSet *>{dm.CDS_PI()} : QList<TClientDataSet *>{dm.CDS_DP(), dm.CDS_CC()};
        if (const TZResult opened = OpenAll(details, reportName); !opened)
            return opened;
        // The list report fills its drug names only after all its datasets are open.
        if (isList)
            static_cast<TZRep_Prep_1 *>(report.get())->Load_CDS_PL();
        if (AProgress)
            AProgress(ZPrep_PRINTSTART, 0);
        AShowReport(ARepTp, report.get(), nullptr, nullptr);
        return {};
    };
    TZResult result;
    try {
        // The lambda's report object is destroyed when it returns, before the datasets are closed
        // below.
        result = print();
    } catch (const std::exception &error) {
        ZPassSessionEnd();
        const QString message = ZExceptionMessage(error);
        // The exception's message goes on a second line, or is left out when it is empty.
        result = TZResult::Refused(QStringLiteral("Ошибка при формировании отчета!")
                                   + (message.isEmpty() ? QString() : CRLF + message));
    }
    // Runs on success, refusal and error alike.
    dm.CloseAll();
    return result;
}
