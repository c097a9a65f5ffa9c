#include "olap/ZOLAP_Table.h"
#include "codec/ZPopulationNote.h"
#include "codec/ZRefusedRowsNote.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSliceFormat.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZSDate.h"
#include "olap/OLAP_SQL.h"
#include "olap/ZOLAP_Fields.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZScriptLoad.h"
#include "olap/_DM_OLAP.h"
#include "platform/dataset/ClientDataSet.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <functional>

namespace {

// What the SELECT text of a rate type asks for.
struct TRateSql
{
    bool Value1, Value2, Value3, Survival;
    const char *YearField, *AgeField;       // of the SELECT text
    const char *StdYearField, *StdAgeField; // of the measures
};

TRateSql RateSql(TZOLAP_RateTp rateTp)
{
    switch (rateTp) {
    case rtDsCount:
        return {true, false, false, false, "", "", "", ""};
    case rtPatientCount:
        return {false, true, false, false, "", "", "", ""};
    case rtPatientCount_DsCount:
        return {true, true, false, false, "", "", "", ""};
    case rtVPK:
        return {true, true, false, true, "", "", "", ""};
    case rtDsCount_StatRate:
        return {true, false, true, false, "DS_Year", "Agegroup", "DS_Year", "Z_AgeGroup"};
    case rtDsCount_StatRate_Death:
        return {true, false, true, false, "DeathDate_Y", "DeathDate_AgeGroup", "DeathDate_Y", "Z_DeathDate_AgeGroup"};
    default:
        break;
    }
    throw EZRuntimeError(QStringLiteral("Не выбран тип показателя аналитической таблицы"));
}

// The date of a rate's cases as the query templates name its column (the
// diagnosis, or the death for mortality), and as the user reads it.
struct TRateDate
{
    QString Column, Name;
};

TRateDate RateDate(TZOLAP_RateTp rateTp)
{
    if (rateTp == rtDsCount_StatRate_Death)
        return {QStringLiteral("B.DeathSDate"), QStringLiteral("смерти")};
    return {QStringLiteral("C.DsSDate"), QStringLiteral("установления диагноза")};
}

constexpr int DistrictFieldCode = 73;

// The rows of a SELECT text, through the analytic dataset's server.
void OpenServerRows(TClientDataSet *cds, const QByteArray &sql, TClientDataSet &rows)
{
    ZOLAP_Prepare(cds->RemoteServer(), sql);
    rows.SetRemoteServer(cds->RemoteServer());
    rows.SetProviderName(cds->ProviderName());
    rows.Open();
}

// The selection's period closed by the registry's first and last day of
// the table's kind, so that it does not hang on the days the selected rows
// happen to hold: an interval open on one side reaches that day; a
// selection that bounds neither side takes the whole years from the first
// to the last. Open where the registry has no such day.
TZDatePeriod WithinRegistry(TClientDataSet *cds, const TZRateRows &rateRows, TZDatePeriod period)
{
    if (period.First.isValid() && period.Last.isValid())
        return period;
    TClientDataSet rows;
    OpenServerRows(cds, ZGet_RateDaysSQL(rateRows), rows);
    rows.First();
    const auto day = [&rows](const char *name) {
        const TField *field = rows.FieldByName(QString::fromLatin1(name));
        return rows.Eof() || field->IsNull() ? QDate() : ZSDateToDate(SDate(field->AsInteger()));
    };
    QDate first = day("FirstDay"), last = day("LastDay");
    rows.Close();
    if (!period.First.isValid() && !period.Last.isValid() && first.isValid() && last.isValid()) {
        first = QDate(first.year(), 1, 1);
        last = QDate(last.year(), 12, 31);
    }
    if (!period.First.isValid())
        period.First = first;
    if (!period.Last.isValid())
        period.Last = last;
    return period;
}

// The registry's population of the region and of each district, in the
// rate age groups and all ages as the server's view of them gives it, read
// through the analytic dataset's server before the table's own text is
// prepared. A group without a population of its own (one that an open group
// below 85 covers) is kept as such (NaN), not as nobody: over several years
// its people are not known. It keeps the sexes the selection keeps.
std::shared_ptr<const TZOLAP_Population> ServerPopulation(TClientDataSet *cds, const QHash<qint32, qint32> &siteSexes,
                                                          const TZDatePeriod &period,
                                                          const std::optional<QList<qint32>> &sexes)
{
    TClientDataSet rows;
    OpenServerRows(cds, "SELECT DBCD, AreaCd, YEAR_, Sex, AgeGROUP, Population FROM POPGROUPS", rows);
    auto population = std::make_shared<TZOLAP_Population>();
    population->SetPeriod(period);
    population->SetSexes(sexes);
    for (auto it = siteSexes.cbegin(); it != siteSexes.cend(); ++it)
        population->SetSiteSex(it.key(), it.value());
    const TField *dbcd = rows.FieldByName(QStringLiteral("DBCD"));
    const TField *area = rows.FieldByName(QStringLiteral("AreaCd"));
    const TField *year = rows.FieldByName(QStringLiteral("YEAR_"));
    const TField *sex = rows.FieldByName(QStringLiteral("Sex"));
    const TField *group = rows.FieldByName(QStringLiteral("AgeGROUP"));
    const TField *people = rows.FieldByName(QStringLiteral("Population"));
    for (rows.First(); !rows.Eof(); rows.Next())
        population->Set(dbcd->AsInteger() >> 24, area->AsInteger(), year->AsInteger(), sex->AsInteger(),
                        group->AsInteger(), people->IsNull() ? qQNaN() : people->AsFloat());
    rows.Close();
    return population;
}

// The sexes of the topography codes of one sex in the diagnosis vocabulary,
// read in one walk of it.
struct TSiteSexes
{
    // Each code's own (the item data: the flags, then the sex), the one the
    // card holds a tumour to.
    QHash<qint32, qint32> Own;
    // Its own, else that of all its sites (a group of the female genitals),
    // as a cell of the group takes it.
    QHash<qint32, qint32> OwnOrSites;
};

TSiteSexes SiteSexes(const TZOLAP_Vocs &vocs)
{
    TSiteSexes sexes;
    if (!vocs.Sick)
        return sexes;
    std::function<qint32(const TZVocNode *)> walk = [&](const TZVocNode *node) {
        const TZVocItemData *data = node->Data();
        const qint32 own = data && data->VL.size() >= 2 && (data->VL[1] == 1 || data->VL[1] == 2) ? data->VL[1] : 0;
        qint32 sitesSex = node->Count() > 0 ? -1 : 0;
        for (int i = 0; i < node->Count(); ++i) {
            const qint32 childSex = walk(node->Child(i));
            sitesSex = sitesSex == -1 || sitesSex == childSex ? childSex : 0;
        }
        const qint32 sex = own != 0 ? own : std::max(sitesSex, 0);
        if (own != 0 && data)
            sexes.Own.insert(data->CD, own);
        if (sex != 0 && data)
            sexes.OwnOrSites.insert(data->CD, sex);
        return sex;
    };
    for (int i = 0; i < vocs.Sick->RootCount(); ++i)
        walk(vocs.Sick->Root(i));
    return sexes;
}

// What the rate table counts as cases: the rows of its kind's date that
// the card accepts.
TZRateRows RateRows(TZOLAP_RateTp rateTp, const QHash<qint32, qint32> &siteSexes, const TZOLAP_Vocs &vocs)
{
    TZRateRows rows;
    rows.DateColumn = rateTp == rtDsCount_StatRate_Death ? "Z_2.DeathSDate" : "Z_3.DsSDate";
    rows.RegTpsInLife = vocs.RegTpsInLife;
    for (auto it = siteSexes.cbegin(); it != siteSexes.cend(); ++it)
        (it.value() == 2 ? rows.FemaleSites : rows.MaleSites) << it.key();
    std::sort(rows.FemaleSites.begin(), rows.FemaleSites.end());
    std::sort(rows.MaleSites.begin(), rows.MaleSites.end());
    return rows;
}

// The rows of the table's kind the card refuses, counted by reason through
// the analytic dataset's server, for the note on what the rates leave out.
QString RefusedNote(TClientDataSet *cds, const QByteArray &filter, const TZRateRows &rateRows)
{
    TClientDataSet rows;
    OpenServerRows(cds, ZGet_RefusedCountSQL(filter, true, rateRows), rows);
    std::array<int, rrCount> counts{};
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int reason = rows.FieldByName(QStringLiteral("Reason"))->AsInteger();
        if (reason > rrNone && reason < rrCount)
            counts[size_t(reason)] += rows.FieldByName(QStringLiteral("N"))->AsInteger();
    }
    rows.Close();
    return ZRefusedRowsNote(counts);
}

