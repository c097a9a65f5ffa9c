#pragma once
// The chart editor "Редактирование диаграммы" of the analytic-table form:
// the kind of the chart, its title and legend, which series are drawn and
// in what colour, and the titles and range of the axes. It edits a copy of
// the form's chart style; the form applies it when the editor closes with OK.
#include "olap/ZChartStyle.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;

class TfrmChartEdit : public QDialog
{
    Q_OBJECT

public:
    // The style must name the kind and the legend as the chart shows them
    // now; the title edit shows autoTitle while it is empty.
    TfrmChartEdit(const TZChartStyle &style, const QStringList &seriesNames, const QString &autoTitle,
                  QWidget *parent = nullptr);

    TZChartStyle Style() const;
    // The colour of the series in a row of the series list.
    void SetSeriesColour(int row, const QColor &colour);

    QComboBox *Combo_Kind = nullptr;
    QLineEdit *Edit_Title = nullptr;
    QCheckBox *Check_Legend = nullptr;
    QListWidget *List_Series = nullptr;
    QLineEdit *Edit_CategoryTitle = nullptr;
    QLineEdit *Edit_ValueTitle = nullptr;
    QCheckBox *Check_ValueAuto = nullptr;
    QDoubleSpinBox *Spin_ValueMin = nullptr;
    QDoubleSpinBox *Spin_ValueMax = nullptr;

    void accept() override;

private:
    QWidget *BuildChartPage(const QString &autoTitle);
    QWidget *BuildSeriesPage(const QStringList &seriesNames);
    QWidget *BuildAxesPage();
    void ChooseColour();

    TZChartStyle FStyle;
};
