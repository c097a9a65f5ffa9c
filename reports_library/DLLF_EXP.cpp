/*
 * Carries the report library's exported entry points and the module state they share, kept in a
 * single function-local TModuleState. The client first sets the program folder (Load_VelmoraPath
 * derives the templates folder from it) and its services. It then calls one ShowModal_Rep_FR_
 * export, and all but the 2016 form funnel into ZShowModal_Rep. That body binds the window,
 * creates the resource module, the report class and the preview, and shows the preview modally.
 * TAppHandleBinding and TExportObjects undo the binding and free the objects in a fixed order on
 * return or exception. Template lookup, column letters, character widths and width-based text
 * wrapping are helpers the report classes share.
 */
#include "reports_library/DLLF_EXP.h"
#include "codec/ZSystem.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/AnsiText.h"
#include "reports_library/DM_RES.h"
#include "reports_library/TZFR_Custom.h"
#include "reports_library/ZFR.h"
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>

namespace {

// The library's boxes shown by the client's sink.
class TClientSink : public IZMessageSink
{
public:
    // Set by Load_ClientServices; Show calls it directly, so this sink is handed to
    // ZSetMessageSink only while the pointer is non-null.
    int (*ShowMessage)(const TZMessageRequest &) = nullptr;

    int Show(const TZMessageRequest &request) override { return ShowMessage(request); }
};

// Only one instance exists, reached through State(). IsBound lets ZUnbindAppHandle clear AppHandle
// only after a bind. Being a QPointer, AppHandle reads as null once the client's window is
// destroyed.
struct TModuleState
{
    TClientSink ClientSink;
    QString ProgramPath;
    QString TemplatesPath;
    QPointer<QWidget> AppHandle;
    bool IsBound = false;
    TdmResource *Resource = nullptr;
    TZShowModalHook ShowModal;
    TZShowModal_F7_2016 ShowModal_F7_2016;
};

TModuleState &State()
{
    // Created on first use and kept until the library unloads, so every export in the process sees
    // the same paths, hooks and window.
    static TModuleState state;
    return state;
}

} // namespace

// --- module state --------------------------------------------------------

