/*
 * Holds a fixed table of example layouts and finds one by its name. The list is built on the first
 * call and kept for the program's life, so the references and pointers the two functions hand out
 * stay valid. Each entry holds, in order: name, group, caption, page fields, column fields, row
 * fields, whether categories run along the columns, the chart series kind, the series field count
 * and the categories field count.
 */
#include "olap/ZOLAP_Tmps.h"

// A function-local static is built once, on the first call; C++ makes that first build
// thread-safe, and every later call returns the same list.
const QList<TZOLAP_Tmp> &ZOLAP_Tmps()
{
    // For example, "NDin_Ds_Q_Comp" puts Z_DS_Quarter and Z_RegionCD on the columns and Z_DS_Year
    // on the rows. Its flag is false, so categories run along the rows. It draws bars, with a
    // series field count of 2 and a categories field count of 1. Only the death and survival
    // entries fill page fields. The last entry has an empty group.
    static const QList<TZOLAP_Tmp> tmps = {
        {"NDin_Ds_Y", "Динамика заболеваемости ЗНО", "По годам", {}, {"Z_DS_Year"}, {"Z_RegionCD"}, true, TZChartSeries::Bar, 1, 1},
        {"NDin_Ds_M", "Динамика заболеваемости ЗНО", "По месяцам", {}, {"Z_DS_Month"}, {"Z_RegionCD"}, true, TZChartSeries::Line, 1, 1},
        {"NDin_Ds_Y_M", "Динамика заболеваемости ЗНО", "По годам и месяцам", {}, {"Z_DS_Month"}, {"Z_DS_Year", "Z_RegionCD"}, true, TZChartSeries::Line, 2, 1},
        {"NDin_Ds_Q_Comp", "Динамика заболеваемости ЗНО", "Сравнение отчетных периодов (по кварталам)", {}, {"Z_DS_Quarter", "Z_RegionCD"}, {"Z_DS_Year"}, false, TZChartSeries::Bar, 2, 1},
        {"NStructTop_Reg", "Структура заболеваемости ЗНО по топографии", "По регионам", {}, {"Z_RegionCD"}, {"Z_P_Top"}, false, TZChartSeries::HorizontalBar, 1, 1},
        {"NStructTop_Y", "Структура заболеваемости ЗНО по топографии", "В динамике по годам", {}, {"Z_DS_Year"}, {"Z_P_Top"}, false, TZChartSeries::HorizontalBar, 1, 1},
        {"NStructTop_M", "Структура заболеваемости ЗНО по топографии", "В динамике по месяцам", {}, {"Z_DS_Month"}, {"Z_P_Top"}, false, TZChartSeries::HorizontalBar, 1, 1},
        {"NStructTop_Y_M", "Структура заболеваемости ЗНО по топографии", "В динамике по годам и месяцам", {}, {"Z_DS_Year", "Z_DS_Month"}, {"Z_P_Top"}, false, TZChartSeries::HorizontalBar, 2, 1},
        {"NStructSexAge_Reg", "Структура заболеваемости ЗНО по полу и возрасту", "По регионам", {}, {"Z_RegionCD"}, {"Z_Sex"}, false, TZChartSeries::Bar, 1, 1},
        {"NStructSexAge_AgeGroup", "Структура заболеваемости ЗНО по полу и возрасту", "По возрастным группам", {}, {"Z_Sex"}, {"Z_AgeGroup"}, false, TZChartSeries::Bar, 1, 1},
        {"NStructSexAge_Age", "Структура заболеваемости ЗНО по полу и возрасту", "По возрастам", {}, {"Z_Sex"}, {"Z_DsDate_Age"}, false, TZChartSeries::Bar, 1, 1},
        {"NStructStage_Reg", "Структура стадийности ЗНО", "По регионам", {}, {"Z_P_Stage"}, {"Z_RegionCD"}, true, TZChartSeries::Bar, 1, 1},
        {"NStructStage_Y", "Структура стадийности ЗНО", "В динамике по годам", {}, {"Z_P_Stage"}, {"Z_DS_Year", "Z_RegionCD"}, true, TZChartSeries::Bar, 2, 1},
        {"NStructStage_M", "Структура стадийности ЗНО", "В динамике по месяцам", {}, {"Z_P_Stage"}, {"Z_DS_Month"}, false, TZChartSeries::Line, 1, 1},
        {"NStructStage_Y_M", "Структура стадийности ЗНО", "В динамике по годам и месяцам", {}, {"Z_DS_Year", "Z_DS_Month"}, {"Z_P_Stage"}, false, TZChartSeries::HorizontalBar, 2, 1},
        {"NMethod_Reg", "Морфологическое подтверждение диагноза", "По регионам", {}, {"Z_P_Method"}, {"Z_RegionCD"}, true, TZChartSeries::Bar, 1, 1},
        {"NMethod_Y", "Морфологическое подтверждение диагноза", "В динамике по годам", {}, {"Z_P_Method"}, {"Z_DS_Year", "Z_RegionCD"}, true, TZChartSeries::Bar, 2, 1},
        {"NMethod_M", "Морфологическое подтверждение диагноза", "В динамике по месяцам", {}, {"Z_P_Method"}, {"Z_DS_Month"}, false, TZChartSeries::Line, 1, 1},
        {"NMethod_Y_M", "Морфологическое подтверждение диагноза", "В динамике по годам и месяцам", {}, {"Z_DS_Year", "Z_DS_Month"}, {"Z_P_Method"}, false, TZChartSeries::HorizontalBar, 2, 1},
        {"NDin_Death_Y", "Динамика смертности от ЗНО", "В динамике по годам", {"Z_P_Top", "Z_Ds_Eq_Death", "Z_Ds_Alive"}, {"Z_DeathDate_Y"}, {"Z_RegionCD"}, false, TZChartSeries::Bar, 1, 1},
        {"NDin_Death_M", "Динамика смертности от ЗНО", "В динамике по месяцам", {"Z_P_Top", "Z_Ds_Eq_Death", "Z_Ds_Alive"}, {"Z_DeathDate_M"}, {"Z_RegionCD"}, true, TZChartSeries::Line, 1, 1},
        {"NDin_Death_Y_M", "Динамика смертности от ЗНО", "В динамике по годам и месяцам", {"Z_P_Top", "Z_Ds_Eq_Death", "Z_Ds_Alive"}, {"Z_DeathDate_M"}, {"Z_DeathDate_Y", "Z_RegionCD"}, true, TZChartSeries::Line, 2, 1},
        {"NDin_Death_Q_Comp", "Динамика смертности от ЗНО", "Сравнение отчетных периодов (по кварталам)", {"Z_P_Top", "Z_Ds_Eq_Death", "Z_Ds_Alive"}, {"Z_DeathDate_Q", "Z_RegionCD"}, {"Z_DeathDate_Y"}, false, TZChartSeries::Bar, 2, 1},
        {"NAgeLife", "", "Возраст дожития", {"Z_DS_Year", "Z_P_Top", "Z_P_Stage"}, {"Z_RegionCD"}, {"Z_Ds_Death_Y"}, false, TZChartSeries::Bar, 1, 1},
    };
    // Callers get a reference to the static list, not a copy, so iterating it costs nothing and
    // the entries' addresses never change.
    return tmps;
}

const TZOLAP_Tmp *ZFind_OLAP_Tmp(const QString &name)
{
    // The search is linear and compares names exactly, with case counting. It returns the first
    // match. The names listed here are all distinct, so each name finds at most one entry.
    for (const TZOLAP_Tmp &tmp : ZOLAP_Tmps())
        if (tmp.Name == name)
            return &tmp;
    // Unknown names, including an empty one, give nullptr, which the caller must check before use.
    return nullptr;
}
