#pragma once
// The library's face to the client: the exported entry points, the module
// state of one export (program and templates folders, the client's
// application window, the resource module) and the small helpers that the
// report classes share.
//
// The client loads the library for one report, calls Load_VelmoraPath with
// its own folder and Load_ClientServices with its services, then one
// ShowModal_Rep_FR_ export with its application
// window and its report object, and unloads the library when the export
// returns or raises. Every export runs one body: bind the window, create the
// resource module, ask the report object what the template choice needs,
// create the report class, Load it (which drives the report object), create
// the preview, prepare the pages, show the preview modally, then free the
// report class, the resource module and the preview in this order (also when
// something raised, the exception then passing on to the client) and give
// the window back.
#include "reports_library/ZRepIntf.h"
#include "reports_library/ZRepTemplates.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QWidget;
class TZMemo;
class TZfrxPreviewForm;
class TdmResource;

#define VMREP_EXPORT extern "C" __attribute__((visibility("default")))

// Exports. Strings and objects cross the boundary as the two modules' common
// C++ types; the calling convention is the platform's C one.
VMREP_EXPORT void Load_VelmoraPath(const QString &APath);
// The library's exception handler, message sink and document opener become
// the client's; an empty service leaves the library's own default. A library
// linked into the program itself shares its code and keeps it as it is.
VMREP_EXPORT void Load_ClientServices(const ZRepIntf::TZClientServices &AServices);
VMREP_EXPORT void ShowModal_Rep_FR_F7(QWidget *AAppHandle, ZRepIntf::TZRep_F7 *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_F35(QWidget *AAppHandle, ZRepIntf::TZRep_F35 *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_F7_2016(QWidget *AAppHandle, ZRepIntf::TZRep_F7 *AZRep_F7,
                                           ZRepIntf::TZRep_F35 *AZRep_F35, ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo);
VMREP_EXPORT void ShowModal_Rep_FR_EI(QWidget *AAppHandle, ZRepIntf::TZRep_EI *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_RT(QWidget *AAppHandle, ZRepIntf::TZRep_RT *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_QL(QWidget *AAppHandle, ZRepIntf::TZRep_QL *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_1(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_2(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_3(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_4(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_5(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_1_6(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_3_1(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_3_2(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_3_3(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_5_1(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_6_1(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_5_2_T(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_6_2_T(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_5_2_L(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_6_2_L(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_5_3_L(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_AB_6_3_L(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_PREP_1(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_PREP_2(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_OW(QWidget *AAppHandle, ZRepIntf::TZRep_OW *AZRep);
VMREP_EXPORT void ShowModal_Rep_FR_RK(QWidget *AAppHandle, ZRepIntf::TZRep_RK *AZRep);

// Module state.
QString ZProgramPath();
QString ZTemplatesPath();
// The client's application window while an export runs, else nullptr; the
// preview and the library's message boxes belong to it.
QWidget *ZAppHandle();
// The resource module of the running export, else nullptr.
TdmResource *ZResourceModule();

void ZBindAppHandle(QWidget *AAppHandle);
void ZUnbindAppHandle();

// Status panel 0 takes four fifths of both panels' width; panel 1 is
// right-aligned.
void ZAdjustPreviewStatusBar(TZfrxPreviewForm *APreview);
// A report class name without its "TZFR_".
void ZGetRepName_AB(const QString &AClassName, QString &ARepName);
void ZGetRepName_PREP(const QString &AClassName, QString &ARepName);
// Right edge of a template memo.
double ZGetMemoRight(const TZMemo *AMemo);
// Letters of a worksheet column (1 "A", 26 "Z", 27 "AA", ...); a number
// outside the sheet's 16384 columns leaves AColLetter unchanged.
void ZGetExcelColLetter(qint32 AColNum, QString &AColLetter);

// Widths in pixels of the 256 characters of the 8-bit code page.
using TZCharWidths = std::array<qint32, 256>;
// Widths of a font at 96 pixels per inch; raises "Ошибка при выполнении
// процедуры ZLoad_CharWidths!" when the widths cannot be measured.
void ZLoad_CharWidths(const QString &AFontName, qint32 AFontSize, bool ABold, bool AItalic, TZCharWidths &AWidths,
                      qint32 &AMaxWidth, qint32 &APixelsPerInch);
// Wraps 8-bit text into lines no wider than AWidthLimit where it can: a line
// ends at a break character (never inside a word or inside a quoted
// passage), and always after ASeparator standing in the text; lines are
// joined by ASeparator.
void ZWrapText_ByCharWidths(const QByteArray &AText, const QByteArray &ASeparator, const QByteArray &ABreakChars,
                            const TZCharWidths &AWidths, qint32 AWidthLimit, QByteArray &AResult, qint32 &ALineCount);

// How the preview is shown modally; tests replace it. Returns the previous.
using TZShowModalHook = std::function<int(TZfrxPreviewForm &APreview)>;
TZShowModalHook ZSetShowModalHook(TZShowModalHook AHook);

// Shows a preview modally as every export does (the test hook included).
int ZShowPreviewModal(TZfrxPreviewForm &APreview);

// The body of the combined form No. 7 of 2016, installed by its unit.
using TZShowModal_F7_2016 =
    std::function<void(QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *)>;
void ZSetShowModal_F7_2016(TZShowModal_F7_2016 ABody);

// The body of every export but the combined form No. 7 of 2016: AChoose
// asks the report object what the template choice needs once the window is
// bound and the resource module created, and names the report class and the
// report (template) name. AUse tells what the preview does for the class.
enum TZPreviewUse {
    puNone = 0,
    puProgress = 1,  // the class reports the progress of its Excel load to the preview
    puStatusBar = 2, // the status panels are laid out for that progress
};
struct TZReportChoice
{
    QString ClassName;
    QString ReportName;
};
void ZShowModal_Rep(QWidget *AAppHandle, ZRepIntf::TZRepObject *AZRep, const std::function<TZReportChoice()> &AChoose,
                    int AUse);

// The common body of the analytic-block and of the preparation exports.
void ZShowModal_Rep_AB(QWidget *AAppHandle, ZRepIntf::TZRep_AB *AZRep, const QString &AClassName);
void ZShowModal_Rep_PREP(QWidget *AAppHandle, ZRepIntf::TZRep_Prep *AZRep, const QString &AClassName);