QJsonArray Strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList Strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

TZResult ZOLAP_TableFailure(const Exception &AError)
{
    QString text = QStringLiteral("Произошла ошибка при расчете данных аналитической таблицы!");
    if (!AError.Message().isEmpty())
        text += QStringLiteral("\r\n") + AError.Message();
    return TZResult::Refused(text, TZNote::nkInfo);
}

TZOLAP_Table::TZOLAP_Table(TClientDataSet *cds, const TZOLAP_Vocs &vocs)
    : FCDS(cds), FVocs(vocs), FCalcFields(cds, [this](TClientDataSet *) { FFields.DoOnCalcFields(); })
{
    FCube.SetDataSet(cds);
}

TZOLAP_Table::~TZOLAP_Table() = default;

TZValueResult<TZOLAP_Rows> TZOLAP_Table::Load(const QByteArray &filterSql, const TZOLAP_FS_SET &chosen,
                                              TZOLAP_RateTp rateTp, const TZSelectionDates &dates)
{
    try {
        Close();
        FRateTp = rateTp;
        const TRateSql rate = RateSql(rateTp);
        FCDS->SetAutoCalcFields(false);
        TZOLAP_FS_SET fs = chosen;
        Add_OLAP_FS_OfRateTp(rateTp, fs);
        // A rate divides by the population of the districts its cells cover.
        if (rate.Value3)
            fs.Include(DistrictFieldCode);
        Load_ZOLAP_Fields(FFields, fs, FVocs);
        Load_ZOLAP_Fields_Supp(FFields, fs, FVocs);
        QByteArray filter = filterSql;
        const TSiteSexes siteSexes = rate.Value3 ? SiteSexes(FVocs) : TSiteSexes();
        const TZRateRows rateRows = RateRows(rateTp, siteSexes.Own, FVocs);
        FFields.SetRateCaseCondition(rate.Value3 ? ZGet_RateCaseCondition(rateRows) : QByteArray());
        FFields.Load_SQL(filter, rate.Value1, rate.Value2, rate.Value3, rate.Survival,
                         rateTp == rtPatientCount ? FFields.DsFieldsIsSelected() : true, rate.YearField, rate.AgeField);
        // The measures' year and age group are the table's own rate's: the
        // other rate types have none, for their rows carry no cases to age
        // (a survival row's Value_1 is the diagnosis key).
        LoadSTDFields(QString::fromLatin1(rate.StdYearField), QString::fromLatin1(rate.StdAgeField));
        if (rate.Value3) {
            // Person-years of the days the rows hold; whole years where those are not known.
            const TRateDate date = RateDate(rateTp);
            const std::optional<TZDatePeriod> period = dates.Of(date.Column);
            LoadPopulation(ServerPopulation(FCDS, siteSexes.OwnOrSites,
                                            period ? WithinRegistry(FCDS, rateRows, *period) : TZDatePeriod(),
                                            dates.Sexes()));
            FRefusedNote = RefusedNote(FCDS, filter, rateRows);
            if (!period)
                FWholeYearsNote = QStringLiteral("Показатели рассчитаны на численность населения за полные годы: "
                                                 "по формуле запроса отбираются пациенты со всеми их диагнозами, "
                                                 "и период дат %1 не определен.")
                                      .arg(date.Name);
        }

        ZOLAP_Prepare(FCDS->RemoteServer(), FFields.SQLText());
        FFields.Load(false);
        FFields.Open();
        if (FCDS->IsEmpty()) {
            FFields.Close();
            return TZOLAP_Rows::NobodySelected;
        }
        FFields.Cube_Open();
        Apply(DefaultLayout());
        if (FPopulation)
            FGapsNote = PopulationNote(ZPopulationGaps(FSlice, *FPopulation, ZRateStrata(FYearField, FAgeField)));
        FPopulationNote = FGapsNote;
        ZAppendLine(FWholeYearsNote, FPopulationNote);
        return TZOLAP_Rows::Loaded;
    } catch (const Exception &e) {
        ZPassSessionEnd();
        return ZOLAP_TableFailure(e);
    }
}

