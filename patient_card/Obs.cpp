/*
 * Edits one observation of a patient: its date, the patient's general state and a grid of tumour
 * states, each opened in its own modal editor. Load sets save point 1 on both the observation and
 * the tumour-state datasets before the base load. ZCanClose uses them through the patient info to
 * undo a cancelled add or edit and to return to the bookmarked row. When the date changes, the
 * patient info rebuilds the tumour states for the new date, and CountObsDs then refreshes the grid
 * and buttons.
 */
#include "patient_card/Obs.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "patient_card/ObsDs.h"
#include "patient_card/ZPatientInfo.h"
#include "session/TZCDSInfo.h"
#include "session/ZControls.h"
#include "session/ZInputChecks.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmObs::TfrmObs(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("НАБЛЮДЕНИЕ"), QStringLiteral("новое"), AContext.PI->CDSI_Obs,
                   QStringLiteral("Наблюдение"), AParent, QSize(700, 316))
{
    auto *grid = new QGridLayout(DataPanel());
    ZMaskEditSDate_Obs = AddDate(grid, 0, QStringLiteral("1. Дата наблюдения:"));
    ZComboBox_ObsState = AddCombo(grid, 1, QStringLiteral("2. Общее состояние пациента:"), "07/1");
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(DataPanel());
    layout->addWidget(new QLabel(QStringLiteral("3. Состояние опухолевых процессов:")));
    DBGrid_ObsDs = MakeGrid(AContext.PI->CDSI_ObsDs->CDS(),
                            {{"Z_ObsDsNumber", QStringLiteral("№")},
                             {"Z_ObsDsTop", QStringLiteral("Топография")},
                             {"Z_ObsDsState", QStringLiteral("Состояние")}},
                            ZClientArea(), true);
    layout->addWidget(DBGrid_ObsDs, 1);
    auto *buttons = new QHBoxLayout;
    BitBtn_Edit = new QPushButton(QStringLiteral("Правка"));
    BitBtn_View = new QPushButton(QStringLiteral("Просмотр"));
    buttons->addWidget(BitBtn_Edit);
    buttons->addWidget(BitBtn_View);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { OpenObsDs(mdEDIT); });
    connect(BitBtn_View, &QPushButton::clicked, this, [this] { OpenObsDs(mdVIEW); });
    // A row double click opens the edit or view editor, whichever default button the session
    // chooses.
    SetRowOpen(DBGrid_ObsDs, [this] { ZClickDefaultBtn(*Ctx().Session, BitBtn_Edit, BitBtn_View); });
    // The date is acted on only when focus leaves its field, so a rebuild does not run on every
    // keystroke.
    connect(this, &TZCardEditor::DateLeft, this, [this](TZMaskEditSDate *AEdit) {
        if (AEdit == ZMaskEditSDate_Obs)
            DateChanged();
    });
    SetRowKey(QStringLiteral("CD"));
    SetBindings({
        BindDate(QStringLiteral("ObsSDate"), ZMaskEditSDate_Obs),
        BindCombo(QStringLiteral("ObsState"), ZComboBox_ObsState),
    });
}

void TfrmObs::ZClearData()
{
    TZCardEditor::ZClearData();
    TZPatientInfo *pi = Ctx().PI;
    Wrapper()->Load_Bookmark();
    Wrapper()->CD = Wrapper()->ZNext_MaxCD();
    // A new observation is inserted at once with the next code and a null date, so the tumour
    // states can be built against it.
    Wrapper()->InsertRecord({pi->DBCD(), pi->PatientCD(), Wrapper()->CD, ZNullSDate, -1});
    // With the remembered date null, the first date entered always counts as a change and triggers
    // a rebuild. No rebuild message is shown for it in add mode.
    FObsSDate_Value = ZNullSDate;
    FZDoMessageAboutRebuild = false;
}

void TfrmObs::ZLoadOwn()
{
    // The stored date is kept so DateChanged can tell a real change and hand the old date to the
    // rebuild.
    FObsSDate_Value = ZFieldAsSDate(Field("ObsSDate"));
}

