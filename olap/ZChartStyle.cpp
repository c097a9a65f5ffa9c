/*
 * Lays a TZChartStyle over a freshly drawn chart. Each bar series loses its hidden sets and
 * recolours the rest, and each line series is hidden or recoloured by name. Value axes take the
 * value title and, unless the range is automatic, the fixed range; every other axis takes the
 * category title. An empty Title and an unset Legend leave the chart's own, and Kind is not
 * applied here.
 */
#include "olap/ZChartStyle.h"
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

namespace {

void StyleBars(QAbstractBarSeries *bars, const TZChartStyle &style)
{
    // Hidden sets are removed from the series rather than hidden, so the remaining bars are laid
    // out without them.
    for (QBarSet *set : bars->barSets()) {
        if (style.Hidden.contains(set->label()))
            bars->remove(set);
        else if (style.Colours.contains(set->label()))
            set->setColor(style.Colours.value(set->label()));
    }
}

void StyleLine(QLineSeries *line, const TZChartStyle &style)
{
    line->setVisible(!style.Hidden.contains(line->name()));
    if (style.Colours.contains(line->name()))
        line->setColor(style.Colours.value(line->name()));
}

void StyleAxes(QChart *chart, const TZChartStyle &style)
{
    for (QAbstractAxis *axis : chart->axes()) {
        if (auto *values = qobject_cast<QValueAxis *>(axis)) {
            values->setTitleText(style.ValueTitle);
            if (!style.ValueAuto)
                values->setRange(style.ValueMin, style.ValueMax);
        } else {
            axis->setTitleText(style.CategoryTitle);
        }
    }
}

} // namespace

void ZApplyChartStyle(QChart *chart, const TZChartStyle &style)
{
    for (QAbstractSeries *series : chart->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            StyleBars(bars, style);
        else if (auto *line = qobject_cast<QLineSeries *>(series))
            StyleLine(line, style);
    }
    StyleAxes(chart, style);
    if (!style.Title.isEmpty())
        chart->setTitle(style.Title);
    if (style.Legend)
        chart->legend()->setVisible(*style.Legend);
}

QStringList ZChartSeriesNames(const QChart *chart)
{
    QStringList names;
    for (QAbstractSeries *series : chart->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
            for (const QBarSet *set : bars->barSets())
                names << set->label();
        } else {
            // On a chart that is already styled, the list lacks hidden bar sets but still names
            // hidden lines.
            names << series->name();
        }
    }
    return names;
}
