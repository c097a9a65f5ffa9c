/*
 * Implements the editor shared by the drug-course kinds. The constructor lays out the numbered
 * fields, the drug-list section and the supplementary group, and binds each control to the
 * course's prefixed column. Loading clears or reads the course row. ZAfterLoad then filters the
 * drug table to this course's type and key, sets save point 2 and, for a copy, fills the form from
 * the latest course. Drug lines go into the drug table as soon as they are chosen, while the
 * course row is inserted through ZInsertNew. ZCanClose calls UndoCourseChanges on Cancel and lifts
 * the drug filter.
 */
#include "patient_card/ZDrugCourse.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "patient_card/Prep.h"
#include "patient_card/RU.h"
#include "patient_card/TZID_.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/core/AnsiText.h"
#include "session/ZControls.h"
#include "session/ZInputChecks.h"
#include "session/ZUserInfo.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TZDrugCourseEditor::TZDrugCourseEditor(const TZCardContext &AContext, TZCDSInfo *AWrapper, const TZCourseKind &AKind,
                                       QWidget *AParent)
    : TZCardEditor(AContext, QString::fromUtf8(AKind.Title), QStringLiteral("новый"), AWrapper,
                   QString::fromUtf8(AKind.Section), AParent, QSize(600, 640)),
      FKind(AKind),
      FfrmPrep(std::make_unique<TfrmPrep>(AContext, this))
{
    SetIsCourse(true);
    // Names the two drug-table columns that Load_MultiFilter later matches, in this order: the
    // course type, then the course key.
    AContext.PI->CDSI_Prep->Load_FilterFields({QStringLiteral("CourseTP"), QStringLiteral("CourseCD")});
    // The grid is also kept in FDataGrid so that the derived editor can put its kind control on
    // KindRow (3); rows 0 to 2 and 4 to 7 are filled here and row 3 is left for it.
    auto *grid = FDataGrid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZMaskEditSDate_Course = AddDate(grid, 1, QStringLiteral("2. Дата начала:"));
    ZMaskEditSDate_CourseEnd = AddDate(grid, 2, QStringLiteral("3. Дата окончания:"));
    ZComboBox_Aim = AddCombo(grid, 4, QStringLiteral("5. Применение на этапах лечения:"), "11/2");
    ZComboBox_Cond = AddCombo(grid, 5, QStringLiteral("6. Условия проведения:"), "11/1");
    ZComboBox_Where = AddRefCombo(grid, 6, QStringLiteral("7. Место проведения:"), AContext.RefMedOrg);
    FZComp = AddVocField(grid, 7, QStringLiteral("8. Осложнения:"), AContext.ZVocComp);

    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(DataPanel());
    auto *prepGrid = new QGridLayout;
    // The section's buttons send mdADD, mdEDIT and mdVIEW to OpenPrep and the delete button to
    // DeletePrep; the grid shows the drug table's name, dose and unit columns.
    const TZListSection &preps = AddListSection(
        prepGrid, 0, QStringLiteral("9. Препараты:"), AContext.PI->CDSI_Prep->CDS(),
        {{"Z_PrepName", QStringLiteral("Название")},
         {"Z_PrepDose", QStringLiteral("Доза")},
         {"Z_PrepUnit", QStringLiteral("Ед. изм.")}},
        [this](TZMode AMode) { OpenPrep(AMode); }, [this] { DeletePrep(); });
    DBGrid_Prep = preps.Grid;
    BitBtn_PrepAdd = preps.Add;
    BitBtn_PrepEdit = preps.Edit;
    BitBtn_PrepDel = preps.Delete;
    BitBtn_PrepView = preps.View;
    layout->addLayout(prepGrid, 1);
    FSupp = new QGroupBox(QStringLiteral("Дополнительные сведения:"));
    auto *supp = new QGridLayout(FSupp);
    // The supplementary line's caption and its built-in list both come from the course kind.
    ZCB_Line = AddCombo(supp, 0, QString::fromUtf8(AKind.LineCaption), ZSuppSVoc(AKind.Line));
    supp->addWidget(new QLabel(QStringLiteral("Вес пациента (на начало курса):")), 1, 0);
    Memo_Weight = new TZNumberEdit(5, true);
    auto *weight = new QHBoxLayout;
    weight->addWidget(Memo_Weight);
    weight->addWidget(new QLabel(QStringLiteral("кг")));
    supp->addLayout(weight, 1, 1);
    supp->addWidget(new QLabel(QStringLiteral("Рост пациента:")), 2, 0);
    Memo_Height = new TZNumberEdit(3, false);
    auto *height = new QHBoxLayout;
    height->addWidget(Memo_Height);
    height->addWidget(new QLabel(QStringLiteral("см")));
    supp->addLayout(height, 2, 1);
    layout->addWidget(FSupp);
    SetDataPanels({DataPanel(), FSupp});
    // Prefixes a column suffix with the kind's prefix: with prefix "Chem", the suffix "SDate"
    // gives "ChemSDate".
    const auto column = [&AKind](const char *ASuffix) { return QLatin1String(AKind.Prefix) + QLatin1String(ASuffix); };
    // The label shows the row's key column when a course is read; a new course shows its position
    // instead, set in ZClearData.
    SetRowKey(column("CD"), Label_Number);
    SetBindings({
        BindVoc(column("Comp"), FZComp),
        BindDate(column("SDate"), ZMaskEditSDate_Course),
        BindDate(column("EndSDate"), ZMaskEditSDate_CourseEnd),
        BindCombo(column("Aim"), ZComboBox_Aim),
        BindCombo(column("Cond"), ZComboBox_Cond),
        BindCombo(column("Where"), ZComboBox_Where),
        BindCombo(column("Line"), ZCB_Line),
        BindFloat(column("Weight"), Memo_Weight, 1),
        // A height of 0 is none and shows empty.
        {column("Height"),
         [this](const TField *f) {
             Memo_Height->setText(f->AsInteger() == 0 ? QString() : QString::number(f->AsInteger()));
         },
         [this](TField *f) { f->SetAsInteger(Memo_Height->AsInteger()); }},
    });

    // Opens the complication vocabulary at the current code, with the kind's choice of root
    // controls, stores what comes back and moves focus to the next field.
    connect(FZComp.Button, &QPushButton::clicked, this, [this] {
        FZComp.Set(ChooseFromVoc(FZComp.Voc, FZComp.Code, FKind.CompUserRootControls));
        focusNextChild();
    });
}

