/*
 * Reads values out of the server's result arrays and formats them, fills the report parameters the
 * library asks for, and walks the lines of a report template for the report objects. ZInallValue
 * locates an element of a multi-dimensional numeric array from its indexes, and every mismatch
 * raises the same reading error. TZCustomRep keeps a cursor over one line list: StartList
 * positions it, TakeLine and TakeBlock advance it and load the current line's data and info, which
 * the Line accessors read. The form template forwards the library's questions to the report
 * information and is instantiated for forms No. 7 and No. 35.
 */
#include "queries_reports/TZCustomRep.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/TZLVoc.h"
#include "foundation/TZRTmp.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include "queries_reports/ZRepInfo.h"
#include "reports_library/TZQROBJ_F35.h"
#include "reports_library/TZQROBJ_F7.h"
#include <QDate>
#include <cmath>

namespace {

// Every failure to read a result array ends in this one error, whatever the cause.
[[noreturn]] void RaiseMissing()
{
    throw EZRuntimeError(QStringLiteral("Ошибка при чтении результата расчета отчета!"));
}

} // namespace

double ZInallValue(const QVariant &AArray, std::initializer_list<qint32> AIndexes)
{
    // Only a TZVarArray held in the variant is read; any other type, an empty variant included, is
    // a reading error.
    if (AArray.metaType() != QMetaType::fromType<TZVarArray>())
        RaiseMissing();
    const TZVarArray &a = *static_cast<const TZVarArray *>(AArray.constData());
    // The number of indexes must equal the array's number of dimensions.
    if (!a.IsConsistent() || a.Bounds.size() != qsizetype(AIndexes.size()))
        RaiseMissing();
    qint64 offset = 0;
    int d = 0;
    for (qint32 index : AIndexes) {
        const auto &[low, high] = a.Bounds.at(d++);
        if (index < low || index > high)
            RaiseMissing();
        // Row-major offset: with bounds 10..12 and 0..19, the indexes (11, 5) give (11-10)*20 + 5
        // = 25.
        offset = offset * (qint64(high) - low + 1) + (index - low);
    }
    const std::optional<double> value = a.ValueAt(offset);
    // ValueAt gives nothing for an element without a number, which is also a reading error.
    if (!value)
        RaiseMissing();
    return *value;
}

QString ZInallIntText(const QVariant &AArray, std::initializer_list<qint32> AIndexes)
{
    // The cast truncates the double toward zero before printing.
    return QString::number(qint64(ZInallValue(AArray, AIndexes)));
}

