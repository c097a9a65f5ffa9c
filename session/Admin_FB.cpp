/*
 * Shows the administrator's list of users. The constructor adds the user dataset's fields if it
 * has none, with a calculated type column, and builds the grid, the action buttons and a sort box
 * in the frame's bottom bar. Load reopens the dataset, attaches the table model once, applies the
 * saved sort and updates the buttons. New, Edit, View and Delete each run inside Guarded, which
 * reports exceptions. New, Edit and View show the shared user editor through ShowEditor while this
 * form is disabled, then refresh the buttons and the focus. The dataset is closed when the form is
 * destroyed and when a close is accepted.
 */
#include "session/Admin_FB.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/User_FB.h"
#include "session/ZUserInfo.h"
#include "session/_DM_UI_FB.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Accounts whose UType is this value or higher are refused deletion.
constexpr qint32 UTypeAdmin = 30;

// Keeps the list's exit button, in the bottom bar, under "Новый" and as
// wide, whatever the window's size.
class TExitUnderNew : public QObject
{
public:
    // The filter is parented to the form, so it is deleted with the form. It watches only the New
    // button.
    explicit TExitUnderNew(TfrmAdmin *AForm) : QObject(AForm), FForm(AForm)
    {
        AForm->BitBtn_New->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Any move, resize or show of the New button places the exit button again. The filter
        // returns false, so the button still gets the event.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            Place();
        return false;
    }

private:
    void Place()
    {
        const QPushButton *newButton = FForm->BitBtn_New;
        QPushButton *exit = FForm->Root_BitBtn_Cancel();
        QWidget *panel = exit->parentWidget();
        // The exit button's x offset inside its panel is used as the inset on both sides of the
        // panel.
        const int inset = exit->x();
        const int left = newButton->mapTo(FForm, QPoint(0, 0)).x();
        exit->setFixedWidth(newButton->width());
        panel->setFixedWidth(inset + newButton->width() + inset);
        // This right margin puts the panel's left edge at the New button's left minus the inset.
        // For example, form width 740, left 600, inset 8 and button width 100 give a panel of 116
        // and a right margin of 740 - 592 - 116 = 32. A negative margin is clamped to 0.
        const int right = FForm->width() - (left - inset) - panel->width();
        FForm->Root_Panel_B()->layout()->setContentsMargins(0, 0, qMax(0, right), 0);
    }

    TfrmAdmin *FForm;
};

// Only std::exception is caught and handed to ZHandleException; any other exception passes
// through.
template <class F>
void Guarded(F action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

} // namespace

