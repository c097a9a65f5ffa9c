#include "standin_server/VmSrReportService.h"
#include "codec/ZStringProc.h"
#include "codec/ZYearShare.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrRefusedRows.h"
#include "standin_server/VmSrRepAges.h"
#include "standin_server/VmSrRepPopulation.h"
#include "standin_server/VmSrRights.h"
#include <QDate>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace {

// Area or institution lists longer than this are refused by ReadCodes.
constexpr qint32 MaxCodes = 10000;
// Table 2000 columns 0..19: 0 is all ages and 1..18 are the age groups. F7Cells never fills 19, so
// it stays zero.
constexpr int F7Columns = 20; // form columns 5 to 24
// Columns 4..11 bound the third dimension of the form No. 35 array; TArray drops any other column.
constexpr int F35FirstColumn = 4;
constexpr int F35LastColumn = 11;
// Answer codes of AnswerCodes: 5 when no visible patient is left, 10 when the codes are set.
constexpr qint32 CodeNoPatients = 5;
constexpr qint32 CodeWithCodes = 10;

using namespace VmSrRep;

// A null or invalid value means no filter (an empty list, true). Only TZVarArray and QVariantList
// are accepted, at most MaxCodes items, each one an integer.
bool ReadCodes(const QVariant &value, QList<qint32> &codes)
{
    codes.clear();
    if (!value.isValid() || value.isNull())
        return true;
    if (value.metaType() == QMetaType::fromType<TZVarArray>()) {
        const TZVarArray array = value.value<TZVarArray>();
        return array.ElemCount() <= MaxCodes && array.ToIntegers(codes);
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return false;
    const QVariantList list = value.toList();
    if (list.size() > MaxCodes)
        return false;
    for (const QVariant &item : list) {
        bool ok = false;
        codes.append(item.toInt(&ok));
        if (!ok)
            return false;
    }
    return true;
}

// An empty list adds no condition. The codes are formatted as numbers, so only digits reach the
// SQL; for example p.AreaCD with {3, 7} gives " AND p.AreaCD IN (3,7)".
QString InList(const QString &column, const QList<qint32> &codes)
{
    if (codes.isEmpty())
        return QString();
    QStringList texts;
    for (qint32 code : codes)
        texts << QString::number(code);
    return QStringLiteral(" AND %1 IN (%2)").arg(column, texts.join(QLatin1Char(',')));
}

// --- lines ------------------------------------------------------------------

struct TLine
{
    // The line's code: the first index of the result arrays, not the line's position in the list.
    qint32 CD = 0;
    qint32 Row = 0;
    // 0 or 3 takes either sex; 1 or 2 takes that sex only.
    qint16 Sex = 0;
    qint32 From = 0;
    // With From 0 and To -1 no topography fits, so a line without a range counts nothing.
    qint32 To = -1;
    bool NoCalc = false;

    // For example, a line of sex 2 with range 500..509 counts a woman's top 503, and not a man's.
    bool Counts(qint32 top, qint16 sex) const
    {
        return !NoCalc && top >= From && top <= To && (Sex == 0 || Sex == 3 || Sex == sex);
    }
};

// Ordered by Ord, so an index into the list is the line index that the count vectors and the cell
// callbacks use.
QList<TLine> LoadLines(TVmSrDatabase &db, qint32 form, qint32 part)
{
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CD, RowNum, Sex, TopFrom, TopTo, NoCalc FROM REPLINE "
                                                 "WHERE Form = ? AND Part = ? ORDER BY Ord"));
    query.Bind(1, form).Bind(2, part);
    QList<TLine> lines;
    while (query.Step())
        lines.append({qint32(query.Value(0).toInt()), query.Value(1).toString().trimmed().toInt(),
                      qint16(query.Value(2).toInt()), qint32(query.Value(3).toInt()), qint32(query.Value(4).toInt()),
                      query.Value(5).toInt() != 0});
    return lines;
}

// 0 for an empty list; the callers take max(1, ...) so the array bound {1, high} stays valid.
qint32 MaxLineCode(const QList<TLine> &lines)
{
    qint32 high = 0;
    for (const TLine &line : lines)
        high = std::max(high, line.CD);
    return high;
}

// --- rows -------------------------------------------------------------------

// One diagnosis with its patient.
struct TCase
{
    qint32 Patient = 0;
    qint16 Sex = 0;
    // Day numbers; NoDay when the column is NULL (TStatement::Int).
    qint32 Birth = NoDay;
    qint32 Area = 0; // the patient's district; read for the rates only
    qint16 AreaTP = 0;
    qint16 DsCount = 0;
    // The topography code: matched against each line's range, and in form No. 35 compared with the
    // cause of death.
    qint32 Top = -1;
    qint32 DsDay = NoDay;
    // Only a main diagnosis (d.Main > 0) counts in form No. 35's patient cells.
    bool Main = false;
    qint16 Stage = 0; // 1 to 4 for stages I to IV (StageGroup), else 0
    qint16 Method = 0;
    qint16 HowDiscover = 0;
    qint32 RegDay = NoDay;
    qint32 UnRegDay = NoDay;
    qint32 DeathDay = NoDay;
    qint16 RegTp = 0;
    qint32 DeathCause = 0;
    // The latest observation up to the end of the period, from the subquery of
    // ForEachRegisteredCase.
    qint32 LastObs = NoDay;
    qint16 PrimaryTreat = 0; // 1 radical treatment completed, 2 not completed
    quint8 Treat = 0;        // TTreat bits, read where the treatment was completed
};

// Owns one prepared SQLite statement and finalizes it in the destructor. It cannot be copied, so
// the statement is finalized once. It throws EDatabaseError when prepare or a step fails.
class TStatement
{
public:
    TStatement(sqlite3 *db, const QString &sql)
    {
        // The message is taken before finalize, and finalize takes a null statement as well.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &FStmt, nullptr) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(FStmt);
            throw EDatabaseError(reason);
        }
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // SQLite parameter indexes start at 1.
    void Bind(int index, qint32 value) { sqlite3_bind_int(FStmt, index, value); }
    bool Step()
    {
        // Any result other than a row or SQLITE_DONE throws, which ends the whole walk.
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(FStmt))));
        return false;
    }
    // A missing value reads as the no-date value.
    qint32 Int(int column) const
    {
        // The NULL rule holds for every column, not only dates: a null Sex reads as -32767, which
        // is neither 1 nor 2.
        return sqlite3_column_type(FStmt, column) == SQLITE_NULL ? NoDay : sqlite3_column_int(FStmt, column);
    }

