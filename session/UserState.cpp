/*
 * Builds the window that lists the users connected to the server. The constructor lays out the
 * grid, the three action buttons and the sort radio buttons in the bottom bar. It then defines an
 * in-memory dataset of stored and calculated fields and shows it through TDataSetTableModel. Load
 * opens the form for viewing, fills the dataset from ZUsers_GetState through FillList and sorts by
 * login the first time. Closing one user or all users goes through CloseUsers: it confirms, asks
 * for a message, calls ZUser_Close, then reloads with ZRenew. The close buttons' state is
 * recomputed on every scroll and dataset change, and the actions check it again before running.
 */
#include "session/UserState.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataList.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEnterMovesFocus.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZData_User.h"
#include "session/_DM_UI_FB.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The SYSDBA user code: that account can never be closed singly and never counts toward enabling
// "Закрыть всех".
constexpr qint16 SysdbaUserCd = 1;
const QString CRLF = QStringLiteral("\r\n");

// Runs a button's action; what it raises goes to the exception handler.
template <class F>
void Guarded(F action)
{
    // Every button slot runs its action inside this, so an exception from an action is handed to
    // ZHandleException instead of propagating out of the Qt slot.
    try {
        action();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

// One visible grid column: dataset field name, header title, designed pixel width, alignment and
// bold flag.
struct TColumn
{
    const char *Field;
    const char *Title;
    int Width;
    Qt::Alignment Alignment;
    bool Bold;
};

// The order matches the order of the visible fields in CreateDataSet, because the constructor and
// LayOutColumns address grid columns by their index in this array.
const TColumn Columns[] = {
    {"UserName", "Логин", 146, Qt::AlignLeft, true},      {"UserCD", "ИД", 46, Qt::AlignHCenter, true},
    {"UserIndex", "Индекс", 62, Qt::AlignHCenter, true},  {"Z_StartTime", "Начало", 72, Qt::AlignHCenter, false},
    {"Z_TotalTime", "Прошло", 82, Qt::AlignRight, false}, {"Z_UserState", "Состояние", 112, Qt::AlignHCenter, false},
};

} // namespace

TfrmUserState::TfrmUserState(TZSession &ASession, QWidget *parent)
    : TZFRoot_(parent, QSize(710, 492)), FSession(ASession), FCDS_UserState(new TClientDataSet(this))
{
    setWindowTitle(QStringLiteral("АКТИВНОСТЬ ПОЛЬЗОВАТЕЛЕЙ"));
    // Public std::function, so the message prompt can be replaced; by default it is a modal text
    // dialog owned by this window.
    InputBox = [this](const QString &prompt, const QString &caption) {
        return QInputDialog::getText(this, caption, prompt);
    };

    auto *layout = new QVBoxLayout(ZClientArea());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Работающие пользователи:"), ZClientArea()));
    top->addStretch();
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    DBGrid_UserState = new TDBGrid(ZClientArea());
    ZEnterMovesFocus(this, {.Keep = {DBGrid_UserState}});
    middle->addWidget(DBGrid_UserState, 1);
    auto *group = new QGroupBox(ZClientArea());
    group->setFixedWidth(124);
    auto *groupLayout = new QVBoxLayout(group);
    SpeedButton_CloseUser = new QToolButton(group);
    SpeedButton_CloseUser->setText(QStringLiteral("Закрыть"));
    SpeedButton_CloseAll = new QToolButton(group);
    SpeedButton_CloseAll->setText(QStringLiteral("Закрыть всех"));
    BitBtn_Renew = new QPushButton(QStringLiteral("Обновить"), group);
    BitBtn_Renew->setAutoDefault(false);
    for (QWidget *button : {static_cast<QWidget *>(SpeedButton_CloseUser), static_cast<QWidget *>(SpeedButton_CloseAll),
                            static_cast<QWidget *>(BitBtn_Renew)}) {
        button->setFixedWidth(112);
        groupLayout->addWidget(button);
    }
    groupLayout->addStretch();
    middle->addWidget(group);
    layout->addLayout(middle, 1);

    // The sort choice sits in the bottom bar, under the grid.
    auto *sortPanel = new QWidget(Root_Panel_B());
    auto *sortLayout = new QHBoxLayout(sortPanel);
    sortLayout->setContentsMargins(4, 0, 4, 0);
    QFont font(QStringLiteral("Arial"), 10);
    auto *sortLabel = new QLabel(QStringLiteral("Сортировка:"), sortPanel);
    sortLabel->setFont(font);
    sortLayout->addWidget(sortLabel);
    RB_Login = new QRadioButton(QStringLiteral("Логин"), sortPanel);
    RB_ID = new QRadioButton(QStringLiteral("ИД"), sortPanel);
    RB_TotalTime = new QRadioButton(QStringLiteral("Прошло"), sortPanel);
    RB_UserState = new QRadioButton(QStringLiteral("Состояние"), sortPanel);
    // Each radio button maps to one sort type; the init-capture copies that value into its click
    // handler.
    const QList<QPair<QRadioButton *, TZUserStateSortTp>> sorts = {
        {RB_Login, usstLogin}, {RB_ID, usstId}, {RB_TotalTime, usstTotalTime}, {RB_UserState, usstUserState}};
    for (const auto &[button, sort] : sorts) {
        button->setFont(font);
        sortLayout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, sort = sort] { SetZUserStateSortTp(sort); });
    }
    // The sort panel goes first in the bottom bar only when that bar's layout is a box layout;
    // otherwise it stays an unplaced child of the bar.
    if (auto *bar = qobject_cast<QBoxLayout *>(Root_Panel_B()->layout()))
        bar->insertWidget(0, sortPanel);
    Root_SpdBtn_RecInfo()->setVisible(false);

    // The fields must exist before the model is attached and before the per-column settings below,
    // which go by column index.
    CreateDataSet();
    FModel = new TDataSetTableModel(FCDS_UserState, this);
    DBGrid_UserState->setModel(FModel);
    DBGrid_UserState->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        DBGrid_UserState->setColumnWidth(i, Columns[i].Width);
        DBGrid_UserState->SetColumnAlignment(i, Columns[i].Alignment | Qt::AlignVCenter);
        DBGrid_UserState->SetColumnBold(i, Columns[i].Bold);
    }
    DBGrid_UserState->Loaded();
    // The width after construction is the base against which LayOutColumns measures growth. While
    // it is still 0, LayOutColumns does nothing, which covers resize events fired during
    // construction.
    FCreateWidth = width();
    // A reload of the list forgets the widths: they are laid out again.
    DBGrid_UserState->SetColumnSetup([this] { LayOutColumns(); });

    connect(SpeedButton_CloseUser, &QToolButton::clicked, this, [this] { Guarded([this] { ZCloseUser(); }); });
    connect(SpeedButton_CloseAll, &QToolButton::clicked, this, [this] { Guarded([this] { ZCloseAll(); }); });
    connect(BitBtn_Renew, &QPushButton::clicked, this, [this] { Guarded([this] { ZRenew(); }); });
    connect(FCDS_UserState, &TClientDataSet::Scrolled, this, &TfrmUserState::UpdateCloseButton);
    connect(FCDS_UserState, &TClientDataSet::DataSetChanged, this, &TfrmUserState::UpdateCloseButton);
}

