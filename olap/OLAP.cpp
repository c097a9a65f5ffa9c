/*
 * Shows the loaded table as a pivot grid with field areas and measure boxes, as a chart, and as
 * survival curves with a comparison calculator. Load fills FTable, rebuilds the field lists,
 * reloads the grid's model, resets the measures and notes, and then applies the stored layout.
 * Dragging a field between area lists goes through MoveField into FTable.Apply, after which the
 * lists, the model and any chart shown are rebuilt. The chart is first drawn when its tab is
 * opened or a picture is saved (FChartShown), and RebuildChart redraws it after each later change
 * of layout, example template, style, depth or value mode. The survival tab exists only while the
 * table has survival, and it is redrawn each time it is opened.
 */
#include "olap/OLAP.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMinimiseApp.h"
#include "foundation/ZWaitCursor.h"
#include "foundation/ZWriteFailure.h"
#include "olap/ChartEdit.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/ZChartView.h"
#include "olap/ZPivotExport.h"
#include "olap/ZPivotModel.h"
#include "platform/core/UserFolders.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/report/PdfFile.h"
#include "platform/report/ZSaveFileName.h"
#include "queries_reports/QT_Formulas.h"
#include <QActionGroup>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

// The measure and the caption of its checkbox.
struct TMeasureBox
{
    TZMeasureId Id;
    const char *Caption;
};

// The boxes are created in this order. FMeasureBoxes is keyed by id, so loops over it run in id
// order.
constexpr TMeasureBox MeasureBoxes[] = {
    {miRawCount, "Грубый"},
    {miCumulative, "Кумулятивный"},
    {miCumulativeRisk, "Кумулятивный риск"},
    {miAverageAge, "Арифметический вариационный ряд по возрастам"},
    {miMedianAge, "Медиана возрастного распределения"},
    {miStandard, "Стандартизованный"},
    {miStandardError, "Ошибка стандартизованного показателя"},
    {miStandard95, "Доверительный интервал (уровень значимости 95%)"},
    {miStandard99, "Доверительный интервал (уровень значимости 99%)"},
    {miSurvival, "Выживаемость"},
    {miSurvivalError, "Ошибка выживаемости"},
    {miSurvival95, "Доверительный интервал (уровень значимости 95%)"},
    {miSurvival99, "Доверительный интервал (уровень значимости 99%)"},
};
// Passed to LoadAlg of the parameters dialog when the survival measure is ticked.
constexpr int KaplanMeier = 3;

// Shown on the survival tab in place of the curve until the survival measure has been added.
const QString HintText =
    QStringLiteral("Настройте параметры показателя \"выживаемость\" на вкладке \"сводная таблица\"");

// A label for notes about the table's figures, wrapped, hidden until there are any.
QLabel *NotesLabel(QWidget *page)
{
    // Wraps long notes and stays hidden until ShowNotes gives it text.
    auto *label = new QLabel(page);
    label->setWordWrap(true);
    label->setVisible(false);
    return label;
}

// A child measure: its id minus ten times the parent's lies in 1..9.
bool IsChild(int child, int parent)
{
    // For example, with parent 3 the children are 31 to 39, while 30 and 40 are not children.
    const int d = child - 10 * parent;
    return d >= 1 && d <= 9;
}

// A list of fields of one area. A field is dragged to another area with the
// mouse: pressed on its item, moved past the drag distance and released over
// the target list. The lists follow the mouse themselves, since the press
// grabs the mouse for the pressed list until the release.
class TZFieldAreaList : public QListWidget
{
public:
    // The list under a point of the screen, else nullptr.
    std::function<QListWidget *(const QPoint &AGlobal)> ListAt;
    // The item's field goes to the target list before the row (-1: last).
    std::function<void(const QString &AField, QListWidget *ATarget, int ARow)> Dropped;

