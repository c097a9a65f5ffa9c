/*
 * A dialog that shows the rows of the given client dataset through a table model in a grid and
 * closes with one of three modal results. Load must run before ShowModal: it picks the title for
 * the mode, shows "Есть" only when adding and widens the window to fit the title. "Ok", "Есть" and
 * "Отмена" each end the dialog with their own result. Return in the grid and a double click on a
 * row also choose "Есть", but only while adding. The columns are re-fitted whenever the rows are
 * reset, the window is shown or it is resized.
 */
#include "patient_card/ID_Check.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZWhenShown.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/RU.h"
#include "platform/dataset/DataSetTableModel.h"
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The starting size, and the narrowest width Load will give the window.
const QSize DesignSize(560, 300);

} // namespace

TfrmId_Check::TfrmId_Check(TClientDataSet *ACDS_ID_Check, QWidget *parent)
    : QDialog(parent),
      DBGrid_Check(new TDBGrid(this)),
      BitBtn_Ok(new QPushButton(QStringLiteral("Ok"), this)),
      BitBtn_Take(new QPushButton(QStringLiteral("Есть"), this)),
      BitBtn_Cancel(new QPushButton(QStringLiteral("Отмена"), this)),
      FModel(new TDataSetTableModel(ACDS_ID_Check, this))
{
    resize(DesignSize);
    DBGrid_Check->setModel(FModel);
    DBGrid_Check->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Check->setSelectionMode(QAbstractItemView::SingleSelection);
    ZShowGridFields(DBGrid_Check, {"Z_FIO", "Z_BirthSDate", "MapNumber", "Z_RegInfo"},
                    {QStringLiteral("Фамилия, Имя, Отчество"), QStringLiteral("Родился"), QStringLiteral("№ карты"),
                     QStringLiteral("!")});
    DBGrid_Check->horizontalHeader()->setStretchLastSection(false);
    // Laid out again when the rows are loaded, after the grid's own set-up.
    auto *layoutColumns = new TZWhenShown(DBGrid_Check, [this] { LayoutColumns(); });
    connect(FModel, &QAbstractItemModel::modelReset, layoutColumns, &TZWhenShown::Request);
    DBGrid_Check->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // With auto-default off, Return does not press whichever button has the focus; Return in the
    // grid is handled by eventFilter instead.
    for (QPushButton *button : {BitBtn_Ok, BitBtn_Take, BitBtn_Cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid_Check);
    layout->addLayout(buttons);
    connect(BitBtn_Ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn_Take, &QPushButton::clicked, this, [this] { done(mrTake); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Checks the button's visibility, so a double click takes a patient only in the adding mode
    // that Load shows the button for.
    connect(DBGrid_Check, &QAbstractItemView::doubleClicked, this, [this] {
        if (BitBtn_Take->isVisible())
            done(mrTake);
    });
}

void TfrmId_Check::Load(TZMode AMode)
{
    FMode = AMode;
    const bool adding = AMode == mdADD;
    setWindowTitle(adding ? QStringLiteral("Проверьте! Нет ли регистрируемого пациента в следующем списке:")
                          : QStringLiteral("Внимание! Следующие пациенты имеют похожие идентификационные данные:"));
    BitBtn_Take->setVisible(adding);
    // The whole title shows: it is the question the window asks.
    const int titleWidth = QFontMetrics(font()).horizontalAdvance(windowTitle()) + 160;
    resize(qMax(DesignSize.width(), titleWidth), height());
}

TModalResult TfrmId_Check::ShowModal()
{
    return TModalResult(ZExecModal(this));
}

void TfrmId_Check::reject()
{
    done(mrOk);
}

bool TfrmId_Check::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid_Check && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Consumed only when adding; in any other mode Return goes on to the grid's normal
        // handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FMode == mdADD) {
            done(mrTake);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmId_Check::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    LayoutColumns();
    // The grid takes the focus so that Return reaches eventFilter at once.
    DBGrid_Check->setFocus();
}

void TfrmId_Check::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutColumns();
}

// The birth date, card number and sign as wide as their texts; the names
// take the rest.
void TfrmId_Check::LayoutColumns()
{
    // A field the model does not have (column below zero) is skipped.
    for (const char *name : {"Z_BirthSDate", "MapNumber", "Z_RegInfo"})
        if (const int column = FModel->ColumnOfField(QLatin1String(name)); column >= 0)
            DBGrid_Check->resizeColumnToContents(column);
    if (const int names = FModel->ColumnOfField(QStringLiteral("Z_FIO")); names >= 0)
        DBGrid_Check->ZSetFullColWidth(names, true);
}
