#include "olap/ZScriptLoad.h"
#include "codec/ZPopulationStrata.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

const int ZWorldStdWeights[18] = {12000, 10000, 9000, 9000, 8000, 8000, 6000, 6000, 6000,
                                  6000,  5000,  4000, 4000, 3000, 2000, 1000, 500,  500};

const QRegularExpression &ZRegExpr_DSYear()
{
    static const QRegularExpression expression(QStringLiteral("DS_Year"));
    return expression;
}

const QRegularExpression &ZRegExpr_AgeGroup()
{
    static const QRegularExpression expression(QStringLiteral("Z_AgeGroup"));
    return expression;
}

namespace {

constexpr int LastAgeGroup = 18;
// The multipliers of the 95 % and 99 % intervals of the standardised rate
// and of survival, as the registry's statistics publish them: 1.96 and 2.56
// (not the normal quantile 2.576), so that a table's interval is the one
// computed by hand from its rate and error.
constexpr double Z95 = 1.96;
constexpr double Z99 = 2.56;

// ---- formula texts

// Sums of one cell by age group: C[g] the cases, N[g] the population of the
// group over every stratum (region, district, year, sex) the cell covers,
// cases or not, and Pop4 their population of all ages; Known whether that
// population is known for all of them; AllCases every case of the cell,
// with an age or not.
const char *const AgeSumLines[] = {
    "var",
    "  i, g: Integer;",
    "  Known: Boolean;",
    "  C, N: array[0..18] of Extended;",
    "  Pop4, AllCases, X, F, V, U: Extended;",
    "begin",
    "  Measures.PrepareDetailInfo;",
    "  Known := Population.IsKnown('Z_RegionCD', 'Z_Patient_AreaCD', 'DS_Year', 'Z_Sex', 'Z_AgeGroup', 'Z_Top');",
    "  for g := 0 to 18 do",
    "  begin",
    "    C[g] := 0;",
    "    N[g] := Population.OfCell('Z_RegionCD', 'Z_Patient_AreaCD', 'DS_Year', 'Z_Sex', 'Z_AgeGroup', 'Z_Top', g);",
    "  end;",
    "  Pop4 := Population.OfCell('Z_RegionCD', 'Z_Patient_AreaCD', 'DS_Year', 'Z_Sex', 'Z_AgeGroup', 'Z_Top', 100);",
    "  AllCases := 0;",
    "  for i := 0 to Measures.RecordCount - 1 do",
    "  begin",
    "    g := Measures.DetailValue(i, 'Z_AgeGroup');",
    "    if (g >= 0) and (g <= 18) then",
    "      C[g] := C[g] + Measures.DetailValue(i, 'Value_1');",
    "    AllCases := AllCases + Measures.DetailValue(i, 'Value_1');",
    "  end;",
    "  Result := ' ';",
};

const char *const RawCountLines[] = {
    "  if Dimensions.ItemByName('Z_AgeGroup').CurrentCaption = '' then",
    "  begin",
    "    if SliceFields.ItemByName('Z_AgeGroup').IsFiltered then",
    "      Result := '*'",
    "    else if Known and (Pop4 > 0) then",
    "      Result := 100000 * AllCases / Pop4;",
    "  end",
    "  else",
    "  begin",
    "    X := 0;",
    "    for g := 0 to 18 do",
    "      X := X + N[g];",
    "    if Known and (X > 0) then",
    "      Result := 100000 * AllCases / X;",
    "  end;",
    "end;",
};

const char *const CumulativeLines[] = {
    "  X := 0;",
    "  F := 0;",
    "  for g := 1 to 18 do",
    "  begin",
    "    F := F + N[g];",
    "    if N[g] <> 0 then",
    "      X := X + C[g] / N[g] * 500",
    "    else if C[g] > 0 then",
    "      Known := False;",
    "  end;",
    "  if Known and ((F > 0) or (AllCases = 0)) then",
    "    Result := X;",
    "end;",
};

const char *const AvrAgeLines[] = {
    "  X := 0;",
    "  F := 0;",
    "  for g := 1 to 18 do",
    "  begin",
    "    X := X + C[g] * (5 * g - 2.5);",
    "    F := F + C[g];",
    "  end;",
    "  if F > 0 then",
    "    Result := X / F;",
    "end;",
};

const char *const MidAgeLines[] = {
    "  X := 0;",
    "  for g := 1 to 18 do",
    "    X := X + C[g];",
    "  if X > 0 then",
    "  begin",
    "    F := 0;",
    "    g := 1;",
    "    while F + C[g] < X / 2 do",
    "    begin",
    "      F := F + C[g];",
    "      g := g + 1;",
    "    end;",
    "    Result := 5 * (g - 1) + 5 * (X / 2 - F) / C[g];",
    "  end;",
    "end;",
};

const char *const StandartLines[] = {
    "  X := 0;",
    "  F := 0;",
    "  for g := 1 to 18 do",
    "  begin",
    "    F := F + N[g];",
    "    if N[g] <> 0 then",
    "      X := X + C[g] / N[g] * W[g]",
    "    else if C[g] > 0 then",
    "      Known := False;",
    "  end;",
    "  if Known and ((F > 0) or (AllCases = 0)) then",
    "    Result := X;",
    "end;",
};

const char *const StandartErrorLines[] = {
    "  X := 0;",
    "  F := 0;",
    "  for g := 1 to 18 do",
    "  begin",
    "    F := F + N[g];",
    "    if N[g] <> 0 then",
    "      X := X + C[g] / N[g] * W[g] * W[g] * 100000 / N[g]",
    "    else if C[g] > 0 then",
    "      Known := False;",
    "  end;",
    "  if Known and ((F > 0) or (AllCases = 0)) then",
    "    Result := Sqrt(X / 100000);",
    "end;",
};

QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

template <size_t N>
QString Lines(const char *const (&lines)[N])
{
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

QString WeightsLine()
{
    QStringList weights;
    for (int weight : ZWorldStdWeights)
        weights << QString::number(weight);
    return QStringLiteral("  W := [0, %1];\r\n").arg(weights.join(QStringLiteral(", ")));
}

template <size_t N>
QString AgeSumText(const char *const (&tail)[N], bool weighted = false)
{
    QString head = Lines(AgeSumLines);
    if (weighted) {
        head.insert(head.indexOf(QStringLiteral("begin\r\n")), QStringLiteral("  W: array[0..18] of Extended;\r\n"));
        head += WeightsLine();
    }
    return head + Lines(tail);
}

QString IntervalText(const char *value, const char *error, const char *format, double z)
{
    const QString zText = QString::number(z, 'f', 6);
    return Lines({"var", "  V, U: Extended;", "begin"})
           + QStringLiteral("  V := CurrentValue('%1');\r\n  U := CurrentValue('%2');\r\n")
                 .arg(QLatin1String(value), QLatin1String(error))
           + QStringLiteral("  Result := format('%1', [Max(0, V - %2 * U)]) + ' - ' + format('%1', [V + %2 * U]);\r\n")
                 .arg(QLatin1String(format), zText)
           + Lines({"end;"});
}

QString SurvivalIntervalText(double z)
{
    const QString zText = QString::number(z, 'f', 6);
    return Lines({"var", "  V, U: Extended;", "begin", "  V := CurrentValue('SURVIVAL');",
                  "  U := CurrentValue('SURVIVAL_ERR');"})
           + QStringLiteral("  Result := format('%2.3n', [Max(0, V - %1 * U)]) + ' - ' + "
                            "format('%2.3n', [Min(1, V + %1 * U)]);\r\n")
                 .arg(zText)
           + Lines({"end;"});
}

// ---- native evaluation

double Number(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// 0..18, or -1 for a row outside the age groups (no age).
int AgeGroupOf(const QVariant &value)
{
    bool ok = false;
    const int g = value.toInt(&ok);
    return ok && !value.isNull() && g >= 0 && g <= LastAgeGroup ? g : -1;
}

const QVariant Blank = QStringLiteral(" ");

// The sums of one cell by age group, as the formula texts build them.
struct TZAgeSums
{
    double C[LastAgeGroup + 1] = {};
    double N[LastAgeGroup + 1] = {};
    double Pop4 = 0;
    double AllCases = 0;
    bool Known = false;

    TZAgeSums(const TfcCellContext &cell, const QString &yearField, const QString &ageField,
              const TZOLAP_Population *population)
    {
        for (int i = 0; i < cell.RecordCount(); ++i) {
            const double cases = Number(cell.DetailValue(i, QStringLiteral("Value_1")));
            AllCases += cases;
            const int g = AgeGroupOf(cell.DetailValue(i, ageField));
            if (g >= 0)
                C[g] += cases;
        }
        const TZCellPopulation people = ZPopulationOfCell(cell, population, ZRateStrata(yearField, ageField));
        std::copy(std::begin(people.Group), std::end(people.Group), N);
        Pop4 = people.AllAges;
        Known = people.Known;
    }

    // Sum over groups 1..18 with a population of term(c, n, weight); blank
    // when the population is not known, or is nobody while the cell has
    // cases, or a group has cases and nobody (its cases would be lost). A
    // cell of no case and nobody (the men of the cervix) sums no group: 0.
    template <typename Term>
    QVariant OverPopulatedGroups(Term term) const
    {
        double sum = 0, population = 0;
        bool known = Known;
        for (int g = 1; g <= LastAgeGroup; ++g) {
            population += N[g];
            if (N[g] != 0)
                sum += term(C[g], N[g], double(ZWorldStdWeights[g - 1]));
            else if (C[g] > 0)
                known = false;
        }
        return known && (population > 0 || !(AllCases > 0)) ? QVariant(sum) : Blank;
    }
};

QVariant RawCount(const TZAgeSums &sums, const TfcCellContext &cell, const QString &ageField)
{
    double population = 0;
    if (cell.CurrentCaption(ageField).isEmpty()) {
        if (cell.IsFiltered(ageField))
            return QStringLiteral("*");
        population = sums.Pop4;
    } else {
        for (double n : sums.N)
            population += n;
    }
    return sums.Known && population > 0 ? QVariant(100000 * sums.AllCases / population) : Blank;
}

QVariant AverageAge(const TZAgeSums &sums)
{
    double weighted = 0, cases = 0;
    for (int g = 1; g <= LastAgeGroup; ++g) {
        weighted += sums.C[g] * (5 * g - 2.5);
        cases += sums.C[g];
    }
    return cases > 0 ? QVariant(weighted / cases) : Blank;
}

// The grouped median: the lower bound of the median group plus its share
// of the group's five years.
QVariant MedianAge(const TZAgeSums &sums)
{
    double total = 0;
    for (int g = 1; g <= LastAgeGroup; ++g)
        total += sums.C[g];
    if (!(total > 0))
        return Blank;
    double before = 0;
    int g = 1;
    while (g < LastAgeGroup && before + sums.C[g] < total / 2)
        before += sums.C[g++];
    return 5.0 * (g - 1) + 5.0 * (total / 2 - before) / sums.C[g];
}

bool ReadNumber(const QVariant &value, double &number)
{
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::QString)
        return false;
    bool ok = false;
    number = value.toDouble(&ok);
    return ok && std::isfinite(number);
}

QVariant IntervalValue(const TfcCellContext &cell, const QString &valueName, const QString &errorName, double z,
                       int decimals, bool probability)
{
    double v = 0, u = 0;
    if (!ReadNumber(cell.CurrentValue(valueName), v) || !ReadNumber(cell.CurrentValue(errorName), u))
        return Blank;
    // Neither a rate nor a survival goes below 0; a survival not above 1.
    const double low = std::max(0.0, v - z * u);
    const double high = probability ? std::min(1.0, v + z * u) : v + z * u;
    const QLocale locale;
    return locale.toString(low, 'f', decimals) + QStringLiteral(" - ") + locale.toString(high, 'f', decimals);
}

// A survival value of a cell; the detail rows give the status and the days.
QVariant SurvivalValue(const TfcCellContext &cell, const TZVPK_Params &params, bool error)
{
    QList<TZVPK_Row> rows;
    for (int i = 0; i < cell.RecordCount(); ++i) {
        bool okStatus = false, okDays = false;
        const int status = cell.DetailValue(i, QStringLiteral("Z_AliveInfo")).toInt(&okStatus);
        const int days = cell.DetailValue(i, QStringLiteral("Z_TreatDays")).toInt(&okDays);
        if (okStatus && okDays)
            rows.append({status, days});
    }
    const TZVPK_Result result = ZVPK_Compute(rows, params);
    if (!result.Valid)
        return Blank;
    return error ? result.Error : result.Survival;
}

struct TZMeasureDef
{
    int Id;
    const char *Name;
    const char *Caption;
    int Order;
};

constexpr TZMeasureDef Catalogue[] = {
    {miRawCount, "RAWCOUNT", "Грубый показатель", 1},
    {miCumulative, "CUMULATIVE", "Куммулятивный показатель", 2},
    {miCumulativeRisk, "CUMULATIVE_RISK", "Куммулятивный риск", 3},
    {miAverageAge, "AVR_AGE", "Средний возраст", 31},
    {miMedianAge, "MID_AGE", "Медиана возрастного ряда", 32},
    {miStandard, "STANDART", "Стандартизованный", 40},
    {miStandardError, "STANDART_ERROR", "Ошибка стандартизованного", 41},
    {miStandard95, "STANDART_95", "Доверительный интервал стандартизованного (95%)", 412},
    {miStandard99, "STANDART_99", "Доверительный интервал стандартизованного (99%)", 413},
    {miSurvival, "SURVIVAL", "", 5},
    {miSurvivalError, "SURVIVAL_ERR", "Ошибка ", 51},
    {miSurvival95, "SURVIVAL_95", "Доверительный интервал ", 52},
    {miSurvival99, "SURVIVAL_99", "Доверительный интервал ", 53},
};

const TZMeasureDef *FindMeasure(int id)
{
    for (const TZMeasureDef &def : Catalogue)
        if (def.Id == id)
            return &def;
    return nullptr;
}

QString MeasureCaption(const TZMeasureDef &def, const QString &rateName)
{
    switch (def.Id) {
    case miSurvival:
        return rateName;
    case miSurvivalError:
        return QStringLiteral("Ошибка ") + rateName;
    case miSurvival95:
        return QStringLiteral("Доверительный интервал ") + rateName + QStringLiteral(" (95%)");
    case miSurvival99:
        return QStringLiteral("Доверительный интервал ") + rateName + QStringLiteral(" (99%)");
    default:
        return QString::fromUtf8(def.Caption);
    }
}

QString RawText(int measureId, const TZVPK_Settings &vpk)
{
    const TZVPK_Params &p = vpk.Params;
    switch (measureId) {
    case miRawCount:
        return AgeSumText(RawCountLines);
    case miCumulative:
        return AgeSumText(CumulativeLines);
    case miCumulativeRisk:
        return Lines({"begin", "  Result := 100 * (1 - exp(-CurrentValue('CUMULATIVE') / 100));", "end;"});
    case miAverageAge:
        return AgeSumText(AvrAgeLines);
    case miMedianAge:
        return AgeSumText(MidAgeLines);
    case miStandard:
        return AgeSumText(StandartLines, true);
    case miStandardError:
        return AgeSumText(StandartErrorLines, true);
    case miStandard95:
        return IntervalText("STANDART", "STANDART_ERROR", "%2.2n", Z95);
    case miStandard99:
        return IntervalText("STANDART", "STANDART_ERROR", "%2.2n", Z99);
    case miSurvival:
    case miSurvivalError:
        return Get_VPK_Script(measureId == miSurvivalError ? 1 : 0, p.Period, p.Interval, p.Select, p.Leave, p.Correct,
                              p.TreatOtherDeath, p.APP);
    case miSurvival95:
        return SurvivalIntervalText(Z95);
    case miSurvival99:
        return SurvivalIntervalText(Z99);
    default:
        return {};
    }
}

TfcFactEvaluator Evaluator(int measureId, const QString &yearField, const QString &ageField, const TZVPK_Params &params,
                           const std::shared_ptr<const TZOLAP_Population> &population)
{
    const auto ageSums = [yearField, ageField, population](auto measure) -> TfcFactEvaluator {
        return [=](const TfcCellContext &cell) {
            return measure(TZAgeSums(cell, yearField, ageField, population.get()), cell);
        };
    };
    switch (measureId) {
    case miRawCount:
        return ageSums(
            [ageField](const TZAgeSums &s, const TfcCellContext &cell) { return RawCount(s, cell, ageField); });
    case miCumulative:
        return ageSums([](const TZAgeSums &s, const TfcCellContext &) {
            return s.OverPopulatedGroups([](double c, double n, double) { return c / n * 500; });
        });
    case miCumulativeRisk:
        return [](const TfcCellContext &cell) {
            double cumulative = 0;
            if (!ReadNumber(cell.CurrentValue(QStringLiteral("CUMULATIVE")), cumulative))
                return Blank;
            return QVariant(100 * (1 - std::exp(-cumulative / 100)));
        };
    case miAverageAge:
        return ageSums([](const TZAgeSums &s, const TfcCellContext &) { return AverageAge(s); });
    case miMedianAge:
        return ageSums([](const TZAgeSums &s, const TfcCellContext &) { return MedianAge(s); });
    case miStandard:
        return ageSums([](const TZAgeSums &s, const TfcCellContext &) {
            return s.OverPopulatedGroups([](double c, double n, double w) { return c / n * w; });
        });
    case miStandardError:
        return ageSums([](const TZAgeSums &s, const TfcCellContext &) {
            const QVariant variance =
                s.OverPopulatedGroups([](double c, double n, double w) { return w * w * c / (n * n); });
            return variance == Blank ? variance : QVariant(std::sqrt(variance.toDouble()));
        });
    case miStandard95:
    case miStandard99:
        return [z = measureId == miStandard95 ? Z95 : Z99](const TfcCellContext &cell) {
            return IntervalValue(cell, QStringLiteral("STANDART"), QStringLiteral("STANDART_ERROR"), z, 2, false);
        };
    case miSurvival:
    case miSurvivalError:
        return [params, error = measureId == miSurvivalError](const TfcCellContext &cell) {
            return SurvivalValue(cell, params, error);
        };
    case miSurvival95:
    case miSurvival99:
        return [z = measureId == miSurvival95 ? Z95 : Z99](const TfcCellContext &cell) {
            return IntervalValue(cell, QStringLiteral("SURVIVAL"), QStringLiteral("SURVIVAL_ERR"), z, 3, true);
        };
    default:
        return {};
    }
}

// What a cell (or the whole table) asks for of a stratum field: its
// member, the field's filter and the values the field takes in the table
// (within that filter).
struct TCover
{
    std::function<bool(const QString &)> Has;
    std::function<std::optional<QVariant>(const QString &)> Member;
    std::function<std::optional<QVariantList>(const QString &)> Filter;
    std::function<QVariantList(const QString &)> TableValues;
    // The rows covered: their number and a field's value of a row (0-based).
    std::function<int()> RowCount;
    std::function<QVariant(int, const QString &)> RowValue;

    // The member, else every value of the table; none without the field.
    std::optional<QVariantList> Values(const QString &field) const
    {
        if (!Has(field))
            return std::nullopt;
        const std::optional<QVariant> member = Member(field);
        return member ? QVariantList{*member} : TableValues(field);
    }
    // The member, else the filter's values; none when neither is given.
    std::optional<QVariantList> Asked(const QString &field) const
    {
        if (!Has(field))
            return std::nullopt;
        if (const std::optional<QVariant> member = Member(field))
            return QVariantList{*member};
        return Filter(field);
    }
};

TCover CoverOfCell(const TfcCellContext &cell)
{
    return {[&cell](const QString &field) { return cell.HasField(field); },
            [&cell](const QString &field) { return cell.Member(field); },
            [&cell](const QString &field) { return cell.FilterValues(field); },
            [&cell](const QString &field) { return cell.SliceValues(field); },
            [&cell] { return cell.RecordCount(); },
            [&cell](int row, const QString &field) { return cell.DetailValue(row, field); }};
}

// The whole table, or the part of it with the members.
TCover CoverOfTable(const TfcSlice &table, const QList<QPair<QString, QVariant>> &members = {})
{
    auto rows = std::make_shared<QList<int>>();
    TClientDataSet *dataSet = table.Cube() ? table.Cube()->DataSet() : nullptr;
    for (int recNo = 1; dataSet && recNo <= dataSet->RecordCount(); ++recNo)
        if (table.RowPasses(recNo, members))
            rows->append(recNo);
    return {[&table](const QString &field) { return table.HasField(field); },
            [&table, members](const QString &field) {
                for (const auto &[name, value] : members)
                    if (table.SameField(field, name))
                        return std::optional(value);
                return std::optional<QVariant>();
            },
            [&table](const QString &field) { return table.FilterValues(field); },
            [&table](const QString &field) { return table.DistinctValues(field); },
            [rows] { return int(rows->size()); },
            [&table, rows](int row, const QString &field) { return table.RowValue(rows->at(row), field); }};
}

// The values that are not null.
QVariantList Values(const std::optional<QVariantList> &covered)
{
    QVariantList values;
    for (const QVariant &value : covered.value_or(QVariantList()))
        if (value.isValid() && !value.isNull())
            values << value;
    return values;
}

// The years of the cell's member or the year filter, within the
// five-year periods of its member or filter of the year's five-year field
// (DS_Year_5, the first year of each), else every year of the selection's
// period (closed by the registry's days of the table's kind when it is
// loaded), the years of the table's rows only where the period is not known
// (a formula's, open on both sides): the period asked for, whichever years
// happen to have a case. A year the selection's period does not reach is
// none of it (the years of a five-year member outside the period).
QVariantList CoveredYears(const TCover &cover, const QString &field, const TZDatePeriod &period)
{
    const auto inPeriod = [&period](QVariantList years) {
        years.removeIf([&period](const QVariant &year) { return !(ZYearShare(period, year.toInt()) > 0); });
        return years;
    };
    const std::optional<QVariantList> asked = cover.Asked(field);
    if (const std::optional<QVariantList> periods = cover.Asked(field + QStringLiteral("_5"))) {
        QVariantList years;
        for (const QVariant &five : Values(periods))
            for (qint32 year = five.toInt(); year < five.toInt() + 5; ++year)
                if (!asked || asked->contains(year))
                    years << year;
        return inPeriod(years);
    }
    if (asked)
        return inPeriod(Values(asked));
    QList<qint32> years;
    for (const QVariant &value : Values(cover.Values(field))) {
        bool ok = false;
        const qint32 year = value.toInt(&ok);
        if (ok && year > 0)
            years << year;
    }
    QVariantList span;
    if (years.isEmpty() && !(period.First.isValid() && period.Last.isValid()))
        return span;
    const qint32 first = period.First.isValid() ? period.First.year() : *std::min_element(years.cbegin(), years.cend());
    const qint32 last = period.Last.isValid() ? period.Last.year() : *std::max_element(years.cbegin(), years.cend());
    for (qint32 year = first; year <= last; ++year)
        span << year;
    return span;
}

// The sexes covered (1, 2): both, or those the cell's member or the sex
// filter asks for and the selection keeps its patients to, never the sexes
// its rows happen to hold; of a site of one sex only that sex.
QVariantList CoveredSexes(const TCover &cover, const TZOLAP_Population &population, const TZPopulationStrata &strata)
{
    const std::optional<QVariantList> asked = cover.Asked(strata.Sex);
    const QVariantList askedSexes = Values(asked);
    const std::optional<QList<qint32>> &selected = population.Sexes();
    QVariantList sexes;
    for (qint32 sex : {1, 2})
        if ((!asked
             || std::any_of(askedSexes.cbegin(), askedSexes.cend(),
                            [sex](const QVariant &value) { return value.toInt() == sex; }))
            && (!selected || selected->contains(sex)))
            sexes << sex;
    // A cell of a topography group (the field's parent) covers the group's sites.
    const QString group = QStringLiteral("Z_P_") + strata.Top.mid(2);
    const std::optional<QVariant> groupMember = cover.Member(strata.Top) ? std::nullopt : cover.Member(group);
    const QVariantList tops = groupMember ? QVariantList{*groupMember} : Values(cover.Values(strata.Top));
    qint32 siteSex = tops.isEmpty() ? 0 : population.SiteSex(tops.first());
    for (const QVariant &top : tops)
        if (population.SiteSex(top) != siteSex)
            siteSex = 0;
    if (siteSex == 0)
        return sexes;
    return sexes.contains(siteSex) ? QVariantList{siteSex} : QVariantList{};
}

// The districts whose figures a cell takes (0 the region's own): the
// cell's member or the district filter, else the user's territory, which
// for the rates is the region (rate tables are not offered to a user of
// some districts); none when a covered patient's district is not known and
// the cell is not the whole region. The cell is the region's only when it
// covers every district with figures in its years or before them
// (TZOLAP_Population::Districts; every district with figures at all, when
// none has them by then): a district whose first figures are of a later
// year does not take a cell of an earlier year off the region's figures,
// while one whose figures of the year are missing leaves the cells of the
// others their own.
std::optional<QList<qint32>> CoveredDistricts(const TCover &cover, const TZOLAP_Population &population,
                                              const TZPopulationStrata &strata, const QVariantList &years)
{
    const std::optional<QVariantList> values = cover.Asked(strata.District);
    if (!values || population.Districts().isEmpty())
        return QList<qint32>{0};
    QList<qint32> all = population.Districts(years);
    if (all.isEmpty())
        all = population.Districts();
    QList<qint32> districts;
    bool unknown = false;
    for (const QVariant &value : *values) {
        bool ok = false;
        const qint32 district = value.toInt(&ok);
        if (ok && !value.isNull() && district > 0)
            districts << district;
        else
            unknown = true;
    }
    if (std::all_of(all.cbegin(), all.cend(), [&](qint32 d) { return districts.contains(d); }))
        return QList<qint32>{0};
    if (unknown || districts.isEmpty())
        return std::nullopt;
    return districts;
}

// People in a sum: a group without a population of its own (NaN) counts
// nobody there.
double Counted(double people)
{
    return std::isnan(people) ? 0.0 : people;
}

// The districts whose figures each covered year takes (CoveredDistricts),
// each year judged by itself. None when a year's population is not known.
std::optional<QMap<qint32, QList<qint32>>> CoveredTerritories(const TCover &cover, const TZOLAP_Population &population,
                                                              const TZPopulationStrata &strata,
                                                              const QVariantList &years)
{
    QMap<qint32, QList<qint32>> territories;
    for (const QVariant &year : years) {
        const std::optional<QList<qint32>> districts = CoveredDistricts(cover, population, strata, {year});
        if (!districts)
            return std::nullopt;
        territories.insert(year.toInt(), *districts);
    }
    return territories;
}

// The population of the strata covered, with the territories and years
// that have nobody of a sex covered, and the strata that leave an age group
// of the covered rows' cases without a population.
struct TZCoveredPopulation
{
    TZCellPopulation People;
    // One gap a territory and the sex without figures (0 both), with its years.
    QList<TZPopulationGap> Gaps;
    QList<TZPopStratum> Empty;

    bool Lacks(qint32 district, qint32 year) const
    {
        return std::any_of(Gaps.cbegin(), Gaps.cend(), [&](const TZPopulationGap &gap) {
            return gap.District == district && gap.Years.contains(year);
        });
    }
    void AddGap(qint32 district, qint32 year, qint32 sex)
    {
        const auto it = std::find_if(Gaps.begin(), Gaps.end(), [&](const TZPopulationGap &gap) {
            return gap.District == district && gap.Sex == sex;
        });
        if (it == Gaps.end())
            Gaps.append({district, QString(), {year}, {}, sex});
        else if (!it->Years.contains(year))
            it->Years.append(year);
    }
};

// The strata of the covered rows' cases (of the covered sexes, with an age
// group) and of the covered territories and years that leave a group of
// those cases without a population (ZStrataWithoutPopulation): the
// region's when the figures its year takes are the region's, else the
// row's district.
QList<TZPopStratum> EmptyStrata(const TCover &cover, const TZOLAP_Population &population,
                                const TZPopulationStrata &strata, const QMap<qint32, QList<qint32>> &territories,
                                const QVariantList &sexes)
{
    QMap<qint32, QList<TZPopStratum>> casesByRegion;
    for (int i = 0; i < cover.RowCount(); ++i) {
        const int group = AgeGroupOf(cover.RowValue(i, strata.AgeGroup));
        if (group < 1 || !(Number(cover.RowValue(i, QStringLiteral("Value_1"))) > 0))
            continue;
        const QVariant regionCode = cover.RowValue(i, strata.Region);
        const QVariant year = cover.RowValue(i, strata.Year);
        const QVariant sex = cover.RowValue(i, strata.Sex);
        if (regionCode.isNull() || year.isNull() || sex.isNull() || !sexes.contains(QVariant(sex.toInt())))
            continue;
        const auto territory = territories.constFind(year.toInt());
        if (territory == territories.cend())
            continue;
        const qint32 district = *territory == QList<qint32>{0} ? 0 : cover.RowValue(i, strata.District).toInt();
        if (!territory->contains(district))
            continue;
        QList<TZPopStratum> &cases = casesByRegion[regionCode.toInt()];
        const TZPopStratum stratum{district, year.toInt(), qint16(sex.toInt()), group - 1};
        if (!cases.contains(stratum))
            cases.append(stratum);
    }
    // The years that take the same districts, together.
    QMap<QList<qint32>, QList<qint32>> spans;
    for (auto it = territories.cbegin(); it != territories.cend(); ++it)
        spans[it.value()] << it.key();
    QList<TZPopStratum> empty;
    for (auto it = casesByRegion.cbegin(); it != casesByRegion.cend(); ++it) {
        const QVariant regionCode = it.key();
        const auto people = [&](const TZPopStratum &s) {
            return population.Of(regionCode, s.Area, s.Year, s.Sex, s.AgeGroup + 1);
        };
        for (auto span = spans.cbegin(); span != spans.cend(); ++span)
            for (const TZPopStratum &stratum : ZStrataWithoutPopulation(it.value(), span.key(), span.value(), people))
                if (!empty.contains(stratum))
                    empty.append(stratum);
    }
    return empty;
}

TZCoveredPopulation CoveredPopulation(const TCover &cover, const TZOLAP_Population &population,
                                      const TZPopulationStrata &strata)
{
    TZCoveredPopulation result;
    TZCellPopulation &people = result.People;
    const QVariantList years = CoveredYears(cover, strata.Year, population.Period());
    const std::optional<QMap<qint32, QList<qint32>>> territories = CoveredTerritories(cover, population, strata, years);
    if (!territories)
        return result;
    QList<int> groups;
    for (const QVariant &value : cover.Values(strata.AgeGroup).value_or(QVariantList()))
        if (AgeGroupOf(value) >= 0)
            groups << AgeGroupOf(value);
    const QVariantList sexes = CoveredSexes(cover, population, strata);
    // A case without a region or a year is in no stratum's population.
    const QVariantList regions = Values(cover.Values(strata.Region));
    people.Known = !regions.isEmpty() && !years.isEmpty();
    for (const QVariant &region : regions)
        for (auto territory = territories->cbegin(); territory != territories->cend(); ++territory) {
            const qint32 year = territory.key();
            // Person-years: the year's people for the part of it the table's cases cover.
            const double share = population.YearShare(year);
            for (qint32 district : territory.value()) {
                // Both sexes over the men alone would be no rate. The note
                // names the sex without figures, whichever sexes are covered.
                bool nobody[3] = {};
                for (qint32 sex : {1, 2}) {
                    const bool covered = sexes.contains(QVariant(sex));
                    const double all = Counted(population.Of(region, district, year, sex, TZOLAP_Population::AllAges));
                    double sexPeople = all;
                    if (covered)
                        people.AllAges += share * all;
                    for (int g = 0; g <= LastAgeGroup; ++g) {
                        const double group = population.Of(region, district, year, sex, g);
                        sexPeople += Counted(group);
                        if (covered && groups.contains(g))
                            people.Group[g] += share * group; // NaN: the group's people are not known
                    }
                    nobody[sex] = !(sexPeople > 0);
                }
                if ((nobody[1] && sexes.contains(QVariant(1))) || (nobody[2] && sexes.contains(QVariant(2)))) {
                    people.Known = false;
                    result.AddGap(district, year, nobody[1] && nobody[2] ? 0 : nobody[1] ? 1 : 2);
                }
            }
        }
    // A group without a population of its own in a covered stratum, or with
    // a stratum of cases and nobody, has none: a rate over it would divide
    // its cases by the other strata's people.
    for (double &group : people.Group)
        group = Counted(group);
    result.Empty = EmptyStrata(cover, population, strata, *territories, sexes);
    for (const TZPopStratum &stratum : std::as_const(result.Empty))
        people.Group[stratum.AgeGroup + 1] = 0;
    return result;
}

} // namespace

void TZOLAP_Population::Set(qint32 region, qint32 district, qint32 year, qint32 sex, qint32 group, double people)
{
    FPeople[{region, district, year, sex, group}] = people;
    // A district of zeros (as a new district's rows are) has no figures.
    if (district == 0 || !(people > 0))
        return;
    const auto first = FFirstYears.constFind(district);
    if (first == FFirstYears.cend() || year < *first)
        FFirstYears.insert(district, year);
    if (!FDistricts.contains(district)) {
        FDistricts.append(district);
        std::sort(FDistricts.begin(), FDistricts.end());
    }
}

double TZOLAP_Population::Of(const QVariant &region, qint32 district, const QVariant &year, const QVariant &sex,
                             qint32 group) const
{
    bool okRegion = false, okYear = false, okSex = false;
    const TKey key{region.toInt(&okRegion), district, year.toInt(&okYear), sex.toInt(&okSex), group};
    return okRegion && okYear && okSex ? FPeople.value(key) : 0.0;
}

QList<qint32> TZOLAP_Population::Districts() const
{
    return FDistricts;
}

QList<qint32> TZOLAP_Population::Districts(const QVariantList &years) const
{
    QList<qint32> districts;
    for (qint32 district : FDistricts) {
        const qint32 first = FFirstYears.value(district);
        if (std::any_of(years.cbegin(), years.cend(), [&](const QVariant &year) { return year.toInt() >= first; }))
            districts << district;
    }
    return districts;
}

double TZOLAP_Population::YearShare(const QVariant &year) const
{
    return ZYearShare(FPeriod, year.toInt());
}

void TZOLAP_Population::SetSiteSex(qint32 top, qint32 sex)
{
    FSiteSexes.insert(top, sex);
}

qint32 TZOLAP_Population::SiteSex(const QVariant &top) const
{
    bool ok = false;
    const qint32 code = top.toInt(&ok);
    return ok && !top.isNull() ? FSiteSexes.value(code, 0) : 0;
}

TZPopulationStrata ZRateStrata(const QString &yearField, const QString &ageField)
{
    return {
        QStringLiteral("Z_RegionCD"), QStringLiteral("Z_Patient_AreaCD"), yearField, QStringLiteral("Z_Sex"), ageField,
        QStringLiteral("Z_Top")};
}

TZCellPopulation ZPopulationOfCell(const TfcCellContext &cell, const TZOLAP_Population *population,
                                   const TZPopulationStrata &strata)
{
    return population ? CoveredPopulation(CoverOfCell(cell), *population, strata).People : TZCellPopulation();
}

QList<TZPopulationGap> ZPopulationGaps(const TfcSlice &table, const TZOLAP_Population &population,
                                       const TZPopulationStrata &strata)
{
    // The table as a whole, then each district its rows have as a
    // district's cell takes it.
    QList<TZCoveredPopulation> territories{CoveredPopulation(CoverOfTable(table), population, strata)};
    if (!population.Districts().isEmpty())
        for (const QVariant &district : Values(
                 table.HasField(strata.District) ? std::optional(table.DistinctValues(strata.District)) : std::nullopt))
            territories.append(
                CoveredPopulation(CoverOfTable(table, {{strata.District, district}}), population, strata));
    // Each territory's years once (a district the table is filtered to is
    // the table's own territory and one of its districts too), and each
    // stratum once, unless its year has nobody at all there.
    QList<TZPopulationGap> gaps;
    QList<TZPopStratum> empty;
    for (const TZCoveredPopulation &covered : std::as_const(territories)) {
        const QList<TZPopulationGap> named = gaps;
        for (const TZPopulationGap &gap : covered.Gaps)
            if (std::none_of(named.cbegin(), named.cend(),
                             [&](const TZPopulationGap &g) { return g.District == gap.District; }))
                gaps.append(gap);
        for (const TZPopStratum &stratum : covered.Empty)
            if (!empty.contains(stratum) && !covered.Lacks(stratum.Area, stratum.Year))
                empty.append(stratum);
    }
    std::sort(empty.begin(), empty.end(), [](const TZPopStratum &a, const TZPopStratum &b) {
        return std::tuple(a.Area, a.Sex, a.AgeGroup, a.Year) < std::tuple(b.Area, b.Sex, b.AgeGroup, b.Year);
    });
    for (const TZPopStratum &stratum : std::as_const(empty))
        gaps.append({stratum.Area, QString(), {stratum.Year}, {stratum.AgeGroup}, stratum.Sex});
    // By territory, the region first, its years before its strata, each by
    // sex (the population as a whole first), as the rates report orders them.
    std::stable_sort(gaps.begin(), gaps.end(), [](const TZPopulationGap &a, const TZPopulationGap &b) {
        return std::tuple(a.District, !a.AgeGroups.isEmpty(), a.Sex)
               < std::tuple(b.District, !b.AgeGroups.isEmpty(), b.Sex);
    });
    return gaps;
}

QString ZMeasure_Text(int measureId, const QString &yearField, const QString &ageField, const TZVPK_Settings &vpk)
{
    QString text = RawText(measureId, vpk);
    text.replace(ZRegExpr_DSYear(), yearField);
    text.replace(ZRegExpr_AgeGroup(), ageField);
    return text;
}

void Add_Measure(TfcSlice *ASlice, int AMeasureId, const QString &AYearField, const QString &AAgeField,
                 const TZVPK_Settings &vpk, std::shared_ptr<const TZOLAP_Population> population)
{
    const TZMeasureDef *def = FindMeasure(AMeasureId);
    if (!ASlice || !def || ASlice->FindCalculatedFact(def->Order))
        return;
    // A survival interval reads the error of the same cell: it comes along.
    if (AMeasureId == miSurvival95 || AMeasureId == miSurvival99)
        Add_Measure(ASlice, miSurvivalError, AYearField, AAgeField, vpk, population);
    ASlice->AddCalculatedFact({QString::fromLatin1(def->Name), MeasureCaption(*def, vpk.RateName), def->Order,
                               ZMeasure_Text(AMeasureId, AYearField, AAgeField, vpk),
                               Evaluator(AMeasureId, AYearField, AAgeField, vpk.Params, population)});
}
