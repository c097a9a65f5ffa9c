/*
 * Lets the user change a copy of a chart style on three tabs: the chart's kind, title and legend,
 * which series are shown and their colours, and the axes' titles and value range. The constructor
 * builds each page from that copy and keeps its widgets in public members. Style() reads them back
 * over the copy, so any parts of the style without a widget pass through unchanged. accept refuses
 * to close with a manual value range that is empty.
 */
#include "olap/ChartEdit.h"
#include "foundation/ZDialogs.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The kinds in the order of the combo box.
constexpr TZChartSeries Kinds[] = {TZChartSeries::Bar, TZChartSeries::Line, TZChartSeries::HorizontalBar};

// Makes a spin box with two decimals and room for any value the style may hold.
QDoubleSpinBox *ValueSpin(QWidget *parent, double value)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setDecimals(2);
    // The range is set before the value because QDoubleSpinBox clamps a value to its current
    // range, which by default would cut anything above 99.99.
    spin->setRange(-1e12, 1e12);
    spin->setValue(value);
    return spin;
}

} // namespace

TfrmChartEdit::TfrmChartEdit(const TZChartStyle &style, const QStringList &seriesNames, const QString &autoTitle,
                             QWidget *parent)
    : QDialog(parent), FStyle(style)
{
    setWindowTitle(QStringLiteral("Редактирование диаграммы"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    // The Build* calls set the member widgets that Style() and accept read, so all three must run
    // in the constructor.
    pages->addTab(BuildChartPage(autoTitle), QStringLiteral("Диаграмма"));
    pages->addTab(BuildSeriesPage(seriesNames), QStringLiteral("Серии"));
    pages->addTab(BuildAxesPage(), QStringLiteral("Оси"));
    layout->addWidget(pages);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ZCaptionOk);
    buttons->button(QDialogButtonBox::Cancel)->setText(ZCaptionCancel);
    // accept is overridden, so OK goes through the range check before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmChartEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmChartEdit::reject);
    layout->addWidget(buttons);
}

QWidget *TfrmChartEdit::BuildChartPage(const QString &autoTitle)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    Combo_Kind = new QComboBox(page);
    Combo_Kind->addItems({QStringLiteral("Столбцы"), QStringLiteral("Линии"), QStringLiteral("Горизонтальные полосы")});
    // The combo box index is the position of the kind in Kinds, so a style without a kind shows
    // Bar at index 0.
    Combo_Kind->setCurrentIndex(int(
        std::find(std::begin(Kinds), std::end(Kinds), FStyle.Kind.value_or(TZChartSeries::Bar)) - std::begin(Kinds)));
    form->addRow(QStringLiteral("Вид:"), Combo_Kind);
    Edit_Title = new QLineEdit(FStyle.Title, page);
    // An empty title shows the automatic one as a placeholder; Style() trims the text, so a blank
    // edit stores an empty title.
    Edit_Title->setPlaceholderText(autoTitle);
    form->addRow(QStringLiteral("Заголовок:"), Edit_Title);
    Check_Legend = new QCheckBox(QStringLiteral("Показывать легенду"), page);
    // A style without a legend setting shows the legend as on.
    Check_Legend->setChecked(FStyle.Legend.value_or(true));
    form->addRow(Check_Legend);
    return page;
}

QWidget *TfrmChartEdit::BuildSeriesPage(const QStringList &seriesNames)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    List_Series = new QListWidget(page);
    for (const QString &name : seriesNames) {
        auto *item = new QListWidgetItem(name, List_Series);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A series named in Hidden starts unchecked, and every other series starts checked.
        item->setCheckState(FStyle.Hidden.contains(name) ? Qt::Unchecked : Qt::Checked);
        // Only series with a stored colour get one, and the rest read back as an invalid QColor.
        if (FStyle.Colours.contains(name))
            item->setData(Qt::DecorationRole, FStyle.Colours.value(name));
    }
    layout->addWidget(List_Series);
    auto *colour = new QPushButton(QStringLiteral("Цвет..."), page);
    connect(colour, &QPushButton::clicked, this, &TfrmChartEdit::ChooseColour);
    layout->addWidget(colour);
    return page;
}