private:
    sqlite3_stmt *FStmt = nullptr;
};

// Calls visit with the index of every line of a table the diagnosis counts in.
template <class TVisit>
void ForEachCountingLine(const QList<TLine> &lines, const TCase &c, TVisit visit)
{
    // One case can count in several lines, such as a total line and a localisation line; visit
    // runs once for each.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Counts(c.Top, c.Sex))
            visit(i);
}

// The patient and diagnosis columns both walks read first, in their order.
void ReadCaseHead(const TStatement &stmt, TCase &c)
{
    // Both SELECTs must list their columns 0..6 in this order.
    c.Patient = stmt.Int(0);
    c.Sex = qint16(stmt.Int(1));
    c.Birth = stmt.Int(2);
    c.AreaTP = qint16(stmt.Int(3));
    c.DsCount = qint16(stmt.Int(4));
    c.Top = stmt.Int(5);
    c.DsDay = stmt.Int(6);
}

QString Filters(const TVmSrRepParams &params)
{
    // Districts filter p.AreaCD and institutions p.ObserverCD; an empty list adds nothing.
    return InList(QStringLiteral("p.AreaCD"), params.Areas) + InList(QStringLiteral("p.ObserverCD"), params.ObsOrgs);
}

// The diagnoses made in the period (forms No. 7, rates).
template <class TVisit>
void ForEachNewCase(TVmSrDatabase &db, const TVmSrRepParams &params, TVisit visit)
{
    // The diagnosis date must lie within Beg..End inclusive; columns 7..9 follow the shared head.
    TStatement stmt(db.Handle(), QStringLiteral("SELECT p.CD, p.Sex, p.BirthSDate, p.AreaTP, p.DsCount, d.Top, "
                                                "d.DsSDate, p.DeathSDate, p.AreaCD, p.RegTP FROM Ds d JOIN Patient p "
                                                "ON p.DBCD = d.DBCD AND p.CD = d.PatientCD WHERE d.DsSDate "
                                                "BETWEEN ?1 AND ?2")
                                     + Filters(params));
    stmt.Bind(1, params.Beg);
    stmt.Bind(2, params.End);
    // One TCase is reused, and each row overwrites every field this walk reads.
    TCase c;
    while (stmt.Step()) {
        ReadCaseHead(stmt, c);
        c.DeathDay = stmt.Int(7);
        c.Area = stmt.Int(8);
        c.RegTp = qint16(stmt.Int(9));
        visit(c);
    }
}

// Counts a case in its cells (cells(c, cell) calls cell for each); a row
// the card refuses counts in none and, where it would have counted, as
// left out.
template <class TCells, class TCell>
void CountCase(TVmSrRefusedRows &refused, const TCase &c, TCells cells, TCell cell)
{
    // The refused rows decide from the case's sex, topography, dates and registration type.
    const TVmSrRefusedRows::TReason reason = refused.Reason(c.Sex, c.Top, c.DsDay, c.DeathDay, c.RegTp);
    if (reason == TVmSrRefusedRows::rrNone) {
        cells(c, cell);
        return;
    }
    bool counts = false;
    // A dry run whose callback only notes that some cell would be hit. A refused case is then
    // counted as left out once, and only if it would have shown. The variadic lambda fits both the
    // three-argument cell callbacks and the one-argument line callback of the rates.
    cells(c, [&counts](auto &&...) { counts = true; });
    if (counts)
        refused.LeaveOut(reason);
}

// Every diagnosis of the patients registered by the end of the period
// (form No. 35).
template <class TVisit>
void ForEachRegisteredCase(TVmSrDatabase &db, const TVmSrRepParams &params, TVisit visit)
{
    // A patient is registered when RegSDate is a real day (above the no-day value) on or before
    // End. Treatment bits are read only when PrimaryTreat is 1, and TreatmentsSql(NULL) takes the
    // rows of every date.
    TStatement stmt(db.Handle(),
                    QStringLiteral("SELECT p.CD, p.Sex, p.BirthSDate, p.AreaTP, p.DsCount, d.Top, d.DsSDate, d.Main, "
                                   "d.Stage, d.Method, d.HowDiscover, p.RegSDate, p.UnRegSDate, p.DeathSDate, "
                                   "p.DeathCauseCD, (SELECT MAX(o.ObsSDate) FROM Obs o WHERE o.DBCD = p.DBCD AND "
                                   "o.PatientCD = p.CD AND o.ObsSDate <= ?1), p.RegTP, d.PrimaryTreat, "
                                   "CASE WHEN d.PrimaryTreat = 1 THEN %1 ELSE 0 END FROM Ds d JOIN "
                                   "Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD WHERE p.RegSDate > -32767 "
                                   "AND p.RegSDate <= ?1")
                            .arg(TreatmentsSql(QStringLiteral("NULL")))
                        + Filters(params));
    stmt.Bind(1, params.End);
    TCase c;
    while (stmt.Step()) {
        ReadCaseHead(stmt, c);
        c.Main = stmt.Int(7) > 0;
        // The stage code becomes its group: 1..4, or 0.
        c.Stage = StageGroup(qint16(stmt.Int(8)));
        c.Method = qint16(stmt.Int(9));
        c.HowDiscover = qint16(stmt.Int(10));
        c.RegDay = stmt.Int(11);
        c.UnRegDay = stmt.Int(12);
        c.DeathDay = stmt.Int(13);
        c.DeathCause = stmt.Int(14);
        c.LastObs = stmt.Int(15);
        c.RegTp = qint16(stmt.Int(16));
        c.PrimaryTreat = qint16(stmt.Int(17));
        c.Treat = quint8(stmt.Int(18));
        visit(c);
    }
}

// --- form No. 7 ---------------------------------------------------------------

