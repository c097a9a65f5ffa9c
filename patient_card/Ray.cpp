/*
 * Builds the editor form for one radiation-therapy course and binds its widgets to the course
 * row's fields. The constructor lays out thirteen numbered rows on the data panel and registers
 * each widget with a field name through the TZCardEditor bindings. The base class then moves
 * values between the row and the widgets. Each override calls the base first and adds only what
 * this form owns: the complication picker, focus on the start date, the running number of a new
 * course and the list of required fields.
 */
#include "patient_card/Ray.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/ZPatientInfo.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A dose in grays: at most 4 characters, 2 digits before the "," and 1 after.
TZNumberEdit *AddDose(QGridLayout *AGrid, int ARow, const QString &ACaption)
{
    AGrid->addWidget(new QLabel(ACaption), ARow, 0);
    auto *row = new QHBoxLayout;
    auto *edit = new TZNumberEdit(4, true, 2, 1);
    edit->setMaximumWidth(60);
    row->addWidget(edit);
    row->addWidget(new QLabel(QStringLiteral("Гр")));
    // The unit label sits right of the edit, and the stretch keeps both at their natural width.
    row->addStretch(1);
    AGrid->addLayout(row, ARow, 1);
    return edit;
}

} // namespace

TfrmRay::TfrmRay(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("КУРС ЛУЧЕВОГО ЛЕЧЕНИЯ"), QStringLiteral("новый"), AContext.PI->CDSI_Ray,
                   QStringLiteral("Курс лучевого лечения"), AParent, QSize(560, 470))
{
    // Column 0 holds the captions and column 1 the fields. Rows 0–12 are used, and row 13 takes
    // the spare height so the fields stay packed at the top.
    auto *grid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZMaskEditSDate_Ray = AddDate(grid, 1, QStringLiteral("2. Дата начала:"));
    ZMaskEditSDate_RayEnd = AddDate(grid, 2, QStringLiteral("3. Дата окончания:"));
    ZComboBox_RayWay = AddCombo(grid, 3, QStringLiteral("4. Способ:"), "03/3");
    ZComboBox_RayKind = AddCombo(grid, 4, QStringLiteral("5. Вид:"), "03/4");
    ZComboBox_RayMethod = AddCombo(grid, 5, QStringLiteral("6. Метод:"), "03/5");
    ZComboBox_RayRadio = AddCombo(grid, 6, QStringLiteral("7. Радиомодификаторы:"), "03/6");
    ZComboBox_RayAim = AddCombo(grid, 7, QStringLiteral("8. Применение на этапах лечения:"), "11/2");
    Memo_RayDsDose = AddDose(grid, 8, QStringLiteral("9. Суммарная доза на опухоль:"));
    Memo_RayMetDose = AddDose(grid, 9, QStringLiteral("10. Суммарная доза на зоны\nрегионарного метастазирования:"));
    ZComboBox_RayCond = AddCombo(grid, 10, QStringLiteral("11. Условия проведения:"), "11/1");
    ZComboBox_RayWhere = AddRefCombo(grid, 11, QStringLiteral("12. Место проведения:"), AContext.RefMedOrg);
    FZComp = AddVocField(grid, 12, QStringLiteral("13. Осложнения:"), AContext.ZVocComp);
    grid->setRowStretch(13, 1);
    (new QVBoxLayout(ZClientArea()))->addWidget(DataPanel());
    // The course row is keyed by RayCD, and Label_Number shows that key.
    SetIsCourse(true);
    SetRowKey(QStringLiteral("RayCD"), Label_Number);
    // Each binding pairs a dataset field with its widget. Both doses keep one decimal place, which
    // matches the one fractional digit their edits allow.
    SetBindings({
        BindVoc(QStringLiteral("RayComp"), FZComp),
        BindDate(QStringLiteral("RaySDate"), ZMaskEditSDate_Ray),
        BindDate(QStringLiteral("RayEndSDate"), ZMaskEditSDate_RayEnd),
        BindCombo(QStringLiteral("RayWay"), ZComboBox_RayWay),
        BindCombo(QStringLiteral("RayKind"), ZComboBox_RayKind),
        BindCombo(QStringLiteral("RayMethod"), ZComboBox_RayMethod),
        BindCombo(QStringLiteral("RayRadio"), ZComboBox_RayRadio),
        BindCombo(QStringLiteral("RayAim"), ZComboBox_RayAim),
        BindCombo(QStringLiteral("RayCond"), ZComboBox_RayCond),
        BindCombo(QStringLiteral("RayWhere"), ZComboBox_RayWhere),
        BindFloat(QStringLiteral("RayDsDose"), Memo_RayDsDose, 1),
        BindFloat(QStringLiteral("RayMetDose"), Memo_RayMetDose, 1),
    });
    // The complication is not a combo, so its button is wired by hand. The chosen vocabulary code
    // is stored in FZComp, then focus moves to the next field.
    connect(FZComp.Button, &QPushButton::clicked, this, [this] {
        FZComp.Set(ChooseFromVoc(FZComp.Voc, FZComp.Code));
        focusNextChild();
    });
}

void TfrmRay::Load(TZMode AMode)
{
    TZCardEditor::Load(AMode);
    if (AMode != mdVIEW)
        ZMaskEditSDate_Ray->setFocus();
}

void TfrmRay::ZClearData()
{
    TZCardEditor::ZClearData();
    FZComp.Set(0);
    // A new course is numbered one past the current count: with 3 courses stored, the label shows
    // 4.
    Label_Number->setText(QString::number(Wrapper()->GetCount() + 1));
}

void TfrmRay::ZEnableData(bool AEnabled)
{
    TZCardEditor::ZEnableData(AEnabled);
    // The base enables the bound widgets. The complication button is separate and would otherwise
    // keep its old state.
    FZComp.Button->setEnabled(AEnabled);
}

bool TfrmRay::ZValidate()
{
    // The && chain stops at the first check that fails, in form order, and later fields are not
    // checked.
    return TZCardEditor::ZValidate() && Required(ZMaskEditSDate_Ray, QStringLiteral("2.Дата начала"))
           && Required(ZComboBox_RayWay, QStringLiteral("4.Способ"))
           && Required(ZComboBox_RayKind, QStringLiteral("5.Вид"))
           && Required(ZComboBox_RayMethod, QStringLiteral("6.Метод"))
           && Required(ZComboBox_RayAim, QStringLiteral("8.Применение на этапах лечения"));
}

bool TfrmRay::ZInsertNew()
{
    // The new row takes the next code after the highest one in use, and this always reports
    // success.
    InsertCourseRow(Wrapper()->ZNext_MaxCD());
    return true;
}
