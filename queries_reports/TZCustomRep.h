#pragma once
// What the statistical report objects share: the holders of the server's
// results, the cursor over the lines of a report template (lines with one
// block number form a block), the formatting of values and the parameters
// the library asks for before it chooses a template.
#include "foundation/TZLVocItemData.h"
#include "queries_reports/ZDLLF.h"
#include "reports_library/ZRepIntf.h"
#include "session/ZCommType.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

class TZLVocItem;
class TZLVocRTmp;
class TZRTmp;
class TZRepInfo;

// Server results of one run, filled by the report dialog (numeric arrays).
struct TZF7_Inall_
{
    QVariant Inall_RTmp; // [template line code, column 0..19]
    QVariant Inall_2100; // table 2010 [1..7]; older edition: by the sex codes 1 and 2
};

struct TZF35_Inall_
{
    QVariant Inall_RTmp; // [template line code, part 1..3, column 4..]
    QVariant Inall_2110; // [1..8]
    QVariant Inall_2120; // [1..7]
    QVariant Inall_2210; // [1..6]
    QVariant Inall_2310; // [1..9]
};

struct TZRT_Inall_
{
    QVariant Inall_RTmp_Crude; // [template line code, column 0..18], rates
    QVariant Inall_RTmp_Stand; // [template line code, 0 rate, 1 its error]
};

// An element of a result array as a number. A missing element, a value
// that is not a numeric array or indexes outside its bounds raise
// EZRuntimeError.
double ZInallValue(const QVariant &AArray, std::initializer_list<qint32> AIndexes);
// A whole number as decimal text.
QString ZInallIntText(const QVariant &AArray, std::initializer_list<qint32> AIndexes);
// A rate with one decimal digit and the program's decimal comma.
QString ZRateText(double AValue);

// The parameters the library asks forms No. 7 and No. 35 for: the options,
// the year text (for a period only when it is exactly one calendar year)
// and the first and last day.
void ZGetRepParams(const TZRepInfo &ARepInfo, TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate,
                   QString &AEndDate);

class TZCustomRep
{
public:
    TZCustomRep(TZRepInfo *AZRepInfo, TZRTmp *AZRTmp) : FZRepInfo(AZRepInfo), FZRTmp(AZRTmp) {}
    TZCustomRep(const TZCustomRep &) = delete;
    TZCustomRep &operator=(const TZCustomRep &) = delete;

protected:
    // The line list to walk (number 0 and up), cursor at its first line;
    // none (an empty walk) when the template lacks it.
    void StartList(int ANumber);
    bool HasLine() const { return FCurrItem != nullptr; }
    // Block number of the next line.
    qint16 NextBlock() const;
    // Makes the next line current (FData, FInfo, FNoCalc) and advances.
    void TakeLine();
    // The current line is the list's last one.
    bool IsLastTaken() const { return FTakenItem && FTakenItem == FLastItem; }
    // Takes the lines of the next block one after the other, at most
    // AMaxLines, and fills each through AFill with its place (from 1) in the
    // block; returns how many it took. There must be a line.
    qint32 TakeBlock(int AMaxLines, const std::function<void(int ALine)> &AFill);
    // Texts of the current line.
    QString LineText() const;
    QString LineTop() const;
    QString LineSexID() const;
    QString LineMKB_9() const;
    QString LineMKB_10() const;
    qint32 LineCD() const;

    TZRepInfo *FZRepInfo;
    TZRTmp *FZRTmp;
    TZLVocRTmp *FZLVocRTmp = nullptr;
    TZLVocItem *FCurrItem = nullptr;
    const TZLVocItemData *FData = nullptr;
    const TZLVocRTmpItemInfo *FInfo = nullptr;
    bool FNoCalc = false;
    qint16 FCurrBlock = 0;
    TZLVocItem *FLastItem = nullptr;

private:
    TZLVocItem *FTakenItem = nullptr;
};

// Forms No. 7 and No. 35 answer the library's questions about their
// edition, title data and parameters from the report parameters.
template <class TMirror, class TQROBJ>
class TZRep_Form : public TZRep_Custom<TMirror, TQROBJ>, public TZCustomRep
{
public:
    bool IsForm_2012() override;
    bool Get_IsForm_2016() override;
    void Get_SuppInfo(qint32 &AYear, QString &AMedStatCdAsStr) override;
    void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate, QString &AEndDate) override;
    void Get_RepState(TZRepStateSet ARepStateSet) override { FRepStateSet = ARepStateSet; }

protected:
    TZRep_Form(TZRepInfo *AZRepInfo, TZRTmp *AZRTmp) : TZCustomRep(AZRepInfo, AZRTmp) {}

    TZRepStateSet FRepStateSet;
};

// The title data of form No. 7 of 2016, taken from the system settings
// when the report dialog is created.
class TZRep_SuppInfo_SysInfo : public ZRepIntf::TZRep_SuppInfo_SysInfo
{
public:
    TZRep_SuppInfo_SysInfo(const QString &AF7_OrgName, const QString &AF7_Address, const QString &AF7_KodOKPO);
    virtual ~TZRep_SuppInfo_SysInfo() = default;
    void Get_Params(QString &AF7_OrgName, QString &AF7_Address, QString &AF7_KodOKPO) override;

private:
    QString FOrgName;
    QString FAddress;
    QString FKodOKPO;
};