// The cells of form No. 7 a new case counts in: table 2000 (line index,
// column 0 all ages, 1..18 age groups; column 19 is not derivable here)
// and table 2010 (line -1, element).
template <class TCell>
void F7Cells(const TCase &c, const QList<TLine> &lines, bool isForm_2012_2016, TCell cell)
{
    // Age group at diagnosis; -1 leaves the case in the all-ages column only.
    const int group = AgeGroup(c.Birth, c.DsDay);
    ForEachCountingLine(lines, c, [&](int i) {
        cell(2000, i, 0);
        if (group >= 0)
            cell(2000, i, 1 + group);
    });
    // ZVmSrCalcF7 adds any table other than 2000 into its table 2010 counts. The newer editions
    // count rural residents (AreaTP 2) as element 1 and multiple tumours as element 3; the older
    // one counts by sex, as element 1 or 2.
    if (isForm_2012_2016) {
        if (c.AreaTP == 2)
            cell(2100, -1, 1); // rural residents
        if (c.DsCount > 1)
            cell(2100, -1, 3); // multiple primary tumours
    } else if (c.Sex == 1 || c.Sex == 2) {
        cell(2100, -1, c.Sex);
    }
}

// --- form No. 35 --------------------------------------------------------------

struct TF35Walk
{
    // Held by reference: the params and the TF35Lines that Parts points into must outlive the
    // walk.
    const TVmSrRepParams &Params;
    const QList<TLine> *Parts[3];
    // The day five years before End. For example, with End 31.12.2023 it is 31.12.2018, and a
    // patient registered on or before it counts in column 7.
    qint32 FiveYearsAgo;
    bool Newer; // the 2012 or 2016 edition

    // NoDay is never in the period or by its end, because IsDay rejects it.
    bool InPeriod(qint32 day) const { return IsDay(day) && day >= Params.Beg && day <= Params.End; }
    bool ByEnd(qint32 day) const { return IsDay(day) && day <= Params.End; }
    bool UnderObservation(const TCase &c) const
    {
        // Under observation means registered by End, and neither taken off the register nor dead
        // by End.
        if (!ByEnd(c.RegDay) || ByEnd(c.UnRegDay) || ByEnd(c.DeathDay))
            return false;
        // Without the switch a patient of whom nothing is known in the
        // period (no observation, not registered in it) is left out.
        return Params.ObsIgnore || InPeriod(c.RegDay) || (IsDay(c.LastObs) && c.LastObs >= Params.Beg);
    }

    // The cells a diagnosis counts in: table 2100, 2200, 2300 (line index of
    // the part, column 4 and up) and the summary tables (line -1, element).
    template <class TCell>
    void Cells(const TCase &c, TCell cell) const
    {
        // Patient cells come from main diagnoses only, while new-case cells take any diagnosis
        // made in the period.
        if (c.Main)
            PatientCells(c, cell);
        if (InPeriod(c.DsDay))
            NewCaseCells(c, cell);
    }

    template <class TCell>
    void PatientCells(const TCase &c, TCell cell) const
    {
        // Part 1 columns: 4 registered in the period, 5 of them found with HowDiscover 1, 6 under
        // observation at the end, 7 of them registered five years or more ago, 8 died, 9 taken off
        // the register in the period.
        const bool registered = InPeriod(c.RegDay);
        const bool observed = UnderObservation(c);
        const bool died = InPeriod(c.DeathDay);
        ForEachCountingLine(*Parts[0], c, [&](int i) {
            if (registered)
                cell(2100, i, 4);
            if (registered && c.HowDiscover == 1)
                cell(2100, i, 5);
            if (observed)
                cell(2100, i, 6);
            if (observed && c.RegDay <= FiveYearsAgo)
                cell(2100, i, 7);
            if (died)
                cell(2100, i, 8);
            if (InPeriod(c.UnRegDay))
                cell(2100, i, 9);
        });
        // Part 2 holds deaths in the older form only; the newer editions use table 2200 for
        // stages.
        if (died && !Newer)
            ForEachCountingLine(*Parts[1], c, [&](int i) {
                cell(2200, i, 4);
                // Column 5 counts when the cause of death has the tumour's topography code.
                if (c.DeathCause == c.Top)
                    cell(2200, i, 5);
                if (DiedWithinYear(c.DsDay, c.DeathDay))
                    cell(2200, i, 6);
            });
        // The summary tables total line 01 of their part, so they count
        // its tumours only.
        if (!InTotalLine(0, c))
            return;
        if (registered)
            cell(2110, -1, 1);
        if (observed)
            cell(2110, -1, 2);
        if (observed && c.RegDay <= FiveYearsAgo)
            cell(2110, -1, 3);
        // Element 1 of 2120 needs both the registration and the death in the period.
        if (registered && died)
            cell(2120, -1, 1);
        if (died && InTotalLine(1, c))
            cell(2210, -1, 1);
    }

    // Tumours of the period: the morphological confirmation and stages are
    // part 3 of the older form and part 2 of the 2012 and 2016 editions,
    // whose part 3 is the radical treatment.
    template <class TCell>
    void NewCaseCells(const TCase &c, TCell cell) const
    {
        if (Newer) {
            StageCells(c, 1, 2200, cell);
            RadicalCells(c, cell);
        } else {
            StageCells(c, 2, 2300, cell);
        }
        if (!InTotalLine(2, c))
            return;
        if (!Newer || IsSubjectToRadical(c))
            cell(2310, -1, 1);
        if (Newer ? c.PrimaryTreat == 1 : IsMorphConfirmed(c.Method))
            cell(2310, -1, 2);
    }

    template <class TCell>
    void StageCells(const TCase &c, int part, qint32 table, TCell cell) const
    {
        // Column 4 counts every tumour, 5 the morphologically confirmed, and 5 + stage the stages
        // I..IV, so stage 2 goes to column 7. The older form puts a tumour without a stage in
        // column 10.
        ForEachCountingLine(*Parts[part], c, [&](int i) {
            cell(table, i, 4);
            if (IsMorphConfirmed(c.Method))
                cell(table, i, 5);
            if (c.Stage >= 1 && c.Stage <= 4)
                cell(table, i, 5 + c.Stage);
            else if (!Newer)
                cell(table, i, 10);
        });
    }

