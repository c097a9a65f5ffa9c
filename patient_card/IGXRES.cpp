/*
 * Edits one result of a pathomorphology examination and keeps its value controls in step with the
 * chosen result kind. SetZResKind looks the kind up in the kind dictionary, takes its value type
 * through SetZResBasicTp and SetZScaleTp, which turn the scale stack to the matching combo, and
 * enables only the control that holds that type. ZLoadOwn and ZSaveOwn carry the kind, the value
 * type and a single integer value between those controls and the row; laboratory, mutation type,
 * significance and description go through the bindings. Load must get the test code first, because
 * ZInsertNew writes it into each new row.
 */
#include "patient_card/IGXRES.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/ZPatientInfo.h"
#include "session/ZInputChecks.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Builds a combo filled from the named supplementary list; the caller places it in a layout, which
// takes ownership.
TZComboBox *ListCombo(TZSuppList AList)
{
    auto *combo = new TZComboBox;
    ZSuppSVoc(AList)->LoadItemsToComboBoxs({combo});
    return combo;
}

} // namespace

TfrmIGX_Res::TfrmIGX_Res(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"), QStringLiteral("новые"),
                   AContext.PI->CDSI_IGXRES, QStringLiteral("Результаты патоморфологического исследования"), AParent,
                   QSize(560, 430))
{
    auto *grid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZCB_ResLab = AddRefCombo(grid, 1, QStringLiteral("2. Лаборатория:"), AContext.RefZLab);
    ZCB_ResKind = AddCombo(grid, 2, QStringLiteral("3. Вид исследования:"), ZSuppSVoc(slResKind));
    GB_ResBasic = new QGroupBox(QStringLiteral("4. Результат исследования:"));
    auto *basic = new QGridLayout(GB_ResBasic);
    basic->addWidget(new QLabel(QStringLiteral("Мутация:")), 0, 0);
    ZCB_ResBasic_Mut = ListCombo(slMut);
    basic->addWidget(ZCB_ResBasic_Mut, 0, 1);
    basic->addWidget(new QLabel(QStringLiteral("Баллы:")), 1, 0);
    ZCB_ResBasic_Score = ListCombo(slScore);
    basic->addWidget(ZCB_ResBasic_Score, 1, 1);
    basic->addWidget(new QLabel(QStringLiteral("Шкала:")), 2, 0);
    Stack_Scale = new QStackedWidget;
    ZCB_ResBasic_Scale = ListCombo(slScale);
    ZCB_Resbasic_Scale_RCB = ListCombo(slScaleRCB);
    ZCB_Resbasic_Scale_LAV = ListCombo(slScaleLAV);
    ZCB_ResBasic_Scale_MP = ListCombo(slScaleMP);
    // The pages go in as plus, RCB, LAV, MP, so page index 0 is the plus scale; SetZScaleTp
    // depends on this order.
    for (TZComboBox *scale :
         {ZCB_ResBasic_Scale, ZCB_Resbasic_Scale_RCB, ZCB_Resbasic_Scale_LAV, ZCB_ResBasic_Scale_MP})
        Stack_Scale->addWidget(scale);
    basic->addWidget(Stack_Scale, 2, 1);
    basic->addWidget(new QLabel(QStringLiteral("Проценты:")), 3, 0);
    auto *percent = new QHBoxLayout;
    Memo_ResBasic_Percent = new TZNumberEdit(3, false);
    Memo_ResBasic_Percent->setMaximumWidth(50);
    percent->addWidget(Memo_ResBasic_Percent);
    percent->addWidget(new QLabel(QStringLiteral("%")));
    percent->addStretch(1);
    basic->addLayout(percent, 3, 1);
    grid->addWidget(GB_ResBasic, 3, 0, 1, 2);
    ZCB_ResGenTp = AddCombo(grid, 4, QStringLiteral("5. Тип мутации:"), ZSuppSVoc(slResGenTp));
    ZCB_ResSign = AddCombo(grid, 5, QStringLiteral("6. Клинически значиемые результаты:"), ZSuppSVoc(slResSign));
    grid->addWidget(new QLabel(QStringLiteral("7. Описание мутации:")), 6, 0);
    Edit_ResGenInfo = new QLineEdit;
    Edit_ResGenInfo->setMaxLength(50);
    grid->addWidget(Edit_ResGenInfo, 6, 1);
    grid->setRowStretch(7, 1);
    (new QVBoxLayout(ZClientArea()))->addWidget(DataPanel());

    // activated fires only on a user choice, so picking a kind resets the value controls; loading
    // sets the kind directly in ZLoadOwn.
    connect(ZCB_ResKind, &QComboBox::activated, this, [this] { SetZResKind(ComboCode(ZCB_ResKind)); });
    connect(ZCB_ResKind, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        // When the combo loses its selection during a load and a kind is still held, the held kind
        // is reset as well, so every value control is closed again.
        if (AIndex < 0 && ZIsLoad() && FZResKind != -1)
            SetZResKind(-1);
    });
    SetZResBasicTp(rktNone);
    SetRowKey(QStringLiteral("ResCD"), Label_Number);
    SetBindings({
        BindCombo(QStringLiteral("ResLab"), ZCB_ResLab),
        BindCombo(QStringLiteral("ResGenTp"), ZCB_ResGenTp),
        BindCombo(QStringLiteral("ResSign"), ZCB_ResSign),
        BindText(QStringLiteral("ResGenInfo"), Edit_ResGenInfo),
    });
}