    using QListWidget::QListWidget;

protected:
    // The base class handles the press first so that selection still works. A drag can start only
    // from a left press on an item, and its field name is kept.
    void mousePressEvent(QMouseEvent *event) override
    {
        QListWidget::mousePressEvent(event);
        const QListWidgetItem *item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
        FField = item ? item->data(Qt::UserRole).toString() : QString();
        FPressedAt = event->position().toPoint();
        FDragging = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Without a pressed field, or once the left button is up, the list behaves as usual.
        if (FField.isEmpty() || !(event->buttons() & Qt::LeftButton)) {
            QListWidget::mouseMoveEvent(event);
            return;
        }
        // Dragging starts once the mouse has moved the platform's drag distance (Manhattan
        // length). While dragging, the base class does not see the moves, so the selection does
        // not follow the mouse.
        if (!FDragging
            && (event->position().toPoint() - FPressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
            viewport()->setCursor(Qt::DragMoveCursor);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool dropping = FDragging && event->button() == Qt::LeftButton;
        // The pressed field is cleared on every release, whatever follows.
        const QString field = std::exchange(FField, QString());
        FDragging = false;
        viewport()->unsetCursor();
        // A release without a drag is an ordinary click.
        if (!dropping) {
            QListWidget::mouseReleaseEvent(event);
            return;
        }
        const QPoint global = event->globalPosition().toPoint();
        QListWidget *target = ListAt ? ListAt(global) : nullptr;
        if (!target || !Dropped)
            return;
        // Dropping over an item inserts before its row, and dropping below the items gives -1,
        // which means the end.
        const QListWidgetItem *before = target->itemAt(target->viewport()->mapFromGlobal(global));
        Dropped(field, target, before ? target->row(before) : -1);
    }

private:
    // The field name of the pressed item; empty means no drag can start.
    QString FField;
    QPoint FPressedAt;
    bool FDragging = false;
};

// Any key other than page or rows gets the columns caption.
QString Area(const QString &key)
{
    if (key == QLatin1String("page"))
        return QStringLiteral("Страница");
    if (key == QLatin1String("rows"))
        return QStringLiteral("Строки");
    return QStringLiteral("Столбцы");
}

// Returns the field names from UserRole, not the captions shown.
QStringList Items(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->data(Qt::UserRole).toString();
    return names;
}

// The leaves shown by the grid along one axis: the deepest members.
QList<int> Leaves(const QList<TZPivotNode> &nodes)
{
    // Walks depth first from node 0, the root, so the leaves come in the order of the children. A
    // root without children is its own single leaf.
    QList<int> leaves;
    std::function<void(int)> walk = [&](int node) {
        if (nodes.at(node).Children.isEmpty()) {
            leaves.append(node);
            return;
        }
        for (int child : nodes.at(node).Children)
            walk(child);
    };
    walk(0);
    return leaves;
}

// Counts step by whole numbers from 0: 1, 2 or 5 times a power of ten, about
// five steps up to the largest count.
void SetWholeNumberAxis(QValueAxis *axis, double max)
{
    // For example, a largest count of 37 gives raw 7.4 and magnitude 1. None of 1, 2 or 5 reaches
    // 7.4, so the step is 10, the top is 40 and there are 5 ticks. A largest count of 0 gives step
    // 1, top 1 and 2 ticks.
    const double raw = std::max(1.0, max / 5);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= raw) {
            step = factor * magnitude;
            break;
        }
    // The top is at least one step, so an all-zero chart still has a range.
    const double top = std::max(step, std::ceil(max / step) * step);
    axis->setRange(0, top);
    axis->setTickCount(int(std::lround(top / step)) + 1);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// Category labels under the chart stand side by side while the widest fits
// its category's width, else upright, so that the captions of nested fields
// ("2021 / мужской") stay readable; only a label that does not fit upright
// either is elided.
void FitCategoryLabels(QChart *chart)
{
    // Each horizontal category axis is fitted on its own, and axes with no categories are skipped.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        auto *categories = qobject_cast<QBarCategoryAxis *>(axis);
        if (!categories || categories->count() == 0)
            continue;
        const QFontMetricsF metrics(categories->labelsFont());
        qreal widest = 0;
        for (const QString &label : categories->categories())
            widest = std::max(widest, metrics.horizontalAdvance(label));
        const qreal room = chart->plotArea().width() / categories->count();
        // For example, with 80 px of room per category, a widest label of 70 and an average
        // character width of 7: 70 + 14 > 80, so the labels stand upright.
        const bool upright = widest + 2 * metrics.averageCharWidth() > room;
        categories->setLabelsAngle(upright ? -90 : 0);
        // Upright labels of up to a third of the chart's height are drawn
        // whole (the axis grows to hold them), and so are labels that are
        // not wider than the categories' room anyway.
        categories->setTruncateLabels(upright ? widest > chart->size().height() / 3 || metrics.height() > room : true);
    }
}

// Joins the captions from the node up to the root (node 0, which is not included). The root alone
// gives the total caption.
QString PathCaption(const QList<TZPivotNode> &nodes, int node)
{
    QStringList parts;
    for (; node > 0; node = nodes.at(node).Parent)
        parts.prepend(nodes.at(node).Caption);
    return parts.isEmpty() ? QStringLiteral("Итого") : parts.join(QStringLiteral(" / "));
}

} // namespace