    static bool IsSubjectToRadical(const TCase &c) { return c.PrimaryTreat == 1 || c.PrimaryTreat == 2; }

    // Subject to radical treatment; completed; of the completed, surgery,
    // radiation or drugs alone, surgery with radiation or drugs (combined
    // or complex), radiation with drugs (chemoradiation).
    template <class TCell>
    void RadicalCells(const TCase &c, TCell cell) const
    {
        if (!IsSubjectToRadical(c))
            return;
        // The column is chosen from the exact bits, and only when the treatment is completed.
        // Treat 1, 2 and 4 give 6, 7 and 8. Surgery with anything else (3, 5, 7) gives 9, and 6
        // (radiation with drugs) gives 10. Treat 0 gives no column.
        const int method = c.PrimaryTreat != 1                             ? 0
                           : c.Treat == trSurgery                          ? 6
                           : c.Treat == trRadiation                        ? 7
                           : c.Treat == trDrugs                            ? 8
                           : (c.Treat & trSurgery) && c.Treat != trSurgery ? 9
                           : c.Treat == (trRadiation | trDrugs)            ? 10
                                                                           : 0;
        ForEachCountingLine(*Parts[2], c, [&](int i) {
            cell(2300, i, 4);
            if (c.PrimaryTreat == 1)
                cell(2300, i, 5);
            if (method)
                cell(2300, i, method);
        });
    }

    // Whether the diagnosis counts in line 01 of the part (0 to 2).
    bool InTotalLine(int part, const TCase &c) const
    {
        // The first line numbered 01 decides. Without one the part's summary tables stay empty.
        for (const TLine &line : *Parts[part])
            if (line.Row == 1)
                return line.Counts(c.Top, c.Sex);
        return false;
    }
};

struct TF35Lines
{
    // Parts 1..3 of form No. 35, at indexes 0..2.
    QList<TLine> Parts[3];
};

TF35Lines LoadF35Lines(TVmSrDatabase &db)
{
    TF35Lines lines;
    for (int part = 1; part <= 3; ++part)
        lines.Parts[part - 1] = LoadLines(db, 35, part);
    return lines;
}

TF35Walk MakeF35Walk(const TVmSrRepParams &params, const TF35Lines &lines)
{
    // FiveYearsAgo is counted from End's date, and Newer is set by either edition flag.
    return {params,
            {&lines.Parts[0], &lines.Parts[1], &lines.Parts[2]},
            DayOf(DayZero.addDays(params.End).addYears(-5)),
            params.IsForm_2012 || params.IsForm_2016};
}

// --- arrays -----------------------------------------------------------------

class TArray
{
public:
    // Bounds are inclusive (low, high) pairs, one per dimension, and the buffer starts
    // zero-filled.
    TArray(TZVarArray::TElemType type, const QList<QPair<qint32, qint32>> &bounds)
    {
        FArray.ElemType = type;
        FArray.Bounds = bounds;
        FArray.Data = QByteArray(qsizetype(FArray.ElemCount() * FArray.ElemSize()), '\0');
    }

    // The element at the indexes, one per dimension, or -1 outside the bounds.
    qint64 Offset(std::initializer_list<qint32> indexes) const
    {
        qint64 offset = 0;
        int d = 0;
        for (qint32 index : indexes) {
            const auto &[low, high] = FArray.Bounds.at(d++);
            // An index outside its bounds gives -1, and Add and SetDouble then skip the element
            // silently.
            if (index < low || index > high)
                return -1;
            // Row-major order: with bounds {1,3},{0,19}, the indexes {2,5} give 0*3+1 = 1, then
            // 1*20+5 = 25.
            offset = offset * (high - low + 1) + (index - low);
        }
        return offset;
    }
    void Add(std::initializer_list<qint32> indexes, qint32 value = 1)
    {
        const qint64 at = Offset(indexes);
        if (at < 0)
            return;
        // Four-byte little-endian elements, so it is used with varInteger arrays only; the value
        // is read, added to and written back.
        char *p = FArray.Data.data() + at * 4;
        qToLittleEndian<qint32>(qFromLittleEndian<qint32>(p) + value, p);
    }
    void SetDouble(std::initializer_list<qint32> indexes, double value)
    {
        const qint64 at = Offset(indexes);
        // Eight-byte doubles, for the varDouble arrays.
        if (at >= 0)
            qToLittleEndian<double>(value, FArray.Data.data() + at * 8);
    }
    QVariant Variant() const { return QVariant::fromValue(FArray); }

private:
    TZVarArray FArray;
};

QList<qint32> Sorted(const QSet<qint32> &codes)
{
    // Ascending order, so a cell's patient list does not depend on hash order.
    QList<qint32> list(codes.begin(), codes.end());
    std::sort(list.begin(), list.end());
    return list;
}

// -2 means that no line has the row. It differs from the -1 that the summary tables use as their
// line, and the callers answer with an empty list.
int LineOfRow(const QList<TLine> &lines, qint32 row)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Row == row)
            return i;
    return -2;
}

// --- rates ------------------------------------------------------------------

// The population of the period, of the region or the districts chosen; the
// system population is the whole region's.
TVmSrPopulation LoadPopulation(TVmSrDatabase &db, const TVmSrRepParams &params)
{
    // The years of the period's first and last days. The system population is used only when no
    // districts are chosen, as it holds only the region.
    return TVmSrPopulation::Load(db, DayZero.addDays(params.Beg).year(), DayZero.addDays(params.End).year(),
                                 params.SysPopData && params.Areas.isEmpty());
}

// --- templates ----------------------------------------------------------------

void AppendZ(QByteArray &text, const QString &value)
{
    // Converted to the client's ANSI encoding and framed by StringToZString.
    text += StringToZString(AnsiFromUnicode(value));
}