// Defined here, where TfrmPrep is a complete type, so that the unique_ptr can destroy it; the
// header only declares that class.
TZDrugCourseEditor::~TZDrugCourseEditor() = default;

void TZDrugCourseEditor::ZLayoutListGrid(TDBGrid *)
{
    DBGrid_Prep->ZSetFullColWidth(Ctx().PI->CDSI_Prep->CDS()->FieldByName(QStringLiteral("Z_PrepName"))->Index(), true);
}

void TZDrugCourseEditor::OrderKindField(QWidget *AField)
{
    // Chains the end date, then the kind's control, then the aim field, so Tab passes through
    // field 4 in its visual place.
    setTabOrder(ZMaskEditSDate_CourseEnd, AField);
    setTabOrder(AField, ZComboBox_Aim);
}

TField *TZDrugCourseEditor::CourseField(const char *ASuffix) const
{
    // Applies the same prefix rule as the constructor's column helper, reading from the course
    // table's current row.
    return Field((QByteArray(FKind.Prefix) + ASuffix).constData());
}

// ---------------------------------------------------------------- loading

void TZDrugCourseEditor::Load(TZMode AMode)
{
    // A copy is loaded by the base as mdADD, so it gets a fresh key and is saved as a new row;
    // FIsCopy stays set until ZAfterLoad uses it and resets it.
    FIsCopy = AMode == mdCopy;
    TZCardEditor::Load(FIsCopy ? mdADD : AMode);
    // In view mode nothing can be typed, so focus is left where the base put it.
    if (AMode != mdVIEW)
        ZMaskEditSDate_Course->setFocus();
}

void TZDrugCourseEditor::ZClearData()
{
    TZCardEditor::ZClearData();
    ClearKind();
    FZComp.Set(0);
    // Reserves the new course's key before its row exists, so that drug lines inserted before OK
    // already carry it.
    FZCourseCD = Wrapper()->ZNext_MaxCD();
    // A new course shows its position after the existing rows: with 2 courses the label reads 3.
    Label_Number->setText(QString::number(Wrapper()->GetCount() + 1));
}

void TZDrugCourseEditor::ZEnableData(bool AEnabled)
{
    // The complication button and the kind's control follow the same enabled state as the bound
    // fields.
    TZCardEditor::ZEnableData(AEnabled);
    FZComp.Button->setEnabled(AEnabled);
    EnableKind(AEnabled);
}