TfrmUserState::~TfrmUserState()
{
    FCDS_UserState->Close();
}

void TfrmUserState::CreateDataSet()
{
    // Closing and removing every field first lets CreateDataSet rebuild a dataset that already has
    // fields.
    FCDS_UserState->Close();
    FCDS_UserState->RemoveAllFields();
    Field_UserName = FCDS_UserState->AddField(QStringLiteral("UserName"), ftString, 30);
    Field_UserCD = FCDS_UserState->AddField(QStringLiteral("UserCD"), ftSmallint);
    // The server's index of a connection is a 32-bit number.
    Field_UserIndex = FCDS_UserState->AddField(QStringLiteral("UserIndex"), ftInteger);
    Field_ServerTime = FCDS_UserState->AddField(QStringLiteral("ServerTime"), ftDateTime);
    Field_StartTime = FCDS_UserState->AddField(QStringLiteral("StartTime"), ftDateTime);
    Field_TotalTime = FCDS_UserState->AddField(QStringLiteral("TotalTime"), ftDateTime);
    Field_TimerTime = FCDS_UserState->AddField(QStringLiteral("TimerTime"), ftDateTime);
    Field_UserState = FCDS_UserState->AddField(QStringLiteral("UserState"), ftSmallint);
    Field_IsUsing = FCDS_UserState->AddField(QStringLiteral("IsUsing"), ftBoolean);
    Field_IsClose = FCDS_UserState->AddField(QStringLiteral("IsClose"), ftBoolean);
    Field_Z_StartTime = FCDS_UserState->AddField(QStringLiteral("Z_StartTime"), ftString, 10, fkCalculated);
    Field_Z_TotalTime = FCDS_UserState->AddField(QStringLiteral("Z_TotalTime"), ftString, 20, fkCalculated);
    Field_Z_UserState = FCDS_UserState->AddField(QStringLiteral("Z_UserState"), ftString, 16, fkCalculated);
    // The raw times, the state code and the flags stay hidden; the grid shows their calculated
    // text forms instead.
    for (TField *hidden : {Field_ServerTime, Field_StartTime, Field_TotalTime, Field_TimerTime, Field_UserState,
                           Field_IsUsing, Field_IsClose})
        hidden->SetVisible(false);
    for (const TColumn &column : Columns)
        FCDS_UserState->FieldByName(QString::fromLatin1(column.Field))
            ->SetDisplayLabel(QString::fromUtf8(column.Title));
    // The dataset calls this for each record, so the calculated columns are rebuilt whenever
    // records are read.
    FCDS_UserState->OnCalcFields = [this](TClientDataSet *dataSet) { CalcFields(dataSet); };
}