// Each line is written as a 2-byte little-endian code, seven framed strings and five single bytes.
// The block starts with a 2-byte count of the lines. Sexes 1 and 2 are named М and Ж, and any
// other sex is left empty.
QByteArray LineListString(TVmSrDatabase &db, qint32 form, qint32 part)
{
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CD, Name, Sex, RowNum, MKB9, MKB10, NoCalc FROM REPLINE "
                                                 "WHERE Form = ? AND Part = ? ORDER BY Ord"));
    query.Bind(1, form).Bind(2, part);
    QByteArray lines;
    quint16 count = 0;
    while (query.Step()) {
        const qint16 sex = qint16(query.Value(2).toInt());
        const QString sexId = sex == 1 ? QStringLiteral("М") : sex == 2 ? QStringLiteral("Ж") : QString();
        char cd[2];
        // The code is cut to 16 bits.
        qToLittleEndian<quint16>(quint16(query.Value(0).toInt()), cd);
        lines.append(cd, 2);
        AppendZ(lines, query.Value(1).toString());
        AppendZ(lines, QString()); // ID
        AppendZ(lines, sexId);
        AppendZ(lines, query.Value(3).toString()); // the line's number
        AppendZ(lines, query.Value(4).toString());
        AppendZ(lines, query.Value(5).toString());
        AppendZ(lines, query.Value(5).toString()); // lines of one localisation share their codes
        lines += char(sex);
        lines += char(0); // IsInall
        lines += char(query.Value(6).toInt() != 0);
        lines += char(0); // no age bounds
        lines += char(0);
        ++count;
    }
    // A part without lines gives an empty block with no count.
    if (count == 0)
        return QByteArray();
    char head[2];
    qToLittleEndian<quint16>(count, head);
    return QByteArray(head, 2) + lines;
}

// --- the calls ----------------------------------------------------------------

// Enciphers the arrays as one stream in their order, as the client
// deciphers them one after the other and restarts after the last.
void EncipherArrays(TVmSrCall &call, std::initializer_list<QVariant *> values)
{
    // Without encryption or a cipher the arrays go out as they are.
    if (!call.Session.DataEncryption() || !call.Session.Cipher())
        return;
    QByteArray stream;
    // The arrays are enciphered as one buffer, so the cipher's state runs on from one array into
    // the next. The result is then cut back into pieces of each array's own size, in the same
    // order.
    for (const QVariant *value : values)
        stream += value->value<TZVarArray>().Data;
    call.Session.Cipher()->Encipher(stream);
    qsizetype at = 0;
    for (QVariant *value : values) {
        TZVarArray array = value->value<TZVarArray>();
        array.Data = stream.mid(at, array.Data.size());
        at += array.Data.size();
        *value = QVariant::fromValue(array);
    }
}

// The parameters the report methods share; the institutions and the
// observation switch where the method has them.
bool ReadParams(TVmSrCall &call, TVmSrRepParams &params)
{
    // Institutions are optional; when absent, the invalid QVariant reads as an empty list, so
    // there is no filter.
    const QVariant institutions = call.Has(ZArgAny::Institutions) ? call.Arg(ZArgAny::Institutions) : QVariant();
    const QString error =
        params.Read(call.Int(ZArgAny::Year), call.Arg(ZArgAny::Areas), institutions, call.Arg(ZArgAny::Options));
    // Off when the call does not carry the switch.
    params.ObsIgnore = call.Has(ZArgAny::ObsIgnore) && call.Bool(ZArgAny::ObsIgnore);
    if (error.isEmpty())
        return true;
    // The error text goes back as the call's error code with its message.
    call.SetCode(ZVmSr_Error, error);
    return false;
}

// The parameters of a report's figures: a user held to his districts counts
// in his districts only (a cell lists only the patients he may see).
bool ReadCountParams(TVmSrCall &call, TVmSrRepParams &params)
{
    if (!ReadParams(call, params))
        return false;
    // Only the count methods check the districts here; the QueryCell methods filter their patients
    // through VisibleCodes instead.
    const QString refusal = ZVmSrAreasRefusal(call.Db, call.Session.Rights(), params.Areas);
    if (refusal.isEmpty())
        return true;
    call.SetCode(ZVmSr_Error, refusal);
    return false;
}

// The codes of the patients the user may see, in their order.
QList<qint32> VisibleCodes(TVmSrCall &call, const QList<qint32> &codes)
{
    QStringList items;
    for (qint32 code : codes)
        items << QString::number(code);
    // json_each keeps the order of the input through W.key, and the rights condition runs on Id
    // for each code.
    TVmSrQuery query(call.Db.Handle(),
                     QStringLiteral("SELECT W.value FROM json_each(?) AS W WHERE EXISTS (SELECT 1 FROM Id WHERE "
                                    "Id.CD = W.value AND %1) ORDER BY W.key")
                         .arg(call.Session.Rights().PatientCondition(QStringLiteral("Id"))));
    // The codes go in as one JSON array parameter, for example {12, 5} as "[12,5]".
    query.Bind(1, QStringLiteral("[%1]").arg(items.join(QLatin1Char(','))));
    QList<qint32> visible;
    while (query.Step())
        visible << query.Value(0).toInt();
    return visible;
}

// A cell lists only the patients the user may see.
void AnswerCodes(TVmSrCall &call, const QList<qint32> &allCodes)
{
    const QList<qint32> codes = VisibleCodes(call, allCodes);
    // An empty cell, or one whose patients are all hidden, answers code 5 with no codes.
    if (codes.isEmpty()) {
        call.SetCode(CodeNoPatients);
        return;
    }
    QStringList texts;
    for (qint32 code : codes)
        texts << QString::number(code);
    // Comma-separated digits, enciphered when the session encrypts.
    QByteArray text = texts.join(QLatin1Char(',')).toLatin1();
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Encipher(text);
    call.Set(ZArgAny::Codes, text);
    call.SetCode(CodeWithCodes);
}

QVariant Rep_F7_Calc(TVmSrCall &call)
{
    TVmSrRepParams params;
    if (!ReadCountParams(call, params))
        return QVariant();
    TVmSrF7Result result = ZVmSrCalcF7(call.Db, params);
    // Only Table2100 goes through the cipher here; TemplateResult is set as returned.
    EncipherArrays(call, {&result.Table2100});
    call.Set(ZArg::Rep_F7_Calc::TemplateResult, result.TemplateResult);
    call.Set(ZArg::Rep_F7_Calc::Table2100, result.Table2100);
    call.SetCode(ZVmSr_Ok, result.Note);
    return QVariant();
}