void TZOLAP_Table::LoadSTDFields(const QString &yearField, const QString &ageField)
{
    FYearField = yearField;
    FAgeField = ageField;
}

void TZOLAP_Table::LoadPopulation(std::shared_ptr<const TZOLAP_Population> population)
{
    FPopulation = std::move(population);
}

QString TZOLAP_Table::PopulationNote(QList<TZPopulationGap> gaps) const
{
    const TZFunc_CalcField districtName = ZCalcOf_TreeVocText(FVocs.Area);
    for (TZPopulationGap &gap : gaps)
        if (gap.District != 0)
            districtName(gap.District, gap.Name);
    return ZPopulationGapsNote(gaps);
}

void TZOLAP_Table::Close()
{
    FPopulation.reset();
    FPopulationNote.clear();
    FGapsNote.clear();
    FRefusedNote.clear();
    FWholeYearsNote.clear();
    FSlice.Clear();
    FMeasures.clear();
    FMeasureSettings.clear();
    FPivot = TZPivot();
    FFields.Cube_Close();
    FFields.Close();
}

TZPivotLayout TZOLAP_Table::DefaultLayout() const
{
    TZPivotLayout layout;
    const auto sum = [](const char *field) { return TZPivotFact{QString::fromLatin1(field), TZPivotAggregate::Sum}; };
    const auto unique = [](const char *field) {
        return TZPivotFact{QString::fromLatin1(field), TZPivotAggregate::DistinctCount};
    };
    switch (FRateTp) {
    case rtDsCount:
    case rtDsCount_StatRate:
    case rtDsCount_StatRate_Death:
        layout.Facts = {sum("Value_1")};
        break;
    case rtPatientCount:
        layout.Facts = {unique("Value_2")};
        break;
    case rtPatientCount_DsCount:
        layout.Facts = {unique("Value_1"), unique("Value_2")};
        break;
    case rtVPK:
        layout.Facts = {unique("TreatDays"), unique("Value_1"), unique("Value_2")};
        break;
    default:
        break;
    }
    return layout;
}