void TfrmUserState::CalcFields(TClientDataSet *)
{
    const QDateTime empty = ZOleToDateTime(0);
    // Each calculated field is set only when its source fields are non-null. Z_TotalTime needs
    // both the start time and the server time, so a row that has a start but no server time shows
    // a start and no elapsed time.
    if (!Field_StartTime->IsNull())
        Field_Z_StartTime->SetValue(ZTimeToText(ZOleToDateTime(Field_StartTime->Value().toDouble()), empty));
    if (!Field_StartTime->IsNull() && !Field_ServerTime->IsNull())
        Field_Z_TotalTime->SetValue(ZDurationToHMS(ZOleToDateTime(Field_StartTime->Value().toDouble()),
                                                   ZOleToDateTime(Field_ServerTime->Value().toDouble())));
    if (!Field_UserState->IsNull())
        Field_Z_UserState->SetValue(ZUserStateText(qint16(Field_UserState->AsInteger())));
}

void TfrmUserState::Load()
{
    // View mode with OK hidden and Cancel renamed "Выход": the window only shows the list and can
    // only be left.
    TZFRoot_::Load(mdVIEW);
    Root_BitBtn_Ok()->setVisible(false);
    Root_BitBtn_Cancel()->setText(QStringLiteral("Выход"));
    FillList();
    SetZIsLoad(true);
    // The login sort is applied only while no sort has ever been chosen, so a later Load keeps the
    // user's choice.
    if (FZUserStateSortTp == usstNone) {
        RB_Login->setChecked(true);
        SetZUserStateSortTp(usstLogin);
    }
}

