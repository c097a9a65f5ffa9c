/*
 * Builds the parts that every reference window shares and runs their common flow. A derived window
 * makes its controls with BuildToolBar, BuildBottomRow and NewRowGrid, then calls ConnectButtons,
 * which ties each button to a virtual click handler and passes any thrown exception to
 * ZHandleException. LoadRef leaves delete mode off, clears the applied flag and puts a new table
 * model over the reference's dataset. While the window is loaded, each activation refreshes the
 * button states and the focus. OK and Cancel both end in done, whose ZCloseQuery detaches the
 * reference once, drops unapplied changes, releases the server and closes the reference.
 */
#include "patient_card/RefUserBase.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RefUser.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZHelpGuide.h"
#include "session/ZUserInfo.h"
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The icon comes from the bar's style, so it follows the current style. A size of 0 or less keeps
// the style's own size. Placing the button with addWidget makes the bar create the action that
// ZSetToolButtonShown hides or shows.
QToolButton *NewToolButton(QToolBar *bar, const QString &hint, QStyle::StandardPixmap icon, int size)
{
    auto *button = new QToolButton(bar);
    button->setToolTip(hint);
    button->setIcon(bar->style()->standardIcon(icon));
    if (size > 0)
        button->setFixedSize(size, size);
    bar->addWidget(button);
    return button;
}

bool IsKey(const QKeyEvent *event, int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is masked out, so keypad Enter matches Key_Enter like the main key. Every
    // other modifier must match exactly, so Shift+Enter is not Enter.
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == modifiers;
}

} // namespace

void ZSetToolButtonShown(QToolButton *AButton, bool AShown)
{
    // The property is set even when the button is not on a QToolBar, so ZIsToolButtonShown still
    // reports the choice.
    AButton->setProperty("zShown", AShown);
    // A widget placed on a QToolBar is hidden through its action; calling setVisible on the widget
    // itself has no lasting effect there.
    if (auto *bar = qobject_cast<QToolBar *>(AButton->parentWidget()))
        for (QAction *action : bar->actions())
            if (bar->widgetForAction(action) == AButton)
                action->setVisible(AShown);
}

bool ZIsToolButtonShown(const QToolButton *AButton)
{
    const QVariant shown = AButton->property("zShown");
    // A button that was never passed to ZSetToolButtonShown has no property, and an invalid
    // variant counts as shown.
    return !shown.isValid() || shown.toBool();
}

// The item editor is created once per window and lives as long as the window; LoadRef only updates
// its date.
TfrmRefUserBase::TfrmRefUserBase(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent, QSize ADesignSize)
    : TfrmFormInfo(parent, ADesignSize),
      FSession(ASession),
      FRefUsers(ARefUsers),
      FItemEditor(std::make_unique<TfrmID_RU>(ASession, this))
{}

TfrmRefUserBase::~TfrmRefUserBase() = default;

void TfrmRefUserBase::BuildToolBar(const TToolHints &AHints, int AButtonSize)
{
    ToolBar_RU = new QToolBar(this);
    ToolButton_Add = NewToolButton(ToolBar_RU, AHints[0], QStyle::SP_FileDialogNewFolder, AButtonSize);
    ToolButton_Edit = NewToolButton(ToolBar_RU, AHints[1], QStyle::SP_FileDialogDetailedView, AButtonSize);
    ToolButton_View = NewToolButton(ToolBar_RU, AHints[2], QStyle::SP_FileDialogContentsView, AButtonSize);
    ToolBar_RU->addSeparator();
    ToolButton_Delete = NewToolButton(ToolBar_RU, AHints[3], QStyle::SP_TrashIcon, AButtonSize);
    ToolBar_RU->addSeparator();
    ToolButton_DeleteOn = NewToolButton(ToolBar_RU, AHints[4], QStyle::SP_MessageBoxWarning, AButtonSize);
    // The delete-mode button is checkable so its checked state shows whether delete mode is on.
    // ToolButton_DeleteOnClick and LoadRef set that state explicitly.
    ToolButton_DeleteOn->setCheckable(true);
}

