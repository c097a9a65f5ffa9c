/*
 * Edits one pathomorphological examination of the current diagnosis, together with its list of
 * results. The card editor base moves the examination row to and from the controls through the
 * bindings set in the constructor. The results are rows of the patient's result dataset, filtered
 * to the diagnosis and the examination's code while the window is open and unfiltered when it
 * closes. Save point 2 on that dataset lets the change check and the cancel cover the results as
 * well. Adding an examination of a breast topography (node ID containing "C50") starts it with
 * four result rows.
 */
#include "patient_card/IGX.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "foundation/ZMaximiseWith.h"
#include "patient_card/IGXRES.h"
#include "patient_card/RU.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZSuppSVoc.h"
#include "session/ZControls.h"
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Ki-67, progesterone and oestrogen receptors, HER2-neu IHC.
constexpr qint32 BreastResultKinds[] = {25, 35, 36, 26};

// The designed size: the result columns widen by the width gained beyond DesignWidth, and the
// minimum height is DesignHeight unless the screen's work area is lower.
constexpr int DesignWidth = 760;
constexpr int DesignHeight = 600;

// The result columns in the order shown.
const QStringList ResColumns{QStringLiteral("Z_ResNumber"), QStringLiteral("Z_ResKind"), QStringLiteral("Z_ResBasic"),
                             QStringLiteral("Z_ResSign")};

} // namespace

TfrmIGX::TfrmIGX(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"), QStringLiteral("новое"),
                   AContext.PI->CDSI_IGX, QStringLiteral("Патоморфологическое исследование"), AParent,
                   QSize(DesignWidth, DesignHeight)),
      FfrmRes(std::make_unique<TfrmIGX_Res>(AContext, this))
{
    ZMaximiseWith(this, FfrmRes.get());
    // These columns, in this order, are the ones ZAfterLoad filters by: the diagnosis code, then
    // the examination code.
    AContext.PI->CDSI_IGXRES->Load_FilterFields({QStringLiteral("DsCD"), QStringLiteral("TestCD")});
    auto *grid = new QGridLayout(DataPanel());
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZMESD_IGX_TestSDate = AddDate(grid, 1, QStringLiteral("2. Дата исследования:"));
    ZCB_IGX_TestLab = AddRefCombo(grid, 2, QStringLiteral("3. Лаборатория:"), AContext.RefZLab);
    grid->addWidget(new QLabel(QStringLiteral("4. Идентификатор:")), 3, 0);
    Edit_IGX_TestId = new QLineEdit;
    Edit_IGX_TestId->setMaxLength(50);
    grid->addWidget(Edit_IGX_TestId, 3, 1);
    ZCB_IGX_TestMat = AddCombo(grid, 4, QStringLiteral("5. Материал исследования:"), ZSuppSVoc(slTestMat));
    ZCB_IGX_TestObj = AddCombo(grid, 5, QStringLiteral("6. Забор материала из:"), ZSuppSVoc(slTestObj));
    ZCB_IGX_TestRes = AddCombo(grid, 6, QStringLiteral("7. Биологический тип опухоли :"), ZSuppSVoc(slTestRes));
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(DataPanel());
    auto *resGrid = new QGridLayout;
    const TZListSection &results = AddListSection(
        resGrid, 0, QStringLiteral("8. Результаты исследования:"), AContext.PI->CDSI_IGXRES->CDS(),
        {{ResColumns.at(0), QStringLiteral("№")},
         {ResColumns.at(1), QStringLiteral("Вид исследования")},
         {ResColumns.at(2), QStringLiteral("Результат")},
         {ResColumns.at(3), QStringLiteral("Клиническая значимость")}},
        [this](TZMode AMode) { OpenRes(AMode); }, [this] { DeleteRes(); });
    DBGrid_IGXRes = results.Grid;
    DBGrid_IGXRes->horizontalHeader()->setMinimumSectionSize(16);
    BitBtn_ResAdd = results.Add;
    BitBtn_ResEdit = results.Edit;
    BitBtn_ResDel = results.Delete;
    BitBtn_ResView = results.View;
    layout->addLayout(resGrid, 1);
    StatusBar = new QLabel;
    layout->addWidget(StatusBar);
    const QScreen *screen = this->screen();
    // With no screen known, the designed height is used as the work area.
    const int workArea = screen ? screen->availableGeometry().height() : DesignHeight;
    setMinimumSize(DesignWidth, qMin(workArea, DesignHeight));
    SetRowKey(QStringLiteral("TestCD"), Label_Number);
    SetBindings({
        BindDate(QStringLiteral("TestSDate"), ZMESD_IGX_TestSDate),
        BindCombo(QStringLiteral("TestLab"), ZCB_IGX_TestLab),
        BindCombo(QStringLiteral("TestMat"), ZCB_IGX_TestMat),
        BindCombo(QStringLiteral("TestObj"), ZCB_IGX_TestObj),
        BindCombo(QStringLiteral("TestRes"), ZCB_IGX_TestRes),
        BindText(QStringLiteral("TestId"), Edit_IGX_TestId),
    });
}