QList<QWidget *> TfrmIGX_Res::ValueControls() const
{
    // Every control that can hold a value, whatever the kind; clearing and disabling go through
    // this list.
    return {ZCB_ResBasic_Mut,       ZCB_ResBasic_Score,    ZCB_ResBasic_Scale,   ZCB_Resbasic_Scale_RCB,
            ZCB_Resbasic_Scale_LAV, ZCB_ResBasic_Scale_MP, Memo_ResBasic_Percent};
}

QWidget *TfrmIGX_Res::ValueControl(qint32 ATp) const
{
    switch (ATp) {
    case rktList:
        return ZCB_ResBasic_Mut;
    case rktPercent:
        return Memo_ResBasic_Percent;
    case rktScore:
        return ZCB_ResBasic_Score;
    case rktScale:
        return ZCB_ResBasic_Scale;
    case rktScale_RCB:
        return ZCB_Resbasic_Scale_RCB;
    case rktScale_LAV:
        return ZCB_Resbasic_Scale_LAV;
    case rktScale_MP:
        return ZCB_ResBasic_Scale_MP;
    default:
        return nullptr;
    }
}

// Clears every value control and the mutation type, including those the current kind does not use.
void TfrmIGX_Res::ClearValue()
{
    for (QWidget *control : ValueControls())
        ClearField(control);
    ZCB_ResGenTp->setCurrentIndex(-1);
}

void TfrmIGX_Res::SetZResKind(qint32 AKind)
{
    ClearValue();
    FZResKind = AKind;
    for (QWidget *control : ValueControls())
        control->setEnabled(false);
    ZCB_ResGenTp->setEnabled(false);
    const TZRecResKind *kind = ZDict_ResKind().Find(AKind);
    // An empty kind or a code missing from the dictionary returns here with all value controls
    // disabled and the value type unchanged.
    if (AKind == -1 || !kind)
        return;
    SetZResBasicTp(kind->Tp);
    // In view mode the value type and scale page still follow the kind, so the right control is
    // shown, but none is enabled.
    if (Mode() == mdVIEW)
        return;
    if (QWidget *control = ValueControl(kind->Tp))
        control->setEnabled(true);
    // The mutation type only goes with a list value. Example: a kind of type rktScale_RCB shows
    // the RCB scale combo, enables only it and leaves the mutation type closed.
    ZCB_ResGenTp->setEnabled(kind->Tp == rktList);
}

void TfrmIGX_Res::SetZResBasicTp(qint32 ATp)
{
    FZResBasicTp = ATp;
    switch (ATp) {
    case rktScale:
        SetZScaleTp(scltPlus);
        break;
    case rktScale_RCB:
        SetZScaleTp(scltRCB);
        break;
    case rktScale_LAV:
        SetZScaleTp(scltLAV);
        break;
    case rktScale_MP:
        SetZScaleTp(scltMP);
        break;
    default:
        SetZScaleTp(scltNone);
    }
}

