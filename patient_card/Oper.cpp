/*
 * Builds the editor of one operation in three group boxes, all bound to dataset fields that the
 * base editor loads and saves. The operation and the two complications are vocabulary fields, each
 * with a button that opens a choice. Only the operation's button goes through ChooseOper, which
 * asks FDsTop for the diagnosis's topography, lets the descriptor check the chosen item against
 * it, and shows the result. Rows are course rows keyed by OperCD. A new row takes its key from the
 * wrapper, while ZClearData shows the row count plus one as its number.
 */
#include "patient_card/Oper.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "patient_card/TZID_.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZSuppSVoc.h"
#include "session/ZInputChecks.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ADsTop may be empty; ChooseOper then checks against topography 0.
TfrmOper::TfrmOper(const TZCardContext &AContext, std::function<qint32()> ADsTop, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("ОПЕРАЦИЯ"), QStringLiteral("новая"), AContext.PI->CDSI_Oper,
                   QStringLiteral("Операция"), AParent, QSize(560, 420)),
      FDsTop(std::move(ADsTop))
{
    auto *layout = new QVBoxLayout(DataPanel());
    auto *main = new QGroupBox(QStringLiteral("Основные сведения об операции:"));
    auto *grid = new QGridLayout(main);
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZMaskEditSDate_Oper = AddDate(grid, 1, QStringLiteral("2. Дата проведения:"));
    FZOper = AddVocField(grid, 2, QStringLiteral("3. Название операции:"), AContext.ZVocOper);
    ZComboBox_OperCond = AddCombo(grid, 3, QStringLiteral("4. Условия проведения:"), "11/1");
    ZComboBox_OperWhere = AddRefCombo(grid, 4, QStringLiteral("5. Место проведения:"), AContext.RefMedOrg);
    ZComboBox_OperWho = AddRefCombo(grid, 5, QStringLiteral("6. Кто проводил:"), AContext.RefSurgDoc);
    layout->addWidget(main);
    auto *comp = new QGroupBox(QStringLiteral("Осложнения:"));
    auto *compGrid = new QGridLayout(comp);
    FZCompIntra = AddVocField(compGrid, 0, QStringLiteral("7. Интраоперационные:"), AContext.ZVocComp);
    FZCompAfter = AddVocField(compGrid, 1, QStringLiteral("8. Послеоперационные:"), AContext.ZVocComp);
    layout->addWidget(comp);
    auto *supp = new QGroupBox(QStringLiteral("Дополнительные сведения:"));
    auto *suppGrid = new QGridLayout(supp);
    ZCB_TNM_R = AddCombo(suppGrid, 0, QStringLiteral("Края резекции (TNM R):"), ZSuppSVoc(slTNM_R));
    layout->addWidget(supp);
    layout->addStretch(1);
    (new QVBoxLayout(ZClientArea()))->addWidget(DataPanel());
    SetIsCourse(true);
    SetDataPanels({main, comp, supp});
    SetRowKey(QStringLiteral("OperCD"), Label_Number);
    SetBindings({
        BindDate(QStringLiteral("OperSDate"), ZMaskEditSDate_Oper),
        BindVoc(QStringLiteral("Oper"), FZOper),
        BindVoc(QStringLiteral("OperCompIntra"), FZCompIntra),
        BindVoc(QStringLiteral("OperCompAfter"), FZCompAfter),
        BindCombo(QStringLiteral("OperCond"), ZComboBox_OperCond),
        BindCombo(QStringLiteral("OperWhere"), ZComboBox_OperWhere),
        BindCombo(QStringLiteral("OperWho"), ZComboBox_OperWho),
        BindCombo(QStringLiteral("TNM_R"), ZCB_TNM_R),
    });

    // Only the operation's choice passes through the topography check; the complications choose
    // straight from their vocabulary.
    connect(FZOper.Button, &QPushButton::clicked, this, [this] { ChooseOper(); });
    for (TZVocField *field : {&FZCompIntra, &FZCompAfter})
        connect(field->Button, &QPushButton::clicked, this, [this, field] {
            // The complication takes the returned code, and focus then moves on, as it does after
            // the operation's choice.
            field->Set(ChooseFromVoc(field->Voc, field->Code));
            focusNextChild();
        });
}

// Down and Page Down on a choice button go back to the date.
bool TfrmOper::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Acts only in edit or add mode and only on the three choice buttons; every other event goes
    // to the base filter unchanged.
    if (AEvent->type() == QEvent::KeyPress && (Mode() == mdEDIT || Mode() == mdADD)
        && (AWatched == FZOper.Button || AWatched == FZCompIntra.Button || AWatched == FZCompAfter.Button)) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
            ZMaskEditSDate_Oper->setFocus();
            return true;
        }
    }
    return TZCardEditor::eventFilter(AWatched, AEvent);
}

void TfrmOper::Load(TZMode AMode)
{
    TZCardEditor::Load(AMode);
    // In view mode the focus stays wherever the base Load left it.
    if (AMode != mdVIEW)
        ZMaskEditSDate_Oper->setFocus();
}

void TfrmOper::ZClearData()
{
    TZCardEditor::ZClearData();
    // Code 0 is what ZValidate reads as no operation chosen.
    for (TZVocField *field : {&FZOper, &FZCompIntra, &FZCompAfter})
        field->Set(0);
    // The shown number is the row count plus one: with 2 operations already stored, a new one
    // shows 3.
    Label_Number->setText(QString::number(Wrapper()->GetCount() + 1));
}

void TfrmOper::ZEnableData(bool AEnabled)
{
    TZCardEditor::ZEnableData(AEnabled);
    for (TZVocField *field : {&FZOper, &FZCompIntra, &FZCompAfter})
        field->Button->setEnabled(AEnabled);
}

// The name is reported before the date, even when both are missing.
bool TfrmOper::ZValidate()
{
    if (!TZCardEditor::ZValidate())
        return false;
    // A zero code refuses the save with focus on the choice button; the date is checked only after
    // the name passes.
    if (FZOper.Code == 0)
        return Refuse(FZOper.Button, ZNotFilledText(QStringLiteral("3.Название операции")));
    return Required(ZMaskEditSDate_Oper, QStringLiteral("2.Дата проведения"));
}

bool TfrmOper::ZInsertNew()
{
    // The key comes from ZNext_MaxCD, not from the count plus one shown in ZClearData.
    InsertCourseRow(Wrapper()->ZNext_MaxCD());
    return true;
}

// While choosing, the descriptor offers the operations the topography
// allows; after the choice an unlikely or wrong combination is reported.
void TfrmOper::ChooseOper()
{
    TZCheckedVocTree *voc = FZOper.Voc;
    if (!voc)
        return;
    // With no topography provider, 0 is passed to the check.
    const qint32 top = FDsTop ? FDsTop() : 0;
    auto *tops = dynamic_cast<TZID_Tops *>(voc->ZID());
    // A descriptor of another kind gives a plain choice with no check before or after it.
    if (tops) {
        // Both calls are made on every choice, before the vocabulary opens, so the offer follows
        // the topography as it is at that moment.
        tops->RareMessageOff = true;
        tops->Load_ChoiceCheckInfo(top);
    }
    const qint32 code = ChooseFromVoc(voc, FZOper.Code);
    // An unchanged choice leaves the field as it was, so its label is not rewritten.
    if (code != FZOper.Code)
        FZOper.Set(code);
    // The check runs only for a positive code, and its result is only shown: the code set above
    // stays whatever the check reports.
    if (tops && code > 0)
        ZShowResultBox(tops->CheckTopOfItem(voc->GetNodeOfCd(code), top));
    focusNextChild();
}