void TfrmUserState::SetZUserStateSortTp(TZUserStateSortTp sort)
{
    FZUserStateSortTp = sort;
    switch (sort) {
    case usstNone:
        // An empty index name list leaves the records in the order they were appended.
        FCDS_UserState->SetIndexFieldNames(QString());
        break;
    case usstLogin:
        FCDS_UserState->SetIndexFieldNames(QStringLiteral("UserName"));
        break;
    case usstId:
        FCDS_UserState->SetIndexFieldNames(QStringLiteral("UserCd"));
        break;
    case usstTotalTime:
        FCDS_UserState->SetIndexFieldNames(QStringLiteral("TotalTime"));
        break;
    case usstUserState:
        FCDS_UserState->SetIndexFieldNames(QStringLiteral("UserState"));
        break;
    }
}

void TfrmUserState::FillList()
{
    TZDataList list(ZDataClass<TZData_User_Ext>());
    qint32 code = ZVmSr_Ok;
    QString errorText;
    // The current index is read before the dataset is closed and recreated, and it is set again
    // right after, so the chosen sort survives a reload.
    const QString index = FCDS_UserState->IndexFieldNames();
    bool created = false;
    try {
        QString text;
        // A non-OK code does not stop the fill: whatever list came back is still shown, and the
        // error text is kept for display only after the controls are enabled again.
        code = ZUsers_GetState(FSession, list, text);
        if (code != ZVmSr_Ok)
            errorText = ZVmSrErrorText(text, QStringLiteral("Необработанная ошибка на сервере!"));
        // Controls stay disabled while the records are appended. They are enabled again further
        // down only when the dataset was recreated or is still open.
        ZDisableControlsFully(FCDS_UserState);
        FCDS_UserState->Close();
        FCDS_UserState->CreateDataSet();
        FCDS_UserState->SetIndexFieldNames(index);
        created = true;
        FIsCloseAll = false;
        for (qsizetype i = 0; i < list.Count(); ++i) {
            const auto *user = static_cast<const TZData_User_Ext *>(list.Items(i));
            FCDS_UserState->Append();
            Field_UserName->SetValue(user->UserName());
            Field_UserCD->SetAsInteger(user->UserCd());
            Field_UserIndex->SetAsInteger(user->UserIndex());
            Field_ServerTime->SetValue(user->ServerTime());
            Field_StartTime->SetValue(user->StartTime());
            // TotalTime is stored as server time minus start time, so sorting by usstTotalTime
            // orders rows by elapsed time on the server's clock rather than by start time.
            Field_TotalTime->SetValue(user->ServerTime() - user->StartTime());
            Field_TimerTime->SetValue(user->TimerTime());
            Field_UserState->SetAsInteger(user->GetUserState());
            Field_IsUsing->SetValue(user->IsUsing());
            Field_IsClose->SetValue(user->IsClose());
            FCDS_UserState->Post();
            // One active user other than SYSDBA is enough to enable "Закрыть всех"; a list that
            // holds only the SYSDBA account leaves it disabled.
            if (user->UserCd() != SysdbaUserCd && user->GetUserState() == usActive)
                FIsCloseAll = true;
        }
    } catch (const std::exception &) {
        // A throw from ZUsers_GetState leaves code at ZVmSr_Ok, so apart from what ZPassSessionEnd
        // does, no error is shown for it.
        ZPassSessionEnd();
        // A list that cannot be read stays empty or partly filled.
    }
    SpeedButton_CloseAll->setEnabled(FIsCloseAll);
    // created is false when the throw came before CreateDataSet; then the controls are re-enabled
    // only if the dataset is still open.
    if (created || FCDS_UserState->Active()) {
        FCDS_UserState->First();
        // An empty list disables the grid, which also keeps UpdateCloseButton from acting on a
        // missing record.
        DBGrid_UserState->setEnabled(FCDS_UserState->RecordCount() > 0);
        ZEnableControlsFully(FCDS_UserState);
    }
    UpdateCloseButton();
    if (code != ZVmSr_Ok)
        ZShowError(errorText);
}

