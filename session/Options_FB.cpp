/*
 * Edits the logged-in user's own options. Load fills the controls from TZUserInfo. The "Ок" path
 * through done reads them back with TakeNewValues and saves through ZUserOpt_Save only when
 * IsChanged finds a difference. On success, ApplySaved writes the values into TZUserInfo and fires
 * the change callbacks. The password never passes through TZUserInfo: it comes from the shared
 * TfrmNewPW into Edit_UPassword and is sent with the save, and ZChangeOwnPassword reuses the same
 * save for a password alone.
 */
#include "session/Options_FB.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "platform/core/Controls.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/NewWP.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include "session/ZSecrets.h"
#include "session/ZUserInfo.h"
#include "session/ZUserOptService.h"
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The code stored with the selected item, or -1 when nothing is selected or the item carries no
// code.
qint16 SelectedCode(const TZComboBox *combo)
{
    const std::optional<qint32> code = combo->ZItemObject();
    return code ? qint16(*code) : qint16(-1);
}

void SelectCode(TZComboBox *combo, qint32 code)
{
    combo->setCurrentIndex(combo->ZIndexOfObject(code));
}

} // namespace

TfrmOptions::TfrmOptions(TZUserInfo *userInfo, TZSession &ASession, TfrmNewPW *newPW, QWidget *parent)
    : QDialog(parent), FUserInfo(userInfo), FSession(ASession), FNewPW(newPW)
{
    setWindowTitle(QStringLiteral("НАСТРОЙКА"));
    ZEnterMovesFocus(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(418, 363);
    auto *layout = new QGridLayout(this);
    Edit_UFIO = new QLineEdit(this);
    Edit_UFIO->setMaxLength(64);
    Edit_UName = new QLineEdit(this);
    Edit_UName->setMaxLength(64);
    ZComboBox_URegion = new TZComboBox(this);
    CheckBox_UVisibleCodes = new QCheckBox(this);
    ZComboBox_UDefaultMode = new TZComboBox(this);
    // Each item carries the code that is saved as UDefaultMode: "Просмотр" is 2, "Правка" is 1.
    ZComboBox_UDefaultMode->AddItem(QStringLiteral("Просмотр"), 2);
    ZComboBox_UDefaultMode->AddItem(QStringLiteral("Правка"), 1);
    CheckBox_URootControlsVisible = new QCheckBox(this);
    CheckBox_UFullScreenRK = new QCheckBox(this);
    BitBtn_Password = new QPushButton(QStringLiteral("8. Пароль:"), this);
    Panel_Password = new QWidget(this);
    auto *passwordLayout = new QHBoxLayout(Panel_Password);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    Edit_UPassword = new QLineEdit(Panel_Password);
    Edit_UPassword->setMaxLength(TfrmNewPW::MaxPasswordLength);
    Edit_UPassword->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(Edit_UPassword);

    const QList<QPair<QString, QWidget *>> rows = {
        {QStringLiteral("1. Фамилия, Имя, Отчество:"), Edit_UFIO},
        {QStringLiteral("2. Имя пользователя (логин):"), Edit_UName},
        {QStringLiteral("3. Регион:"), ZComboBox_URegion},
        {QStringLiteral("4. Показывать коды:"), CheckBox_UVisibleCodes},
        {QStringLiteral("5. Режим клавишы \"Enter\":"), ZComboBox_UDefaultMode},
        {QStringLiteral("6. Показывать клавиши Ok и Отмена в РК пациента:"), CheckBox_URootControlsVisible},
        {QStringLiteral("7. Открывать окна РК пациента во весь экран:"), CheckBox_UFullScreenRK},
    };
    int row = 0;
    for (const auto &[caption, control] : rows) {
        layout->addWidget(new QLabel(caption, this), row, 0);
        layout->addWidget(control, row++, 1);
    }
    layout->addWidget(BitBtn_Password, row, 0);
    layout->addWidget(Panel_Password, row++, 1);
    BitBtn_Ok = new QPushButton(QStringLiteral("Ок"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *button : {BitBtn_Password, BitBtn_Ok, BitBtn_Cancel})
        button->setAutoDefault(false);
    layout->addWidget(BitBtn_Ok, row, 0);
    layout->addWidget(BitBtn_Cancel, row, 1);

    connect(BitBtn_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The shared dialog's confirmed password lands in Edit_UPassword, which it makes visible; a
    // cancelled dialog leaves the edit as it was.
    connect(BitBtn_Password, &QPushButton::clicked, this, [this] {
        // Without a new-password dialog, the button does nothing.
        if (!FNewPW)
            return;
        FNewPW->Load(Edit_UPassword);
        FNewPW->exec();
        focusNextChild();
    });
}

void TfrmOptions::Load()
{
    // Every direct child widget is enabled first, so the switches below start from a known state
    // on each Load.
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            widget->setEnabled(true);
    // Full name and login are shown but cannot be edited here.
    Edit_UFIO->setEnabled(false);
    Edit_UName->setEnabled(false);
    // With the panel disabled, the password edit cannot be typed into; it is filled only by the
    // new-password dialog and stays hidden until then.
    Panel_Password->setEnabled(false);
    Edit_UPassword->setEnabled(true);
    Edit_UPassword->setVisible(false);
    // The Enter mode can be chosen only by users of type 10 or 30.
    ZComboBox_UDefaultMode->setEnabled(FUserInfo->UType == 10 || FUserInfo->UType == 30);

    Edit_UFIO->setText(FUserInfo->UFIO);
    Edit_UName->setText(FUserInfo->UName);
    SelectCode(ZComboBox_URegion, FUserInfo->URegion);
    SelectCode(ZComboBox_UDefaultMode, FUserInfo->UDefaultMode);
    CheckBox_UVisibleCodes->setChecked(FUserInfo->UVisibleCodes());
    CheckBox_URootControlsVisible->setChecked(FUserInfo->URootControlsVisible());
    CheckBox_UFullScreenRK->setChecked(FUserInfo->UFullScreenRK());
    // A password from an earlier run must not count as a change in IsChanged.
    Edit_UPassword->clear();
}

void TfrmOptions::TakeNewValues()
{
    FNewURegion = SelectedCode(ZComboBox_URegion);
    FNewUDefaultMode = SelectedCode(ZComboBox_UDefaultMode);
    FNewUVisibleCodes = CheckBox_UVisibleCodes->isChecked();
    FNewURootControlsVisible = CheckBox_URootControlsVisible->isChecked();
    FNewUFullScreenRK = CheckBox_UFullScreenRK->isChecked();
    // The flags are packed into one bit set, and the buttons bit is stored inverted. E.g. codes
    // shown, buttons shown, full screen on gives (1 << uoVisibleCodes) | (1 << uoFullScreenRK);
    // hiding the buttons adds 1 << uoRootControlsVisible.
    FNewUUserOpt = 0;
    if (FNewUVisibleCodes)
        FNewUUserOpt |= 1 << uoVisibleCodes;
    if (!FNewURootControlsVisible)
        FNewUUserOpt |= 1 << uoRootControlsVisible;
    if (FNewUFullScreenRK)
        FNewUUserOpt |= 1 << uoFullScreenRK;
}

bool TfrmOptions::IsChanged() const
{
    // A typed new password alone counts as a change, so the options are saved together with it.
    return FNewURegion != FUserInfo->URegion || FNewUVisibleCodes != FUserInfo->UVisibleCodes()
           || FNewUDefaultMode != FUserInfo->UDefaultMode
           || FNewURootControlsVisible != FUserInfo->URootControlsVisible()
           || FNewUFullScreenRK != FUserInfo->UFullScreenRK() || !Edit_UPassword->text().isEmpty();
}

void TfrmOptions::done(int result)
{
    // Only an accepted close saves; an error in reading or saving is reported through
    // ZHandleException, and the dialog still closes.
    if (result == QDialog::Accepted) {
        try {
            TakeNewValues();
            if (IsChanged())
                Save();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    }
    // The new password is not kept once the dialog closes.
    Edit_UPassword->clear();
    QDialog::done(result);
}

void TfrmOptions::Save()
{
    TClientDataSet *options = FUserInfo->CDS_UserOpt();
    // The options dataset is closed when Save leaves, whether the save succeeded, failed or threw.
    const auto close = ZFinally([options] { options->Close(); });
    // ZUserOpt_Save is given a function that builds the encrypted change set of the edited first
    // record, plus the typed password (empty when none was chosen).
    const bool saved = ZShowResult(ZUserOpt_Save(
        FSession,
        [&] {
            options->Open();
            options->First();
            options->Edit();
            options->FieldByName(QStringLiteral("URegion"))->SetAsInteger(FNewURegion);
            options->FieldByName(QStringLiteral("UDefaultMode"))->SetAsInteger(FNewUDefaultMode);
            options->FieldByName(QStringLiteral("UUserOpt"))->SetAsInteger(FNewUUserOpt);
            options->Post();
            return ZGetEncryptedDelta_CDS(static_cast<TZClientDataSet *>(options));
        },
        Edit_UPassword->text()));
    // The running client changes only when ZShowResult reports that the server save worked.
    if (saved)
        ApplySaved();
}

bool ZChangeOwnPassword(const TZSession &ASession, QString &ANewPassword)
{
    // A local dialog with no receiving edit, so the password stays inside it and is read back
    // through Password().
    TfrmNewPW newPW;
    newPW.Load(nullptr);
    if (newPW.exec() != QDialog::Accepted || newPW.Password().isEmpty())
        return false;
    // An empty change-set function saves the password and no options.
    if (!ZShowResult(ZUserOpt_Save(ASession, {}, newPW.Password())))
        return false;
    ANewPassword = newPW.Password();
    ZShowInfo(QStringLiteral("Пароль изменен."));
    return true;
}

void TfrmOptions::ApplySaved()
{
    // Both differences are taken before TZUserInfo is overwritten; after SetUUserOpt they would
    // compare the new value with itself and the callbacks would never fire.
    const bool codesChanged = FNewUVisibleCodes != FUserInfo->UVisibleCodes();
    const bool buttonsChanged = FNewURootControlsVisible != FUserInfo->URootControlsVisible();
    FUserInfo->URegion = FNewURegion;
    FUserInfo->UDefaultMode = FNewUDefaultMode;
    FUserInfo->SetUUserOpt(FNewUUserOpt);
    // Each callback runs only when it is set and its option really changed.
    if (codesChanged && OnVisibleCodesChanged)
        OnVisibleCodesChanged();
    if (buttonsChanged && OnRootControlsVisibleChanged)
        OnRootControlsVisibleChanged(FNewURootControlsVisible);
}

void TfrmOptions::keyPressEvent(QKeyEvent *event)
{
    // While a combo box's list is open, Esc and Ctrl+Del go to the list and not to the dialog.
    const QComboBox *combo = qobject_cast<QComboBox *>(focusWidget());
    const bool listOpen = combo && combo->view() && combo->view()->isVisible();
    if (!listOpen && event->key() == Qt::Key_Escape) {
        // Esc keeps the changes: the dialog closes as with "Ок".
        accept();
        return;
    }
    if (!listOpen && focusWidget() && event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        ZClearControl(focusWidget());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts on "Отмена".
    BitBtn_Cancel->setFocus();
}