namespace {

// The client lives in a folder ("Bin") beside the templates folder ("RTMP")
// under one root: the installed layout and the build tree alike. The sibling
// is found without regard to case, as the templates come from a case-blind
// file system.
QString TemplatesFolderBeside(const QString &AProgramFolder)
{
    // A trailing backslash keeps backslashes, anything else uses '/'. For "C:\App\Bin\" the chop
    // gives "C:\App\Bin", the cut falls after "C:\App\", and the result is that root plus the
    // child name matched to RTMP plus "\".
    const QChar delimiter = AProgramFolder.endsWith(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    QString folder = AProgramFolder;
    // Trailing separators go first so the search below finds the separator before the program
    // folder's own name.
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    // Taking the larger index handles mixed separators; it is -1 when there is none, and the root
    // is then empty.
    const qsizetype cut = std::max(folder.lastIndexOf(QLatin1Char('/')), folder.lastIndexOf(QLatin1Char('\\')));
    const QString root = cut < 0 ? QString() : folder.left(cut + 1);
    return root + ZChildDirNameIgnoringCase(root, QStringLiteral("RTMP")) + delimiter;
}

} // namespace

// Must run before ZFindTemplateFile, which finds nothing while ProgramPath is empty.
void Load_VelmoraPath(const QString &APath)
{
    State().ProgramPath = APath;
    State().TemplatesPath = TemplatesFolderBeside(APath);
}

void Load_ClientServices(const ZRepIntf::TZClientServices &AServices)
{
    // Linked into the program, the library's routines are the program's:
    // its own handler set as the handler would call itself.
    if (AServices.HandleException == &ZHandleException)
        return;
    // The order matters: the pointer is stored before the sink that calls it is installed, and
    // with no ShowMessage the sink is cleared to nullptr rather than left calling a null pointer.
    ZSetExceptionHandler(AServices.HandleException);
    State().ClientSink.ShowMessage = AServices.ShowMessage;
    ZSetMessageSink(AServices.ShowMessage ? &State().ClientSink : nullptr);
    ZSetDocumentOpener(AServices.OpenDocument);
}

QString ZProgramPath()
{
    return State().ProgramPath;
}

QString ZTemplatesPath()
{
    return State().TemplatesPath;
}

QWidget *ZAppHandle()
{
    return State().AppHandle;
}

TdmResource *ZResourceModule()
{
    return State().Resource;
}

// The handle is overwritten unconditionally; nesting binds is not tracked, so an inner unbind
// clears the outer window too.
void ZBindAppHandle(QWidget *AAppHandle)
{
    State().IsBound = true;
    State().AppHandle = AAppHandle;
}

void ZUnbindAppHandle()
{
    // Unbinding twice, or without a bind, changes nothing but the flag.
    if (State().IsBound)
        State().AppHandle = nullptr;
    State().IsBound = false;
}

// Returns the full path, or an empty string when the name is empty, no program folder was set or
// nothing matches. The exact name is tried first. Otherwise the first entry in the folder listing
// that equals the name ignoring case wins, so "Report.xml" finds "REPORT.XML".
QString ZFindTemplateFile(const QString &AFileName)
{
    // Without the program's folder there is no templates folder: nothing is
    // looked up relative to whatever folder the process runs in.
    if (State().ProgramPath.isEmpty() || AFileName.isEmpty())
        return QString();
    const QDir dir(State().TemplatesPath);
    const QString exact = dir.filePath(AFileName);
    if (QFileInfo(exact).isFile())
        return exact;
    // The templates come from a case-blind file system.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(AFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

// Names are checked as given, so relative names resolve against the working directory. Returns
// true when all exist, an empty list included, and AMissing is then empty.
bool ZCheckTemplateFiles(const QStringList &AFileNames, QString &AMissing)
{
    QStringList missing;
    for (const QString &name : AFileNames)
        if (!QFileInfo(name).isFile())
            missing.append(name);
    AMissing = missing.join(QStringLiteral(", \r\n"));
    return missing.isEmpty();
}

// The folder line always appears, in the platform's native separators, even when the file name is
// empty.
TZResult ZTemplateNotFound(const QString &AFileName)
{
    QString text = QStringLiteral("Не найден шаблон отчета!");
    if (!AFileName.isEmpty())
        text += QStringLiteral("\r\nФайл: ") + AFileName;
    text += QStringLiteral("\r\nПапка шаблонов: ") + QDir::toNativeSeparators(State().TemplatesPath);
    return TZResult::Refused(text);
}

// --- helpers -------------------------------------------------------------

void ZAdjustPreviewStatusBar(TZfrxPreviewForm *APreview)
{
    // Uses the panels' current widths: 100 and 300 give the first panel a fixed width of 320.
    QLabel *first = APreview->StatusPanel(0);
    QLabel *second = APreview->StatusPanel(1);
    first->setFixedWidth((first->width() + second->width()) * 4 / 5);
    second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void ZGetRepName_AB(const QString &AClassName, QString &ARepName)
{
    // Drops the first five characters without checking what they are: "TZFR_AB_1_1" gives
    // "AB_1_1", and a name shorter than five gives an empty string.
    ARepName = AClassName.mid(5);
}

void ZGetRepName_PREP(const QString &AClassName, QString &ARepName)
{
    ARepName = AClassName.mid(5);
}

double ZGetMemoRight(const TZMemo *AMemo)
{
    return AMemo->Left + AMemo->Width;
}

// Bijective base 26, built right to left. For 28, (27 % 26) is 1, giving 'B', then n becomes 1,
// giving 'A', so the result is "AB". The column 16384 gives "XFD".
void ZGetExcelColLetter(qint32 AColNum, QString &AColLetter)
{
    if (AColNum < 1 || AColNum > 16384)
        return;
    QString letters;
    for (qint32 n = AColNum; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    AColLetter = letters;
}

void ZLoad_CharWidths(const QString &AFontName, qint32 AFontSize, bool ABold, bool AItalic, TZCharWidths &AWidths,
                      qint32 &AMaxWidth, qint32 &APixelsPerInch)
{
    const auto fail = [] { throw Exception(QStringLiteral("Ошибка при выполнении процедуры ZLoad_CharWidths!")); };
    // Font metrics need a GUI application; a non-positive size is refused the same way.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || AFontSize <= 0)
        fail();
    // A fixed 96 pixels per inch, whatever the screen, so layouts repeat.
    constexpr int dpi = 96;
    // A 1×1 image serves as the paint device because its resolution can be set: 96 / 0.0254 rounds
    // to 3780 dots per meter, so the widths do not depend on the screen.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    QFont font(AFontName);
    font.setPointSize(AFontSize);
    font.setBold(ABold);
    font.setItalic(AItalic);
    const QFontMetricsF metrics(font, &device);

    // Every 8-bit code is decoded in one string, so index code of the string must match byte code.
    // A decoding that does not yield exactly 256 characters raises rather than shifting the
    // widths.
    QByteArray bytes(256, '\0');
    for (int code = 0; code < 256; ++code)
        bytes[code] = char(code);
    const QString characters = UnicodeFromAnsi(bytes);
    if (characters.size() != 256)
        fail();
    AMaxWidth = 0;
    for (int code = 0; code < 256; ++code) {
        // Widths are rounded to whole pixels. A maximum of 0 means nothing was measured and
        // raises.
        AWidths[code] = qRound(metrics.horizontalAdvance(characters.at(code)));
        AMaxWidth = std::max(AMaxWidth, AWidths[code]);
    }
    if (AMaxWidth == 0)
        fail();
    APixelsPerInch = dpi;
}

void ZWrapText_ByCharWidths(const QByteArray &AText, const QByteArray &ASeparator, const QByteArray &ABreakChars,
                            const TZCharWidths &AWidths, qint32 AWidthLimit, QByteArray &AResult, qint32 &ALineCount)
{
    // Positions are 1-based, as the line and break markers read best so.
    const qsizetype len = AText.size();
    // Maps the 1-based positions used throughout onto AText's 0-based bytes.
    const auto at = [&](qsizetype p) { return AText.at(p - 1); };
    const auto width = [&](char c) { return AWidths[quint8(c)]; };
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    const auto isBreak = [&](char c) { return ABreakChars.contains(c); };
    const auto isSeparatorAt = [&](qsizetype p) {
        return !ASeparator.isEmpty()
               && AText.mid(p - 1, ASeparator.size()).compare(ASeparator, Qt::CaseInsensitive) == 0;
    };

    AResult.clear();
    ALineCount = 1;
    qint64 w = 0;
    qsizetype lineStart = 1;
    qsizetype lastBreak = 0;
    char quote = 0;
    bool separatorMet = false;
    qsizetype p = 1;
    while (p <= len) {
        const char c = at(p);
        // A separator counts only outside quotes. It is compared ignoring ASCII case and forces a
        // line end however short the line is.
        if (!ASeparator.isEmpty() && c == ASeparator.at(0) && !quote && isSeparatorAt(p)) {
            separatorMet = true;
            // Lands p on the separator's last byte, so the line just cut ends with the separator
            // and the ++p below steps past it.
            p += ASeparator.size() - 1;
            lastBreak = p;
            ++ALineCount;
        } else {
            if (isBreak(c) && !quote)
                lastBreak = p;
            // Only the quote that opened a passage closes it; the other kind inside it is plain
            // text.
            if (isQuote(c)) {
                if (quote == c)
                    quote = 0;
                else if (!quote)
                    quote = c;
            }
        }
        ++p;
        // The last character's width is never added, so it can never cause a cut.
        if (p > len)
            break;
        w += width(c);
        // A cut needs a break point after the line's start, so a word wider than the limit stays
        // whole. Inside quotes no cut happens; the pending cut waits until the closing quote.
        if (!quote && (separatorMet || (w > AWidthLimit && lastBreak > lineStart))) {
            // The characters after the break move to the next line.
            w = 0;
            // The width restarts with the characters already scanned past the break, as they open
            // the next line.
            for (qsizetype k = lastBreak + 1; k < p; ++k)
                w += width(at(k));
            AResult += AText.mid(lineStart - 1, lastBreak - lineStart + 1);
            // Break characters and line ends right after the cut are stepped over, so they add no
            // width and are not taken as the next break point.
            if (!isQuote(c))
                while (p <= len && (isBreak(at(p)) || at(p) == '\r' || at(p) == '\n'))
                    ++p;
            // Example with widths 1, limit 3, break " " and separator "|": in "ab cde" the cut
            // comes at "c" with w = 4. "ab " is appended, two characters remain, so "|" is added;
            // the result is "ab |cde" with 2 lines. For "ab cd" only one character remains, so no
            // separator is added and the count stays 1.
            if (!separatorMet && len - p + 1 >= 2) {
                AResult += ASeparator;
                ++ALineCount;
            }
            // lastBreak equals lineStart after this, so no further cut can happen until a new
            // break character is met.
            lastBreak = lastBreak + 1;
            lineStart = lastBreak;
            separatorMet = false;
        }
    }
    if (lineStart <= len)
        AResult += AText.mid(lineStart - 1);
}

// --- the export body -----------------------------------------------------

TZShowModalHook ZSetShowModalHook(TZShowModalHook AHook)
{
    // Returns the previous hook so a test can restore it; an empty hook returns to plain exec().
    return std::exchange(State().ShowModal, std::move(AHook));
}

int ZShowPreviewModal(TZfrxPreviewForm &APreview)
{
    // The hook's result is returned in place of the dialog's.
    if (State().ShowModal)
        return State().ShowModal(APreview);
    return APreview.exec();
}

void ZSetShowModal_F7_2016(TZShowModal_F7_2016 ABody)
{
    State().ShowModal_F7_2016 = std::move(ABody);
}

namespace {

// Gives the client's window back however the export ends.
class TAppHandleBinding
{
public:
    explicit TAppHandleBinding(QWidget *AAppHandle) { ZBindAppHandle(AAppHandle); }
    // Runs on return and on exceptions alike; being declared before TExportObjects in
    // ZShowModal_Rep, it unbinds only after the objects are freed.
    ~TAppHandleBinding() { ZUnbindAppHandle(); }
    TAppHandleBinding(const TAppHandleBinding &) = delete;
    TAppHandleBinding &operator=(const TAppHandleBinding &) = delete;
};

// What one export creates, freed in the order report class, resource
// module, preview, also when something raised.
struct TExportObjects
{
    std::unique_ptr<TZFR_Custom> Report;
    std::unique_ptr<TdmResource> Resource;
    std::unique_ptr<TZfrxPreviewForm> Preview;

    TExportObjects() = default;
    TExportObjects(const TExportObjects &) = delete;
    TExportObjects &operator=(const TExportObjects &) = delete;
    // The explicit resets set the order; members would otherwise be destroyed as preview,
    // resource, report. The preview first drops the pages it was given, because they belong to the
    // report freed next. Clearing State().Resource keeps ZResourceModule from returning the freed
    // module.
    ~TExportObjects()
    {
        // The preview goes last but must not keep the report's pages.
        if (Preview)
            Preview->SetPreparedPages(nullptr);
        Report.reset();
        Resource.reset();
        State().Resource = nullptr;
        Preview.reset();
    }
};

void InitPreview(TZfrxPreviewForm &APreview, TZFR_Custom &AReport, const TdmResource &AResource)
{
    // The closures hold this raw pointer and are valid only while the report class lives. The Word
    // and Excel procs are set only for the matching export type and are passed empty otherwise.
    TZFR_Custom *report = &AReport;
    const TZExportType exportType = report->ExportType();
    TZAutomationProc toWord;
    TZAutomationProc toExcel;
    TZLoadToMiacProc toMedStat;
    if (exportType == etWord)
        toWord = [report](const QVariant &app) { return report->RunWordLoad(app); };
    if (exportType == etExcel)
        toExcel = [report](const QVariant &app) { return report->RunExcelLoad(app); };
    if (report->HasMedStat())
        toMedStat = [report] { return report->LoadToMedStat(); };
    APreview.Init(exportType, AResource.ImageList_Preview, toWord, toExcel, toMedStat);
}

void ShowModal_Fixed(QWidget *AAppHandle, ZRepIntf::TZRepObject *AZRep, const QString &AClassName,
                     const QString &AReportName, int AUse = puNone)
{
    // The by-reference capture holds because ZShowModal_Rep calls the chooser before it returns.
    ZShowModal_Rep(
        AAppHandle, AZRep,
        [&] {
            return TZReportChoice{AClassName, AReportName};
        },
        AUse);
}

} // namespace

void ZShowModal_Rep(QWidget *AAppHandle, ZRepIntf::TZRepObject *AZRep, const std::function<TZReportChoice()> &AChoose,
                    int AUse)
{
    // Binding comes first so ZAppHandle is set while everything below runs. The resource module is
    // published before AChoose and the report class run, so both can reach it.
    TAppHandleBinding binding(AAppHandle);
    TExportObjects objects;
    objects.Resource = std::make_unique<TdmResource>();
    State().Resource = objects.Resource.get();

    const TZReportChoice choice = AChoose();
    objects.Report = ZCreateReportClass(choice.ClassName, AAppHandle, choice.ReportName);
    TZFR_Custom &report = *objects.Report;
    // A missing template ends the export after showing the refusal; the destructors still free
    // what was created.
    if (!report.IsTemplateFound()) {
        ZShowReportResult(ZAppHandle(), report.TakeRefusal());
        return;
    }
    report.LoadObject(AZRep);
    if (const TZResult parts = report.LoadParts(); !parts) {
        ZShowReportResult(ZAppHandle(), parts);
        return;
    }

    // The preview is parented to the bound window, which is null when the client passed none.
    objects.Preview = std::make_unique<TZfrxPreviewForm>(ZAppHandle());
    TZfrxPreviewForm &preview = *objects.Preview;
    // Reports that name no caption keep the preview's own: a window without
    // a title shows the program's file name instead.
    if (const QString caption = report.GetPreviewCaption(); !caption.isEmpty())
        preview.setWindowTitle(caption);
    if (AUse & puProgress)
        report.Load_PreviewFormHandle(&preview);
    if (AUse & puStatusBar)
        ZAdjustPreviewStatusBar(&preview);

    // Pages are prepared before the preview is given them; the modal result is not used.
    report.PrepareReport();
    preview.SetPreparedPages(&report.Report()->PreparedPages());
    InitPreview(preview, report, *objects.Resource);
    ZShowPreviewModal(preview);
}

void ZShowModal_Rep_AB(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep, const QString &AClassName)
{
    QString name;
    ZGetRepName_AB(AClassName, name);
    // Analytic-block reports get progress reporting and the status bar layout; the preparation
    // ones below get neither.
    ShowModal_Fixed(AAppHandle, AZRep, AClassName, name, puProgress | puStatusBar);
}

void ZShowModal_Rep_PREP(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep, const QString &AClassName)
{
    QString name;
    ZGetRepName_PREP(AClassName, name);
    ShowModal_Fixed(AAppHandle, AZRep, AClassName, name);
}

// --- exports -------------------------------------------------------------

void ShowModal_Rep_FR_F7(QWidget *AAppHandle, ZRepIntf::TZRep_F7 *AZRep)
{
    ZShowModal_Rep(
        AAppHandle, AZRep,
        [AZRep] {
            // The class is fixed and only the template name follows IsForm_2012, while F35 below
            // does the reverse.
            return TZReportChoice{QStringLiteral("TZFR_F7"),
                                  AZRep->IsForm_2012() ? QStringLiteral("F7_NEW") : QStringLiteral("F7")};
        },
        puNone);
}

void ShowModal_Rep_FR_F35(QWidget *AAppHandle, ZRepIntf::TZRep_F35 *AZRep)
{
    ZShowModal_Rep(
        AAppHandle, AZRep,
        [AZRep] {
            return TZReportChoice{AZRep->IsForm_2012() ? QStringLiteral("TZFR_F35_NEW") : QStringLiteral("TZFR_F35"),
                                  QStringLiteral("F35")};
        },
        puNone);
}

void ShowModal_Rep_FR_F7_2016(QWidget *AAppHandle, ZRepIntf::TZRep_F7 *AZRep_F7, ZRepIntf::TZRep_F35 *AZRep_F35,
                              ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo)
{
    // Raises unless the form's unit installed a body with ZSetShowModal_F7_2016.
    if (!State().ShowModal_F7_2016)
        throw EZRuntimeError(QStringLiteral("В библиотеке отчетов нет отчета TZFR_F7_2016!"));
    State().ShowModal_F7_2016(AAppHandle, AZRep_F7, AZRep_F35, ASuppInfo);
}

void ShowModal_Rep_FR_EI(QWidget *AAppHandle, ZRepIntf::TZRep_EI *AZRep)
{
    ShowModal_Fixed(AAppHandle, AZRep, QStringLiteral("TZFR_EI"), QStringLiteral("EI"));
}

void ShowModal_Rep_FR_RT(QWidget *AAppHandle, ZRepIntf::TZRep_RT *AZRep)
{
    ShowModal_Fixed(AAppHandle, AZRep, QStringLiteral("TZFR_RT"), QStringLiteral("RT"));
}

void ShowModal_Rep_FR_QL(QWidget *AAppHandle, ZRepIntf::TZRep_QL *AZRep)
{
    ShowModal_Fixed(AAppHandle, AZRep, QStringLiteral("TZFR_QL"), QStringLiteral("QL"), puProgress | puStatusBar);
}

// The 5_ and 6_ exports below share a class. Because ZGetRepName_AB derives the report name from
// the class name, both run the same report; for example "TZFR_AB_56_1" gives "AB_56_1".
#define VMREP_AB_EXPORT(suffix, className)                                                                             \
    void ShowModal_Rep_FR_AB_##suffix(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep)                                  \
    {                                                                                                                  \
        ZShowModal_Rep_AB(AAppHandle, AZRep, QStringLiteral(className));                                               \
    }

VMREP_AB_EXPORT(1_1, "TZFR_AB_1_1")
VMREP_AB_EXPORT(1_2, "TZFR_AB_1_2")
VMREP_AB_EXPORT(1_3, "TZFR_AB_1_3")
VMREP_AB_EXPORT(1_4, "TZFR_AB_1_4")
VMREP_AB_EXPORT(1_5, "TZFR_AB_1_5")
VMREP_AB_EXPORT(1_6, "TZFR_AB_1_6")
VMREP_AB_EXPORT(3_1, "TZFR_AB_3_1")
VMREP_AB_EXPORT(3_2, "TZFR_AB_3_2")
VMREP_AB_EXPORT(3_3, "TZFR_AB_3_3")
VMREP_AB_EXPORT(5_1, "TZFR_AB_56_1")
VMREP_AB_EXPORT(6_1, "TZFR_AB_56_1")
VMREP_AB_EXPORT(5_2_T, "TZFR_AB_56_2_T")
VMREP_AB_EXPORT(6_2_T, "TZFR_AB_56_2_T")
VMREP_AB_EXPORT(5_2_L, "TZFR_AB_56_2_L")
VMREP_AB_EXPORT(6_2_L, "TZFR_AB_56_2_L")
VMREP_AB_EXPORT(5_3_L, "TZFR_AB_56_3_L")
VMREP_AB_EXPORT(6_3_L, "TZFR_AB_56_3_L")

#undef VMREP_AB_EXPORT

void ShowModal_Rep_FR_PREP_1(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep)
{
    ZShowModal_Rep_PREP(AAppHandle, AZRep, QStringLiteral("TZFR_PREP_1"));
}

void ShowModal_Rep_FR_PREP_2(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep)
{
    ZShowModal_Rep_PREP(AAppHandle, AZRep, QStringLiteral("TZFR_PREP_2"));
}

void ShowModal_Rep_FR_OW(QWidget *AAppHandle, ZRepIntf::TZRep_OW *AZRep)
{
    // Progress is reported, but the status panels keep their layout.
    ShowModal_Fixed(AAppHandle, AZRep, QStringLiteral("TZFR_OW"), QStringLiteral("OW"), puProgress);
}

void ShowModal_Rep_FR_RK(QWidget *AAppHandle, ZRepIntf::TZRep_RK *AZRep)
{
    ShowModal_Fixed(AAppHandle, AZRep, QStringLiteral("TZFR_RK"), QStringLiteral("RK"));
}
