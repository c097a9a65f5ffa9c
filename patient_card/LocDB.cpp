/*
 * Shows the district registries beside the districts of the selected registry and edits the
 * registries in the shared item editor of the user references. Load binds a table model over the
 * reference's district dataset. Whenever the registry dataset scrolls or changes, ShowAreas
 * filters the districts to the current registry. Each toolbar action checks the pending change
 * count and its own limits, opens the item editor modally and then refreshes the button states and
 * the districts. ApplyAndReload detaches the grids before it sends the changes. If the server
 * refuses them, it refreshes the districts and binds the grids again.
 */
#include "patient_card/LocDB.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZControls.h"
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's design size and the left panel's width at that size; resizeEvent derives the panel
// width from them.
constexpr int DesignWidth = 732;
constexpr int DesignHeight = 508;
constexpr int DesignPanelWidth = 346;

// Maps a column alignment to Qt flags; anything other than right or centre aligns left.
Qt::Alignment AlignmentOf(TZAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

TfrmLocDB::TfrmLocDB(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent)
    : TfrmRefUserBase(ASession, ARefUsers, parent, QSize(DesignWidth, DesignHeight))
{
    setWindowTitle(QStringLiteral("Районные велморы"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    BuildToolBar({QStringLiteral("Добавление"), QStringLiteral("Редактирование"), QStringLiteral("Просмотр"),
                  QStringLiteral("Удаление"), QString()},
                 24);
    ToolBar_RU->setFixedHeight(30);
    layout->addWidget(ToolBar_RU);

    // Builds a headed column around a grid, moving the grid into the frame and passing the heading
    // label back through the reference.
    const auto panel = [this](const QString &heading, QLabel *&label, TDBGrid *grid) {
        auto *frame = new QFrame(this);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(heading, frame);
        grid->setParent(frame);
        column->addWidget(label);
        column->addWidget(grid, 1);
        return frame;
    };
    DBGrid_LocDB = NewRowGrid(this);
    DBGrid_Area = NewGrid(this);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(20);
    Panel_LocDB = panel(QStringLiteral("Районные велморы:"), Label_LocDB, DBGrid_LocDB);
    Panel_LocDB->setFixedWidth(DesignPanelWidth);
    middle->addWidget(Panel_LocDB);
    middle->addWidget(panel(QStringLiteral("Районы:"), Label_Areas, DBGrid_Area), 1);
    layout->addLayout(middle, 1);
    layout->addLayout(BuildBottomRow());
    setMinimumSize(DesignWidth, DesignHeight);

    connect(DBGrid_LocDB, &QAbstractItemView::doubleClicked, this, [this] {
        // A disabled grid means no registries, so a double click does nothing; otherwise it edits
        // when allowed and views when not.
        if (!DBGrid_LocDB->isEnabled())
            return;
        if (ToolButton_Edit->isEnabled())
            ToolButton_Edit->click();
        else
            ToolButton_View->click();
    });
    ConnectButtons();
}

TfrmLocDB::~TfrmLocDB() = default;

TZRefUserLocDB *TfrmLocDB::Ref() const
{
    return static_cast<TZRefUserLocDB *>(FZRU);
}

bool TfrmLocDB::IsEditing() const
{
    // The undelete edit mode counts as editing, although Load allows full edits only in mdEDIT.
    return Mode() == mdEDIT || Mode() == mdEDIT_UNDELETE;
}

QToolButton *TfrmLocDB::EnterButton() const
{
    return IsEditing() ? ToolButton_Edit : nullptr;
}

void TfrmLocDB::Load(TZMode AMode, TZRefUser *AZRU)
{
    // Any other reference type is refused with an exception before anything is bound.
    if (!dynamic_cast<TZRefUserLocDB *>(AZRU))
        throw EZRuntimeError(QStringLiteral("Окно районных велмор открывается только для их справочника"));
    LoadRef(AMode, AZRU);
    FZAllowEdit = AMode == mdEDIT;

    // A repeated Load replaces the district model, so the previous one is deleted first.
    delete DataSource_Area;
    DataSource_Area = new TDataSetTableModel(Ref()->ZClientDataSet_Area(), this);
    FZRU->Open(false);
    BindGrids();
    FItemEditor->Label_Name->setText(FZRU->Column_Name_Title());

    const QString caption = UnicodeFromAnsi(FZRU->ZCaption);
    const bool editable = AMode != mdVIEW;
    setWindowTitle(caption + (editable ? QStringLiteral(" (правка)") : QStringLiteral(" (просмотр)")));
    // These enable states only follow the mode; SetButtonStates below narrows them by content and
    // permissions.
    for (QToolButton *b : {ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, ToolButton_DeleteOn})
        b->setEnabled(editable);
    BitBtn_Cancel->setEnabled(editable);
    BitBtn_Ok->setEnabled(true);

    SetButtonStates();
    FZRU->ZCDS()->First();
    FZRU->ReEnableControls();
    Ref()->Activate_AreaFilter();
    ShowAreas();
    // Controls may have been disabled more than once, so re-enabling repeats until no disable
    // remains.
    while (Ref()->ZClientDataSet_Area()->ControlsDisabled())
        Ref()->ZClientDataSet_Area()->EnableControls();

    // The delete-mode toggle exists only when full editing is allowed and always starts off; the
    // view button is always hidden.
    ZSetToolButtonShown(ToolButton_DeleteOn, FZAllowEdit);
    ToolButton_DeleteOn->setEnabled(FZAllowEdit);
    ToolButton_DeleteOn->setChecked(false);
    ZSetToolButtonShown(ToolButton_View, false);
    SetZIsLoad(true);
}

void TfrmLocDB::BindGrids()
{
    DBGrid_LocDB->setModel(DataSource_RU);
    DBGrid_Area->setModel(DataSource_Area);
    // UniqueConnection keeps a second BindGrids, after a refused apply, from connecting ShowAreas
    // twice.
    connect(FZRU->ZCDS(), &TClientDataSet::Scrolled, this, &TfrmLocDB::ShowAreas, Qt::UniqueConnection);
    connect(FZRU->ZCDS(), &TClientDataSet::DataSetChanged, this, &TfrmLocDB::ShowAreas, Qt::UniqueConnection);
    // The code column takes its texts' width and the name column the rest.
    ZShowGridFields(DBGrid_LocDB, {QStringLiteral("ID"), QStringLiteral("Name")},
                    {QStringLiteral("Код"), FZRU->Column_Name_Title()}, true);
    DBGrid_LocDB->SetColumnAlignment(FZRU->Field_ID()->Index(), AlignmentOf(FZRU->ZAlignment_ID()));
    ZShowGridFields(DBGrid_Area, {QStringLiteral("ID"), QStringLiteral("Name")},
                    {QStringLiteral("Код"), QStringLiteral("Название")}, true);
}

void TfrmLocDB::ShowAreas()
{
    // Scroll and change signals can arrive before the reference is set or its dataset is open.
    if (!FZRU || !FZRU->ZCDS()->Active())
        return;
    Ref()->Load_AreaFilter();
    // The districts grid is disabled when the current registry has no districts.
    DBGrid_Area->setEnabled(!Ref()->ZClientDataSet_Area()->IsEmpty());
}

void TfrmLocDB::SetButtonStates()
{
    FZRUNoEmpty = !FZRU->ZCDS()->IsEmpty();
    if (FZAllowEdit) {
        ZEnableByMode(Mode(), ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, nullptr,
                      FZRUNoEmpty);
    } else {
        // Without full editing, only the undelete mode can edit, and only when rows exist.
        ToolButton_Edit->setEnabled(Mode() == mdEDIT_UNDELETE && FZRUNoEmpty);
        ToolButton_View->setEnabled(FZRUNoEmpty);
    }
    // Delete needs both full editing and the delete-mode toggle.
    if (!FZAllowEdit || !FZDeleteOn)
        ToolButton_Delete->setEnabled(false);
    ToolButton_Edit->setIcon(style()->standardIcon(ToolButton_Edit->isEnabled() ? QStyle::SP_FileDialogDetailedView
                                                                                : QStyle::SP_FileDialogListView));
    DBGrid_LocDB->setEnabled(FZRUNoEmpty);
}

bool TfrmLocDB::ChangeLimitReached()
{
    // Up to MaxChanges pending changes are allowed; at 251 every further add, edit or delete is
    // refused until a save.
    if (FZRU->ZCDS()->ChangeCount() <= MaxChanges)
        return false;
    ZShowInfo(QStringLiteral("Слишком много изменнений!\r\nДальнейшея правка справочника будет возможна\r\n"
                             "только после сохранения текущих изменений!"));
    return true;
}

void TfrmLocDB::OpenRow(TZMode AMode)
{
    // The editor is modal, so the grid, button states and districts are refreshed only after it
    // closes.
    FItemEditor->Load(AMode, FZRU);
    FItemEditor->ShowModal();
    SetButtonStates();
    ShowAreas();
}

void TfrmLocDB::ToolButton_AddClick()
{
    if (!ToolButton_Add->isEnabled() || ChangeLimitReached())
        return;
    // The limit counts all rows in the registry dataset: with 98 present an add is allowed, with
    // 99 it is refused.
    if (FZRU->ZCDS()->RecordCount() >= MaxLocDB) {
        ZShowError(QStringLiteral("Возможно создание не более 99 локальных баз!"));
        return;
    }
    OpenRow(mdADD);
}

void TfrmLocDB::ToolButton_EditClick()
{
    if (ToolButton_Edit->isEnabled() && FZRUNoEmpty && !ChangeLimitReached())
        OpenRow(mdEDIT);
}

void TfrmLocDB::ToolButton_ViewClick()
{
    if (FZRUNoEmpty)
        OpenRow(mdVIEW);
}

void TfrmLocDB::ToolButton_DeleteClick()
{
    if (!ToolButton_Delete->isEnabled() || ChangeLimitReached())
        return;
    // The registry with code 1 can never be deleted.
    if (FZRU->Field_CD()->AsInteger() == 1) {
        ZShowInfo(QStringLiteral("Главную районную велмору удалить нельзя!"));
        return;
    }
    // This relies on ShowAreas having filtered the districts to the current registry.
    if (!Ref()->ZClientDataSet_Area()->IsEmpty()) {
        ZShowInfo(QStringLiteral("Районная велмора содержит районы. Удаление невозможно!"));
        return;
    }
    // The row is deleted only in the client dataset and the reference is marked modified; the
    // server sees it only when the changes are applied.
    FZRU->ZCDS()->Delete();
    FZRU->Modified = true;
    SetButtonStates();
    ShowAreas();
}

// The grids let go of the rows while they are sent: a taken apply reads the
// registries and their vocabulary again, a refused one shows the stored
// registries and their districts as they are now (another user's district
// may be why it was refused).
bool TfrmLocDB::ApplyAndReload()
{
    DetachRef(*FZRU);
    if (ZShowResult(FRefUsers.Apply(*FZRU, FSession)))
        return true;
    // The district dataset is refreshed from the server before the grids are bound again.
    Ref()->ZClientDataSet_Area()->Refresh();
    BindGrids();
    SetButtonStates();
    ShowAreas();
    return false;
}

// The delete mode stays as it is: it ends with the edit bracket or the
// session.
void TfrmLocDB::DetachRef(TZRefUser &ARef)
{
    // Removing every connection from the dataset to this window, including the two ShowAreas
    // links, keeps signals from reaching grids with no model.
    disconnect(ARef.ZCDS(), nullptr, this, nullptr);
    DBGrid_LocDB->setModel(nullptr);
    DBGrid_Area->setModel(nullptr);
}

// The two grids share the extra width; in each the name column fills it.
void TfrmLocDB::resizeEvent(QResizeEvent *event)
{
    TfrmFormInfo::resizeEvent(event);
    // Half of the width gained over the design goes to the registries panel and the rest to the
    // districts; at 832 pixels the panel is 346 + 100 / 2 = 396.
    Panel_LocDB->setFixedWidth(DesignPanelWidth + (width() - DesignWidth) / 2);
}
