#pragma once
// The server's calculations behind the report-choice dialog: forms No. 7
// and No. 35, the rates table and the patients counted in one cell of a
// form. The service builds the arguments, calls the server, reads the
// answers and deciphers the tables; the dialog shows what it returns.
#include "platform/core/TZResult.h"
#include "queries_reports/TZCustomRep.h"
#include <QString>
#include <QVariant>
#include <QtGlobal>

class IAppServer;
class TZSession;

// What the user chose in the dialog.
struct TZRepCalcParams
{
    qint32 Year = 0;
    qint32 Terr = 0;
    QVariant Areas;  // district codes, or null for all
    QVariant ObsOrg; // observing institutions, or null for all
    bool ObsIgnore = false;
    // A period instead of the year, its first and last day.
    bool IsPeriod = false;
    qint32 PeriodBeg = 0;
    qint32 PeriodEnd = 0;
    bool IsForm_2012 = false;
    bool SysPopData = false;
    bool IsForm_2016 = false;
};

// One cell of a form, numbered as the server counts.
struct TZRepCell
{
    bool IsF7 = false;
    qint32 TableNum = 0;
    qint32 ColNum = 0;
    qint32 RowNum = 0;
};

// What the server made of a cell: it filled the working list itself, found
// nobody, failed, sent the patients' codes, or refused with its text.
struct TZRepCellAnswer
{
    enum TKind { caListFilled, caNotFound, caFailed, caCodes, caRefused };
    TKind Kind = caRefused;
    QString Codes; // deciphered, for caCodes
    QString Text;  // the server's, for caRefused
};

class TZRepCalcService
{
public:
    TZRepCalcService(IAppServer *AServer, TZSession &ASession);

    // The calculations raise EZRuntimeError with the server's text when it
    // refuses, EZRuntimeError_VmSrTerminate when the session has ended. A
    // done calculation's text (the rows it left out, the rates left blank
    // for want of population) comes back as a warning beside the tables.
    TZValueResult<TZF7_Inall_> CalcF7(const TZRepCalcParams &AParams) const;
    TZValueResult<TZF35_Inall_> CalcF35(const TZRepCalcParams &AParams) const;
    TZValueResult<TZRT_Inall_> CalcRT(const TZRepCalcParams &AParams) const;
    TZRepCellAnswer QueryCell(const TZRepCalcParams &AParams, const TZRepCell &ACell) const;

private:
    QVariantList CommonArgs(const TZRepCalcParams &AParams) const;
    qint32 Invoke(qint32 ADispId, QVariantList &AArgs) const;
    // The text of a done calculation.
    QString Calc(qint32 ADispId, QVariantList &AArgs) const;
    bool IsEncryption() const;

    IAppServer *FServer;
    TZSession &FSession;
};