TfrmOLAP::TfrmOLAP(TClientDataSet *cds, const TZOLAP_Vocs &vocs, TfrmVPK_Params_Ext *vpkParams, QWidget *parent)
    : QDialog(parent), FTable(cds, vocs), FVpkParams(vpkParams)
{
    setWindowTitle(QStringLiteral("Аналитические таблицы и диаграммы"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // ZMinimiseAppWith is called with this form as soon as the window flags are set.
    ZMinimiseAppWith(this);
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    PageControl_OLAP = new QTabWidget(this);
    layout->addWidget(PageControl_OLAP);

    auto *gridPage = new QWidget;
    BuildGridPage(gridPage);
    PageControl_OLAP->addTab(gridPage, QStringLiteral("Сводная таблица показателей"));

    FChartView = new TZChartView(new QChart);
    // The room per category depends on the plot's width, so the labels are fitted again whenever
    // the plot area changes.
    connect(FChartView->chart(), &QChart::plotAreaChanged, this, [this] { FitCategoryLabels(FChartView->chart()); });
    FChartView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu switches between values and percentages and can save the chart as a picture.
    connect(FChartView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        menu.addAction(QStringLiteral(" $  Показывать значение"), this,
                       [this] { SetChartValues(TChartValues::Values); });
        menu.addAction(QStringLiteral("% Показывать процент по серии общий (от 0 до 100)"), this,
                       [this] { SetChartValues(TChartValues::PercentOf100); });
        menu.addAction(QStringLiteral("% Показывать процент по серии общий (авто)"), this,
                       [this] { SetChartValues(TChartValues::PercentAuto); });
        menu.addAction(QStringLiteral("Сохранить как рисунок..."), this, ZGuarded([this] { SaveChartAs(); }));
        menu.exec(FChartView->mapToGlobal(at));
    });
    FChartPage = new QWidget;
    auto *chartLayout = new QVBoxLayout(FChartPage);
    chartLayout->addWidget(BuildChartBar(FChartPage));
    chartLayout->addWidget(FChartView, 1);
    PageControl_OLAP->addTab(FChartPage, QStringLiteral("Диаграмма"));

    // The survival page is built here but added as a tab only by LoadMeasures, when the table has
    // survival.
    FSurvivalPage = new QWidget;
    BuildSurvivalPage(FSurvivalPage);
    connect(PageControl_OLAP, &QTabWidget::currentChanged, this, &TfrmOLAP::PageChanged);
}

TfrmOLAP::~TfrmOLAP()
{
    // The grid is a child widget that the QDialog base deletes after the members, FModel among
    // them, are destroyed. Detaching first keeps the grid from referring to a destroyed model.
    FGrid->setModel(nullptr);
}

void TfrmOLAP::BuildGridPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *toolBar = new QToolBar(page);
    auto *tmps = new QToolButton(toolBar);
    tmps->setText(QStringLiteral("Примеры"));
    tmps->setToolTip(QStringLiteral("Примеры шаблонов аналитических кросс-таблиц"));
    tmps->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(tmps);
    QMap<QString, QMenu *> groups;
    // Templates with a group go into a submenu made once per group name, and the others stay at
    // the top level.
    for (const TZOLAP_Tmp &tmp : ZOLAP_Tmps()) {
        QMenu *target = menu;
        if (!tmp.Group.isEmpty()) {
            if (!groups.contains(tmp.Group))
                groups.insert(tmp.Group, menu->addMenu(tmp.Group));
            target = groups.value(tmp.Group);
        }
        // The name is copied into the lambda so that the action does not depend on the template
        // list later.
        const QString name = tmp.Name;
        target->addAction(tmp.Caption, this, [this, name] { ApplyTmp(name); });
    }
    tmps->setMenu(menu);
    toolBar->addWidget(tmps);
    toolBar->addSeparator();
    QAction *stored = toolBar->addAction(QStringLiteral("Шаблоны"), this, &TfrmOLAP::ShowLayoutTemplates);
    stored->setToolTip(QStringLiteral("Шаблоны аналитических кросс-таблиц"));
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Экспорт в Excel"), this, ZGuarded([this] {
                           const QString path = ZAskSaveFileName(
                               this, QStringLiteral("Экспорт таблицы"),
                               QDir(ZDocumentsDir()).filePath(QStringLiteral("Аналитическая таблица.xlsx")),
                               QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("xlsx"));
                           // An empty path means the user cancelled the dialog.
                           if (!path.isEmpty())
                               ExportGrid(path);
                       }));
    layout->addWidget(toolBar);

    auto *splitter = new QSplitter(page);
    auto *areas = new QWidget(splitter);
    auto *areasLayout = new QVBoxLayout(areas);
    // Every list reports drops to MoveField under its area key. The field list is not in FAreas,
    // so FAreas.key gives an empty key and the field only leaves its area.
    const auto makeList = [&](const QString &caption) {
        auto *box = new QGroupBox(caption, areas);
        auto *boxLayout = new QVBoxLayout(box);
        auto *list = new TZFieldAreaList(box);
        list->ListAt = [this](const QPoint &AGlobal) { return AreaListAt(AGlobal); };
        list->Dropped = [this](const QString &AField, QListWidget *ATarget, int ARow) {
            MoveField(AField, FAreas.key(ATarget), ARow);
        };
        boxLayout->addWidget(list);
        areasLayout->addWidget(box);
        return list;
    };
    FFieldList = makeList(QStringLiteral("Поля"));
    for (const char *key : {"page", "rows", "columns"})
        FAreas.insert(QLatin1String(key), makeList(Area(QLatin1String(key))));
    auto *measures = new QGroupBox(QStringLiteral("Показатели:"), areas);
    auto *measuresLayout = new QVBoxLayout(measures);
    for (const TMeasureBox &m : MeasureBoxes) {
        auto *box = new QCheckBox(QString::fromUtf8(m.Caption), measures);
        // The boxes stay disabled until LoadMeasures enables those that the loaded table allows.
        box->setEnabled(false);
        const int id = m.Id;
        // clicked fires only on user clicks, so the setChecked calls in LoadMeasures and
        // MeasureClicked do not come back here.
        connect(box, &QCheckBox::clicked, this, [this, id] { MeasureClicked(id); });
        measuresLayout->addWidget(box);
        FMeasureBoxes.insert(id, box);
    }
    areasLayout->addWidget(measures);

    FGrid = new QTableView(splitter);
    // The model reads FTable's pivot and slice in place, and Reload is called after each change to
    // them.
    FModel = std::make_unique<TZPivotModel>(&FTable.Pivot(), &FTable.Slice());
    FGrid->setModel(FModel.get());
    // Each laid-out table's columns as wide as their captions and the values shown.
    connect(FModel.get(), &QAbstractItemModel::modelReset, FGrid, &QTableView::resizeColumnsToContents);
    // A double click on a header expands or collapses that row or column in the model.
    connect(FGrid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int row) { FModel->ToggleRow(row); });
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { FModel->ToggleColumn(column); });
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    Label_Notes = NotesLabel(page);
    layout->addWidget(Label_Notes);
}