void TZDrugCourseEditor::ZAfterLoad()
{
    TZCDSInfo *prep = Ctx().PI->CDSI_Prep;
    // Shows only the drug lines whose CourseTP is this kind's and whose CourseCD is this course's
    // key.
    prep->Load_MultiFilter({FKind.CourseTp, FZCourseCD});
    // Save point 2 is the mark that ZIsChangeAfterSavePoint compares the drug table against.
    prep->LoadSavePoint(2);
    SetPrepCount(prep->GetCount());
    // The key that the next inserted drug line will get.
    FPrepMaxCD = prep->ZNext_MaxCD();
    // Runs after the filter is set, so that the copied drug lines are inserted under the new
    // course's key and show in the grid.
    if (FIsCopy) {
        CopyFromLatest();
        FIsCopy = false;
    }
}

void TZDrugCourseEditor::ZLoadOwn()
{
    // An existing course takes its key from the wrapper, so the drug filter in ZAfterLoad matches
    // its lines.
    FZCourseCD = Wrapper()->CD;
    LoadKind();
}

// The course with the latest start date gives its kind, aim, conditions,
// place and its drugs, each drug once; a row without a date counts as day 0
// and the first of equal dates wins.
void TZDrugCourseEditor::CopyFromLatest()
{
    TClientDataSet *courses = Wrapper()->CDS();
    qint32 source = -1;
    qint32 latest = 0;
    for (bool found = courses->FindFirst(); found; found = courses->FindNext()) {
        const qint32 start = CourseField("SDate")->AsInteger();
        // source stays -1 until the first row; after that only a strictly later start date
        // replaces it, which is how the first of equal dates wins.
        if (source < 0 || start > latest) {
            source = CourseField("CD")->AsInteger();
            latest = start;
        }
    }
    // With no course rows, or when the winner cannot be located again, the new course stays as
    // ZClearData left it.
    if (source < 0 || !courses->Locate(QString::fromLatin1(FKind.Prefix) + QStringLiteral("CD"), source))
        return;
    // Locate made the source course the current row, so LoadKind and the three combo loads read
    // from it.
    LoadKind();
    LoadCombo(ZComboBox_Aim, CourseField("Aim"));
    LoadCombo(ZComboBox_Cond, CourseField("Cond"));
    LoadCombo(ZComboBox_Where, CourseField("Where"));

    TZCDSInfo *prep = Ctx().PI->CDSI_Prep;
    TClientDataSet *preps = prep->CDS();
    // Restricts the drug table to the source course's lines, so the scan below sees only its
    // drugs.
    preps->SetFilter(QStringLiteral("(CourseTP=%1)AND(CourseCD=%2)").arg(FKind.CourseTp).arg(source));
    QList<qint32> codes;
    for (bool found = preps->FindFirst(); found; found = preps->FindNext()) {
        const qint32 code = preps->FieldByName(QStringLiteral("PrepCD"))->AsInteger();
        // Keeps each drug code once, in first-seen order: lines with drugs 5, 7, 5 give the codes
        // 5 and 7.
        if (!codes.contains(code))
            codes.append(code);
    }
    // Returns the drug table to this kind and the new course's key before the copies are inserted
    // under that key.
    prep->Load_MultiFilter({FKind.CourseTp, FZCourseCD});
    for (qint32 code : std::as_const(codes))
        InsertPrep(code);
    preps->First();
}

// ---------------------------------------------------------------- the drug list

void TZDrugCourseEditor::SetPrepCount(int ACount)
{
    FZPrepCount = ACount;
    // FZIsPrep decides, with the editor's mode, whether the edit, view and delete buttons and the
    // grid are enabled.
    FZIsPrep = ACount > 0;
    ZEnableByMode(Mode(), BitBtn_PrepAdd, BitBtn_PrepEdit, BitBtn_PrepView, BitBtn_PrepDel, DBGrid_Prep, FZIsPrep);
}

void TZDrugCourseEditor::InsertPrep(qint32 APrepCD)
{
    TZPatientInfo *pi = Ctx().PI;
    pi->CDSI_Prep->InsertRecord(
        {pi->DBCD(), pi->PatientCD(), FKind.CourseTp, FZCourseCD, FPrepMaxCD, APrepCD, 0.0, -1});
    // Advances the line key, so each inserted line gets its own key.
    FPrepMaxCD = pi->CDSI_Prep->ZNext_CD(FPrepMaxCD);
    SetPrepCount(FZPrepCount + 1);
}