void TfrmUserState::UpdateCloseButton()
{
    // Enabled only on a real current record that belongs to an active user other than SYSDBA. This
    // runs after each scroll, each dataset change and each FillList.
    SpeedButton_CloseUser->setEnabled(FCDS_UserState->Active() && !FCDS_UserState->IsEmpty()
                                      && Field_UserCD->AsInteger() != SysdbaUserCd
                                      && Field_UserState->AsInteger() == usActive);
}

void TfrmUserState::CloseUsers(qint32 userIndex, const QString &question, const QString &prompt)
{
    // Declining sends nothing to the server and does not reload the list.
    if (ZConfirm(question) != IDYES)
        return;
    const QString message = InputBox(prompt, QStringLiteral("Сообщение"));
    QString text;
    // A server error is shown, but the list is reloaded in both cases, so the grid reflects
    // whatever the server actually did.
    if (ZUser_Close(FSession.AppServer, userIndex, message, text) != ZVmSr_Ok)
        ZShowError(ZVmSrErrorText(text, QStringLiteral("Необработанная ошибка на сервере!")));
    ZRenew();
}

void TfrmUserState::ZCloseUser()
{
    // Public and reachable without a click, so the button's state is checked again here.
    if (!SpeedButton_CloseUser->isEnabled())
        return;
    // The server's connection index of the current row identifies the user to close, not the
    // UserCD.
    CloseUsers(Field_UserIndex->AsInteger(),
               QStringLiteral("Вы уверены, что пользователя ") + CRLF + Field_UserName->AsString()
                   + QStringLiteral(" надо закрыть?"),
               QStringLiteral("Введите сообщение для пользователя"));
}

void TfrmUserState::ZCloseAll()
{
    if (!SpeedButton_CloseAll->isEnabled())
        return;
    // -1 stands in for a single connection index when every user is to be closed.
    CloseUsers(-1,
               QStringLiteral("Вы уверены, что всех пользователей (кроме SYSDBA) ") + CRLF
                   + QStringLiteral(" надо закрыть?"),
               QStringLiteral("Введите сообщение для пользователей"));
}

void TfrmUserState::ZRenew()
{
    // The dataset is closed before FillList, which recreates it; FillList reads the index names
    // from the closed dataset and keeps them.
    ZDisableControlsFully(FCDS_UserState);
    FCDS_UserState->Close();
    FillList();
}

bool TfrmUserState::ZCanClose()
{
    if (!TZFRoot_::ZCanClose())
        return false;
    // The dataset is released only after the base form has agreed to close.
    FCDS_UserState->Close();
    return true;
}

void TfrmUserState::keyPressEvent(QKeyEvent *event)
{
    // Escape ends the window with mrOk and is not passed on to the base form.
    if (event->key() == Qt::Key_Escape) {
        SetModalResult(mrOk);
        return;
    }
    TZFRoot_::keyPressEvent(event);
}

void TfrmUserState::resizeEvent(QResizeEvent *event)
{
    TZFRoot_::resizeEvent(event);
    LayOutColumns();
}

// The login column takes the window's growth over its first width, the
// others their designed widths, and the last one fills the grid.
void TfrmUserState::LayOutColumns()
{
    if (!DBGrid_UserState || FCreateWidth == 0)
        return;
    // Example: built at 710 px and now 810 px wide, the login column becomes 146 + 100 = 246; at
    // any width below 710 it stays at 146.
    DBGrid_UserState->setColumnWidth(0, Columns[0].Width + qMax(0, width() - FCreateWidth));
    for (int i = 1; i < int(std::size(Columns)); ++i)
        DBGrid_UserState->setColumnWidth(i, Columns[i].Width);
    // Runs after the fixed widths are set, so stretching the last column to fill the grid works
    // from those widths.
    DBGrid_UserState->ZSetFullColWidth_Last(false);
}
