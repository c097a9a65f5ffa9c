// The chart editor's style laid over a drawn chart, and the editor dialog
// returning what the user changed.
#include "foundation/ZDialogs.h"
#include "olap/ChartEdit.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// A chart as the form draws it: one category axis, one value axis.
void AddAxes(QChart &chart)
{
    // The category axis holds the two category labels that each bar set's two values line up with.
    auto *categories = new QBarCategoryAxis;
    categories->append({"2019", "2020"});
    auto *values = new QValueAxis;
    chart.addAxis(categories, Qt::AlignBottom);
    chart.addAxis(values, Qt::AlignLeft);
    // Only series already on the chart get both axes, so series must be added before AddAxes is
    // called.
    for (QAbstractSeries *s : chart.series()) {
        s->attachAxis(categories);
        s->attachAxis(values);
    }
}

// Builds one bar series of three sets, each with the values 3 and 5 for the two categories.
void BarChart(QChart &chart)
{
    auto *bars = new QBarSeries;
    for (const char *name : {"Мужской", "Женский", "Не указан"}) {
        auto *set = new QBarSet(QString::fromUtf8(name));
        set->append({3, 5});
        bars->append(set);
    }
    chart.addSeries(bars);
    AddAxes(chart);
}

// Returns the first vertical axis as a value axis; value(0) gives null when the chart has no
// vertical axis.
QValueAxis *ValueAxis(const QChart &chart)
{
    return qobject_cast<QValueAxis *>(chart.axes(Qt::Vertical).value(0));
}

} // namespace

TEST(ZChartStyleTest, StyleColoursHidesTitlesAndScalesTheDrawnChart)
{
    QChart chart;
    BarChart(chart);
    chart.setTitle("Value_1");
    TZChartStyle style;
    style.Title = "Заболеваемость";
    style.Legend = false;
    // The second colour's name matches none of the three sets, so it has nothing to colour.
    style.Colours.insert("Женский", QColor(Qt::darkRed));
    style.Colours.insert("Нет такой", QColor(Qt::blue));
    // A hidden bar set is dropped from the series names checked below, unlike a hidden line.
    style.Hidden.insert("Не указан");
    style.CategoryTitle = "Год";
    style.ValueTitle = "Случаев";
    // With the automatic range off, the explicit range of -5 to 50 is expected on the value axis.
    style.ValueAuto = false;
    style.ValueMin = -5;
    style.ValueMax = 50;
    ZApplyChartStyle(&chart, style);

    EXPECT_EQ(ZChartSeriesNames(&chart), QStringList({"Мужской", "Женский"}));
    const QList<QBarSet *> sets = qobject_cast<QBarSeries *>(chart.series().first())->barSets();
    EXPECT_EQ(sets.at(1)->color(), QColor(Qt::darkRed));
    // The first set is only checked not to take the colour given to the second set.
    EXPECT_NE(sets.at(0)->color(), QColor(Qt::darkRed));
    EXPECT_EQ(chart.title(), "Заболеваемость");
    EXPECT_FALSE(chart.legend()->isVisible());
    EXPECT_EQ(chart.axes(Qt::Horizontal).first()->titleText(), "Год");
    EXPECT_EQ(ValueAxis(chart)->titleText(), "Случаев");
    EXPECT_EQ(ValueAxis(chart)->min(), -5);
    EXPECT_EQ(ValueAxis(chart)->max(), 50);

    // An empty style leaves the drawing as it is; lines are hidden, not removed.
    QChart lines;
    for (const char *name : {"А", "Б"}) {
        auto *line = new QLineSeries;
        line->setName(QString::fromUtf8(name));
        line->append({{0, 1}, {1, 4}});
        lines.addSeries(line);
    }
    AddAxes(lines);
    lines.setTitle("Value_1");
    // The title and this hand-set range of 1 to 4 must survive an empty style unchanged.
    ValueAxis(lines)->setRange(1, 4);
    ZApplyChartStyle(&lines, TZChartStyle());
    EXPECT_EQ(lines.title(), "Value_1");
    EXPECT_EQ(ValueAxis(lines)->max(), 4);
    TZChartStyle hidden;
    hidden.Hidden.insert("Б");
    ZApplyChartStyle(&lines, hidden);
    // Both names remain because a hidden line stays in the chart and only its visibility changes.
    EXPECT_EQ(ZChartSeriesNames(&lines), QStringList({"А", "Б"}));
    EXPECT_TRUE(lines.series().at(0)->isVisible());
    EXPECT_FALSE(lines.series().at(1)->isVisible());
}

TEST(TfrmChartEditTest, EditorReturnsWhatTheUserChangedAndRefusesAnEmptyRange)
{
    // Records the message shown when an accept is refused, so the test can count it.
    TZRecordingMessageSink sink;
    TZChartStyle current;
    current.Kind = TZChartSeries::Bar;
    current.Legend = true;
    current.Hidden.insert("Женский");
    // The chart's current title becomes the placeholder shown while the title field is empty.
    TfrmChartEdit editor(current, {"Мужской", "Женский"}, "Value_1");
    EXPECT_EQ(editor.Edit_Title->placeholderText(), "Value_1");
    EXPECT_EQ(editor.List_Series->item(1)->checkState(), Qt::Unchecked);
    // The minimum spin is disabled because the style passed in keeps the automatic value range.
    EXPECT_FALSE(editor.Spin_ValueMin->isEnabled());

    // Index 2 of the kind combo is expected to come back as HorizontalBar.
    editor.Combo_Kind->setCurrentIndex(2);
    // The spaces around this title are trimmed in the returned style.
    editor.Edit_Title->setText("  По годам ");
    editor.Check_Legend->setChecked(false);
    editor.List_Series->item(0)->setCheckState(Qt::Unchecked);
    editor.List_Series->item(1)->setCheckState(Qt::Checked);
    // Only colours set in the editor are returned, so the colour map holds just this one.
    editor.SetSeriesColour(1, Qt::green);
    editor.Edit_ValueTitle->setText("Случаев");
    editor.Check_ValueAuto->setChecked(false);
    editor.Spin_ValueMin->setValue(10);
    // A minimum equal to the maximum is an empty range: accept is refused with one message.
    editor.Spin_ValueMax->setValue(10);
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    ASSERT_EQ(sink.Shown().size(), 1);

    // A range of 10 to 20 lets the second accept through without a further message.
    editor.Spin_ValueMax->setValue(20);
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const TZChartStyle style = editor.Style();
    EXPECT_EQ(style.Kind, TZChartSeries::HorizontalBar);
    EXPECT_EQ(style.Title, "По годам");
    EXPECT_EQ(style.Legend, false);
    // Hidden follows the check boxes: the unchecked first series is hidden and the rechecked
    // second one is not.
    EXPECT_EQ(style.Hidden, QSet<QString>({"Мужской"}));
    EXPECT_EQ(style.Colours, (QMap<QString, QColor>{{"Женский", QColor(Qt::green)}}));
    EXPECT_EQ(style.ValueTitle, "Случаев");
    EXPECT_FALSE(style.ValueAuto);
    EXPECT_EQ(style.ValueMin, 10);
    EXPECT_EQ(style.ValueMax, 20);
}