TfrmAdmin::TfrmAdmin(TZSession &ASession, TClientDataSet *users, TZUserInfo *currentUser, qint32 region,
                     TfrmUser *editor, std::function<QString(qint32)> typeCaption, QWidget *parent)
    : TZFRoot_(parent, QSize(740, 530)),
      FSession(ASession),
      FUsers(users),
      FCurrentUser(currentUser),
      FRegion(region),
      FEditor(editor)
{
    setWindowTitle(QStringLiteral("АДМИНИСТРАТОР"));
    setMinimumSize(740, 530);
    // Kept as a member so the way the editor is shown can be replaced; by default it is shown
    // modally.
    ShowEditor = [](TfrmUser *userEditor) { userEditor->ShowModal(); };

    // The grid shows the visible fields in field order: full name, login,
    // code, type.
    if (FUsers->FieldCount() == 0) {
        // The fields are added only when the dataset has none, so a dataset that already has
        // fields keeps them. This order gives the grid's columns. UType and USysOpt stay hidden,
        // and Z_UType is calculated.
        FUsers->AddField(QStringLiteral("UFIO"), ftString, 38)
            ->SetDisplayLabel(QStringLiteral("Фамилия, Имя, Отчество"));
        FUsers->AddField(QStringLiteral("UName"), ftString, 31)->SetDisplayLabel(QStringLiteral("Логин"));
        FUsers->AddField(QStringLiteral("CD"), ftSmallint)->SetDisplayLabel(QStringLiteral("ИД"));
        FUsers->AddField(QStringLiteral("UType"), ftSmallint)->SetVisible(false);
        FUsers->AddField(QStringLiteral("USysOpt"), ftInteger)->SetVisible(false);
        FUsers->AddField(QStringLiteral("Z_UType"), ftString, 24, fkCalculated)->SetDisplayLabel(QStringLiteral("Тип"));
    }
    // A closed account (its access disabled) says so after its type.
    FUsers->OnCalcFields = [typeCaption](TClientDataSet *dataSet) {
        // Without a caption function the calculated type stays unset.
        if (!typeCaption)
            return;
        const quint32 rights = quint32(dataSet->FieldByName(QStringLiteral("USysOpt"))->AsInteger());
        // The account counts as closed when bit soIsDisabled of USysOpt is set.
        const bool closed = (rights >> soIsDisabled) & 1u;
        // The text is a leading space, then the caption for UType, then ", закрыт" when the
        // account is closed.
        dataSet->FieldByName(QStringLiteral("Z_UType"))
            ->SetValue(QStringLiteral(" ") + typeCaption(dataSet->FieldByName(QStringLiteral("UType"))->AsInteger())
                       + (closed ? QStringLiteral(", закрыт") : QString()));
    };

    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(new QLabel(QStringLiteral("Список пользователей:"), ZClientArea()));
    auto *middle = new QHBoxLayout;
    DBGrid_Users = new TDBGrid(ZClientArea());
    DBGrid_Users->setSelectionBehavior(QAbstractItemView::SelectRows);
    middle->addWidget(DBGrid_Users, 1);
    auto *buttons = new QVBoxLayout;
    BitBtn_New = new QPushButton(QStringLiteral("Новый"), ZClientArea());
    BitBtn_Edit = new QPushButton(QStringLiteral("Правка"), ZClientArea());
    BitBtn_View = new QPushButton(QStringLiteral("Просмотр"), ZClientArea());
    BitBtn_Delete = new QPushButton(QStringLiteral("Удаление"), ZClientArea());
    for (QPushButton *button : {BitBtn_New, BitBtn_Edit, BitBtn_View, BitBtn_Delete}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    auto *sortPanel = new QWidget(Root_Panel_B());
    auto *sortLayout = new QHBoxLayout(sortPanel);
    sortLayout->setContentsMargins(4, 0, 4, 0);
    sortLayout->addWidget(new QLabel(QStringLiteral("Сортировка:"), sortPanel));
    ComboBox_Sort = new QComboBox(sortPanel);
    ComboBox_Sort->addItems({QStringLiteral("ФИО"), QStringLiteral("Логин"), QStringLiteral("ИД")});
    // No item is selected until SetZAdminSortTp picks one.
    ComboBox_Sort->setCurrentIndex(-1);
    sortLayout->addWidget(ComboBox_Sort);
    // The sort panel is put first in the bottom bar, but only when that bar's layout is a box
    // layout.
    if (auto *bar = qobject_cast<QBoxLayout *>(Root_Panel_B()->layout()))
        bar->insertWidget(0, sortPanel);
    Root_SpdBtn_RecInfo()->setVisible(false);
    new TExitUnderNew(this);

    connect(ComboBox_Sort, &QComboBox::activated, this, [this](int index) {
        // Maps the combo index to a sort type: 0 (ФИО) to 3, 1 (Логин) to 1, 2 (ИД) to 2.
        // SetZAdminSortTp maps it back through comboIndex.
        static const int sorts[] = {3, 1, 2};
        SetZAdminSortTp(sorts[index]);
    });
    connect(BitBtn_New, &QPushButton::clicked, this, [this] { Guarded([this] { ZNew(); }); });
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { Guarded([this] { ZEdit(mdEDIT); }); });
    connect(BitBtn_View, &QPushButton::clicked, this, [this] { Guarded([this] { ZEdit(mdVIEW); }); });
    connect(BitBtn_Delete, &QPushButton::clicked, this, [this] { Guarded([this] { ZDelete(); }); });
}

TfrmAdmin::~TfrmAdmin()
{
    FUsers->Close();
}

void TfrmAdmin::Load(TZMode)
{
    // Whatever mode is passed, the frame is always loaded in mdEDIT.
    TZFRoot_::Load(mdEDIT);
    // The frame's Cancel is the list's exit; there is nothing to confirm.
    Root_Panel_B_Ok()->hide();
    Root_BitBtn_Cancel()->setText(QStringLiteral("Выход"));
    // Closing and reopening rereads the users.
    FUsers->Close();
    FUsers->Open();
    // The model, the column widths and the alignment are set up only on the first Load; later
    // loads reuse them.
    if (!FModel) {
        FModel = new TDataSetTableModel(FUsers, this);
        DBGrid_Users->setModel(FModel);
        const int widths[] = {288, 114, 56, 124};
        for (int i = 0; i < 4; ++i)
            DBGrid_Users->setColumnWidth(i, widths[i]);
        DBGrid_Users->SetColumnAlignment(2, Qt::AlignCenter);
        DBGrid_Users->Loaded();
    }
    // A sort type of 0 means none has been chosen yet, so sorting by login (1) is used.
    if (FZAdminSortTp == 0)
        SetZAdminSortTp(1);
    else
        SetZAdminSortTp(FZAdminSortTp);
    // The type of a closed account is longer than the column was made for.
    const int type = 3;
    // The type column is widened to fit its contents, but it never becomes narrower than its
    // designed width.
    const int designed = DBGrid_Users->columnWidth(type);
    DBGrid_Users->resizeColumnToContents(type);
    DBGrid_Users->setColumnWidth(type, qMax(designed, DBGrid_Users->columnWidth(type)));
    FUsers->First();
    EnableButtons();
    SetZIsLoad(true);
}