// The save points go before a new row is inserted, so a cancel takes it
// out again.
void TfrmObs::Load(TZMode AMode)
{
    Wrapper()->LoadSavePoint(1);
    Ctx().PI->CDSI_ObsDs->LoadSavePoint(1);
    TZCardEditor::Load(AMode);
    // The date is typed first when the observation may change, in edit
    // mode as in add mode.
    if (AMode != mdVIEW)
        ZMaskEditSDate_Obs->setFocus();
}

void TfrmObs::ZAfterLoad()
{
    if (Mode() == mdEDIT)
        Wrapper()->Load_Bookmark();
    // Only an existing observation announces its first rebuild; a new one does so from its second
    // date change on.
    FZDoMessageAboutRebuild = Mode() == mdEDIT;
    Ctx().PI->LoadObsDs();
    CountObsDs();
    Ctx().PI->CDSI_ObsDs->CDS()->First();
}

void TfrmObs::CountObsDs()
{
    FZObsDsCount = Ctx().PI->CDSI_ObsDs->GetCount();
    DBGrid_ObsDs->setEnabled(FZObsDsCount > 0);
    // The grid and its edit and view buttons work only while tumour-state rows exist.
    ZEnableByMode(Mode(), nullptr, BitBtn_Edit, BitBtn_View, nullptr, nullptr, FZObsDsCount > 0);
}

void TfrmObs::DateChanged()
{
    ZMaskEditSDate_Obs->LoadTextToSDate(false);
    const SDate date = ZMaskEditSDate_Obs->SDate();
    // Leaving the field with an unchanged date does not rebuild anything.
    if (date == FObsSDate_Value)
        return;
    const QString notice = Ctx().PI->RebuildObsDs_ChangeObsSDate(FObsSDate_Value, date, FZDoMessageAboutRebuild);
    if (!notice.isEmpty())
        ZShowInfo(notice);
    FObsSDate_Value = date;
    // After a rebuild, later date changes always report one.
    FZDoMessageAboutRebuild = true;
    CountObsDs();
}

void TfrmObs::OpenObsDs(TZMode AMode)
{
    TfrmObsDs editor(Ctx(), this);
    editor.Load(AMode);
    editor.ShowModal();
    // The editor changes rows in the shared dataset, so the grid is only repainted.
    DBGrid_ObsDs->viewport()->update();
}

bool TfrmObs::ZValidate()
{
    TZCardEditor::ZValidate();
    // A date still being typed has not triggered its focus-leave handler yet, so the rebuild runs
    // here before the checks.
    if (focusWidget() == ZMaskEditSDate_Obs)
        DateChanged();
    if (!ZCheckFilled_Page(ZMaskEditSDate_Obs, QStringLiteral("Не заполнена графа \"1.Дата наблюдения\"!"), nullptr,
                           nullptr))
        return false;
    return Required(ZComboBox_ObsState, QStringLiteral("2.Общее состояние пациента"));
}

// Save point 4 of its own; the tumour states are compared too, so a change
// made only there counts.
bool TfrmObs::ZIsChangeAfterSavePoint()
{
    // Outside edit mode, only the base check applies.
    if (Mode() != mdEDIT)
        return TZCardEditor::ZIsChangeAfterSavePoint();
    TZCDSInfo *obsDs = Ctx().PI->CDSI_ObsDs;
    return obsDs->IsChangeAfterSavePoint(1) || TZCardEditor::ZIsChangeAfterSavePoint();
}

bool TfrmObs::ZCanClose()
{
    if (!TZCardEditor::ZCanClose())
        return false;
    // A cancelled add or edit undoes the observation changes through the patient info and returns
    // to the bookmarked row. In both modes the bookmark is then released, whichever way the window
    // closes.
    if (ModalResult() == mrCancel && (Mode() == mdEDIT || Mode() == mdADD)) {
        Ctx().PI->UndoObsChanges();
        Wrapper()->GotoBookmark();
    }
    if (Mode() == mdEDIT || Mode() == mdADD)
        Wrapper()->UnLoad_Bookmark();
    return true;
}
