/*
 * Builds the cell-choice dialog and fills it with the tables of one form edition. Load picks the
 * edition's table list and shows table 0. ShowTable rebuilds the column and row boxes whenever the
 * user picks another table. Run reads the three boxes, renumbers the cell to the server's
 * numbering and closes with Ok, after which the caller reads the public FZ fields. The constructor
 * leaves the boxes empty, so Load must come before the dialog is shown.
 */
#include "queries_reports/Rep_Cho_FI.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZEnterMovesFocus.h"
#include "queries_reports/Rep_Cho.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRep_Cho_FI::TfrmRep_Cho_FI(QWidget *parent) : TZFRoot_(parent, QSize(360, 200))
{
    setWindowTitle(QStringLiteral("Выбор графы формы"));
    Root_Panel_B()->hide();
    FLabel = new QLabel(ZClientArea());
    FTable = new TZComboBox(ZClientArea());
    FCol = new TZComboBox(ZClientArea());
    FRow = new TZComboBox(ZClientArea());
    FRun = new QPushButton(QStringLiteral("Выполнить"), ZClientArea());
    FCancel = new QPushButton(QStringLiteral("Отмена"), ZClientArea());
    // Enter on either of these buttons runs the same action as clicking it.
    ZEnterMovesFocus(this, {.Actions = {{FRun, [this] { Run(); }}, {FCancel, [this] { SetModalResult(mrCancel); }}}});
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Таблица:"), FTable);
    form->addRow(QStringLiteral("Графа:"), FCol);
    form->addRow(QStringLiteral("Строка:"), FRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FRun);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(FLabel);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Qt emits activated only for the user's own choice, not for setCurrentIndex, so Load calls
    // ShowTable itself.
    connect(FTable, &QComboBox::activated, this, [this](int index) { ShowTable(index); });
    connect(FRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmRep_Cho_FI::Load(qint32 ARepTp, bool AIsForm_2012, bool AIsForm_2016)
{
    FRepTp = ARepTp;
    FZIsForm_2012 = AIsForm_2012;
    FZIsForm_2016 = AIsForm_2016;
    // The 2016 flag is tested first, so it wins over both the kind and the 2011 flag.
    if (AIsForm_2016) {
        FLabel->setText(QStringLiteral("Форма №7, утвержденная в 2016 году"));
        // Each entry is table, first column, last column, first row, last row. For example, table
        // 2000 offers columns 5 to 24 and rows 1 to 87, while table 2010 has columns 1 to 7 and a
        // single row 1.
        FTableInfoList.Load({{2000, 5, 24, 1, 87},
                             {2010, 1, 7, 1, 1},
                             {2100, 4, 9, 1, 28},
                             {2110, 1, 8, 1, 1},
                             {2120, 1, 6, 1, 1},
                             {2101, 1, 6, 1, 1},
                             {2200, 4, 9, 1, 28},
                             {2300, 4, 10, 1, 28},
                             {2310, 1, 8, 1, 1}});
    } else if (ARepTp == rcF35_Cell && AIsForm_2012) {
        FLabel->setText(QStringLiteral("Форма №35, утвержденная в 2011 году"));
        FTableInfoList.Load({{2100, 4, 9, 1, 28},
                             {2110, 1, 8, 1, 1},
                             {2120, 1, 7, 1, 1},
                             {2101, 1, 6, 1, 1},
                             {2200, 4, 9, 1, 28},
                             {2300, 4, 10, 1, 28},
                             {2310, 1, 8, 1, 1}});
    } else if (ARepTp == rcF35_Cell) {
        FLabel->setText(QStringLiteral("Форма №35"));
        FTableInfoList.Load({{2100, 4, 11, 1, 23},
                             {2110, 1, 4, 1, 1},
                             {2120, 1, 7, 1, 1},
                             {2200, 4, 5, 1, 23},
                             {2210, 1, 6, 1, 1},
                             {2300, 4, 9, 1, 16},
                             {2310, 1, 9, 1, 1}});
    } else if (AIsForm_2012) {
        FLabel->setText(QStringLiteral("Форма №7, утвержденная в 2011 году"));
        FTableInfoList.Load({{2000, 5, 24, 1, 87}, {2010, 1, 7, 1, 1}});
    } else {
        FLabel->setText(QStringLiteral("Форма №7"));
        FTableInfoList.Load({{2000, 5, 24, 1, 80}, {2100, 1, 2, 1, 1}});
    }
    FTable->Clear();
    for (int i = 0; i < FTableInfoList.size(); ++i)
        FTable->AddItem(QString::number(FTableInfoList[i].TableNum), i);
    // Resetting the index makes ShowTable(0) rebuild the boxes even when index 0 was already
    // shown, since the new edition's table 0 may differ.
    FZTableIndex = -1;
    FTable->setCurrentIndex(0);
    ShowTable(0);
}

void TfrmRep_Cho_FI::ShowTable(int AIndex)
{
    // Picking the table already shown returns early, so the chosen column and row are kept.
    if (AIndex == FZTableIndex || AIndex < 0 || AIndex >= FTableInfoList.size())
        return;
    FZTableIndex = AIndex;
    const TZTableInfo &t = FTableInfoList[AIndex];
    FCol->Clear();
    for (qint32 c = t.ColBeg; c <= t.ColEnd; ++c)
        FCol->AddItem(QString::number(c), c);
    FCol->setCurrentIndex(0);
    // A table with a single row gets a disabled row box holding "1". Rows of larger tables are
    // padded to two digits, so 7 shows as "07".
    const bool severalRows = t.RowEnd > t.RowBeg;
    FRow->Clear();
    for (qint32 r = t.RowBeg; r <= t.RowEnd; ++r)
        FRow->AddItem(severalRows ? QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')) : QString::number(r), r);
    FRow->setCurrentIndex(0);
    FRow->setEnabled(severalRows);
}

// The numbers the server counts by: table 2010 is its table 2100, table
// 2000's columns start at 0, the 2011 and 2016 table 2101 is the server's
// 2210, and the 2016 table 2120 skips its column 4.
void TfrmRep_Cho_FI::Run()
{
    // Run reads the boxes' texts, not their data; "07" still converts to 7.
    FZTableNumAsStr = FTable->currentText();
    FZColNumAsStr = FCol->currentText();
    FZRowNumAsStr = FRow->currentText();
    FZTableNum = FZTableNumAsStr.toInt();
    FZColNum = FZColNumAsStr.toInt();
    FZRowNum = FZRowNumAsStr.toInt();
    // For example, table 2010 of the 2011 form No. 7 is sent as table 2100.
    if (FZTableNum == 2010 && ((FRepTp == rcF7_Cell && FZIsForm_2012) || FZIsForm_2016))
        FZTableNum = 2100;
    // For both form No. 7 kinds, the shown columns 5 to 24 of table 2000 become 0 to 19.
    if ((FRepTp == rcF7_Cell || FRepTp == rcF7_2016_Cell) && FZTableNum == 2000)
        FZColNum -= 5;
    if (FZTableNum == 2101 && ((FRepTp == rcF35_Cell && FZIsForm_2012) || FZIsForm_2016))
        FZTableNum = 2210;
    // Columns 4, 5 and 6 of the 2016 table 2120 become 5, 6 and 7; columns 1 to 3 stay as they
    // are.
    if (FRepTp == rcF7_2016_Cell && FZTableNum == 2120 && FZColNum >= 4 && FZColNum <= 6)
        FZColNum += 1;
    SetModalResult(mrOk);
}

// Esc cancels the choice, as "Отмена" does: no cell is chosen, so nothing
// may run (the editor frame takes Esc for Ok).
bool TfrmRep_Cho_FI::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in widgets of this dialog's own window are handled, and only a bare Esc;
    // Shift+Esc and similar keys pass on to the frame.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            SetModalResult(mrCancel);
            // The key is consumed so that the frame never sees it.
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}