void TfrmAdmin::SetZAdminSortTp(int sort)
{
    FZAdminSortTp = sort;
    // Sorts 0 and 2 both index by CD, 1 by UName and 3 by UFIO. The sort value is clamped to 0..3,
    // so 7 acts as 3 and -1 acts as 0.
    static const char *indexes[] = {"CD", "UName", "CD", "UFIO"};
    FUsers->SetIndexFieldNames(QString::fromLatin1(indexes[qBound(0, sort, 3)]));
    // Sort 0 clears the combo's selection; the other sorts select the item that maps back to them.
    static const int comboIndex[] = {-1, 1, 2, 0};
    ComboBox_Sort->setCurrentIndex(comboIndex[qBound(0, sort, 3)]);
}

void TfrmAdmin::EnableButtons()
{
    // An inactive dataset counts as having no rows.
    FZUsersCount = FUsers->Active() ? FUsers->RecordCount() : 0;
    const bool rows = FZUsersCount > 0;
    // New, Edit and Delete need mdEDIT. View needs only at least one row.
    BitBtn_New->setEnabled(Mode() == mdEDIT);
    BitBtn_Edit->setEnabled(Mode() == mdEDIT && rows);
    BitBtn_View->setEnabled(rows);
    BitBtn_Delete->setEnabled(Mode() == mdEDIT && rows);
}

void TfrmAdmin::FocusAfter()
{
    if (FUsers->Active() && !FUsers->IsEmpty())
        DBGrid_Users->setFocus();
    else
        Root_BitBtn_Cancel()->setFocus();
}

bool TfrmAdmin::MayOpen() const
{
    // With no current user, opening is always allowed. Otherwise the result of IsAccess for the
    // row's UType goes through ZShowResult, and ZShowResult's answer decides.
    return !FCurrentUser
           || ZShowResult(FCurrentUser->IsAccess(FUsers->FieldByName(QStringLiteral("UType"))->AsInteger()));
}

void TfrmAdmin::ZNew()
{
    // A region of zero or less stops adding a user before the editor is loaded.
    if (FRegion <= 0) {
        ZShowInfo(QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!\r\n"
                                 "Это должен сделать Администратор"));
        return;
    }
    // The form stays disabled while the editor is shown and is enabled again when ShowEditor
    // returns.
    setEnabled(false);
    FEditor->Load(mdADD);
    ShowEditor(FEditor);
    setEnabled(true);
    EnableButtons();
    FocusAfter();
}

void TfrmAdmin::ZEdit(TZMode mode)
{
    // Nothing happens on an empty list or when access to the selected row is refused.
    if (FUsers->IsEmpty() || !MayOpen())
        return;
    setEnabled(false);
    FEditor->Load(mode);
    ShowEditor(FEditor);
    setEnabled(true);
    EnableButtons();
    FocusAfter();
}

void TfrmAdmin::ZDelete()
{
    if (FUsers->IsEmpty() || !MayOpen())
        return;
    // The check uses the selected row's UType against UTypeAdmin.
    if (FUsers->FieldByName(QStringLiteral("UType"))->AsInteger() >= UTypeAdmin) {
        ZShowInfo(QStringLiteral("Пользователя \"администратор\" удалить нельзя"));
        return;
    }
    // Any answer other than IDYES cancels the deletion.
    if (ZConfirm(QStringLiteral("Вы абсолютно уверены, что данного пользователя надо удалить?")) != IDYES)
        return;
    QString text;
    // CD is cast to qint16 before it is passed to ZUser_Delete, which fills text with the server's
    // message.
    const qint32 code = ZUser_Delete(FSession, qint16(FUsers->FieldByName(QStringLiteral("CD"))->AsInteger()),
                                     FUsers->FieldByName(QStringLiteral("UName"))->AsString(), text);
    switch (code) {
    case ZVmSr_Ok:
        // The row is removed from the list only when the server reports success.
        FUsers->Delete();
        break;
    case ZUser_Busy:
        ZShowInfo(QStringLiteral("Ресурсы заняты другими пользователями"));
        break;
    case ZUser_Active:
        ZShowInfo(QStringLiteral("Нельзя удалить активного пользователя!"));
        break;
    default:
        // A refusal leaves the account in the list, as it stays on the server.
        ZShowError(ZVmSrErrorText(text, QStringLiteral("Непредвиденная ошибка при удалении пользователя!")));
        break;
    }
    // The buttons and focus are refreshed after any outcome, including the refusals.
    EnableButtons();
    FocusAfter();
}

void TfrmAdmin::keyPressEvent(QKeyEvent *event)
{
    // Enter in the grid opens the selected user, in view mode when the current user's DefaultEdit
    // is false. Other keys go to the frame.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == DBGrid_Users) {
        Guarded([this] { ZEdit(FCurrentUser && !FCurrentUser->DefaultEdit() ? mdVIEW : mdEDIT); });
        return;
    }
    TZFRoot_::keyPressEvent(event);
}

void TfrmAdmin::closeEvent(QCloseEvent *event)
{
    // The frame decides whether to close; the dataset is closed only when the close is accepted.
    TZFRoot_::closeEvent(event);
    if (event->isAccepted())
        FUsers->Close();
}