QVariant Rep_F35_Calc(TVmSrCall &call)
{
    TVmSrRepParams params;
    if (!ReadCountParams(call, params))
        return QVariant();
    TVmSrF35Result r = ZVmSrCalcF35(call.Db, params);
    // All five arrays form one cipher stream in this order, which is the order the client
    // deciphers them in.
    EncipherArrays(call, {&r.TemplateResult, &r.Table2110, &r.Table2120, &r.Table2210, &r.Table2310});
    call.Set(ZArg::Rep_F35_Calc::TemplateResult, r.TemplateResult);
    call.Set(ZArg::Rep_F35_Calc::Table2110, r.Table2110);
    call.Set(ZArg::Rep_F35_Calc::Table2120, r.Table2120);
    call.Set(ZArg::Rep_F35_Calc::Table2210, r.Table2210);
    call.Set(ZArg::Rep_F35_Calc::Table2310, r.Table2310);
    call.SetCode(ZVmSr_Ok, r.Note);
    return QVariant();
}

QVariant Rep_RT_Calc(TVmSrCall &call)
{
    TVmSrRepParams params;
    if (!ReadCountParams(call, params))
        return QVariant();
    TVmSrRTResult r = ZVmSrCalcRT(call.Db, params);
    // The crude array first, then the standardised one.
    EncipherArrays(call, {&r.Crude, &r.Standardised});
    call.Set(ZArg::Rep_RT_Calc::Crude, r.Crude);
    call.Set(ZArg::Rep_RT_Calc::Standardised, r.Standardised);
    call.SetCode(ZVmSr_Ok, r.Note);
    return QVariant();
}

QVariant Rep_F7_QueryCell(TVmSrCall &call)
{
    TVmSrRepParams params;
    if (!ReadParams(call, params))
        return QVariant();
    namespace A = ZArg::Rep_F7_QueryCell;
    // The cell is picked by its table, column and row from the call; the patients found are then
    // filtered by the user's rights.
    AnswerCodes(call, ZVmSrQueryCellF7(call.Db, params, call.Int(A::Table), call.Int(A::Column), call.Int(A::Row)));
    return QVariant();
}

QVariant Rep_F35_QueryCell(TVmSrCall &call)
{
    TVmSrRepParams params;
    if (!ReadParams(call, params))
        return QVariant();
    namespace A = ZArg::Rep_F35_QueryCell;
    AnswerCodes(call, ZVmSrQueryCellF35(call.Db, params, call.Int(A::Table), call.Int(A::Column), call.Int(A::Row)));
    return QVariant();
}

QVariant RTmp_Load(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(),
                     QStringLiteral("SELECT Tp, GAccess, Name, Form, DataVL FROM RTMPS WHERE CD = ?"));
    query.Bind(1, call.Int(ZArg::RTmp_Load::CD));
    // For an unknown template only Tp and GAccess are set, both to 0.
    if (!query.Step()) {
        call.Set(ZArg::RTmp_Load::Tp, 0);
        call.Set(ZArg::RTmp_Load::GAccess, 0);
        return QVariant();
    }
    call.Set(ZArg::RTmp_Load::Tp, query.Value(0).toInt());
    call.Set(ZArg::RTmp_Load::GAccess, query.Value(1).toInt());
    call.Set(ZArg::RTmp_Load::Name, AnsiFromUnicode(query.Value(2).toString()));
    const QVariant stored = query.Value(4);
    // A NULL DataVL is built from the REPLINE line lists of the template's form.
    call.Set(ZArg::RTmp_Load::Data,
             stored.isNull() ? ZVmSrRTmpDataVL(call.Db, qint32(query.Value(3).toInt())) : stored.toByteArray());
    return QVariant();
}

QVariant RTmp_GetType(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT Tp FROM RTMPS WHERE CD = ?"));
    query.Bind(1, call.Int(ZArg::RTmp_GetType::CD));
    // 0 when the template does not exist.
    return query.Step() ? query.Value(0).toInt() : 0;
}

QByteArray ReadRTmps(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT CD, Tp, GAccess, Name, ID FROM RTMPS ORDER BY CD"));
    // Rows ordered by CD and limited by the reader's MaxRecords and Limits; CD is passed as the
    // key column.
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("CD")});
}

} // namespace

QString TVmSrRepParams::Read(qint32 year, const QVariant &areas, const QVariant &obsOrgs, const QVariant &options)
{
    const QString badOptions = QStringLiteral("Неверные параметры расчета отчета");
    // The options must hold at least six items: [0] own period, [1] begin day, [2] end day, [3]
    // 2012 form, [4] system population, [5] 2016 form.
    if (options.metaType() != QMetaType::fromType<QVariantList>() || options.toList().size() < 6)
        return badOptions;
    const QVariantList o = options.toList();
    if (o[0].toBool()) {
        Beg = o[1].toInt();
        End = o[2].toInt();
        // Both bounds must be real day numbers in order; the report year is that of the end day.
        if (!IsDay(Beg) || !IsDay(End) || Beg > End)
            return QStringLiteral("Неверный период отчета");
        Year = DayZero.addDays(End).year();
    } else {
        // Without its own period the report covers the calendar year, 1950 to 2049.
        if (year < 1950 || year > 2049)
            return QStringLiteral("Неверный год отчета");
        Year = year;
        Beg = DayOf(QDate(year, 1, 1));
        End = DayOf(QDate(year, 12, 31));
    }
    IsForm_2012 = o[3].toBool();
    SysPopData = o[4].toBool();
    IsForm_2016 = o[5].toBool();
    // Either list failing ReadCodes refuses the whole call.
    if (!ReadCodes(areas, Areas) || !ReadCodes(obsOrgs, ObsOrgs))
        return QStringLiteral("Неверный список районов или учреждений");
    return QString();
}