// One scale combo stands at the scale's place; the plus scale for none.
void TfrmIGX_Res::SetZScaleTp(TZScaleTp ATp)
{
    FZScaleTp = ATp;
    // With the page order plus, RCB, LAV, MP, the type's value less one picks the page, and
    // scltNone falls back to page 0.
    Stack_Scale->setCurrentIndex(ATp == scltNone ? 0 : int(ATp) - 1);
}

void TfrmIGX_Res::Load(TZMode AMode, qint32 ATestCD)
{
    // The test code is stored before the base load runs, so ZInsertNew can write it into the new
    // row.
    FZTestCD = ATestCD;
    TZCardEditor::Load(AMode);
    if (AMode != mdVIEW)
        ZCB_ResLab->setFocus();
}

void TfrmIGX_Res::ZClearData()
{
    TZCardEditor::ZClearData();
    SetZResKind(-1);
    // A new result takes the next free code, and its shown number is the count plus one: with
    // three results present, it shows 4.
    FZResCD = Wrapper()->ZNext_MaxCD();
    Label_Number->setText(QString::number(Wrapper()->GetCount() + 1));
}

void TfrmIGX_Res::ZEnableData(bool AEnabled)
{
    TZCardEditor::ZEnableData(AEnabled);
    // The base call enables controls as a group; running the kind rule again reopens only the
    // kind's own control. Like any SetZResKind call, it clears the value fields too.
    SetZResKind(FZResKind);
}

// The kind comes first: choosing it clears the value and the mutation type.
void TfrmIGX_Res::ZLoadOwn()
{
    FZResCD = Wrapper()->CD;
    const TField *kind = Field("ResKind");
    LoadCombo(ZCB_ResKind, kind);
    SetZResKind(kind->IsNull() ? -1 : kind->AsInteger());
    const TField *tp = Field("ResBasicTp");
    // The row's stored value type is applied after the kind's, so the control and scale page match
    // what was saved.
    SetZResBasicTp(tp->IsNull() ? rktNone : tp->AsInteger());
    const TField *value = Field("ResBasic");
    if (FZResBasicTp == rktPercent) {
        // -1 is the stored marker for no percent, so both it and null show an empty field.
        const bool none = value->IsNull() || value->AsInteger() == -1;
        Memo_ResBasic_Percent->setText(none ? QString() : QString::number(value->AsInteger()));
    } else if (auto *combo = qobject_cast<TZComboBox *>(ValueControl(FZResBasicTp))) {
        LoadCombo(combo, value);
    }
}

void TfrmIGX_Res::ZSaveOwn()
{
    Field("ResKind")->SetAsInteger(FZResKind);
    Field("ResBasicTp")->SetAsInteger(FZResBasicTp);
    qint32 value = -1;
    // An empty percent field is saved as -1, and typed text as its integer, so 45 is saved as 45.
    // Combo types save the selected code, and a type without a control saves -1.
    if (FZResBasicTp == rktPercent)
        value = Memo_ResBasic_Percent->text().trimmed().isEmpty() ? -1 : Memo_ResBasic_Percent->AsInteger();
    else if (auto *combo = qobject_cast<TZComboBox *>(ValueControl(FZResBasicTp)))
        value = ComboCode(combo);
    Field("ResBasic")->SetAsInteger(value);
}

bool TfrmIGX_Res::ZValidate()
{
    TZFRoot_::ZValidate();
    // The kind is the only field required here; without it, no value control can be filled.
    if (FZResKind == -1)
        return Refuse(ZCB_ResKind, ZNotFilledText(QStringLiteral("Вид исследования")));
    return true;
}

bool TfrmIGX_Res::ZInsertNew()
{
    TZPatientInfo *pi = Ctx().PI;
    // The new row takes the current diagnosis's code, the test code from Load and the result code
    // from ZClearData.
    Wrapper()->InsertRecord(
        {pi->DBCD(), pi->PatientCD(), pi->CDSI_Ds->CD, FZTestCD, FZResCD, -1, -1, 0, -1, -1, -1, QString()});
    return true;
}