QString ZRateText(double AValue)
{
    // A non-finite rate prints as an empty cell; otherwise 12.36 becomes "12,4".
    if (!std::isfinite(AValue))
        return QString();
    return QString::number(AValue, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

void ZGetRepParams(const TZRepInfo &ARepInfo, TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate,
                   QString &AEndDate)
{
    ARepOptSet = ARepInfo.Get_RepOptSet();
    if (ARepInfo.Get_IsPeriod()) {
        const QDate beg = ZSDateToDate(ARepInfo.Period_Beg());
        const QDate end = ZSDateToDate(ARepInfo.Period_End());
        // Only a period from January 1 to December 31 of one year yields a year text; any other
        // period leaves it empty while the begin and end texts are still filled.
        const bool wholeYear =
            beg.year() == end.year() && beg == QDate(beg.year(), 1, 1) && end == QDate(end.year(), 12, 31);
        AYear = wholeYear ? QString::number(beg.year()) : QString();
        ABegDate = ARepInfo.GetStr_Period_Beg();
        AEndDate = ARepInfo.GetStr_Period_End();
        return;
    }
    // Without a period the whole year is reported, so the first and last day are built from the
    // year text.
    AYear = ARepInfo.GetStr_Year();
    ABegDate = QStringLiteral("01.01.") + AYear;
    AEndDate = QStringLiteral("31.12.") + AYear;
}

// --- the line cursor ----------------------------------------------------------

void TZCustomRep::StartList(int ANumber)
{
    // No template, or a list number past the template's lists, gives an empty walk.
    FZLVocRTmp = FZRTmp && ANumber < FZRTmp->ZLVocs().size() ? FZRTmp->ZLVocs().at(ANumber) : nullptr;
    FCurrItem = FZLVocRTmp && !FZLVocRTmp->IsEmpty() ? FZLVocRTmp->GetFirstItem() : nullptr;
    // FLastItem lets IsLastTaken tell when the line just taken ends the list.
    FLastItem = FCurrItem ? FZLVocRTmp->GetLastItem() : nullptr;
    FTakenItem = nullptr;
    FData = nullptr;
    FInfo = nullptr;
}

qint16 TZCustomRep::NextBlock() const
{
    return TZLVocRTmp::GetBlockNumber(FCurrItem);
}

void TZCustomRep::TakeLine()
{
    FTakenItem = FCurrItem;
    // FData, FInfo and FNoCalc describe the line just taken while FCurrItem moves on; a current
    // line must exist.
    FData = FCurrItem->Data();
    FInfo = ZRTmpInfo(FData);
    FNoCalc = FInfo && FInfo->NoCalc != 0;
    FCurrItem = FZLVocRTmp->GetNext(FCurrItem);
}

qint32 TZCustomRep::TakeBlock(int AMaxLines, const std::function<void(int ALine)> &AFill)
{
    FCurrBlock = NextBlock();
    qint32 count = 0;
    while (count < AMaxLines) {
        TakeLine();
        AFill(++count);
        if (!HasLine() || NextBlock() != FCurrBlock)
            break;
    }
    return count;
}

QString TZCustomRep::LineText() const
{
    return UnicodeFromAnsi(FData->Text);
}

QString TZCustomRep::LineTop() const
{
    return FInfo ? UnicodeFromAnsi(FInfo->Top) : QString();
}

QString TZCustomRep::LineSexID() const
{
    // A one-character text of the character 0 stands for no sex.
    if (!FInfo || FInfo->SexID == QByteArray(1, '\0'))
        return QString();
    return UnicodeFromAnsi(FInfo->SexID);
}

QString TZCustomRep::LineMKB_9() const
{
    return FInfo ? UnicodeFromAnsi(FInfo->MKB_9) : QString();
}

QString TZCustomRep::LineMKB_10() const
{
    return FInfo ? UnicodeFromAnsi(FInfo->MKB_10) : QString();
}

qint32 TZCustomRep::LineCD() const
{
    return FData->CD;
}

// --- title data ------------------------------------------------------------------

TZRep_SuppInfo_SysInfo::TZRep_SuppInfo_SysInfo(const QString &AF7_OrgName, const QString &AF7_Address,
                                               const QString &AF7_KodOKPO)
    : FOrgName(AF7_OrgName), FAddress(AF7_Address), FKodOKPO(AF7_KodOKPO)
{}

void TZRep_SuppInfo_SysInfo::Get_Params(QString &AF7_OrgName, QString &AF7_Address, QString &AF7_KodOKPO)
{
    AF7_OrgName = FOrgName;
    AF7_Address = FAddress;
    AF7_KodOKPO = FKodOKPO;
}

template <class TMirror, class TQROBJ>
bool TZRep_Form<TMirror, TQROBJ>::IsForm_2012()
{
    return FZRepInfo->Get_IsForm_2012();
}

template <class TMirror, class TQROBJ>
bool TZRep_Form<TMirror, TQROBJ>::Get_IsForm_2016()
{
    return FZRepInfo->Get_IsForm_2016();
}

template <class TMirror, class TQROBJ>
void TZRep_Form<TMirror, TQROBJ>::Get_SuppInfo(qint32 &AYear, QString &AMedStatCdAsStr)
{
    FZRepInfo->Get_SuppInfo(AYear, AMedStatCdAsStr);
}

template <class TMirror, class TQROBJ>
void TZRep_Form<TMirror, TQROBJ>::Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate,
                                             QString &AEndDate)
{
    ZGetRepParams(*FZRepInfo, ARepOptSet, AYear, ABegDate, AEndDate);
}

// Explicit instantiations supply the member definitions above for the two forms, since they are
// defined in this source file and not in the header.
template class TZRep_Form<ZRepIntf::TZRep_F7, TZQROBJ_F7>;
template class TZRep_Form<ZRepIntf::TZRep_F35, TZQROBJ_F35>;