TVmSrF7Result ZVmSrCalcF7(TVmSrDatabase &db, const TVmSrRepParams &params)
{
    const QList<TLine> lines = LoadLines(db, 7, 1);
    // One row of F7Columns counts for each line, in line order.
    std::vector<std::array<qint32, F7Columns>> counts(size_t(lines.size()), std::array<qint32, F7Columns>{});
    // Indexed by element; only 1..7 are copied into table 2010.
    qint32 t2010[8] = {};
    const bool newer = params.IsForm_2012 || params.IsForm_2016;
    TVmSrRefusedRows refused(db);
    ForEachNewCase(db, params, [&](const TCase &c) {
        CountCase(
            refused, c, [&](const TCase &k, auto cell) { F7Cells(k, lines, newer, cell); },
            [&](qint32 table, int line, int column) {
                if (table == 2000)
                    ++counts[size_t(line)][size_t(column)];
                else
                    ++t2010[column];
            });
    });
    // Rows are indexed by line code (1..high), so a code outside 1..high is dropped, and two lines
    // with one code add into one row.
    TArray result(TZVarArray::varInteger, {{1, std::max(1, MaxLineCode(lines))}, {0, F7Columns - 1}});
    for (int i = 0; i < lines.size(); ++i)
        for (int column = 0; column < F7Columns; ++column)
            result.Add({lines[i].CD, column}, counts[size_t(i)][size_t(column)]);
    TArray table2010(TZVarArray::varInteger, {{0, 7}});
    for (int k = 1; k <= 7; ++k)
        table2010.Add({k}, t2010[k]);
    return {result.Variant(), table2010.Variant(), refused.Note()};
}

TVmSrF35Result ZVmSrCalcF35(TVmSrDatabase &db, const TVmSrRepParams &params)
{
    const TF35Lines lines = LoadF35Lines(db);
    const TF35Walk walk = MakeF35Walk(params, lines);
    qint32 high = 1;
    for (const QList<TLine> &part : lines.Parts)
        high = std::max(high, MaxLineCode(part));
    // Three dimensions: line code, part 1..3, and column 4..11.
    TArray result(TZVarArray::varInteger, {{1, high}, {1, 3}, {F35FirstColumn, F35LastColumn}});
    TArray t2110(TZVarArray::varInteger, {{0, 8}});
    TArray t2120(TZVarArray::varInteger, {{0, 7}});
    TArray t2210(TZVarArray::varInteger, {{0, 6}});
    TArray t2310(TZVarArray::varInteger, {{0, 9}});
    TVmSrRefusedRows refused(db);
    ForEachRegisteredCase(db, params, [&](const TCase &c) {
        CountCase(
            refused, c, [&](const TCase &k, auto cell) { walk.Cells(k, cell); },
            [&](qint32 table, int line, int column) {
                switch (table) {
                case 2100:
                    // The line index of the part becomes the line's code.
                    result.Add({lines.Parts[0][line].CD, 1, column});
                    break;
                case 2200:
                    result.Add({lines.Parts[1][line].CD, 2, column});
                    break;
                case 2300:
                    result.Add({lines.Parts[2][line].CD, 3, column});
                    break;
                case 2110:
                    t2110.Add({column});
                    break;
                case 2120:
                    t2120.Add({column});
                    break;
                case 2210:
                    t2210.Add({column});
                    break;
                case 2310:
                    t2310.Add({column});
                    break;
                }
            });
    });
    return {result.Variant(), t2110.Variant(), t2120.Variant(), t2210.Variant(), t2310.Variant(), refused.Note()};
}

TVmSrRTResult ZVmSrCalcRT(TVmSrDatabase &db, const TVmSrRepParams &params)
{
    // The rates use the lines of form 3, part 1.
    const QList<TLine> lines = LoadLines(db, 3, 1);
    // The crude rate counts every tumour of the year and territory; the
    // age-specific and standardised rates only those whose age is known.
    std::vector<std::array<double, AgeGroups>> cases(size_t(lines.size()), std::array<double, AgeGroups>{});
    std::vector<double> allCases(size_t(lines.size()), 0);
    // One strata set per line, each built from the chosen districts.
    std::vector<TVmSrPopulation::TCaseStrata> strata(size_t(lines.size()), TVmSrPopulation::TCaseStrata(params.Areas));
    TVmSrRefusedRows refused(db);
    ForEachNewCase(db, params, [&](const TCase &c) {
        // The age group is taken once per case, before the lines it counts in.
        const int group = AgeGroup(c.Birth, c.DsDay);
        CountCase(
            refused, c, [&](const TCase &k, auto cell) { ForEachCountingLine(lines, k, cell); },
            [&](int i) {
                ++allCases[size_t(i)];
                if (group >= 0)
                    ++cases[size_t(i)][size_t(group)];
                // The year is the yyyymmdd number divided by 10000, so 20230517 gives 2023. Cases
                // of unknown age reach Add and are dropped there.
                strata[size_t(i)].Add(c.Area, Ymd(c.DsDay) / 10000, c.Sex, group);
            });
    });
    // The population is read after the walk, for the years of the period.
    const TVmSrPopulation population = LoadPopulation(db, params);
    // Per 100 000 person-years: each year's population counted for the part the period covers.
    const TZDatePeriod period{DayZero.addDays(params.Beg), DayZero.addDays(params.End)};
    // Each year is weighted by the part of it the period covers.
    const auto share = [&period](qint32 year) { return ZYearShare(period, year); };
    const qint32 firstYear = DayZero.addDays(params.Beg).year();
    const qint32 lastYear = DayZero.addDays(params.End).year();
    const qint32 high = std::max(1, MaxLineCode(lines));
    // Crude columns: 0 all ages, 1..18 the age groups. The standardised array holds the rate (0)
    // and its error (1).
    TArray crude(TZVarArray::varDouble, {{1, high}, {0, AgeGroups}});
    TArray stand(TZVarArray::varDouble, {{1, high}, {0, 1}});
    QList<TVmSrPopulation::TGap> gaps;
    for (int i = 0; i < lines.size(); ++i) {
        const TLine &line = lines[i];
        // Lines of sex 0 or 3 take both sexes.
        const qint16 sex = line.Sex == 1 || line.Sex == 2 ? line.Sex : qint16(0);
        // NoCalc lines count no cases and keep the zeros the arrays start with.
        if (line.NoCalc)
            continue;
        const QList<TVmSrPopulation::TGap> lineGaps = population.Gaps(params.Areas, sex, firstYear, lastYear);
        // A year or territory without population makes the whole line NaN, and its gaps go into
        // the note.
        if (!lineGaps.isEmpty()) {
            gaps += lineGaps;
            for (int column = 0; column <= AgeGroups; ++column)
                crude.SetDouble({line.CD, column}, qQNaN());
            stand.SetDouble({line.CD, 0}, qQNaN());
            stand.SetDouble({line.CD, 1}, qQNaN());
            continue;
        }
        // A stratum with cases and nobody leaves its group's rate and the
        // standardised rate without a number; the crude rate of all ages stays.
        const QList<TVmSrPopulation::TGap> empty =
            population.EmptyStrata(strata[size_t(i)], sex, params.Areas, firstYear, lastYear);
        gaps += empty;
        double lineCases[AgeGroups] = {};
        double linePop[AgeGroups] = {};
        population.Sum(params.Areas, sex, share, linePop);
        const double allPop = population.AllAgesSum(params.Areas, sex, share);
        for (int g = 0; g < AgeGroups; ++g) {
            lineCases[g] = cases[size_t(i)][size_t(g)];
            // A group's rate needs a population above 0, which rules out NaN and 0, and no empty
            // stratum of that group. For example, 3 cases over 20 000 person-years give 15 per 100
            // 000.
            const bool known = linePop[g] > 0 && !TVmSrPopulation::HasAgeGroup(empty, g);
            crude.SetDouble({line.CD, 1 + g}, known ? lineCases[g] / linePop[g] * 1e5 : qQNaN());
        }
        // Any empty stratum leaves the line's standardised rate and error NaN.
        const TRate standardised = empty.isEmpty() ? Standardised(lineCases, linePop) : TRate{qQNaN(), qQNaN()};
        // The all-ages rate counts the cases of unknown age too, over the stored all-ages
        // population; for example, 12 cases over 80 000 give 15.
        crude.SetDouble({line.CD, 0}, allCases[size_t(i)] / allPop * 1e5);
        stand.SetDouble({line.CD, 0}, standardised.Rate);
        stand.SetDouble({line.CD, 1}, standardised.Error);
    }
    // The note of the refused rows is joined with the note of the population gaps.
    return {crude.Variant(), stand.Variant(), refused.NoteWith(TVmSrPopulation::Note(db, gaps))};
}