void TZOLAP_Table::Apply(const TZPivotLayout &layout)
{
    for (const QString &field : FPivot.Layout().Filters.keys())
        FSlice.ClearFilter(field);
    for (auto it = layout.Filters.cbegin(); it != layout.Filters.cend(); ++it)
        FSlice.SetFilter(it.key(), it.value());
    FPivot.Build(FSlice, layout);
}

void TZOLAP_Table::ReplaceSlice(const TZPivotLayout &layout)
{
    Apply(layout);
    DropMeasures();
}

void TZOLAP_Table::DropMeasures()
{
    FSlice.Clear();
    const QHash<QString, QVariantList> &filters = FPivot.Layout().Filters;
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        FSlice.SetFilter(it.key(), it.value());
    FMeasures.clear();
    FMeasureSettings.clear();
}

bool TZOLAP_Table::HasPopulation() const
{
    return FFields.Find_Name(QStringLiteral("Value_3")) >= 0;
}

bool TZOLAP_Table::HasAgeGroup() const
{
    return !FAgeField.isEmpty() && FFields.Find_Name(FAgeField) >= 0;
}

QStringList TZOLAP_Table::Notes() const
{
    QStringList notes;
    if (!FRefusedNote.isEmpty() && FCDS->Active())
        notes << FRefusedNote;
    if (!FGapsNote.isEmpty() && FCDS->Active())
        notes << FGapsNote.split(QStringLiteral("\r\n"));
    if (!FWholeYearsNote.isEmpty() && FCDS->Active())
        notes << FWholeYearsNote;
    if (HasSurvival())
        if (const QString leftOut = ZVPK_LeftOutNote(ZVPK_LeftOut(ZVPK_Rows(FCDS))); !leftOut.isEmpty())
            notes << leftOut;
    return notes;
}

bool TZOLAP_Table::HasSurvival() const
{
    return FFields.Find_Name(QStringLiteral("TreatDays")) >= 0 && FFields.Find_Name(QStringLiteral("AliveInfo")) >= 0;
}

bool TZOLAP_Table::MeasureEnabled(int measureId, const QSet<int> &ticked) const
{
    const bool rates = HasPopulation() && HasAgeGroup();
    switch (measureId) {
    case miRawCount:
    case miCumulative:
    case miStandard:
        return rates;
    case miCumulativeRisk:
        return rates && ticked.contains(miCumulative);
    case miAverageAge:
    case miMedianAge:
        return HasAgeGroup();
    case miStandardError:
        return rates && ticked.contains(miStandard);
    case miStandard95:
    case miStandard99:
        return rates && ticked.contains(miStandardError);
    case miSurvival:
        return HasSurvival();
    case miSurvivalError:
    case miSurvival95:
    case miSurvival99:
        return HasSurvival() && ticked.contains(miSurvival);
    default:
        return false;
    }
}

