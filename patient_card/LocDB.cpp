#include "patient_card/LocDB.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZSystem.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/ZHelpGuide.h"
#include "session/ZControls.h"
#include "session/IVmServer6JDDisp.h"
#include "session/T_dmCON.h"
#include "session/ZGlobProc.h"
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int DesignWidth = 732;
constexpr int DesignHeight = 508;
constexpr int DesignPanelWidth = 346;

QToolButton *NewToolButton(QToolBar *bar, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(bar);
    button->setToolTip(hint);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setFixedSize(24, 24);
    bar->addWidget(button);
    return button;
}

TDBGrid *NewGrid(QWidget *parent)
{
    auto *grid = new TDBGrid(parent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QFrame *NewPanel(QWidget *parent, const QString &heading, QLabel *&label, TDBGrid *&grid)
{
    auto *panel = new QFrame(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(heading, panel);
    grid = NewGrid(panel);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    return panel;
}

Qt::Alignment AlignmentOf(TZAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

TfrmLocDB::TfrmLocDB(QWidget *parent)
    : TfrmFormInfo(parent, QSize(DesignWidth, DesignHeight)), FItemEditor(std::make_unique<TfrmID_RU>(this))
{
    setWindowTitle(QStringLiteral("Районные велморы"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    ToolBar_RU = new QToolBar(this);
    ToolBar_RU->setFixedHeight(30);
    ToolButton_Add = NewToolButton(ToolBar_RU, QStringLiteral("Добавление"), QStyle::SP_FileDialogNewFolder);
    ToolButton_Edit = NewToolButton(ToolBar_RU, QStringLiteral("Редактирование"), QStyle::SP_FileDialogDetailedView);
    ToolButton_View = NewToolButton(ToolBar_RU, QStringLiteral("Просмотр"), QStyle::SP_FileDialogContentsView);
    ToolBar_RU->addSeparator();
    ToolButton_Delete = NewToolButton(ToolBar_RU, QStringLiteral("Удаление"), QStyle::SP_TrashIcon);
    ToolBar_RU->addSeparator();
    ToolButton_DeleteOn = NewToolButton(ToolBar_RU, QString(), QStyle::SP_MessageBoxWarning);
    ToolButton_DeleteOn->setCheckable(true);
    layout->addWidget(ToolBar_RU);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(20);
    Panel_LocDB = NewPanel(this, QStringLiteral("Районные велморы:"), Label_LocDB, DBGrid_LocDB);
    Panel_LocDB->setFixedWidth(DesignPanelWidth);
    middle->addWidget(Panel_LocDB);
    middle->addWidget(NewPanel(this, QStringLiteral("Районы:"), Label_Areas, DBGrid_Area), 1);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    CheckBox_SortID = new QCheckBox(QStringLiteral("сортировать по коду"), this);
    BitBtn_Ok = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {BitBtn_Ok, BitBtn_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom->addWidget(CheckBox_SortID);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn_Ok);
    bottom->addWidget(BitBtn_Cancel);
    layout->addLayout(bottom);
    setMinimumSize(DesignWidth, DesignHeight);

    DBGrid_LocDB->installEventFilter(this);
    connect(DBGrid_LocDB, &QAbstractItemView::doubleClicked, this, [this] {
        if (!DBGrid_LocDB->isEnabled())
            return;
        if (ToolButton_Edit->isEnabled())
            ToolButton_Edit->click();
        else
            ToolButton_View->click();
    });
    const auto guarded = [this](void (TfrmLocDB::*action)()) {
        return [this, action] {
            try {
                (this->*action)();
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        };
    };
    connect(ToolButton_Add, &QToolButton::clicked, this, guarded(&TfrmLocDB::ToolButton_AddClick));
    connect(ToolButton_Edit, &QToolButton::clicked, this, guarded(&TfrmLocDB::ToolButton_EditClick));
    connect(ToolButton_View, &QToolButton::clicked, this, guarded(&TfrmLocDB::ToolButton_ViewClick));
    connect(ToolButton_Delete, &QToolButton::clicked, this, guarded(&TfrmLocDB::ToolButton_DeleteClick));
    connect(ToolButton_DeleteOn, &QToolButton::clicked, this, guarded(&TfrmLocDB::ToolButton_DeleteOnClick));
    connect(BitBtn_Ok, &QPushButton::clicked, this, guarded(&TfrmLocDB::BitBtn_OkClick));
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmLocDB::~TfrmLocDB() = default;

void TfrmLocDB::Load(TZMode AMode, TZRefUser *AZRU)
{
    auto *ref = dynamic_cast<TZRefUserLocDB *>(AZRU);
    if (!ref)
        throw EZRuntimeError(QStringLiteral("Окно районных велмор открывается только для их справочника"));
    TfrmFormInfo::Load(AMode);
    ZCheckServerDate(ZAppServer, FNowSDate);
    ZSetHelpContext(this, AZRU->ZHelpContext());
    SetMode(AMode);
    FZRU = ref;
    FZAllowEdit = AMode == mdEDIT;
    FApplied = false;

    delete DataSource_RU;
    delete DataSource_Area;
    DataSource_RU = new TDataSetTableModel(FZRU->ZCDS(), this);
    DataSource_Area = new TDataSetTableModel(FZRU->ZClientDataSet_Area(), this);
    FZRU->Open(false);
    DBGrid_LocDB->setModel(DataSource_RU);
    DBGrid_Area->setModel(DataSource_Area);
    connect(FZRU->ZCDS(), &TClientDataSet::Scrolled, this, &TfrmLocDB::ShowAreas, Qt::UniqueConnection);
    connect(FZRU->ZCDS(), &TClientDataSet::DataSetChanged, this, &TfrmLocDB::ShowAreas, Qt::UniqueConnection);

    ZShowGridFields(DBGrid_LocDB, {QStringLiteral("ID"), QStringLiteral("Name")},
                    {QStringLiteral("Код"), FZRU->Column_Name_Title()});
    DBGrid_LocDB->SetColumnAlignment(FZRU->Field_ID()->Index(), AlignmentOf(FZRU->ZAlignment_ID()));
    ZShowGridFields(DBGrid_Area, {QStringLiteral("ID"), QStringLiteral("Name")},
                    {QStringLiteral("Код"), QStringLiteral("Название")});
    FItemEditor->Label_Name->setText(FZRU->Column_Name_Title());
    FItemEditor->SetNowSDate(FNowSDate);

    const QString caption = UnicodeFromAnsi(FZRU->ZCaption);
    const bool editable = AMode != mdVIEW;
    setWindowTitle(caption + (editable ? QStringLiteral(" (правка)") : QStringLiteral(" (просмотр)")));
    for (QToolButton *b : {ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, ToolButton_DeleteOn})
        b->setEnabled(editable);
    BitBtn_Cancel->setEnabled(editable);
    BitBtn_Ok->setEnabled(true);

    FZDeleteOn = false;
    SetButtonStates();
    FZRU->ZCDS()->First();
    while (FZRU->ZCDS()->ControlsDisabled())
        FZRU->ZCDS()->EnableControls();
    FZRU->Activate_AreaFilter();
    ShowAreas();
    while (FZRU->ZClientDataSet_Area()->ControlsDisabled())
        FZRU->ZClientDataSet_Area()->EnableControls();

    ZSetToolButtonShown(ToolButton_DeleteOn, FZAllowEdit);
    ToolButton_DeleteOn->setEnabled(FZAllowEdit);
    ToolButton_DeleteOn->setChecked(false);
    ZSetToolButtonShown(ToolButton_View, false);
    SetZIsLoad(true);
}

void TfrmLocDB::ShowAreas()
{
    if (!FZRU || !FZRU->ZCDS()->Active())
        return;
    FZRU->Load_AreaFilter();
    DBGrid_Area->setEnabled(!FZRU->ZClientDataSet_Area()->IsEmpty());
}

void TfrmLocDB::SetButtonStates()
{
    FZRUNoEmpty = !FZRU->ZCDS()->IsEmpty();
    if (FZAllowEdit) {
        ZEnableByMode(Mode(), ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, nullptr,
                      FZRUNoEmpty);
    } else {
        ToolButton_Edit->setEnabled(Mode() == mdEDIT_UNDELETE && FZRUNoEmpty);
        ToolButton_View->setEnabled(FZRUNoEmpty);
    }
    if (!FZAllowEdit || !FZDeleteOn)
        ToolButton_Delete->setEnabled(false);
    ToolButton_Edit->setIcon(style()->standardIcon(ToolButton_Edit->isEnabled() ? QStyle::SP_FileDialogDetailedView
                                                                                  : QStyle::SP_FileDialogListView));
    DBGrid_LocDB->setEnabled(FZRUNoEmpty);
}

bool TfrmLocDB::ChangeLimitReached()
{
    if (FZRU->ZCDS()->ChangeCount() <= MaxChanges)
        return false;
    ZShowInfo(QStringLiteral("Слишком много изменнений!\r\nДальнейшея правка справочника будет возможна\r\n"
                             "только после сохранения текущих изменений!"));
    return true;
}

void TfrmLocDB::OpenRow(TZMode AMode)
{
    FItemEditor->Load(AMode, FZRU);
    FItemEditor->ShowModal();
    SetButtonStates();
    ShowAreas();
}

void TfrmLocDB::ToolButton_AddClick()
{
    if (!ToolButton_Add->isEnabled() || ChangeLimitReached())
        return;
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
    if (FZRU->Field_CD()->AsInteger() == 1) {
        ZShowInfo(QStringLiteral("Главную районную велмору удалить нельзя!"));
        return;
    }
    if (!FZRU->ZClientDataSet_Area()->IsEmpty()) {
        ZShowInfo(QStringLiteral("Районная велмора содержит районы. Удаление невозможно!"));
        return;
    }
    FZRU->ZCDS()->Delete();
    FZRU->Modified = true;
    SetButtonStates();
    ShowAreas();
}

void TfrmLocDB::ToolButton_DeleteOnClick()
{
    if (!ToolButton_DeleteOn->isEnabled() || !ZIsToolButtonShown(ToolButton_DeleteOn))
        return;
    if (!ZTurnDeleteModeOn()) {
        ToolButton_DeleteOn->setChecked(false);
        return;
    }
    FZDeleteOn = true;
    ToolButton_DeleteOn->setChecked(true);
    ToolButton_DeleteOn->setEnabled(false);
    ToolButton_Delete->setEnabled(true);
    SetButtonStates();
}

// As in the reference window, a refused apply keeps the window open with
// its changes; a taken one reloads the registries and their vocabulary.
void TfrmLocDB::BitBtn_OkClick()
{
    if (FZRU->ZCDS()->ChangeCount() == 0) {
        done(mrCancel);
        return;
    }
    if (Mode() == mdEDIT || Mode() == mdEDIT_UNDELETE) {
        FZRU->ZCDS()->DisableControls();
        const qint32 code = FZRU->ZApplyUpdatesRU();
        FZRU->ZCDS()->EnableControls();
        if (code != ZVmSr_Ok)
            return;
        FApplied = true;
        FZRU->Modified = true;
        DBGrid_LocDB->setModel(nullptr);
        DBGrid_Area->setModel(nullptr);
        FZRU->Close();
        FZRU->Load(false, QString(), -1);
        FZRU->LoadItems(ZUserTypeVisibleId());
        FZRU->LoadItemsToComboBoxs();
        ZRefUserReloaded(*FZRU);
    }
    done(mrOk);
}

void TfrmLocDB::done(int r)
{
    try {
        ZCloseQuery(r);
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
    TfrmFormInfo::done(r);
}

// Unapplied changes are dropped and the datasets closed. The delete mode
// stays as it is: it ends with the edit bracket or the session.
void TfrmLocDB::ZCloseQuery(int AModalResult)
{
    if (!FZRU)
        return;
    TZRefUserLocDB *ref = FZRU;
    FZRU = nullptr;
    disconnect(ref->ZCDS(), nullptr, this, nullptr);
    DBGrid_LocDB->setModel(nullptr);
    DBGrid_Area->setModel(nullptr);
    if ((Mode() == mdEDIT || Mode() == mdEDIT_UNDELETE) && (AModalResult != mrOk || !FApplied))
        ref->ZCDS()->CancelUpdates();
    ref->Close();
}

int TfrmLocDB::ZShowModal(QWidget *AFormToHide)
{
    return AFormToHide ? ZShowModalHidingParent(AFormToHide, this) : exec();
}

bool TfrmLocDB::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && ZIsLoad() && FZRU) {
        SetButtonStates();
        if (FZRUNoEmpty)
            DBGrid_LocDB->setFocus();
        else
            BitBtn_Ok->setFocus();
        FZRU->Modified = false;
    }
    return TfrmFormInfo::event(event);
}

bool TfrmLocDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid_LocDB && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QToolButton *button = nullptr;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)
            button = Mode() == mdEDIT || Mode() == mdEDIT_UNDELETE ? ToolButton_Edit : nullptr;
        else if (key->key() == Qt::Key_Insert && modifiers == Qt::ControlModifier)
            button = ToolButton_Add;
        else if (key->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier)
            button = ToolButton_Delete;
        else
            return TfrmFormInfo::eventFilter(watched, event);
        if (button && button->isEnabled())
            button->click();
        return true;
    }
    return TfrmFormInfo::eventFilter(watched, event);
}

// The two grids share the extra width.
void TfrmLocDB::resizeEvent(QResizeEvent *event)
{
    TfrmFormInfo::resizeEvent(event);
    Panel_LocDB->setFixedWidth(DesignPanelWidth + (width() - DesignWidth) / 2);
    for (TDBGrid *grid : {DBGrid_LocDB, DBGrid_Area}) {
        auto *model = qobject_cast<TDataSetTableModel *>(grid->model());
        if (!model)
            continue;
        grid->setColumnWidth(model->DataSet()->FieldByName(QStringLiteral("ID"))->Index(), 34);
        grid->ZSetFullColWidth_Last(true);
    }
}
