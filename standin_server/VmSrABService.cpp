#include "standin_server/VmSrABService.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include <QStringList>
#include <QtEndian>

namespace {

constexpr int MaxCodes = 1000;
constexpr int MaxColumn = 40;
const QList<qint32> Kinds = {8, 9, 10, 11, 12, 13, 18, 19, 20, 23, 24, 25, 26, 27, 28};

// Codes of a criterion: Null for none, else an array of integers.
bool ReadCodes(const QVariant &AValue, QList<qint32> &ACodes)
{
    ACodes.clear();
    if (!AValue.isValid() || AValue.isNull())
        return true;
    if (AValue.metaType() == QMetaType::fromType<TZVarArray>()) {
        const TZVarArray array = AValue.value<TZVarArray>();
        return array.ElemCount() <= MaxCodes && array.ToIntegers(ACodes);
    }
    if (AValue.metaType() != QMetaType::fromType<QVariantList>() || AValue.toList().size() > MaxCodes)
        return false;
    for (const QVariant &item : AValue.toList()) {
        bool ok = false;
        ACodes << item.toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// A period of days [not, first, last]; a null period leaves the bounds.
bool ReadPeriod(const QVariant &AValue, qint32 &ABeg, qint32 &AEnd)
{
    if (!AValue.isValid() || AValue.isNull())
        return true;
    const QVariantList list = AValue.toList();
    if (AValue.metaType() != QMetaType::fromType<QVariantList>() || list.size() != 3)
        return false;
    bool okBeg = false;
    bool okEnd = false;
    ABeg = list[1].toInt(&okBeg);
    AEnd = list[2].toInt(&okEnd);
    return okBeg && okEnd && ABeg <= AEnd;
}

// A two-dimensional result array [0..rows-1, 0..columns-1], zeros.
class TResult
{
public:
    TResult(TZVarArray::TElemType AType, int ARows, int AColumns) : FColumns(AColumns)
    {
        FArray.ElemType = AType;
        FArray.Bounds = {{0, ARows - 1}, {0, AColumns - 1}};
        FArray.Data = QByteArray(qsizetype(ARows) * AColumns * FArray.ElemSize(), '\0');
    }
    void Set(int ARow, int AColumn, double AValue)
    {
        if (AColumn >= FColumns)
            return;
        char *p = FArray.Data.data() + (qsizetype(ARow) * FColumns + AColumn) * FArray.ElemSize();
        if (FArray.ElemType == TZVarArray::varDouble)
            qToLittleEndian<double>(AValue, p);
        else
            qToLittleEndian<qint32>(qint32(AValue), p);
    }
    QVariant Variant() const { return QVariant::fromValue(FArray); }

private:
    int FColumns;
    TZVarArray FArray;
};

QString InList(const QString &AColumn, const QList<qint32> &ACodes)
{
    QStringList texts;
    for (qint32 code : ACodes)
        texts << QString::number(code);
    return ACodes.isEmpty() ? QStringLiteral("1") : QStringLiteral("%1 IN (%2)").arg(AColumn, texts.join(u','));
}

// Report 8 for one territory: new cases of the period, by stage, confirmed
// morphologically, found actively, registered after death.
void CalcDiagnosis(TVmSrDatabase &db, const TVmSrABParams &p, int ARow, qint32 ATerritory, TResult &ACounts,
                   TResult &AShares)
{
    const QString sql =
        QStringLiteral("SELECT COUNT(*), SUM(d.Stage = 1), SUM(d.Stage = 2), SUM(d.Stage = 3), SUM(d.Stage = 4), "
                       "SUM(COALESCE(d.Stage, 0) NOT IN (1, 2, 3, 4)), SUM(d.Method = 1), SUM(d.HowDiscover = 1), "
                       "SUM(p.RegTP IN (3, 4)) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD "
                       "WHERE d.DsSDate BETWEEN ?1 AND ?2 AND %1 AND %2 AND %3 AND %4")
            .arg(ATerritory == 0 ? QStringLiteral("1") : QStringLiteral("p.AreaCD = %1").arg(ATerritory),
                 InList(QStringLiteral("p.Sex"), p.Sexes), InList(QStringLiteral("p.AreaTP"), p.AreaTps),
                 InList(QStringLiteral("d.Stage"), p.Stages));
    TVmSrQuery query(db.Handle(), sql);
    query.Bind(1, p.Beg).Bind(2, p.End);
    if (!query.Step())
        return;
    const double all = query.Value(0).toDouble();
    for (int c = 0; c <= 8; ++c) {
        const double count = query.Value(c).toDouble();
        ACounts.Set(ARow, c, count);
        AShares.Set(ARow, c, all > 0 ? 100.0 * count / all : 0);
    }
}

QVariant Rep_AB_Calc(TVmSrCall &call)
{
    TVmSrABParams p;
    p.Kind = call.Int(0);
    p.RowTp = call.Int(1);
    p.LastColumn = call.Int(2);
    QList<qint32> ages;
    const bool read = ReadCodes(call.Arg(4), p.Territories) && ReadCodes(call.Arg(5), p.Localisations) &&
                      ReadPeriod(call.Arg(6), p.Beg, p.End) && ReadCodes(call.Arg(7), p.Sexes) &&
                      ReadCodes(call.Arg(8), ages) && ReadCodes(call.Arg(9), p.AreaTps) &&
                      ReadCodes(call.Arg(10), p.Stages);
    if (!Kinds.contains(p.Kind) || (p.RowTp != 1 && p.RowTp != 2) || p.LastColumn < 0 || p.LastColumn > MaxColumn ||
        !read) {
        call.SetCode(1, QStringLiteral("Неверные параметры расчета отчета"));
        return {};
    }
    const QList<qint32> &rows = p.RowTp == 1 ? p.Territories : p.Localisations;
    if (rows.isEmpty()) {
        call.SetCode(1, QStringLiteral("Не выбраны строки отчета"));
        return {};
    }
    call.Set(QStringLiteral("Result"), ZVmSrCalcAB(call.Db, p));
    call.SetCode(0);
    return {};
}

} // namespace

QVariantList ZVmSrCalcAB(TVmSrDatabase &db, const TVmSrABParams &params)
{
    const QList<qint32> &rows = params.RowTp == 1 ? params.Territories : params.Localisations;
    const int columns = params.LastColumn + 1;
    TResult counts(TZVarArray::varInteger, int(rows.size()), columns);
    TResult first(TZVarArray::varDouble, int(rows.size()), columns);
    const TResult second(TZVarArray::varDouble, int(rows.size()), columns);
    if (params.Kind == 8 && params.RowTp == 1)
        for (int r = 0; r < rows.size(); ++r)
            CalcDiagnosis(db, params, r, rows[r], counts, first);
    return {counts.Variant(), first.Variant(), second.Variant()};
}

void ZVmSrRegisterABService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::Rep_AB_Calc, TVmSrAccess::LoggedIn, Rep_AB_Calc);
}