// Number 24; kind 244, result 90 and significance 175 plus two, one and
// one quarters of the width gained; the last column fills the rest.
void TfrmIGX::ZLayoutListGrid(TDBGrid *)
{
    // Example: width 880 gains 120, so quarter is 30 and the widths are 24, 304, 120, 205; the
    // integer division drops up to 3 pixels of the gain.
    const int quarter = qMax(width() - DesignWidth, 0) / 4;
    int widths[] = {24, 244 + 2 * quarter, 90 + quarter, 175 + quarter};
    TClientDataSet *results = Ctx().PI->CDSI_IGXRES->CDS();
    QList<int> columns;
    for (const QString &name : ResColumns)
        columns << results->FieldByName(name)->Index();
    // The last column shows its caption whole in view: the kind column, the
    // widest, gives up what it needs.
    const QHeaderView *header = DBGrid_IGXRes->horizontalHeader();
    // The last column counts at least its header's size hint, so that its caption shows whole.
    const int last = qMax(widths[3], header->sectionSizeHint(columns[3]));
    // Example: with the widths above and a viewport of 600, over is 24+304+120+205-600 = 53, and
    // the kind column shrinks to 251 unless its own size hint is larger.
    const int over = widths[0] + widths[1] + widths[2] + last - DBGrid_IGXRes->viewport()->width();
    if (over > 0)
        widths[1] = qMax(widths[1] - over, header->sectionSizeHint(columns[1]));
    for (int i = 0; i < columns.size(); ++i)
        DBGrid_IGXRes->ZSetColWidth(columns[i], widths[i]);
    // The last column then takes whatever width is left in the grid.
    DBGrid_IGXRes->ZSetFullColWidth(columns.last(), true);
}

TfrmIGX::~TfrmIGX() = default;

// ---------------------------------------------------------------- loading

void TfrmIGX::Load(TZMode AMode, qint32 ASex, qint32 ATop, qint32 AMorph)
{
    // FTop is read by IsBreast and by the status bar text in ZAfterLoad.
    FSex = ASex;
    FTop = ATop;
    FMorph = AMorph;
    TZCardEditor::Load(AMode);
    if (AMode != mdVIEW)
        ZMESD_IGX_TestSDate->setFocus();
}

void TfrmIGX::ZClearData()
{
    TZCardEditor::ZClearData();
    // A new examination takes the next free code, and its shown number is the count plus one; with
    // 3 examinations it shows "4".
    FZTestCD = Wrapper()->ZNext_MaxCD();
    Label_Number->setText(QString::number(Wrapper()->GetCount() + 1));
}

void TfrmIGX::ZAfterLoad()
{
    TZPatientInfo *pi = Ctx().PI;
    TZCDSInfo *res = pi->CDSI_IGXRES;
    // The values follow the filter fields set in the constructor: the diagnosis code first, then
    // the examination code.
    res->Load_MultiFilter({pi->CDSI_Ds->CD, FZTestCD});
    // The results' state is marked here, so that ZIsChangeAfterSavePoint can compare against it.
    res->LoadSavePoint(2);
    // The breast rows are inserted after the save point, so they count as changes of this pass,
    // and a cancel takes them back.
    if (Mode() == mdADD && IsBreast())
        InsertBreastResults();
    SetResCount(res->GetCount());
    TZCheckedVocTree *sick = Ctx().ZVocSick;
    StatusBar->setText(pi->GetFIO() + QStringLiteral("    Ds: ")
                       + (sick && FTop != 0 ? sick->GetNodeTextOfCD_(FTop) : QString()));
}

bool TfrmIGX::IsBreast() const
{
    const TZVocNode *node = Ctx().ZVocSick && FTop != 0 ? Ctx().ZVocSick->GetNodeOfCd(FTop) : nullptr;
    // False when there is no sickness vocabulary, when FTop is 0, or when no node has that code.
    return node && node->Data()->ID.contains("C50");
}