// The chart's command bar. Depth draws the bars as blocks in three
// dimensions, rotation turns the blocks to be seen from the other side and
// higher. The mouse works in one of three modes: normal (the chart shown
// whole again), moving and zooming.
QToolBar *TfrmOLAP::BuildChartBar(QWidget *page)
{
    auto *bar = new QToolBar(page);
    const auto add = [bar](const QString &text, const QString &hint) {
        QAction *action = bar->addAction(text);
        action->setToolTip(hint);
        return action;
    };
    connect(add(QStringLiteral("Копировать"), QStringLiteral("Копировать")), &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setImage(FChartView->grab().toImage()); });
    QAction *depth = add(QStringLiteral("Глубина"), QStringLiteral("Глубина"));
    depth->setCheckable(true);
    connect(depth, &QAction::toggled, this, &TfrmOLAP::SetChartDepth);
    connect(add(QStringLiteral("Редактировать"), QStringLiteral("Редактировать")), &QAction::triggered, this,
            &TfrmOLAP::EditChart);
    bar->addSeparator();
    auto *modes = new QActionGroup(bar);
    // The mode actions share one exclusive group, with Normal checked at start. Choosing Normal
    // redraws the chart so that it is shown whole again.
    const auto addMode = [&](const QString &text, const QString &hint, TZChartView::TMouseMode mode) {
        QAction *action = add(text, hint);
        action->setCheckable(true);
        action->setChecked(mode == TZChartView::TMouseMode::Normal);
        modes->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] {
            FChartView->SetMouseMode(mode);
            if (mode == TZChartView::TMouseMode::Normal)
                RebuildChart();
        });
    };
    addMode(QStringLiteral("Переместить"), QStringLiteral("Переместить"), TZChartView::TMouseMode::Move);
    addMode(QStringLiteral("Обычный"), QStringLiteral("Маштабирование графика"), TZChartView::TMouseMode::Normal);
    bar->addSeparator();
    connect(add(QStringLiteral("Печать"), QStringLiteral("Печать")), &QAction::triggered, this,
            ZGuarded([this] { PrintChart(); }));
    QAction *rotate = add(QStringLiteral("Вращение"), QStringLiteral("Вращение"));
    rotate->setCheckable(true);
    connect(rotate, &QAction::toggled, this, &TfrmOLAP::SetChartRotated);
    connect(add(QStringLiteral("Сохранить"), QStringLiteral("Сохранить")), &QAction::triggered, this,
            ZGuarded([this] { SaveChartAs(); }));
    addMode(QStringLiteral("Маштабирование"), QStringLiteral("Маштабирование"), TZChartView::TMouseMode::Zoom);
    return bar;
}

void TfrmOLAP::EditChart()
{
    // The style may leave the kind and the legend unset, so the editor is given what the chart
    // shows now.
    TZChartStyle current = FChartStyle;
    current.Kind = ChartKind();
    current.Legend = FChartView->chart()->legend()->isVisible();
    TfrmChartEdit editor(current, FChartSeriesNames, FChartAutoTitle, this);
    // Cancel leaves the style as it was.
    if (editor.exec() == QDialog::Accepted)
        SetChartStyle(editor.Style());
}

void TfrmOLAP::SetChartStyle(const TZChartStyle &style)
{
    FChartStyle = style;
    RebuildChart();
}

void TfrmOLAP::SaveChartAs()
{
    const QString path = ZAskSaveFileName(this, QStringLiteral("Сохранить диаграмму"), ZDocumentsDir(),
                                          QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("png"));
    // The picture is saved at the view's current size, and an empty path means cancelled.
    if (!path.isEmpty())
        ExportChart(path, FChartView->size());
}

void TfrmOLAP::PrintChart()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintChartTo(printer);
}

void TfrmOLAP::PrintChartTo(QPrinter &printer)
{
    // The chart is grabbed at its screen size and drawn from the page's top-left corner, scaled to
    // the page with its aspect ratio kept.
    const QPixmap picture = FChartView->grab();
    const auto draw = [&picture](QPaintDevice &device, const QString &failure) {
        QPainter painter;
        // A painter that cannot begin or end on the device raises an output error with the given
        // text.
        if (!painter.begin(&device))
            throw EZOutputError(failure);
        const QRect page = painter.viewport();
        painter.drawPixmap(QRect(page.topLeft(), picture.size().scaled(page.size(), Qt::KeepAspectRatio)), picture);
        if (!painter.end())
            throw EZOutputError(failure);
    };
    // Only a print to a PDF file with a name is written through ZWritePdfFile, using the printer's
    // page layout and resolution. Every other print is drawn on the printer itself.
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (file.isEmpty()) {
        draw(printer, QStringLiteral("Не удалось начать печать диаграммы"));
        return;
    }
    // A print into a file is written whole or not at all.
    const QString failure = QStringLiteral("Не удалось напечатать диаграмму в файл ") + QDir::toNativeSeparators(file);
    ZWritePdfFile(file, failure, [&](QPdfWriter &writer) {
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        draw(writer, failure);
    });
}

void TfrmOLAP::SetChartDepth(bool on)
{
    // When rotation is on it wins over depth, as RebuildChart picks the blocks.
    FDepth = on;
    RebuildChart();
}

void TfrmOLAP::SetChartRotated(bool on)
{
    FRotated = on;
    RebuildChart();
}

