#include "standin_server/VmSrABService.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/ReportTypes.h"
#include "platform/remote/ResultCodes.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrRefusedRows.h"
#include "standin_server/VmSrRepAges.h"
#include "standin_server/VmSrRepPopulation.h"
#include "standin_server/VmSrRights.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtEndian>
#include <array>
#include <functional>
#include <vector>

namespace {

using namespace VmSrRep;

constexpr int MaxCodes = 1000;
constexpr int MaxColumn = 40;
const QList<qint32> Kinds = {rtAB_1_1, rtAB_1_2, rtAB_1_3, rtAB_1_4, rtAB_1_5, rtAB_1_6, rtAB_3_1, rtAB_3_2,
                             rtAB_3_3, rtAB_5_1, rtAB_5_2, rtAB_5_3, rtAB_6_1, rtAB_6_2, rtAB_6_3};

struct TTumour
{
    // Stage: 1 to 4 for stages I to IV (StageGroup), else 0.
    qint16 Area = 0, Sex = 0, AreaTp = 0, Stage = 0, Method = 0, HowDiscover = 0, WhyOld = 0;
    qint16 PrimaryTreat = 0, WhyIncomplete = 0, RegTp = 0;
    qint32 Top = 0, DeathCause = 0;
    qint32 DsDay = NoDay, Birth = NoDay, Death = NoDay, EndTreat = NoDay;
    bool Main = false;
    quint8 Treat = 0;
};

// The case a tumour gives a report: its day, topography and the day its
// age is taken at (the diagnosis, or the death for the mortality reports).
struct TEvent
{
    const TTumour *T;
    qint32 Day;
    qint32 Top;
};

struct TLocRange
{
    qint32 From, To;
    qint16 Sex;
};

using TCases = std::vector<TEvent>;

bool IsMortality(qint32 kind)
{
    return kind >= 26 && kind <= 28;
}

bool IsYears(qint32 kind)
{
    return kind >= 23;
}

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

// A period [not, first, last] of days or years; a null period leaves the bounds.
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

// The calculation date [not, day]; null, or an empty day, for none.
bool ReadCalcDay(const QVariant &AValue, qint32 &ADay)
{
    ADay = NoDay;
    if (!AValue.isValid() || AValue.isNull())
        return true;
    const QVariantList list = AValue.toList();
    if (AValue.metaType() != QMetaType::fromType<QVariantList>() || list.size() != 2)
        return false;
    if (list[1].isNull())
        return true;
    bool ok = false;
    const qint32 day = list[1].toInt(&ok);
    ADay = ok && IsDay(day) ? day : NoDay;
    return ok;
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

// One row's output: counts in array 0, fractions in arrays 1 and 2.
struct TRowOut
{
    TResult &Counts;
    TResult &First;
    TResult &Second;
    int Row;

    void Count(int AColumn, double AValue) { Counts.Set(Row, AColumn, AValue); }
    // A count and its share of a base count in per cent.
    void CountShare(int AColumn, double AValue, double ABase)
    {
        Counts.Set(Row, AColumn, AValue);
        First.Set(Row, AColumn, ABase > 0 ? 100.0 * AValue / ABase : 0);
    }
};

qint32 DayOrNone(const TVmSrQuery &AQuery, int AColumn)
{
    const QVariant value = AQuery.Value(AColumn);
    return value.isNull() ? NoDay : value.toInt();
}

std::vector<TTumour> LoadTumours(TVmSrDatabase &db, qint32 ACalcDay)
{
    TVmSrQuery query(
        db.Handle(),
        QStringLiteral("SELECT p.AreaCD, p.Sex, p.AreaTP, d.Stage, d.Method, d.HowDiscover, d.WhyOld, "
                       "d.PrimaryTreat, d.WhyIncomplete, p.RegTP, d.Top, p.DeathCauseCD, d.DsSDate, p.BirthSDate, "
                       "p.DeathSDate, d.EndSpecTreatSDate, d.Main, %1 "
                       "FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND p.CD = d.PatientCD")
            .arg(TreatmentsSql(QStringLiteral("?1"))));
    query.Bind(1, IsDay(ACalcDay) ? QVariant(ACalcDay) : QVariant());
    std::vector<TTumour> tumours;
    while (query.Step()) {
        TTumour t;
        qint16 *small[] = {&t.Area,        &t.Sex,    &t.AreaTp,       &t.Stage,         &t.Method,
                           &t.HowDiscover, &t.WhyOld, &t.PrimaryTreat, &t.WhyIncomplete, &t.RegTp};
        for (int i = 0; i < 10; ++i)
            *small[i] = qint16(query.Value(i).toInt());
        t.Stage = StageGroup(t.Stage);
        t.Top = query.Value(10).toInt();
        t.DeathCause = query.Value(11).toInt();
        t.DsDay = DayOrNone(query, 12);
        t.Birth = DayOrNone(query, 13);
        t.Death = DayOrNone(query, 14);
        t.EndTreat = DayOrNone(query, 15);
        t.Main = query.Value(16).toInt() != 0;
        t.Treat = quint8(query.Value(17).toInt());
        tumours.push_back(t);
    }
    return tumours;
}

// The topography ranges of the lines of a localisation list (ABLOC).
QHash<qint32, QList<TLocRange>> LoadLocalisations(TVmSrDatabase &db, qint32 ALocTp)
{
    QHash<qint32, QList<TLocRange>> lines;
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CD, TopFrom, TopTo, Sex FROM ABLOC WHERE LocTp = ?1"));
    query.Bind(1, ALocTp);
    while (query.Step())
        lines[query.Value(0).toInt()].append(
            {query.Value(1).toInt(), query.Value(2).toInt(), qint16(query.Value(3).toInt())});
    return lines;
}

bool InRanges(const QList<TLocRange> &ARanges, const TEvent &AEvent)
{
    for (const TLocRange &r : ARanges)
        if (AEvent.Top >= r.From && AEvent.Top <= r.To && (r.Sex == 0 || r.Sex == AEvent.T->Sex))
            return true;
    return false;
}

// The sex of a site that occurs in one sex only (every range of its lines
// of that sex, by the line or else by every topography of its range in the
// vocabulary, as the group of the female genitals), else 0.
qint16 SiteSex(const QList<TLocRange> &ARanges, const TVmSrRefusedRows &ASites)
{
    qint16 sex = -1;
    for (const TLocRange &r : ARanges) {
        const qint16 rangeSex = r.Sex == 1 || r.Sex == 2 ? r.Sex : ASites.SiteSex(r.From, r.To);
        if (rangeSex == 0 || (sex >= 0 && rangeSex != sex))
            return 0;
        sex = rangeSex;
    }
    return sex > 0 ? sex : 0;
}

// The cases of the whole report (period and the parameters that apply to
// every row); rows then take their part.
class TCaseFilter
{
public:
    explicit TCaseFilter(const TVmSrABParams &AParams) : P(AParams)
    {
        if (P.Kind == rtAB_1_6) {
            // One-year lethality looks at the tumours of the year before.
            FBeg = DayOf(DayZero.addDays(P.Beg).addYears(-1));
            FEnd = DayOf(DayZero.addDays(P.End).addYears(-1));
        } else {
            FBeg = P.Beg;
            FEnd = P.End;
        }
    }

    bool Event(const TTumour &t, TEvent &AEvent) const
    {
        if (IsMortality(P.Kind)) {
            if (!t.Main || !IsDay(t.Death) || t.DeathCause <= 0)
                return false;
            AEvent = {&t, t.Death, t.DeathCause};
        } else {
            AEvent = {&t, t.DsDay, t.Top};
        }
        return IsDay(AEvent.Day) && InPeriod(AEvent.Day) && Chosen(P.Sexes, t.Sex) && Chosen(P.AreaTps, t.AreaTp)
               && Chosen(P.Stages, t.Stage) && (P.Ages.isEmpty() || P.Ages.contains(AgeGroup(t.Birth, AEvent.Day) + 1));
    }

private:
    static bool Chosen(const QList<qint32> &ACodes, qint32 ACode) { return ACodes.isEmpty() || ACodes.contains(ACode); }
    bool InPeriod(qint32 ADay) const
    {
        if (!IsYears(P.Kind))
            return ADay >= FBeg && ADay <= FEnd;
        const int year = DayZero.addDays(ADay).year();
        return year >= P.Beg && year <= P.End;
    }

    const TVmSrABParams &P;
    qint32 FBeg = 0;
    qint32 FEnd = 0;
};

template <typename Pred>
int CountOf(const TCases &ACases, Pred APred)
{
    int n = 0;
    for (const TEvent &e : ACases)
        n += APred(*e.T) ? 1 : 0;
    return n;
}

// Stage codes 1 to 4; anything else is "not set".
bool NoStage(const TTumour &t)
{
    return t.Stage < 1 || t.Stage > 4;
}

// Stage III of a tumour visible on examination: lip and mouth, rectum and
// anus, skin, breast, female genitals outside, penis, testis, eye, thyroid.
bool IsVisual(qint32 ATop)
{
    static const std::pair<qint32, qint32> ranges[] = {{0, 999},     {2000, 2199}, {4300, 4499}, {5000, 5399},
                                                       {6000, 6099}, {6200, 6299}, {6900, 6999}, {7300, 7399}};
    for (const auto &[from, to] : ranges)
        if (ATop >= from && ATop <= to)
            return true;
    return false;
}

bool IsLate(const TEvent &e)
{
    return e.T->Stage == 4 || (e.T->Stage == 3 && IsVisual(e.Top));
}

// Died within a year of the diagnosis: the days from the diagnosis to the
// death (0 for a death before it), else -1.
qint32 DaysToDeath(const TTumour &t)
{
    return DiedWithinYear(t.DsDay, t.Death) ? qMax(0, t.Death - t.DsDay) : -1;
}

int Methods(const TTumour &t)
{
    return ((t.Treat & trSurgery) ? 1 : 0) + ((t.Treat & trRadiation) ? 1 : 0) + ((t.Treat & trDrugs) ? 1 : 0);
}

void CalcDiagnosis(const TCases &c, TRowOut &o)
{
    const double all = double(c.size());
    o.CountShare(0, all, all);
    for (int s = 1; s <= 4; ++s)
        o.CountShare(s, CountOf(c, [s](const TTumour &t) { return t.Stage == s; }), all);
    o.CountShare(5, CountOf(c, NoStage), all);
    o.CountShare(6, CountOf(c, [](const TTumour &t) { return IsMorphConfirmed(t.Method); }), all);
    o.CountShare(7, CountOf(c, [](const TTumour &t) { return t.HowDiscover == 1; }), all);
    o.CountShare(8, CountOf(c, [](const TTumour &t) { return t.RegTp == 3 || t.RegTp == 4; }), all);
}

void CalcPrevention(const TCases &c, TRowOut &o)
{
    const auto active = [](const TTumour &t) { return t.HowDiscover == 1 || t.HowDiscover == 3; };
    const double all = double(c.size());
    const double found = CountOf(c, active);
    o.CountShare(0, all, all);
    o.CountShare(1, found, all);
    o.CountShare(2, CountOf(c, [&](const TTumour &t) { return active(t) && (t.Stage == 1 || t.Stage == 2); }), found);
    o.CountShare(3, CountOf(c, [&](const TTumour &t) { return active(t) && t.Stage == 3; }), found);
    o.CountShare(4, CountOf(c, [&](const TTumour &t) { return active(t) && t.Stage == 4; }), found);
    o.CountShare(5, CountOf(c, [](const TTumour &t) { return t.HowDiscover == 3; }), all);
    o.CountShare(6, CountOf(c, [&](const TTumour &t) { return active(t) && NoStage(t); }), found);
}

// Columns 1 on of reports 10 and 11: each counts the methods of its set.
void CalcMethods(const TCases &c, TRowOut &o, const QList<QList<qint16>> &AColumns)
{
    const double all = double(c.size());
    o.CountShare(0, all, all);
    QList<qint16> named;
    for (const QList<qint16> &methods : AColumns)
        named += methods;
    for (int i = 0; i < AColumns.size(); ++i) {
        const QList<qint16> &methods = AColumns[i];
        const int n = methods.isEmpty() ? CountOf(c, [&](const TTumour &t) { return !named.contains(t.Method); })
                                        : CountOf(c, [&](const TTumour &t) { return methods.contains(t.Method); });
        o.CountShare(1 + i, n, all);
    }
}

void CalcLate(const TCases &c, TRowOut &o)
{
    const double all = double(c.size());
    int late = 0;
    int stageIV = 0;
    int visualIII = 0;
    int reasons[7] = {};
    for (const TEvent &e : c) {
        if (!IsLate(e))
            continue;
        ++late;
        (e.T->Stage == 4 ? stageIV : visualIII) += 1;
        ++reasons[e.T->WhyOld >= 1 && e.T->WhyOld <= 6 ? e.T->WhyOld - 1 : 6];
    }
    o.CountShare(0, all, all);
    o.CountShare(1, stageIV, all);
    o.CountShare(2, visualIII, all);
    o.CountShare(3, late, all);
    o.CountShare(4, CountOf(c, [](const TTumour &t) { return t.RegTp == 3 || t.RegTp == 4; }), all);
    o.CountShare(5, CountOf(c, [](const TTumour &t) { return DaysToDeath(t) >= 0; }), all);
    for (int r = 0; r < 7; ++r)
        o.CountShare(6 + r, reasons[r], late);
}

void CalcLethality(const TCases &c, TRowOut &o)
{
    const double all = double(c.size());
    const auto died = [](const TTumour &t) { return DaysToDeath(t) >= 0; };
    const double dead = CountOf(c, died);
    const auto within = [&](qint32 from, qint32 to) {
        return CountOf(c, [=](const TTumour &t) { return DaysToDeath(t) >= from && DaysToDeath(t) <= to; });
    };
    o.CountShare(0, all, all);
    o.CountShare(1, all, all);
    o.CountShare(2, dead, all);
    o.CountShare(3, within(0, 30), dead);
    o.CountShare(4, within(31, 91), dead);
    o.CountShare(5, within(92, 182), dead);
    o.CountShare(6, within(183, 364), dead);
    for (int s = 1; s <= 4; ++s)
        o.CountShare(6 + s, CountOf(c, [&](const TTumour &t) { return died(t) && t.Stage == s; }), dead);
    o.CountShare(11, CountOf(c, [&](const TTumour &t) { return died(t) && NoStage(t); }), dead);
    o.CountShare(12, CountOf(c, [&](const TTumour &t) { return died(t) && t.Treat == 0; }), dead);
    o.CountShare(13, CountOf(c, [&](const TTumour &t) { return died(t) && t.Treat != 0; }), dead);
}

// Radical treatment completed (by the calculation date, when one is given).
std::function<bool(const TTumour &)> Completed(qint32 ACalcDay)
{
    return [ACalcDay](const TTumour &t) {
        return t.PrimaryTreat == 1 && (!IsDay(ACalcDay) || !IsDay(t.EndTreat) || t.EndTreat <= ACalcDay);
    };
}

void CalcPrimaryTreatment(const TCases &c, TRowOut &o, qint32 ACalcDay)
{
    const auto done = Completed(ACalcDay);
    const double all = double(c.size());
    const double subject = CountOf(c, [](const TTumour &t) { return t.PrimaryTreat == 1 || t.PrimaryTreat == 2; });
    const double completed = CountOf(c, done);
    o.CountShare(0, all, all);
    o.CountShare(1, subject, all);
    o.CountShare(2, completed, subject);
    const quint8 single[] = {trSurgery, trRadiation, trDrugs};
    for (int i = 0; i < 3; ++i)
        o.CountShare(3 + i, CountOf(c, [&](const TTumour &t) { return done(t) && t.Treat == single[i]; }), completed);
    o.CountShare(6, CountOf(c, [&](const TTumour &t) { return done(t) && Methods(t) >= 2; }), completed);
}

void CalcRadicalMethods(const TCases &c, TRowOut &o, qint32 ACalcDay)
{
    const auto done = Completed(ACalcDay);
    const double all = double(c.size());
    const double completed = CountOf(c, done);
    o.CountShare(0, all, all);
    o.CountShare(1, completed, all);
    // Surgery, radiation and drugs alone; surgery and radiation; surgery
    // with drugs (with or without radiation); radiation with drugs; none recorded.
    const QList<QList<quint8>> sets = {{trSurgery},
                                       {trRadiation},
                                       {trDrugs},
                                       {trSurgery | trRadiation},
                                       {trSurgery | trDrugs, trSurgery | trRadiation | trDrugs},
                                       {trRadiation | trDrugs},
                                       {0}};
    for (int i = 0; i < sets.size(); ++i)
        o.CountShare(2 + i, CountOf(c, [&](const TTumour &t) { return done(t) && sets[i].contains(t.Treat); }),
                     completed);
}

void CalcIncomplete(const TCases &c, TRowOut &o)
{
    const auto incomplete = [](const TTumour &t) { return t.PrimaryTreat == 2; };
    const double all = double(c.size());
    const double n = CountOf(c, incomplete);
    o.CountShare(0, all, all);
    o.CountShare(1, n, all);
    for (int r = 1; r <= 4; ++r)
        o.CountShare(1 + r, CountOf(c, [&](const TTumour &t) { return incomplete(t) && t.WhyIncomplete == r; }), n);
    o.CountShare(
        6, CountOf(c, [&](const TTumour &t) { return incomplete(t) && (t.WhyIncomplete < 1 || t.WhyIncomplete > 4); }),
        n);
}

// The population a row's rates take: the row's territories and the sexes
// the report leaves (by the sex criterion and a site of one sex); the years'
// gaps of the territories are collected for the user's note.
struct TRatePopulation
{
    const TVmSrPopulation &Pop;
    QList<qint32> Areas;
    qint16 SiteSex; // 1 or 2 for a site of one sex, else 0
    QList<TVmSrPopulation::TGap> *Gaps;
};

// Whether the report counts the sex (1, 2) at all.
bool SexLeft(const TVmSrABParams &p, const TRatePopulation &rp, qint16 sex)
{
    return (p.Sexes.isEmpty() || p.Sexes.contains(sex)) && (rp.SiteSex == 0 || rp.SiteSex == sex);
}

// The sex whose population the "both sexes" figures take: 0 both, 1 or 2
// when the report leaves one, -1 when it leaves none.
qint16 BothSexes(const TVmSrABParams &p, const TRatePopulation &rp)
{
    const bool men = SexLeft(p, rp, 1);
    const bool women = SexLeft(p, rp, 2);
    return men && women ? 0 : men ? 1 : women ? 2 : -1;
}

// Cases by age group of one sex (0 both); the groups outside the chosen
// ones have no population. A sex the report leaves none of, or a year of
// the period without population, leaves the rates no number; a stratum
// with cases and nobody its group's rate and the standardised rate.
struct TAgeCases
{
    double Cases[AgeGroups] = {};
    double Population[AgeGroups] = {};
    // Of all ages, or of the chosen groups: none (NaN) when one of them has
    // no population of its own.
    double ChosenPopulation = 0;
    double All = 0;
    bool Known = false;
    QList<TVmSrPopulation::TGap> Empty;

    double Crude() const { return Known && ChosenPopulation > 0 ? All / ChosenPopulation * 1e5 : qQNaN(); }
    double ByAge(int g) const
    {
        return Known && Population[g] > 0 && !TVmSrPopulation::HasAgeGroup(Empty, g) ? Cases[g] / Population[g] * 1e5
                                                                                     : qQNaN();
    }
    TRate Standardised() const
    {
        return Known && Empty.isEmpty() ? VmSrRep::Standardised(Cases, Population) : TRate{qQNaN(), qQNaN()};
    }
};

// The cases of a sex (0 both) over the population of a sex (0 both, -1
// none); the years and strata without anybody go to the user's note.
TAgeCases AgeCases(const TCases &c, qint16 ACaseSex, qint16 APopSex, const TVmSrABParams &p, const TRatePopulation &rp)
{
    TAgeCases a;
    TVmSrPopulation::TCaseStrata strata(rp.Areas);
    for (const TEvent &e : c) {
        if (ACaseSex != 0 && e.T->Sex != ACaseSex)
            continue;
        ++a.All;
        const int group = AgeGroup(e.T->Birth, e.Day);
        if (group >= 0)
            ++a.Cases[group];
        strata.Add(e.T->Area, Ymd(e.Day) / 10000, e.T->Sex, group);
    }
    if (APopSex < 0)
        return a;
    const QList<TVmSrPopulation::TGap> gaps = rp.Pop.Gaps(rp.Areas, APopSex, p.Beg, p.End);
    *rp.Gaps += gaps;
    a.Known = gaps.isEmpty();
    if (a.Known) {
        a.Empty = rp.Pop.EmptyStrata(strata, APopSex, rp.Areas, p.Beg, p.End);
        *rp.Gaps += a.Empty;
    }
    const auto wholeYears = [](qint32) { return 1.0; };
    rp.Pop.Sum(rp.Areas, APopSex, wholeYears, a.Population);
    a.ChosenPopulation = p.Ages.isEmpty() ? rp.Pop.AllAgesSum(rp.Areas, APopSex, wholeYears) : 0;
    if (!p.Ages.isEmpty())
        for (int g = 0; g < AgeGroups; ++g) {
            if (!p.Ages.contains(g + 1))
                a.Population[g] = 0;
            a.ChosenPopulation += a.Population[g];
        }
    return a;
}

// Reports 23 and 26: all and by age group; rate per 100 000 and share of all.
void CalcByAge(const TCases &c, TRowOut &o, const TVmSrABParams &p, const TRatePopulation &rp)
{
    const TAgeCases a = AgeCases(c, 0, BothSexes(p, rp), p, rp);
    o.Count(0, a.All);
    o.First.Set(o.Row, 0, a.Crude());
    o.Second.Set(o.Row, 0, a.All > 0 ? 100 : 0);
    for (int g = 0; g < AgeGroups; ++g) {
        o.Count(1 + g, a.Cases[g]);
        o.First.Set(o.Row, 1 + g, a.ByAge(g));
        o.Second.Set(o.Row, 1 + g, a.All > 0 ? 100 * a.Cases[g] / a.All : 0);
    }
}

// Reports 24, 25, 27 and 28: both sexes, men, women; each the count, the
// crude and the standardised rate (and for 25 and 28 its error).
void CalcRates(const TCases &c, TRowOut &o, const TVmSrABParams &p, const TRatePopulation &rp)
{
    const bool withError = p.Kind == rtAB_5_3 || p.Kind == rtAB_6_3;
    const int width = withError ? 4 : 3;
    for (qint16 column = 0; column <= 2; ++column) {
        const qint16 popSex = column == 0 ? BothSexes(p, rp) : SexLeft(p, rp, column) ? column : qint16(-1);
        const TAgeCases a = AgeCases(c, column, popSex, p, rp);
        const TRate standardised = a.Standardised();
        const int base = column * width;
        o.Count(base, a.All);
        o.First.Set(o.Row, base + 1, a.Crude());
        o.First.Set(o.Row, base + 2, standardised.Rate);
        if (withError)
            o.First.Set(o.Row, base + 3, standardised.Error);
    }
}

void CalcRow(const TCases &c, TRowOut &o, const TVmSrABParams &p, const TRatePopulation &rp)
{
    switch (p.Kind) {
    case rtAB_1_1:
        CalcDiagnosis(c, o);
        break;
    case rtAB_1_2:
        CalcPrevention(c, o);
        break;
    case rtAB_1_3:
        CalcMethods(c, o, {{1, 2}, {1}, {2}, {3}, {4}, {5}, {}});
        break;
    case rtAB_1_4:
        CalcMethods(c, o, {{1}, {2}, {6}, {7}, {4, 5, 8}, {3}, {}});
        break;
    case rtAB_1_5:
        CalcLate(c, o);
        break;
    case rtAB_1_6:
        CalcLethality(c, o);
        break;
    case rtAB_3_1:
        CalcPrimaryTreatment(c, o, p.CalcDay);
        break;
    case rtAB_3_2:
        CalcRadicalMethods(c, o, p.CalcDay);
        break;
    case rtAB_3_3:
        CalcIncomplete(c, o);
        break;
    case rtAB_5_1:
    case rtAB_6_1:
        CalcByAge(c, o, p, rp);
        break;
    default:
        CalcRates(c, o, p, rp);
        break;
    }
}

QVariant Rep_AB_Calc(TVmSrCall &call)
{
    namespace A = ZArg::Rep_AB_Calc;
    TVmSrABParams p;
    p.Kind = call.Int(A::Kind);
    p.RowTp = call.Int(A::RowType);
    p.LastColumn = call.Int(A::LastColumn);
    const QVariantList options = call.Arg(A::Options).toList();
    p.LocTp = options.value(0).toInt();
    p.SysPopData = options.value(1).toInt() == 1;
    const bool read = ReadCodes(call.Arg(A::Territory), p.Territories)
                      && ReadCodes(call.Arg(A::Localisation), p.Localisations)
                      && ReadPeriod(call.Arg(A::Period), p.Beg, p.End) && ReadCodes(call.Arg(A::Sex), p.Sexes)
                      && ReadCodes(call.Arg(A::Age), p.Ages) && ReadCodes(call.Arg(A::AreaType), p.AreaTps)
                      && ReadCodes(call.Arg(A::Stage), p.Stages) && ReadCalcDay(call.Arg(A::CalcDate), p.CalcDay);
    if (!Kinds.contains(p.Kind) || (p.RowTp != 1 && p.RowTp != 2) || p.LastColumn < 0 || p.LastColumn > MaxColumn
        || !read) {
        call.SetCode(1, QStringLiteral("Неверные параметры расчета отчета"));
        return {};
    }
    const QList<qint32> &rows = p.RowTp == 1 ? p.Territories : p.Localisations;
    if (rows.isEmpty()) {
        call.SetCode(1, QStringLiteral("Не выбраны строки отчета"));
        return {};
    }
    if (const QString refusal = ZVmSrAreasRefusal(call.Db, call.Session.Rights(), p.Territories); !refusal.isEmpty()) {
        call.SetCode(ZVmSr_Error, refusal);
        return {};
    }
    QString note;
    call.Set(ZArg::Rep_AB_Calc::Result, ZVmSrCalcAB(call.Db, p, QDeadlineTimer(call.Limits().QuerySeconds * 1000),
                                                    &call.Session.CancelFlag(), &note));
    call.SetCode(0, note);
    return {};
}

} // namespace

QVariantList ZVmSrCalcAB(TVmSrDatabase &db, const TVmSrABParams &p, QDeadlineTimer deadline,
                         const std::atomic<bool> *stop, QString *note)
{
    const QList<qint32> &rows = p.RowTp == 1 ? p.Territories : p.Localisations;
    const int columns = p.LastColumn + 1;
    TResult counts(TZVarArray::varInteger, int(rows.size()), columns);
    TResult first(TZVarArray::varDouble, int(rows.size()), columns);
    TResult second(TZVarArray::varDouble, int(rows.size()), columns);

    const std::vector<TTumour> tumours = LoadTumours(db, p.CalcDay);
    const QHash<qint32, QList<TLocRange>> lines = LoadLocalisations(db, p.LocTp);
    const TVmSrPopulation population =
        IsYears(p.Kind) ? TVmSrPopulation::Load(db, p.Beg, p.End, p.SysPopData) : TVmSrPopulation();
    // A code chosen twice is one line, not two to test.
    QList<TLocRange> chosenLines;
    for (qint32 code : QSet<qint32>(p.Localisations.begin(), p.Localisations.end()))
        chosenLines += lines.value(code);
    const auto inRow = [&](int r, const TEvent &e) {
        return p.RowTp == 1
                   ? (rows[r] == 0 || e.T->Area == rows[r]) && InRanges(chosenLines, e)
                   : InRanges(lines.value(rows[r]), e)
                         && (p.Territories.isEmpty() || p.Territories.contains(0) || p.Territories.contains(e.T->Area));
    };
    // A row the card refuses counts nowhere; it is left out where a row of
    // the report would have counted it.
    TVmSrRefusedRows refused(db);
    const TCaseFilter filter(p);
    TCases cases;
    for (const TTumour &t : tumours) {
        TEvent e{};
        if (!filter.Event(t, e))
            continue;
        const TVmSrRefusedRows::TReason reason = refused.Reason(t.Sex, t.Top, t.DsDay, t.Death, t.RegTp);
        if (reason == TVmSrRefusedRows::rrNone)
            cases.push_back(e);
        else
            for (int r = 0; r < rows.size(); ++r)
                if (inRow(r, e)) {
                    refused.LeaveOut(reason);
                    break;
                }
    }
    QList<TVmSrPopulation::TGap> gaps;
    for (int r = 0; r < rows.size(); ++r) {
        if (deadline.hasExpired())
            throw Exception(QStringLiteral("Расчет отчета прерван: превышено время выполнения"));
        if (stop && stop->load())
            throw Exception(QStringLiteral("Расчет отчета прерван: сеанс завершен"));
        TCases rowCases;
        for (const TEvent &e : cases)
            if (inRow(r, e))
                rowCases.push_back(e);
        TRowOut out{counts, first, second, r};
        const TRatePopulation rp{population, p.RowTp == 1 ? QList<qint32>{rows[r]} : p.Territories,
                                 SiteSex(p.RowTp == 1 ? chosenLines : lines.value(rows[r]), refused), &gaps};
        CalcRow(rowCases, out, p, rp);
    }
    if (note)
        *note = refused.NoteWith(TVmSrPopulation::Note(db, gaps));
    return {counts.Variant(), first.Variant(), second.Variant()};
}

void ZVmSrRegisterABService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::Rep_AB_Calc, TVmSrAccess::LoggedIn, Rep_AB_Calc, TVmSrShares::OwnSession,
                              TVmSrLane::Report);
}
