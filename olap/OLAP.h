#pragma once
// The analytic-table window "Аналитические таблицы и диаграммы": the pivot
// grid of a table with its areas and measures, the table's chart, and for
// survival tables the survival curve with the calculator that compares two
// survival values. The table itself lives in TZOLAP_Table.
#include "olap/ZChartStyle.h"
#include "olap/ZOLAP_Layouts.h"
#include "olap/ZOLAP_Table.h"
#include "olap/ZOLAP_Tmps.h"
#include <QDialog>
#include <QMap>
#include <memory>

class QCheckBox;
class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QTabWidget;
class QTableView;
class QToolBar;
class QWidget;
class TZChartView;
class TZPivotModel;
class TfrmQT_Formulas;
class TfrmVPK_Params_Ext;

class TfrmOLAP : public QDialog
{
    Q_OBJECT

public:
    // The dataset is the analytic dataset of the session and the
    // vocabularies its captions read; neither they nor the survival
    // parameters dialog are owned.
    TfrmOLAP(TClientDataSet *cds, const TZOLAP_Vocs &vocs, TfrmVPK_Params_Ext *vpkParams, QWidget *parent = nullptr);
    ~TfrmOLAP() override;

    // Loads the table of the query list's filter over the chosen fields; a
    // failure is refused with its reason, for the user's information.
    TZValueResult<TZOLAP_Rows> Load(const QByteArray &sqlText, const TZOLAP_FS_SET &chosen, TZOLAP_RateTp rateTp,
                                    const TZSelectionDates &dates = {});
    // A stored layout in place of the slice, its measure boxes unticked as
    // on loading; false leaves the current one.
    bool Load_Slice(const QByteArray &suppDataVL);
    // The cross-table templates and the field choice the table is loaded
    // with: Load applies the layout kept for the loaded field-list template.
    void SetLayoutStore(const TZOLAP_LayoutStore &store) { FLayoutStore = store; }
    // The list of cross-table templates over this table ("Шаблоны
    // аналитических кросс-таблиц"), loaded for editing; the button shows it.
    void LoadLayoutTemplates(TfrmQT_Formulas &list);
    QByteArray Get_Slice_As_String() const { return FTable.Get_Slice_As_String(); }

    TZOLAP_Table &Table() { return FTable; }
    TZPivotModel *GridModel() const { return FModel.get(); }
    // Moves a field to an area ("page", "rows", "columns"; empty: back to the fields).
    void MoveField(const QString &field, const QString &area, int position = -1);
    // An example layout by its menu item's name, in place of the slice and
    // its measures.
    void ApplyTmp(const QString &name);
    // Ticks a measure's check box as the user does (survival asks for its
    // parameters first).
    void TickMeasure(int measureId);
    QCheckBox *MeasureBox(int measureId) const { return FMeasureBoxes.value(measureId); }

    // The grid as a workbook; a file that cannot be written raises
    // EZOutputError with its reason, and the table stays as it is.
    void ExportGrid(const QString &filePath) const;
    // The chart as a PNG picture of the given size in pixels, written whole
    // or not at all; a file that cannot be written raises with its reason.
    void ExportChart(const QString &filePath, const QSize &size);
    // Prints the chart on the printer, or into its PDF file whole or not at
    // all; a failure raises with its reason.
    void PrintChartTo(QPrinter &printer);
    QChart *Chart() const;
    QChart *SurvivalChart() const;
    // Rebuilds the survival page: the curve and the calculator's first value.
    void ReloadVPKTabSheet();
    QLineEdit *Edit_VPK1 = nullptr;
    QLineEdit *Edit_VPK1_SE = nullptr;
    QLineEdit *Edit_VPK2 = nullptr;
    QLineEdit *Edit_VPK2_SE = nullptr;
    QPlainTextEdit *Memo_VPK = nullptr;
    // The loaded table's notes (TZOLAP_Table::Notes) under the grid and on
    // the survival page; hidden when there are none.
    QLabel *Label_Notes = nullptr;
    QLabel *Label_VPK_Notes = nullptr;
    QTabWidget *PageControl_OLAP = nullptr;
    // The values of the chart's pop-up menu: as they are, or each as its
    // share of its series in per cent on a value axis of 0..100 or scaled
    // to the shares.
    enum class TChartValues { Values, PercentOf100, PercentAuto };
    void SetChartValues(TChartValues values);
    // What the chart editor changed; kept over every new drawing.
    void SetChartStyle(const TZChartStyle &style);
    // Opens the chart editor and applies what it returns with OK.
    void EditChart();
    TZChartView *ChartView() const { return FChartView; }
    // The chart's bars as blocks in three dimensions, and turned.
    void SetChartDepth(bool on);
    void SetChartRotated(bool on);

private:
    void BuildGridPage(QWidget *page);
    QToolBar *BuildChartBar(QWidget *page);
    void PrintChart();
    void SaveChartAs();
    void ShowLayoutTemplates();
    void ApplyStoredLayout();
    bool LoadLayoutRow(qint32 cd, const QByteArray &dataVL);
    void ApplyLayout(const TZValueResult<TZStoredLayout> &fetched);
    void BuildSurvivalPage(QWidget *page);
    // Every measure box unticked, enabled by what the table's fields allow.
    void LoadMeasures();
    void MeasureClicked(int measureId);
    QListWidget *AreaListAt(const QPoint &AGlobal) const;
    void RebuildFieldLists();
    void RebuildChart();
    void DrawChart();
    TZChartSeries ChartKind() const;
    void UpdateVPKCalc();
    void ShowNotes();
    void PageChanged(int index);
    TZPivotLayout CurrentLayout() const;

    TZOLAP_Table FTable;
    TZOLAP_LayoutStore FLayoutStore;
    TfrmVPK_Params_Ext *FVpkParams;
    TZVPK_Settings FVpkSettings;
    std::unique_ptr<TZPivotModel> FModel;
    QTableView *FGrid = nullptr;
    QListWidget *FFieldList = nullptr;
    QMap<QString, QListWidget *> FAreas;
    QMap<int, QCheckBox *> FMeasureBoxes;
    TZChartView *FChartView = nullptr;
    QWidget *FChartPage = nullptr;
    QChartView *FVpkChartView = nullptr;
    QLabel *FVpkHint = nullptr;
    QWidget *FVpkPanels = nullptr;
    QWidget *FSurvivalPage = nullptr;
    const TZOLAP_Tmp *FChartTmp = nullptr;
    bool FChartShown = false;
    bool FPercent = false;
    TZChartStyle FChartStyle;
    QStringList FChartSeriesNames; // before the style hides any
    QString FChartAutoTitle;
    bool FDepth = false;
    bool FRotated = false;
};