void TZOLAP_Table::AddMeasure(int measureId, const TZVPK_Settings &vpk)
{
    if (FMeasures.contains(measureId))
        return;
    Add_Measure(&FSlice, measureId, FYearField, FAgeField, vpk, FPopulation);
    FMeasures.append(measureId);
    FMeasureSettings.append(vpk);
}

QByteArray TZOLAP_Table::Get_Slice_As_String() const
{
    const TZPivotLayout &layout = FPivot.Layout();
    QJsonObject root;
    root[QStringLiteral("page")] = Strings(layout.PageFields);
    root[QStringLiteral("rows")] = Strings(layout.RowFields);
    root[QStringLiteral("columns")] = Strings(layout.ColumnFields);
    QJsonArray facts;
    for (const TZPivotFact &fact : layout.Facts)
        facts.append(QJsonObject{{QStringLiteral("field"), fact.Field},
                                 {QStringLiteral("unique"), fact.Aggregate == TZPivotAggregate::DistinctCount}});
    root[QStringLiteral("facts")] = facts;
    QJsonObject filters;
    for (auto it = layout.Filters.cbegin(); it != layout.Filters.cend(); ++it)
        filters[it.key()] = QJsonArray::fromVariantList(it.value());
    root[QStringLiteral("filters")] = filters;
    QJsonArray measures;
    for (int i = 0; i < FMeasures.size(); ++i) {
        const TZVPK_Params &p = FMeasureSettings.at(i).Params;
        measures.append(QJsonObject{{QStringLiteral("id"), FMeasures.at(i)},
                                    {QStringLiteral("vpk"), QJsonArray{p.Period, p.Interval, p.Select, p.Leave,
                                                                       p.Correct, p.TreatOtherDeath, p.APP}},
                                    {QStringLiteral("rate"), FMeasureSettings.at(i).RateName}});
    }
    root[QStringLiteral("measures")] = measures;
    return ZSliceMagic() + QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool TZOLAP_Table::Load_Slice(const QByteArray &bytes)
{
    if (!bytes.startsWith(ZSliceMagic()))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(ZSliceMagic().size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    TZPivotLayout layout;
    layout.PageFields = Strings(root.value(QStringLiteral("page")));
    layout.RowFields = Strings(root.value(QStringLiteral("rows")));
    layout.ColumnFields = Strings(root.value(QStringLiteral("columns")));
    for (const QJsonValue &fact : root.value(QStringLiteral("facts")).toArray()) {
        const QJsonObject f = fact.toObject();
        layout.Facts.append({f.value(QStringLiteral("field")).toString(), f.value(QStringLiteral("unique")).toBool()
                                                                              ? TZPivotAggregate::DistinctCount
                                                                              : TZPivotAggregate::Sum});
    }
    const QJsonObject filters = root.value(QStringLiteral("filters")).toObject();
    for (auto it = filters.begin(); it != filters.end(); ++it)
        layout.Filters.insert(it.key(), it.value().toArray().toVariantList());
    const TZPivot previous = FPivot;
    try {
        Apply(layout);
    } catch (const EZRuntimeError &) {
        Apply(previous.Layout()); // a field this table does not have
        return false;
    }
    DropMeasures();
    for (const QJsonValue &measure : root.value(QStringLiteral("measures")).toArray()) {
        const QJsonObject m = measure.toObject();
        const QJsonArray p = m.value(QStringLiteral("vpk")).toArray();
        TZVPK_Settings vpk;
        if (p.size() == 7)
            vpk.Params = {p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt(),
                          p[4].toInt(), p[5].toInt(), p[6].toInt()};
        if (m.contains(QStringLiteral("rate")))
            vpk.RateName = m.value(QStringLiteral("rate")).toString();
        const int id = m.value(QStringLiteral("id")).toInt();
        if (MeasureEnabled(id, QSet<int>(FMeasures.cbegin(), FMeasures.cend())))
            AddMeasure(id, vpk);
    }
    return true;
}