void TfrmOLAP::BuildSurvivalPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    FVpkHint = new QLabel(HintText, page);
    layout->addWidget(FVpkHint);
    Label_VPK_Notes = NotesLabel(page);
    layout->addWidget(Label_VPK_Notes);
    FVpkPanels = new QWidget(page);
    auto *panels = new QHBoxLayout(FVpkPanels);
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("График дожития"));
    chart->legend()->hide();
    FVpkChartView = new QChartView(chart, FVpkPanels);
    panels->addWidget(FVpkChartView, 1);
    auto *calc = new QGroupBox(QStringLiteral("Калькулятор для сравнения показателей выживаемости"), FVpkPanels);
    auto *grid = new QGridLayout(calc);
    // The first pair of edits is filled from the curve and cannot be edited; the second pair is
    // typed in by the user.
    const auto edit = [calc](bool enabled) {
        auto *e = new QLineEdit(QStringLiteral("0"), calc);
        e->setAlignment(Qt::AlignRight);
        e->setEnabled(enabled);
        return e;
    };
    Edit_VPK1 = edit(false);
    Edit_VPK1_SE = edit(false);
    Edit_VPK2 = edit(true);
    Edit_VPK2_SE = edit(true);
    grid->addWidget(new QLabel(QStringLiteral("Показатель"), calc), 0, 0);
    grid->addWidget(Edit_VPK1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ошибка"), calc), 1, 0);
    grid->addWidget(Edit_VPK1_SE, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("сравнить с"), calc), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Показатель"), calc), 3, 0);
    grid->addWidget(Edit_VPK2, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ошибка"), calc), 4, 0);
    grid->addWidget(Edit_VPK2_SE, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Уровень значимости: "), calc), 5, 0, 1, 2);
    Memo_VPK = new QPlainTextEdit(calc);
    Memo_VPK->setReadOnly(true);
    grid->addWidget(Memo_VPK, 6, 0, 1, 2);
    panels->addWidget(calc);
    layout->addWidget(FVpkPanels, 1);
    // Any change to the second pair recomputes the comparison.
    connect(Edit_VPK2, &QLineEdit::textChanged, this, &TfrmOLAP::UpdateVPKCalc);
    connect(Edit_VPK2_SE, &QLineEdit::textChanged, this, &TfrmOLAP::UpdateVPKCalc);
}

TZValueResult<TZOLAP_Rows> TfrmOLAP::Load(const QByteArray &sqlText, const TZOLAP_FS_SET &chosen, TZOLAP_RateTp rateTp,
                                          const TZSelectionDates &dates)
{
    PageControl_OLAP->setCurrentIndex(0);
    const TZValueResult<TZOLAP_Rows> loaded = FTable.Load(sqlText, chosen, rateTp, dates);
    // The previous example template and chart style are dropped, so the new table is charted with
    // the defaults.
    FChartTmp = nullptr;
    FChartStyle = TZChartStyle();
    RebuildFieldLists();
    FModel->Reload();
    LoadMeasures();
    ShowNotes();
    // The stored layout and the population note are only for a table whose rows were loaded; any
    // other result is returned as it is.
    if (!loaded.HasValue() || loaded.Value() != TZOLAP_Rows::Loaded)
        return loaded;
    if (!FTable.PopulationNote().isEmpty())
        ZShowWarningBox(FTable.PopulationNote());
    // A failure while applying the stored layout is passed to ZPassSessionEnd first and then
    // returned as a table failure.
    try {
        ApplyStoredLayout();
    } catch (const Exception &e) {
        ZPassSessionEnd();
        return ZOLAP_TableFailure(e);
    }
    return loaded;
}

void TfrmOLAP::ApplyStoredLayout()
{
    ApplyLayout(ZFetchStoredLayout(FLayoutStore));
}

// A layout that does not read (damaged, or of another program) leaves the
// table as it is and says so.
void TfrmOLAP::ApplyLayout(const TZValueResult<TZStoredLayout> &fetched)
{
    // Either an error has already been shown or nothing is stored; in both cases the table is left
    // as it is.
    if (!ZShowResult(fetched) || !fetched.Value())
        return;
    if (!Load_Slice(*fetched.Value()))
        ZShowInfo(QStringLiteral("Настройка шаблона аналитической кросс-таблицы повреждена: таблица показана "
                                 "без нее"));
}

bool TfrmOLAP::LoadLayoutRow(qint32 cd, const QByteArray &dataVL)
{
    const TZValueResult<TZStoredLayout> fetched = ZFetchLayout(FLayoutStore, cd, dataVL);
    ApplyLayout(fetched);
    // Returns false only when the fetch succeeded but held no layout.
    return !fetched.HasValue() || fetched.Value().has_value();
}

void TfrmOLAP::LoadLayoutTemplates(TfrmQT_Formulas &list)
{
    TZFieldTemplates &templates = list.FieldTemplates;
    // Without a TmpCD source the current template counts as 0, meaning there is none.
    const auto tmpCD = [this] { return FLayoutStore.TmpCD ? FLayoutStore.TmpCD() : 0; };
    templates.HasCurrent = [tmpCD](quint8) { return tmpCD() != 0; };
    templates.CurrentName = [this](quint8) { return FLayoutStore.TmpName ? FLayoutStore.TmpName() : QString(); };
    templates.DataVL = [this](quint8) { return FLayoutStore.Selection ? FLayoutStore.Selection() : QByteArray(); };
    templates.TmpCD = tmpCD;
    templates.Layout = [this] { return Get_Slice_As_String(); };
    templates.LoadRow = [this](quint8, const QByteArray &dataVL, const QString &, qint32 cd) {
        return LoadLayoutRow(cd, dataVL);
    };
    list.Load(mdEDIT, qfCrossTable, FLayoutStore.Templates);
}

void TfrmOLAP::ShowLayoutTemplates()
{
    TfrmQT_Formulas list(nullptr, FLayoutStore.ItemEditor, this);
    LoadLayoutTemplates(list);
    list.ShowModal();
}

bool TfrmOLAP::Load_Slice(const QByteArray &suppDataVL)
{
    // The lists, model and measures are refreshed only after a slice that loaded.
    if (!FTable.Load_Slice(suppDataVL))
        return false;
    RebuildFieldLists();
    FModel->Reload();
    LoadMeasures();
    return true;
}

void TfrmOLAP::LoadMeasures()
{
    // Every box is unticked and enabled only if the table allows its measure.
    for (auto it = FMeasureBoxes.cbegin(); it != FMeasureBoxes.cend(); ++it) {
        it.value()->setChecked(false);
        it.value()->setEnabled(FTable.MeasureEnabled(it.key(), {}));
    }
    // The survival tab is removed and added again only when the table has survival, so it is
    // always the last tab.
    const int survivalIndex = PageControl_OLAP->indexOf(FSurvivalPage);
    if (survivalIndex >= 0)
        PageControl_OLAP->removeTab(survivalIndex);
    if (FTable.HasSurvival())
        PageControl_OLAP->addTab(FSurvivalPage, QStringLiteral("Графики дожития"));
    // The curve stays hidden behind the hint until the survival measure is added.
    FVpkPanels->hide();
    FVpkHint->show();
}

void TfrmOLAP::TickMeasure(int measureId)
{
    QCheckBox *box = FMeasureBoxes.value(measureId);
    // Only an enabled, unticked box is ticked, and then it is handled as if the user had clicked
    // it.
    if (!box || !box->isEnabled() || box->isChecked())
        return;
    box->setChecked(true);
    MeasureClicked(measureId);
}

void TfrmOLAP::MeasureClicked(int measureId)
{
    QCheckBox *box = FMeasureBoxes.value(measureId);
    // The children of the measure are unticked, and they can be ticked only while their parent is
    // ticked.
    for (auto it = FMeasureBoxes.cbegin(); it != FMeasureBoxes.cend(); ++it) {
        if (IsChild(it.key(), measureId)) {
            it.value()->setChecked(false);
            it.value()->setEnabled(box->isChecked());
        }
    }
    if (!box->isChecked())
        return;
    // The survival measure first asks for its parameters. On Cancel the box is unticked and its
    // children disabled again.
    if (measureId == miSurvival && FVpkParams) {
        FVpkParams->LoadAlg(KaplanMeier);
        if (FVpkParams->exec() != QDialog::Accepted) {
            box->setChecked(false);
            for (auto it = FMeasureBoxes.cbegin(); it != FMeasureBoxes.cend(); ++it)
                if (IsChild(it.key(), measureId))
                    it.value()->setEnabled(false);
            return;
        }
        FVpkSettings.Params = FVpkParams->Params();
        FVpkSettings.RateName = FVpkParams->Get_RateName();
    }
    const TZWaitCursor wait;
    // An added measure's box is disabled, so each measure is added at most once per load.
    box->setEnabled(false);
    FTable.AddMeasure(measureId, FVpkSettings);
    FModel->Reload();
    if (measureId == miSurvival) {
        FVpkHint->hide();
        FVpkPanels->show();
    }
}

void TfrmOLAP::RebuildFieldLists()
{
    // The area lists follow the pivot's layout. Each item shows the cube field's caption when the
    // cube has the field, else its name, and keeps the name in UserRole.
    const TZPivotLayout &layout = FTable.Pivot().Layout();
    const auto fill = [this](QListWidget *list, const QStringList &names) {
        list->clear();
        for (const QString &name : names) {
            const TfcCubeField *field = FTable.Cube().FieldByName(name);
            auto *item = new QListWidgetItem(field ? field->Caption : name, list);
            item->setData(Qt::UserRole, name);
        }
    };
    fill(FAreas.value(QStringLiteral("page")), layout.PageFields);
    fill(FAreas.value(QStringLiteral("rows")), layout.RowFields);
    fill(FAreas.value(QStringLiteral("columns")), layout.ColumnFields);
    QStringList free;
    for (int i = 0; i < FTable.Fields().Count(); ++i) {
        const TZOLAP_Info *info = FTable.Fields().Fields(i);
        const QString name = info->FieldName();
        // The free list holds only fields that are neither rates, hidden columns nor placed in any
        // area.
        if (info->IsRate() || info->IsHiddenColumn() || layout.PageFields.contains(name)
            || layout.RowFields.contains(name) || layout.ColumnFields.contains(name))
            continue;
        free << name;
    }
    fill(FFieldList, free);
}

TZPivotLayout TfrmOLAP::CurrentLayout() const
{
    // Areas and their order come from the lists. A layout without facts takes the default layout's
    // facts.
    TZPivotLayout layout = FTable.Pivot().Layout();
    layout.PageFields = Items(FAreas.value(QStringLiteral("page")));
    layout.RowFields = Items(FAreas.value(QStringLiteral("rows")));
    layout.ColumnFields = Items(FAreas.value(QStringLiteral("columns")));
    if (layout.Facts.isEmpty())
        layout.Facts = FTable.DefaultLayout().Facts;
    return layout;
}

QListWidget *TfrmOLAP::AreaListAt(const QPoint &AGlobal) const
{
    // The first visible list that contains the point wins.
    QList<QListWidget *> lists = FAreas.values();
    lists.append(FFieldList);
    for (QListWidget *list : std::as_const(lists))
        if (list->isVisible() && list->rect().contains(list->mapFromGlobal(AGlobal)))
            return list;
    return nullptr;
}

void TfrmOLAP::MoveField(const QString &field, const QString &area, int position)
{
    // The field is taken out of every area and then placed. A position of -1 or past the end
    // appends it, so position 5 in a list of 2 becomes 2. The field list has no area, so there the
    // field is only removed.
    TZPivotLayout layout = CurrentLayout();
    layout.PageFields.removeAll(field);
    layout.RowFields.removeAll(field);
    layout.ColumnFields.removeAll(field);
    QStringList *target = area == QLatin1String("page")      ? &layout.PageFields
                          : area == QLatin1String("rows")    ? &layout.RowFields
                          : area == QLatin1String("columns") ? &layout.ColumnFields
                                                             : nullptr;
    if (target)
        target->insert(position < 0 || position > target->size() ? target->size() : position, field);
    try {
        // The layout may be refused with EZRuntimeError.
        FTable.Apply(layout);
    } catch (const EZRuntimeError &e) {
        // The table keeps its layout; the areas show it again.
        RebuildFieldLists();
        ZShowError(e.Message());
        return;
    }
    RebuildFieldLists();
    FModel->Reload();
    if (FChartShown)
        RebuildChart();
}

void TfrmOLAP::ApplyTmp(const QString &name)
{
    // An unknown template name does nothing.
    const TZOLAP_Tmp *tmp = ZFind_OLAP_Tmp(name);
    if (!tmp)
        return;
    TZPivotLayout layout = FTable.DefaultLayout();
    // Template fields that the cube lacks are dropped.
    const auto present = [this](const QStringList &names) {
        QStringList kept;
        for (const QString &n : names)
            if (FTable.Cube().FieldByName(n))
                kept << n;
        return kept;
    };
    layout.PageFields = present(tmp->PageFields);
    layout.ColumnFields = present(tmp->ColumnFields);
    layout.RowFields = present(tmp->RowFields);
    const TZWaitCursor wait;
    // The whole slice is replaced, and LoadMeasures resets the measure boxes to match.
    FTable.ReplaceSlice(layout);
    RebuildFieldLists();
    FModel->Reload();
    LoadMeasures();
    // The template's series kind and orientation are used from now on, and the style's kind is
    // cleared so that the template's kind shows.
    FChartTmp = tmp;
    FChartStyle.Kind.reset();
    if (FChartShown)
        RebuildChart();
}

QChart *TfrmOLAP::Chart() const
{
    return FChartView->chart();
}

QChart *TfrmOLAP::SurvivalChart() const
{
    return FVpkChartView->chart();
}

TZChartSeries TfrmOLAP::ChartKind() const
{
    // The editor's kind comes first, then the template's, then bars.
    return FChartStyle.Kind.value_or(FChartTmp ? FChartTmp->Series : TZChartSeries::Bar);
}

void TfrmOLAP::RebuildChart()
{
    // The series names must be collected after drawing and before the style is applied, since the
    // editor lists them.
    DrawChart();
    FChartSeriesNames = ZChartSeriesNames(FChartView->chart());
    ZApplyChartStyle(FChartView->chart(), FChartStyle);
    FChartView->SetBlocks(FRotated ? TZChartView::TBlocks::Turned
                          : FDepth ? TZChartView::TBlocks::Depth
                                   : TZChartView::TBlocks::Flat);
    // The percent note is added only when the title has no line break yet, so a rebuild does not
    // add it twice.
    if (FPercent && FChartView->chart()->title().count(QLatin1Char('\n')) == 0)
        FChartView->chart()->setTitle(FChartView->chart()->title() + QStringLiteral("\n(удельный вес в процентах)"));
}

// The chart of the table as the example layout or the editor's kind draws it.
void TfrmOLAP::DrawChart()
{
    QChart *chart = FChartView->chart();
    // Series and axes are cleared first, so a table without facts leaves an empty chart.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    const TZPivot &pivot = FTable.Pivot();
    if (pivot.Layout().Facts.isEmpty())
        return;
    // By default categories come from rows and series from columns; a template can swap them.
    const bool categoriesOnColumns = FChartTmp && FChartTmp->CategoriesOnColumns;
    const QList<TZPivotNode> &categoryNodes = categoriesOnColumns ? pivot.ColumnNodes() : pivot.RowNodes();
    const QList<TZPivotNode> &seriesNodes = categoriesOnColumns ? pivot.RowNodes() : pivot.ColumnNodes();
    const QList<int> categories = Leaves(categoryNodes);
    const QList<int> series = Leaves(seriesNodes);
    const TZChartSeries type = ChartKind();
    const bool horizontal = type == TZChartSeries::HorizontalBar;
    // The first fact's caption is the automatic title, which the editor shows when the title is
    // empty.
    FChartAutoTitle = FModel->FactCaption(0);
    chart->setTitle(FChartAutoTitle);

    QStringList labels;
    for (int c : categories)
        labels << PathCaption(categoryNodes, c);
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(labels);
    auto *valueAxis = new QValueAxis;
    // pivot.Value takes row then column, so the two indexes are swapped according to the
    // orientation; the fact is always 0.
    const auto valueOf = [&](int s, int c) {
        const QVariant v = categoriesOnColumns ? pivot.Value(s, c, 0) : pivot.Value(c, s, 0);
        return v.toDouble();
    };
    // The sum of a series over all categories, used for percentages.
    const auto share = [&](int s) {
        double sum = 0;
        for (int c : categories)
            sum += valueOf(s, c);
        return sum;
    };
    if (type == TZChartSeries::Line) {
        for (int s : series) {
            auto *line = new QLineSeries;
            line->setName(PathCaption(seriesNodes, s));
            const double sum = share(s);
            for (int i = 0; i < categories.size(); ++i) {
                const double v = valueOf(s, categories.at(i));
                // For example, values 2 and 6 with a sum of 8 become 25 and 75; a series summing
                // to 0 keeps its raw values.
                line->append(i, FPercent && sum != 0 ? 100 * v / sum : v);
            }
            chart->addSeries(line);
        }
    } else {
        QAbstractBarSeries *bars = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                              : static_cast<QAbstractBarSeries *>(new QBarSeries);
        for (int s : series) {
            auto *set = new QBarSet(PathCaption(seriesNodes, s));
            const double sum = share(s);
            for (int c : categories) {
                const double v = valueOf(s, c);
                set->append(FPercent && sum != 0 ? 100 * v / sum : v);
            }
            bars->append(set);
        }
        chart->addSeries(bars);
    }
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(categoryAxis);
        s->attachAxis(valueAxis);
    }
    // Whole-number steps apply only to raw values that are all whole and not negative. For
    // example, a largest value of 12 gives step 5, top 15 and 4 ticks.
    bool whole = !FPercent;
    double max = 0;
    for (int s : series)
        for (int c : categories) {
            const double v = valueOf(s, c);
            whole = whole && v == std::floor(v) && v >= 0;
            max = std::max(max, v);
        }
    if (whole)
        SetWholeNumberAxis(valueAxis, max);
    // One line per series beside the chart, so that no caption is cut away.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    // A single series needs no legend.
    chart->legend()->setVisible(series.size() > 1);
    FitCategoryLabels(chart);
}

void TfrmOLAP::SetChartValues(TChartValues values)
{
    // Both percent modes show shares; only PercentOf100 fixes the value axis to 0..100, and the
    // others scale it automatically.
    FPercent = values != TChartValues::Values;
    FChartStyle.ValueAuto = values != TChartValues::PercentOf100;
    if (!FChartStyle.ValueAuto) {
        FChartStyle.ValueMin = 0;
        FChartStyle.ValueMax = 100;
    }
    RebuildChart();
}

void TfrmOLAP::ExportChart(const QString &filePath, const QSize &size)
{
    // A chart never shown is drawn first, so the saved picture is not empty.
    if (!FChartShown) {
        FChartShown = true;
        RebuildChart();
    }
    FChartView->resize(size);
    // A view not shown takes its new size as it is grabbed, and the labels
    // fitted to that size lay the chart out again: the picture after both.
    FChartView->grab();
    QCoreApplication::sendPostedEvents();
    // The picture is scaled to exactly the requested size.
    const QImage picture = FChartView->grab().toImage().scaled(size);
    // The callback returns an empty text on success, else the reason for the failure.
    ZWriteFileWhole(filePath, QStringLiteral("Не удалось сохранить рисунок ") + QDir::toNativeSeparators(filePath),
                    [&picture](TZFileReplacement &AFile) {
                        return picture.save(&AFile.Device(), "PNG") ? QString()
                                                                    : QStringLiteral("Ошибка записи рисунка");
                    });
}

void TfrmOLAP::ExportGrid(const QString &filePath) const
{
    const TZWaitCursor wait;
    ZExportPivotXlsx(*FModel, filePath, FTable.Notes());
}

void TfrmOLAP::PageChanged(int index)
{
    QWidget *page = PageControl_OLAP->widget(index);
    // The chart is drawn only the first time its tab opens, while the survival tab is redrawn
    // every time.
    if (page == FChartPage && !FChartShown) {
        FChartShown = true;
        RebuildChart();
    } else if (page == FSurvivalPage) {
        ReloadVPKTabSheet();
    }
}

void TfrmOLAP::ReloadVPKTabSheet()
{
    QChart *chart = FVpkChartView->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    TClientDataSet *cds = FTable.Fields().CDS();
    // Without an active dataset the chart stays empty and the edits keep their text.
    if (!cds || !cds->Active())
        return;
    const TZVPK_Params &p = FVpkSettings.Params;
    const QList<TZXYRecord> curve =
        Get_VPK_Curve(cds, 0, p.Period, p.Interval, p.Select, p.Leave, p.Correct, p.TreatOtherDeath, p.APP);
    auto *series = new QLineSeries;
    series->setName(QStringLiteral("Дожитие"));
    for (const TZXYRecord &point : curve)
        series->append(point.Y, point.X);
    chart->addSeries(series);
    auto *days = new QValueAxis;
    days->setTitleText(QStringLiteral("Дней"));
    days->setMin(0);
    // The day axis reaches the curve's last day, and at least 1.
    days->setMax(curve.isEmpty() ? 1 : qMax(1.0, curve.last().Y));
    auto *share = new QValueAxis;
    // The curve and the survival fields below show a share of 0..1, so the
    // axis does too.
    share->setTitleText(QStringLiteral("Доля выживших"));
    share->setRange(0, 1);
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(share, Qt::AlignLeft);
    series->attachAxis(days);
    series->attachAxis(share);
    const QLocale locale;
    // No survival (no rows, or an a-priori survival outside 0..1): blank.
    Edit_VPK1->setText(curve.isEmpty() ? QString() : locale.toString(curve.last().X, 'f', 4));
    // The curve fetched with 1 in place of 0 fills the error field, from its last point.
    const QList<TZXYRecord> error =
        Get_VPK_Curve(cds, 1, p.Period, p.Interval, p.Select, p.Leave, p.Correct, p.TreatOtherDeath, p.APP);
    Edit_VPK1_SE->setText(error.isEmpty() ? QString() : locale.toString(error.last().X, 'f', 4));
    UpdateVPKCalc();
}

void TfrmOLAP::ShowNotes()
{
    // Both tabs show the same notes, and each label is hidden while there are none.
    const QString notes = FTable.Notes().join(QLatin1Char('\n'));
    for (QLabel *label : {Label_Notes, Label_VPK_Notes}) {
        label->setText(notes);
        label->setVisible(!notes.isEmpty());
    }
}

void TfrmOLAP::UpdateVPKCalc()
{
    // The comparison is recomputed from all four edits, one line of output per item of the result.
    Memo_VPK->setPlainText(
        ZVPK_Compare(Edit_VPK1->text(), Edit_VPK2->text(), Edit_VPK1_SE->text(), Edit_VPK2_SE->text())
            .join(QLatin1Char('\n')));
}
