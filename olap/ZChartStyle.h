#pragma once
// What the user changes of a table's chart in the chart editor. The chart
// is drawn anew from the table whenever the table changes; the form keeps
// the style and lays it over every new drawing.
#include "olap/ZOLAP_Tmps.h"
#include <QColor>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QChart;

struct TZChartStyle
{
    std::optional<TZChartSeries> Kind; // none: the kind of the example layout
    QString Title;                     // empty: the caption of the measure
    std::optional<bool> Legend;        // none: shown for more than one series
    QMap<QString, QColor> Colours;     // by series name
    QSet<QString> Hidden;              // series names left out
    QString CategoryTitle;
    QString ValueTitle;
    bool ValueAuto = true; // else the value axis spans ValueMin..ValueMax
    double ValueMin = 0;
    double ValueMax = 100;

    bool operator==(const TZChartStyle &) const = default;
};

// Colours, hidden series, legend and axis titles and range of a chart
// drawn with one category axis and one value axis. A bar chart keeps its
// hidden sets out; a line chart hides its hidden lines.
void ZApplyChartStyle(QChart *chart, const TZChartStyle &style);
// The names of the chart's series (the sets of a bar chart), in order.
QStringList ZChartSeriesNames(const QChart *chart);