void TZDrugCourseEditor::AddPreps()
{
    TZCheckedVocTree *voc = Ctx().ZVocPrep;
    // Drugs can only be added while the course is being edited or added, and only when the drugs
    // vocabulary exists.
    if (!voc || (Mode() != mdEDIT && Mode() != mdADD))
        return;
    // When the vocabulary's descriptor is a TZID_Prep, it loads its choice-check information for
    // this course type before the choice opens.
    if (auto *descriptor = dynamic_cast<TZID_Prep *>(voc->ZID()))
        descriptor->Load_ChoiceCheckInfo(FKind.CourseTp);
    // Clears checks left from an earlier choice; they are cleared again afterwards for the next
    // one.
    voc->ClearChecked();
    if (TZVocNode *node = voc->GetNodeOfID(AnsiFromUnicode(QString::fromUtf8(FKind.PrepNodeId))))
        voc->SetSelected(node);
    // Root controls are shown only when there is user information and the user's option allows
    // them.
    const bool visible = Ctx().PI->UserInfo() && Ctx().PI->UserInfo()->URootControlsVisible();
    // Only a result of 1 with at least one checked node adds lines, one line per checked node.
    if (voc->DoActivate(vmChoice, visible, false) == 1 && voc->IsChecked()) {
        // Remembers the first new line's key so that the cursor can be moved to it after the
        // inserts.
        const qint32 first = FPrepMaxCD;
        const QList<TZVocNode *> checked = voc->CheckedObjects();
        for (TZVocNode *node : checked)
            InsertPrep(TZVocTree::GetCdOfNode(node));
        Ctx().PI->CDSI_Prep->CDS()->Locate(QStringLiteral("CD"), first);
    }
    voc->ClearChecked();
    // The dose of a new line is given in its editor, opened from the grid.
    if (FZIsPrep)
        DBGrid_Prep->setFocus();
    else
        ZMaskEditSDate_Course->setFocus();
}

void TZDrugCourseEditor::OpenPrep(TZMode AMode)
{
    if (AMode == mdADD) {
        AddPreps();
        return;
    }
    // Edit and view need a current line, so an empty list does nothing.
    if (!FZIsPrep)
        return;
    // The line editor gets the requested line mode together with the course editor's own mode.
    FfrmPrep->Load(AMode, Mode());
    FfrmPrep->ShowModal();
    DBGrid_Prep->setFocus();
}

void TZDrugCourseEditor::DeletePrep()
{
    // Deleting needs a current line and an editable course; the current row of the drug table is
    // the one removed after confirmation.
    if (!FZIsPrep || (Mode() != mdEDIT && Mode() != mdADD))
        return;
    if (ZConfirm(QStringLiteral("Вы уверены, что препарат надо удалитьиз списка?")) != IDYES)
        return;
    Ctx().PI->CDSI_Prep->Delete();
    SetPrepCount(FZPrepCount - 1);
    // Once the list is empty, focus goes back to the start date.
    if (!FZIsPrep)
        ZMaskEditSDate_Course->setFocus();
}

// ---------------------------------------------------------------- checking and saving

// The drug lines are not the course's to check: a copied course's lines
// keep dose 0 and no unit until their own editor is opened.
bool TZDrugCourseEditor::ZValidate()
{
    // The checks run in the order of the form's fields and stop at the first one that fails.
    return TZCardEditor::ZValidate() && Required(ZMaskEditSDate_Course, QStringLiteral("2.Дата начала"))
           && ValidateKind() && Required(ZComboBox_Aim, QStringLiteral("5.Применение на этапах лечения"));
}

bool TZDrugCourseEditor::ZInsertNew()
{
    // Inserts the course row under the key reserved in ZClearData, the same key its drug lines
    // already carry.
    InsertCourseRow(FZCourseCD);
    return true;
}

void TZDrugCourseEditor::ZSaveOwn()
{
    // Writes back the key of the saved row, so the wrapper points at the course that was just
    // saved.
    Wrapper()->CD = CourseField("CD")->AsInteger();
    SaveKind();
}

bool TZDrugCourseEditor::ZIsChangeAfterSavePoint()
{
    const bool course = TZCardEditor::ZIsChangeAfterSavePoint();
    // Changes to the drug lines count only in mdEDIT; in other modes only the course's own fields
    // decide.
    return course || (Mode() == mdEDIT && Ctx().PI->CDSI_Prep->IsChangeAfterSavePoint(2));
}

// Cancel takes back the drugs added or changed in this pass.
bool TZDrugCourseEditor::ZCanClose()
{
    if (!TZCardEditor::ZCanClose())
        return false;
    TZPatientInfo *pi = Ctx().PI;
    Wrapper()->ReEnableControls();
    // Only Cancel takes back this pass's changes; OK keeps the inserted drug lines and the course
    // row.
    if (ModalResult() == mrCancel)
        pi->UndoCourseChanges();
    // The drug table shows all its rows again for the rest of the card.
    pi->CDSI_Prep->UnLoad_Filter();
    return true;
}