QWidget *TfrmChartEdit::BuildAxesPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    Edit_CategoryTitle = new QLineEdit(FStyle.CategoryTitle, page);
    form->addRow(QStringLiteral("Заголовок оси категорий:"), Edit_CategoryTitle);
    Edit_ValueTitle = new QLineEdit(FStyle.ValueTitle, page);
    form->addRow(QStringLiteral("Заголовок оси значений:"), Edit_ValueTitle);
    Check_ValueAuto = new QCheckBox(QStringLiteral("Автоматический масштаб оси значений"), page);
    Check_ValueAuto->setChecked(FStyle.ValueAuto);
    form->addRow(Check_ValueAuto);
    Spin_ValueMin = ValueSpin(page, FStyle.ValueMin);
    form->addRow(QStringLiteral("Наименьшее значение:"), Spin_ValueMin);
    Spin_ValueMax = ValueSpin(page, FStyle.ValueMax);
    form->addRow(QStringLiteral("Наибольшее значение:"), Spin_ValueMax);
    // The manual minimum and maximum are editable only when the scale is not automatic.
    const auto enableRange = [this](bool automatic) {
        Spin_ValueMin->setEnabled(!automatic);
        Spin_ValueMax->setEnabled(!automatic);
    };
    connect(Check_ValueAuto, &QCheckBox::toggled, this, enableRange);
    // toggled fires only on a change, so the initial state is applied here by hand.
    enableRange(FStyle.ValueAuto);
    return page;
}

void TfrmChartEdit::ChooseColour()
{
    // With no series selected the button does nothing.
    const int row = List_Series->currentRow();
    if (row < 0)
        return;
    const QColor colour = QColorDialog::getColor(List_Series->item(row)->data(Qt::DecorationRole).value<QColor>(), this,
                                                 QStringLiteral("Цвет серии"));
    // QColorDialog returns an invalid colour on Cancel, which leaves the series as it was.
    if (colour.isValid())
        SetSeriesColour(row, colour);
}

void TfrmChartEdit::SetSeriesColour(int row, const QColor &colour)
{
    // A row outside the list has no item and is ignored.
    if (QListWidgetItem *item = List_Series->item(row))
        item->setData(Qt::DecorationRole, colour);
}

TZChartStyle TfrmChartEdit::Style() const
{
    // The copy is the base, so Hidden and Colours entries for series not in the list are kept.
    TZChartStyle style = FStyle;
    // qBound keeps an index of -1 (no selection) inside Kinds.
    style.Kind = Kinds[qBound(0, Combo_Kind->currentIndex(), int(std::size(Kinds)) - 1)];
    style.Title = Edit_Title->text().trimmed();
    style.Legend = Check_Legend->isChecked();
    for (int row = 0; row < List_Series->count(); ++row) {
        const QListWidgetItem *item = List_Series->item(row);
        // Checked removes the name from Hidden and unchecked adds it, so only the listed names
        // change.
        if (item->checkState() == Qt::Checked)
            style.Hidden.remove(item->text());
        else
            style.Hidden.insert(item->text());
        const QColor colour = item->data(Qt::DecorationRole).value<QColor>();
        // Colours are only added or replaced here, never removed.
        if (colour.isValid())
            style.Colours.insert(item->text(), colour);
    }
    style.CategoryTitle = Edit_CategoryTitle->text().trimmed();
    style.ValueTitle = Edit_ValueTitle->text().trimmed();
    style.ValueAuto = Check_ValueAuto->isChecked();
    style.ValueMin = Spin_ValueMin->value();
    style.ValueMax = Spin_ValueMax->value();
    return style;
}

// An empty range would leave nothing to draw.
void TfrmChartEdit::accept()
{
    // The check applies only to a manual scale; for example, a minimum of 5 with a maximum of 5 is
    // refused.
    if (!Check_ValueAuto->isChecked() && Spin_ValueMin->value() >= Spin_ValueMax->value()) {
        ZShowError(QStringLiteral("Наименьшее значение оси должно быть меньше наибольшего"));
        // The focus goes to the minimum, and the dialog stays open.
        Spin_ValueMin->setFocus();
        return;
    }
    QDialog::accept();
}