QHBoxLayout *TfrmRefUserBase::BuildBottomRow()
{
    auto *bottom = new QHBoxLayout;
    CheckBox_SortID = new QCheckBox(QStringLiteral("сортировать по коду"), this);
    BitBtn_Ok = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Neither button is default or auto-default, so Enter in the grid does not press OK; the
    // grid's event filter handles Enter instead.
    for (QPushButton *b : {BitBtn_Ok, BitBtn_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom->addWidget(CheckBox_SortID);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn_Ok);
    bottom->addWidget(BitBtn_Cancel);
    return bottom;
}

TDBGrid *TfrmRefUserBase::NewGrid(QWidget *AParent)
{
    auto *grid = new TDBGrid(AParent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place, and only one whole row can be selected.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

TDBGrid *TfrmRefUserBase::NewRowGrid(QWidget *AParent)
{
    TDBGrid *grid = NewGrid(AParent);
    // The filter sends the grid's key presses to eventFilter, which recognises the grid by its
    // entry in FRowGrids. Grids made with NewGrid alone get no keys.
    grid->installEventFilter(this);
    FRowGrids.append(grid);
    return grid;
}

void TfrmRefUserBase::ConnectButtons()
{
    // guarded turns an action into a slot that catches std::exception and passes it to
    // ZHandleException, so an exception never leaves the Qt signal dispatch.
    const auto guarded = [this](auto action) {
        return [this, action] {
            try {
                action();
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        };
    };
    connect(ToolButton_Add, &QToolButton::clicked, this, guarded([this] { ToolButton_AddClick(); }));
    connect(ToolButton_Edit, &QToolButton::clicked, this, guarded([this] { ToolButton_EditClick(); }));
    connect(ToolButton_View, &QToolButton::clicked, this, guarded([this] { ToolButton_ViewClick(); }));
    connect(ToolButton_Delete, &QToolButton::clicked, this, guarded([this] { ToolButton_DeleteClick(); }));
    connect(ToolButton_DeleteOn, &QToolButton::clicked, this, guarded([this] { ToolButton_DeleteOnClick(); }));
    connect(BitBtn_Ok, &QPushButton::clicked, this, guarded([this] { BitBtn_OkClick(); }));
    // Cancel is not wrapped because done catches the exceptions of ZCloseQuery itself.
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmRefUserBase::LoadRef(TZMode AMode, TZRefUser *AZRU)
{
    TfrmFormInfo::Load(AMode);
    // The result of the server date check is shown. FNowSDate, which is passed to the check, is
    // what the item editor receives at the end of the load.
    ZShowResult(ZCheckServerDate(FSession.AppServer, FNowSDate));
    ZSetHelpContext(this, AZRU->ZHelpContext());
    SetMode(AMode);
    FZRU = AZRU;
    // Each load starts with delete mode off and nothing applied, whatever the previous use of the
    // window left behind.
    FZDeleteOn = false;
    FApplied = false;
    ToolButton_DeleteOn->setChecked(false);
    // The old model is deleted before the new one is made, so each load leaves exactly one model.
    // The first time, DataSource_RU is null and the delete does nothing.
    delete DataSource_RU;
    DataSource_RU = new TDataSetTableModel(FZRU->ZCDS(), this);
    FItemEditor->SetNowSDate(FNowSDate);
}

TZTypeVisibleId TfrmRefUserBase::UserTypeVisibleId() const
{
    return FSession.UserInfo ? FSession.UserInfo->GetTypeVisibleId() : tvNone;
}

bool TfrmRefUserBase::IsActive(const QToolButton *AButton)
{
    return AButton->isEnabled() && ZIsToolButtonShown(AButton);
}

bool TfrmRefUserBase::TurnDeleteModeOn()
{
    const qint32 code = ZDeleteMode_On(FSession.AppServer);
    // Any code other than ZVmSr_Ok is a refusal. A refusal whose text is empty shows nothing.
    if (code != ZVmSr_Ok) {
        const QString text = ZDeleteModeRefusalText(code);
        if (!text.isEmpty())
            ZShowInfo(text);
        return false;
    }
    // The warning appears only when the server grants delete mode.
    ZShowInfo(QString(28, QLatin1Char(' '))
              + QStringLiteral("Внимание!\r\nПока включен режим удаления, другие "
                               "пользователи\r\nне смогут редактировать данные "
                               "пациентов!"));
    return true;
}

// This button only turns delete mode on. Once granted, the button is checked and disabled, so
// delete mode stays on for the rest of this load.
void TfrmRefUserBase::ToolButton_DeleteOnClick()
{
    if (!IsActive(ToolButton_DeleteOn))
        return;
    if (!TurnDeleteModeOn()) {
        // The click has already toggled the checkable button, so a refusal has to uncheck it
        // again.
        ToolButton_DeleteOn->setChecked(false);
        return;
    }
    FZDeleteOn = true;
    ToolButton_DeleteOn->setChecked(true);
    ToolButton_DeleteOn->setEnabled(false);
    // Delete is enabled here, and SetButtonStates then applies the derived window's own rules with
    // FZDeleteOn set.
    ToolButton_Delete->setEnabled(true);
    SetButtonStates();
}

// OK applies the pending changes before the window closes; a refused apply
// keeps the window open on the stored rows, nothing left to send again.
void TfrmRefUserBase::BitBtn_OkClick()
{
    // With no pending change, OK closes as Cancel, so the caller sees mrCancel.
    if (FZRU->ZCDS()->ChangeCount() == 0) {
        done(mrCancel);
        return;
    }
    // Only an editing window sends its changes. FApplied stops ZCloseQuery from cancelling updates
    // the server has just taken.
    if (IsEditing()) {
        if (!ApplyAndReload())
            return;
        FApplied = true;
    }
    done(mrOk);
}

void TfrmRefUserBase::done(int r)
{
    try {
        // ZCloseQuery runs before the base done, so the reference is detached and closed whatever
        // the result. An exception it throws is shown but does not keep the window open.
        ZCloseQuery(r);
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
    TfrmFormInfo::done(r);
}

// Unapplied changes are dropped, what the window holds of the server is
// let go, and the reference's datasets are closed.
void TfrmRefUserBase::ZCloseQuery(int AModalResult)
{
    if (!FZRU)
        return;
    // Clearing FZRU first means a second done, or an activation while the window closes, finds no
    // reference and does nothing.
    TZRefUser *ref = std::exchange(FZRU, nullptr);
    DetachRef(*ref);
    // Changes survive only when the window closed with OK after a successful apply. For example,
    // Cancel after edits in an editing window cancels them.
    if (IsEditing() && (AModalResult != mrOk || !FApplied))
        ref->ZCDS()->CancelUpdates();
    // The server is released after the models were detached and before the reference is closed.
    ReleaseServer();
    ref->Close();
}

void TfrmRefUserBase::ZTell(const TZResult &ANotes)
{
    ZShowResult(ANotes);
}

int TfrmRefUserBase::ZShowModal(QWidget *AFormToHide)
{
    // With a form to hide, the window runs through ZShowModalHidingParent; otherwise it is a plain
    // modal exec.
    return AFormToHide ? ZShowModalHidingParent(AFormToHide, this) : exec();
}

void TfrmRefUserBase::Activate()
{
    if (!FZRU)
        return;
    SetButtonStates();
    // The grid gets focus only when FZRUNoEmpty is set; otherwise OK is focused.
    if (FZRUNoEmpty)
        RowGrid()->setFocus();
    else
        BitBtn_Ok->setFocus();
    // Modified is cleared on every activation, so it shows only the changes made since the window
    // last became active.
    FZRU->Modified = false;
}

bool TfrmRefUserBase::event(QEvent *event)
{
    // Activation is handled only while ZIsLoad() holds.
    if (event->type() == QEvent::WindowActivate && ZIsLoad()) {
        try {
            Activate();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    }
    return TfrmFormInfo::event(event);
}

// The grid: Enter opens the row, Ctrl+Ins adds one and Ctrl+Del deletes it.
bool TfrmRefUserBase::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on grids registered by NewRowGrid are taken here; everything else goes to
    // the base filter.
    if (event->type() != QEvent::KeyPress || !FRowGrids.contains(watched))
        return TfrmFormInfo::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    QToolButton *button = nullptr;
    // Enter presses whatever EnterButton returns; a null result means the key is swallowed and
    // nothing happens.
    if (IsKey(key, Qt::Key_Return, Qt::NoModifier) || IsKey(key, Qt::Key_Enter, Qt::NoModifier))
        button = EnterButton();
    else if (IsKey(key, Qt::Key_Insert, Qt::ControlModifier))
        button = ToolButton_Add;
    else if (IsKey(key, Qt::Key_Delete, Qt::ControlModifier))
        button = ToolButton_Delete;
    else
        return TfrmFormInfo::eventFilter(watched, event);
    // A missing or disabled button does nothing, but the key is still consumed, so these keys
    // never reach the grid's own handling.
    if (button && button->isEnabled())
        button->click();
    return true;
}