QList<qint32> ZVmSrQueryCellF7(TVmSrDatabase &db, const TVmSrRepParams &params, qint32 table, qint32 column, qint32 row)
{
    const QList<TLine> lines = LoadLines(db, 7, 1);
    // Table 2000 is matched by the line index of the row. The other tables use line -1, as F7Cells
    // calls them.
    const int wanted = table == 2000 ? LineOfRow(lines, row) : -1;
    if (wanted == -2)
        return {};
    const bool newer = params.IsForm_2012 || params.IsForm_2016;
    QSet<qint32> patients;
    TVmSrRefusedRows refused(db);
    ForEachNewCase(db, params, [&](const TCase &c) {
        CountCase(
            refused, c, [&](const TCase &k, auto cell) { F7Cells(k, lines, newer, cell); },
            [&](qint32 t, int line, int col) {
                // A cell matches on table, line index and column; the set keeps a patient with
                // several diagnoses once.
                if (t == table && line == wanted && col == column)
                    patients.insert(c.Patient);
            });
    });
    return Sorted(patients);
}

QList<qint32> ZVmSrQueryCellF35(TVmSrDatabase &db, const TVmSrRepParams &params, qint32 table, qint32 column,
                                qint32 row)
{
    const TF35Lines lines = LoadF35Lines(db);
    const TF35Walk walk = MakeF35Walk(params, lines);
    // Part tables map to parts 0..2; the summary tables have no part and use line -1.
    const int part = table == 2100 ? 0 : table == 2200 ? 1 : table == 2300 ? 2 : -1;
    const int wanted = part >= 0 ? LineOfRow(lines.Parts[part], row) : -1;
    if (wanted == -2)
        return {};
    QSet<qint32> patients;
    TVmSrRefusedRows refused(db);
    ForEachRegisteredCase(db, params, [&](const TCase &c) {
        CountCase(
            refused, c, [&](const TCase &k, auto cell) { walk.Cells(k, cell); },
            [&](qint32 t, int line, int col) {
                if (t == table && line == wanted && col == column)
                    patients.insert(c.Patient);
            });
    });
    return Sorted(patients);
}

QByteArray ZVmSrRTmpDataVL(TVmSrDatabase &db, qint32 form)
{
    QByteArray text;
    // Form 35 has three parts and any other form has one, each block framed by StringToZ2String.
    const int parts = form == 35 ? 3 : 1;
    for (int part = 1; part <= parts; ++part)
        text += StringToZ2String(LineListString(db, form, part));
    return text;
}

void ZVmSrRegisterReportService(TVmSrDispatcher &dispatcher)
{
    // The count and cell methods run in the Report lane with their own session; the template
    // methods and the provider use the dispatcher's defaults.
    dispatcher.RegisterMethod(ZDisp::Rep_F7_Calc, TVmSrAccess::LoggedIn, Rep_F7_Calc, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::Rep_F35_Calc, TVmSrAccess::LoggedIn, Rep_F35_Calc, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::Rep_RT_Calc, TVmSrAccess::LoggedIn, Rep_RT_Calc, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::Rep_F7_QueryCell, TVmSrAccess::LoggedIn, Rep_F7_QueryCell, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::Rep_F35_QueryCell, TVmSrAccess::LoggedIn, Rep_F35_QueryCell,
                              TVmSrShares::OwnSession, TVmSrLane::Report);
    dispatcher.RegisterMethod(ZDisp::RTmp_Load, TVmSrAccess::LoggedIn, RTmp_Load);
    dispatcher.RegisterMethod(ZDisp::RTmp_GetType, TVmSrAccess::LoggedIn, RTmp_GetType);
    dispatcher.RegisterProvider(QStringLiteral("Provider_RTmps"), TVmSrAccess::LoggedIn, ReadRTmps);
}
