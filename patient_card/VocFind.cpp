/*
 * A modal find dialog that serves one vocabulary tree at a time. ZActivate binds the tree and
 * loads its FindParams into the controls. Find, Find next or Enter write the controls back into
 * those params and close with mrOk; Cancel closes with mrCancel. FFindActiveControl remembers, for
 * each tree, the control that had focus, so it gets focus again on the next showing.
 */
#include "patient_card/VocFind.h"
#include "foundation/TZVocTree.h"
#include "patient_card/VocHost.h"
#include "platform/core/AnsiText.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmVocFind::TfrmVocFind(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVocFind"));
    setWindowTitle(QStringLiteral("ПОИСК"));
    setFixedSize(451, 220);

    auto *layout = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    FEdit_Text = new QLineEdit(this);
    FEdit_Text->setObjectName(QStringLiteral("Edit_Text"));
    label->setBuddy(FEdit_Text);
    FCheckBox_Case = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    FCheckBox_Case->setObjectName(QStringLiteral("CheckBox_Case"));

    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    auto *directionLayout = new QVBoxLayout(direction);
    FRadio_Up = new QRadioButton(QStringLiteral("Вверх"), direction);
    FRadio_Up->setObjectName(QStringLiteral("Radio_Up"));
    FRadio_Down = new QRadioButton(QStringLiteral("Вниз"), direction);
    FRadio_Down->setObjectName(QStringLiteral("Radio_Down"));
    directionLayout->addWidget(FRadio_Up);
    directionLayout->addWidget(FRadio_Down);

    auto *buttons = new QVBoxLayout;
    FButton_Find = new QPushButton(QStringLiteral("Искать"), this);
    FButton_Find->setObjectName(QStringLiteral("Button_Find"));
    FButton_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    FButton_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    FButton_FindNext = new QPushButton(QStringLiteral("Искать далее"), this);
    FButton_FindNext->setObjectName(QStringLiteral("Button_FindNext"));
    for (QPushButton *button : {FButton_Find, FButton_Cancel, FButton_FindNext}) {
        // Without auto-default, Enter in the text field goes only to returnPressed and is not also
        // taken as a button press.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    layout->addWidget(label, 0, 0);
    layout->addWidget(FEdit_Text, 0, 1);
    layout->addWidget(FCheckBox_Case, 1, 1);
    layout->addWidget(direction, 2, 1);
    // The buttons column spans all three rows at the right.
    layout->addLayout(buttons, 0, 2, 3, 1);

    FRadio_Down->setChecked(true);

    connect(FEdit_Text, &QLineEdit::returnPressed, this, [this] { CloseFound(false); });
    connect(FButton_Find, &QPushButton::clicked, this, [this] { CloseFound(false); });
    connect(FButton_FindNext, &QPushButton::clicked, this, [this] { CloseFound(true); });
    // Goes through the reject override, so FModalResult becomes mrCancel.
    connect(FButton_Cancel, &QPushButton::clicked, this, &TfrmVocFind::reject);
}

TModalResult TfrmVocFind::ZActivate(TZVocTree &voc, TZVocMode)
{
    SetZVoc(&voc);
    return ShowModal();
}

TModalResult TfrmVocFind::ZActivateExt(TZVocTree &voc, quint32)
{
    // The extra flag is ignored; it opens exactly as ZActivate does.
    return ZActivate(voc, vmNone);
}

void TfrmVocFind::SetZVoc(TZVocTree *voc)
{
    FZVoc = voc;
    if (!voc)
        return;
    FEdit_Text->clear();
    // Each binding starts as a plain search until Find next is pressed.
    FIsNextSearch = false;
    const TZFindParams &params = voc->FindParams;
    FEdit_Text->setText(UnicodeFromAnsi(params.Text));
    FCheckBox_Case->setChecked(params.IsCaseSensitive);
    (params.IsUpDirection ? FRadio_Up : FRadio_Down)->setChecked(true);
}

TModalResult TfrmVocFind::ShowModal()
{
    FModalResult = mrNone;
    // Reset so that a result left from an earlier showing is not returned.
    return ZShowVocFormModal(*this, FModalResult);
}

void TfrmVocFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The text is read again from the tree's params on every showing.
    if (FZVoc)
        FEdit_Text->setText(UnicodeFromAnsi(FZVoc->FindParams.Text));
    QWidget *focus = FZVoc ? FFindActiveControl.value(FZVoc) : nullptr;
    if (!focus)
        focus = FEdit_Text;
    focus->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        edit->selectAll();
}

void TfrmVocFind::CloseFound(bool isNextSearch)
{
    // Plain Find leaves the flag as SetZVoc set it, false, and Find next turns it on.
    if (isNextSearch)
        FIsNextSearch = true;
    const QString text = FEdit_Text->text().trimmed();
    // The trimmed text is written back, so the field shows exactly what goes into FindParams.
    FEdit_Text->setText(text);
    if (FZVoc) {
        FZVoc->FindParams.Load(AnsiFromUnicode(text), FIsNextSearch, FCheckBox_Case->isChecked(),
                               FRadio_Up->isChecked());
        // The widget focused at this moment, the text field or the button pressed, is remembered
        // for this tree.
        FFindActiveControl.insert(FZVoc, focusWidget());
    }
    FModalResult = mrOk;
    done(mrOk);
}

void TfrmVocFind::reject()
{
    FModalResult = mrCancel;
    QDialog::reject();
}
