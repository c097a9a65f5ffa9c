/*
 * Specialises the shared drug-course editor for chemotherapy courses. The ChemKind record hands
 * the base editor its captions and options. The kind hooks load, save, clear and check one extra
 * combo box, which is stored in the course's Kind field and laid out in the kind row.
 */
#include "patient_card/Chem.h"
#include "foundation/TZComboBox.h"
#include "patient_card/ZPatientInfo.h"

namespace {

const TZCourseKind ChemKind{
    "Chem", 3, "КУРС ХИМИОТЕРАПИИ", "Курс химиотерапии", "А-Ж", "Линия химиотерапии:", slChemLine, true};

} // namespace

TfrmChem::TfrmChem(const TZCardContext &AContext, QWidget *AParent)
    : TZDrugCourseEditor(AContext, AContext.PI->CDSI_Chem, ChemKind, AParent)
{
    AddKindField();
}

void TfrmChem::AddKindField()
{
    QGridLayout *grid = DataGrid();
    ZComboBox_ChemKind = AddCombo(grid, KindRow, QStringLiteral("4. Вид химиотерапии:"), "05/3");
    OrderKindField(ZComboBox_ChemKind);
}

void TfrmChem::LoadKind()
{
    LoadCombo(ZComboBox_ChemKind, CourseField("Kind"));
}

void TfrmChem::SaveKind()
{
    SaveCombo(CourseField("Kind"), ZComboBox_ChemKind);
}

void TfrmChem::ClearKind()
{
    // An index of -1 leaves the combo showing no item, the same empty state that ValidateKind then
    // reports as unfilled.
    ZComboBox_ChemKind->setCurrentIndex(-1);
}

bool TfrmChem::ValidateKind()
{
    return Required(ZComboBox_ChemKind, QStringLiteral("4.Вид химиотерапии"));
}
