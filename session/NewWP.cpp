/*
 * Collects a new password typed twice and checks it on "Ок". ZOk accepts only when both edits are
 * filled and equal; it then stores the password, copies it into the receiving edit set by Load (if
 * there is one) and clears both edits. Load must come before each use, so that the password and
 * receiver of an earlier run are dropped.
 */
#include "session/NewWP.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmNewPW::TfrmNewPW(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ВВЕДИТЕ ПАРОЛЬ"));
    auto *layout = new QGridLayout(this);
    Edit_Password = new QLineEdit(this);
    Edit_Confirm = new QLineEdit(this);
    for (QLineEdit *edit : {Edit_Password, Edit_Confirm}) {
        edit->setMaxLength(MaxPasswordLength);
        edit->setEchoMode(QLineEdit::Password);
    }
    layout->addWidget(new QLabel(QStringLiteral("Пароль:"), this), 0, 0);
    layout->addWidget(Edit_Password, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Подтверждение пароля:"), this), 1, 0);
    layout->addWidget(Edit_Confirm, 1, 1);
    BitBtn_Ok = new QPushButton(QStringLiteral("Ок"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Neither button takes Enter as the dialog default; Enter is routed only through
    // ZEnterMovesFocus below.
    BitBtn_Ok->setAutoDefault(false);
    BitBtn_Cancel->setAutoDefault(false);
    layout->addWidget(BitBtn_Ok, 2, 0);
    layout->addWidget(BitBtn_Cancel, 2, 1);
    // Enter on "Ок" presses it.
    ZEnterMovesFocus(this, {.Actions = {{BitBtn_Ok, [this] { BitBtn_Ok->click(); }}}});
    // accept runs only after ZOk passes, so a failed check leaves the dialog open with focus on
    // the edit to correct.
    connect(BitBtn_Ok, &QPushButton::clicked, this, [this] {
        if (ZOk())
            accept();
    });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewPW::Load(QLineEdit *AReceiveEdit)
{
    // nullptr as receiver keeps the confirmed password only in Password(), so no other window
    // shows it.
    ReceiveEdit = AReceiveEdit;
    FPassword.clear();
    Edit_Password->clear();
    Edit_Confirm->clear();
}

bool TfrmNewPW::ZOk()
{
    QString error;
    // The checks run in the order empty password, empty confirmation, mismatch, and the focus
    // follows the first one that fails. E.g. "abc" against "abd": both are filled, so both are
    // cleared and typing restarts in the password.
    if (Edit_Password->text().isEmpty())
        error = QStringLiteral("Не введен пароль!");
    else if (Edit_Confirm->text().isEmpty())
        error = QStringLiteral("Не введено подтверждение пароля!");
    else if (Edit_Password->text() != Edit_Confirm->text())
        error = QStringLiteral("Пароль не совпадает с подверждением пароля!");
    if (!error.isEmpty()) {
        ZShowError(error);
        if (Edit_Password->text().isEmpty())
            Edit_Password->setFocus();
        else if (Edit_Confirm->text().isEmpty())
            Edit_Confirm->setFocus();
        else {
            Edit_Password->clear();
            Edit_Confirm->clear();
            Edit_Password->setFocus();
        }
        return false;
    }
    FPassword = Edit_Password->text();
    if (ReceiveEdit) {
        ReceiveEdit->setText(FPassword);
        ReceiveEdit->setVisible(true);
    }
    // The edits are emptied so the typed text does not stay in the dialog between uses; FPassword
    // keeps the value.
    Edit_Password->clear();
    Edit_Confirm->clear();
    return true;
}

void TfrmNewPW::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Del empties the focused control through ZClearControl instead of passing the key on.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        ZClearControl(focusWidget());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmNewPW::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit_Password->setFocus();
}