void TfrmIGX::InsertBreastResults()
{
    TZPatientInfo *pi = Ctx().PI;
    TZCDSInfo *res = pi->CDSI_IGXRES;
    for (qint32 kind : BreastResultKinds) {
        const TZRecResKind *rec = ZDict_ResKind().Find(kind);
        // Each row takes the kind's type from the dictionary, or 0 when the kind is not found; the
        // -1 values leave the other result columns unset.
        res->InsertRecord({pi->DBCD(), pi->PatientCD(), pi->CDSI_Ds->CD, FZTestCD, res->ZNext_MaxCD(), kind, -1,
                           rec ? rec->TpAsInt() : 0, -1, -1, -1, QString()});
    }
    res->CDS()->First();
}

// ---------------------------------------------------------------- the result list

void TfrmIGX::SetResCount(int ACount)
{
    FZResCount = ACount;
    ZEnableByMode(Mode(), BitBtn_ResAdd, BitBtn_ResEdit, BitBtn_ResView, BitBtn_ResDel, DBGrid_IGXRes, ACount > 0);
}

void TfrmIGX::OpenRes(TZMode AMode)
{
    // Editing or viewing with no result rows does nothing; adding is always allowed.
    if (AMode != mdADD && FZResCount == 0)
        return;
    FfrmRes->Load(AMode, FZTestCD);
    FfrmRes->ShowModal();
    // The count is read again from the dataset, as the result editor may have added rows.
    SetResCount(Ctx().PI->CDSI_IGXRES->GetCount());
    if (FZResCount > 0)
        DBGrid_IGXRes->setFocus();
    else
        ZMESD_IGX_TestSDate->setFocus();
}

void TfrmIGX::DeleteRes()
{
    // Rows are deleted only in the editing modes, and only when there are rows.
    if (FZResCount == 0 || (Mode() != mdEDIT && Mode() != mdADD))
        return;
    if (ZConfirm(QStringLiteral("Вы уверены, что результат надо удалитьиз списка?")) != IDYES)
        return;
    Ctx().PI->CDSI_IGXRES->Delete();
    // The count is lowered by one here rather than read again from the dataset.
    SetResCount(FZResCount - 1);
    if (FZResCount == 0)
        ZMESD_IGX_TestSDate->setFocus();
}

// ---------------------------------------------------------------- checking and saving

bool TfrmIGX::ZValidate()
{
    // The checks stop at the first failure. The laboratory, the material and the tumour type are
    // not required.
    return TZCardEditor::ZValidate() && Required(ZMESD_IGX_TestSDate, QStringLiteral("Дата исследования"))
           && Required(Edit_IGX_TestId, QStringLiteral("Идентификатор"))
           && Required(ZCB_IGX_TestObj, QStringLiteral("Забор материала из"));
}

bool TfrmIGX::ZInsertNew()
{
    TZPatientInfo *pi = Ctx().PI;
    // The new row holds only its key columns; the examination code is the one ZClearData took.
    Wrapper()->InsertRecord({pi->DBCD(), pi->PatientCD(), pi->CDSI_Ds->CD, FZTestCD});
    return true;
}

void TfrmIGX::ZLoadOwn()
{
    // The examination's code selects its results in ZAfterLoad.
    FZTestCD = Wrapper()->CD;
}

void TfrmIGX::ZSaveOwn()
{
    // TestTp is always stored as 0.
    Field("TestTp")->SetAsInteger(0);
}

bool TfrmIGX::ZIsChangeAfterSavePoint()
{
    const bool exam = TZCardEditor::ZIsChangeAfterSavePoint();
    // In add mode only the base check counts, since ZAskSave-type checks treat a new row through
    // the base; in edit mode a change to the results also counts.
    return exam || (Mode() == mdEDIT && Ctx().PI->CDSI_IGXRES->IsChangeAfterSavePoint(2));
}

// Cancel takes back the results added or changed in this pass, the ones a
// new examination started with included.
bool TfrmIGX::ZCanClose()
{
    if (!TZCardEditor::ZCanClose())
        return false;
    // Cancel takes back the results of this pass before the filter is removed from the result
    // table.
    Wrapper()->ReEnableControls();
    if (ModalResult() == mrCancel)
        Ctx().PI->UndoIGXChanges();
    // The result table shows all its rows again for the rest of the card.
    Ctx().PI->CDSI_IGXRES->UnLoad_Filter();
    return true;
}
