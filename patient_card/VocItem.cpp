/*
 * Edits one node of a tree vocabulary in a modal dialog. Load takes the form mode from the
 * vocabulary (view unless the vocabulary is in edit mode) and fills the fields from the selected
 * node, or clears them for an add. TryOk checks the name and, except in view mode, writes the
 * fields back through ApplyEdit or ApplyAdd, marks the vocabulary as modified and closes with Ok.
 * The system-code field stays locked unless its check box is ticked, and NewCode validates it.
 */
#include "patient_card/VocItem.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/VocHost.h"
#include "platform/core/AnsiText.h"
#include "session/ZInputChecks.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// Blanks and control characters at the start go.
QByteArray TrimmedLeft(const QString &text)
{
    // Example: "  Abc " becomes "Abc ". Leading characters up to the space are dropped, and
    // trailing ones stay.
    qsizetype start = 0;
    while (start < text.size() && text.at(start) <= QLatin1Char(' '))
        ++start;
    return AnsiFromUnicode(text.mid(start));
}

void FocusAndSelect(QLineEdit *edit)
{
    edit->setFocus();
    edit->selectAll();
}
} // namespace

TfrmVocItem::TfrmVocItem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVocItem"));
    setWindowTitle(QStringLiteral("Пункт справочника"));
    setFixedSize(739, 130);

    auto *layout = new QGridLayout(this);
    FEdit_Text = new QLineEdit(this);
    FEdit_Text->setObjectName(QStringLiteral("Edit_Text"));
    FEdit_Text->setMaxLength(255);
    FEdit_ID = new QLineEdit(this);
    FEdit_ID->setObjectName(QStringLiteral("Edit_ID"));
    FEdit_CD = new QLineEdit(this);
    FEdit_CD->setObjectName(QStringLiteral("Edit_CD"));
    FEdit_CD->setAlignment(Qt::AlignRight);
    // Pasted text obeys the same rule as typed keys.
    FEdit_CD->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FEdit_CD));
    FCheckBox_CD = new QCheckBox(QStringLiteral("открыть редактирование (только в исключительных случаях):"), this);
    FCheckBox_CD->setObjectName(QStringLiteral("CheckBox_CD"));
    FButton_Ok = new QPushButton(QStringLiteral("Ok"), this);
    FButton_Ok->setObjectName(QStringLiteral("Button_Ok"));
    FButton_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    FButton_Cancel->setObjectName(QStringLiteral("Button_Cancel"));

    layout->addWidget(new QLabel(QStringLiteral("Название:"), this), 0, 0);
    layout->addWidget(FEdit_Text, 0, 1, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Идентификатор:"), this), 1, 0);
    layout->addWidget(FEdit_ID, 1, 1, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Системный код:"), this), 2, 0);
    layout->addWidget(FEdit_CD, 2, 1);
    layout->addWidget(FCheckBox_CD, 2, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {FButton_Ok, FButton_Cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons, 2, 3, 1, 2);

    TZEnterMovesFocus *enter =
        ZEnterMovesFocus(this, {.Refused = Qt::KeyboardModifiers(Qt::KeyboardModifierMask) & ~Qt::KeypadModifier});
    for (QWidget *control : {static_cast<QWidget *>(FEdit_Text), static_cast<QWidget *>(FEdit_ID),
                             static_cast<QWidget *>(FEdit_CD), static_cast<QWidget *>(FCheckBox_CD),
                             static_cast<QWidget *>(FButton_Ok), static_cast<QWidget *>(FButton_Cancel)}) {
        control->installEventFilter(this);
        enter->Watch(control);
    }

    connect(FButton_Ok, &QPushButton::clicked, this, &TfrmVocItem::TryOk);
    connect(FButton_Cancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    // Unticking the box restores the stored code and locks the field, so an abandoned edit leaves
    // no trace.
    connect(FCheckBox_CD, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked)
            FEdit_CD->setText(QString::number(FOldCD));
        FEdit_CD->setEnabled(checked);
    });
}

// ---- activation

TModalResult TfrmVocItem::ZActivate(TZVocTree &voc, TZVocMode)
{
    // Outside add mode, a vocabulary with no selected node returns mrNone and the dialog is never
    // shown.
    if (!Load(voc))
        return mrNone;
    return ShowModal();
}

TModalResult TfrmVocItem::ZActivateExt(TZVocTree &voc, quint32)
{
    // The activation word is ignored, and the vocabulary's own mode is used.
    return ZActivate(voc, voc.ZVocMode());
}

TModalResult TfrmVocItem::ShowModal()
{
    FModalResult = mrNone;
    return ZShowVocFormModal(*this, FModalResult);
}

void TfrmVocItem::SetZItem(TZVocNode *node)
{
    FZItem = node;
    const TZVocItemData *item = node ? node->Data() : nullptr;
    FEdit_Text->setText(item ? UnicodeFromAnsi(item->Text) : QString());
    FEdit_ID->setText(item ? UnicodeFromAnsi(item->ID) : QString());
    // FOldCD is the baseline that NewCode compares against, and the value the check box restores.
    // It is 0 when there is no node.
    FOldCD = item ? item->CD : 0;
    FEdit_CD->setText(item ? QString::number(FOldCD) : QString());
}

bool TfrmVocItem::Load(TZVocTree &voc)
{
    FZVoc = &voc;
    // Nodes change only while the vocabulary itself is being edited.
    FMode = voc.ZVocMode() == vmEdit ? voc.ZFormMode : fmView;
    if (FMode != fmAdd && !voc.Selected())
        return false;
    // A length of zero or less leaves the ID field at 32767, the line edit's default limit.
    FEdit_ID->setMaxLength(voc.ZLengthId() > 0 ? voc.ZLengthId() : 32767);
    switch (FMode) {
    case fmEdit:
        setWindowTitle(QStringLiteral("ДАННЫЕ УЗЛА (редактирование)"));
        break;
    case fmView:
        setWindowTitle(QStringLiteral("ДАННЫЕ УЗЛА (просмотр)"));
        break;
    case fmAdd:
        setWindowTitle(QStringLiteral("ДАННЫЕ УЗЛА (добавление)"));
        break;
    }
    SetZItem(FMode == fmAdd ? nullptr : voc.Selected());
    FEdit_Text->setEnabled(FMode != fmView);
    FEdit_ID->setEnabled(FMode != fmView);
    FCheckBox_CD->setChecked(false);
    FEdit_CD->setEnabled(false);
    // Only an edit can change the code. An add gets its code from GetNewVocItemCD.
    FCheckBox_CD->setEnabled(FMode == fmEdit);
    FZIsLoad = true;
    return true;
}

void TfrmVocItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FEdit_Text->setFocus();
}

void TfrmVocItem::hideEvent(QHideEvent *event)
{
    FZIsLoad = false;
    QDialog::hideEvent(event);
}

// ---- keys

bool TfrmVocItem::HandleFormKey(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Esc saves, like Ok. Ctrl+Z is the key that cancels.
    if (plain && event->key() == Qt::Key_Escape) {
        TryOk();
        return true;
    }
    if (ZIsCtrlLetterKey(event, Qt::Key_Z)) {
        CloseWith(mrCancel);
        return true;
    }
    return false;
}

bool TfrmVocItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (HandleFormKey(key))
        return true;
    if (watched == FEdit_CD && !key->text().isEmpty()) {
        const QChar ch = key->text().at(0);
        // Printable non-digits beep and are swallowed. Control characters such as Backspace still
        // reach the field.
        if (ch.unicode() >= 32 && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))) {
            ZBeepOnChar(ch);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVocItem::keyPressEvent(QKeyEvent *event)
{
    if (!HandleFormKey(event))
        QDialog::keyPressEvent(event);
}

// ---- closing

void TfrmVocItem::CloseWith(TModalResult result)
{
    FModalResult = result;
    done(result);
}

void TfrmVocItem::reject()
{
    CloseWith(mrCancel);
}

// Returns -1 after showing an error, 0 to keep the current code, or the new code. Examples:
// "70000" fails the range check, "0" or the old code returns 0, and a code another node already
// has returns -1.
qint32 TfrmVocItem::NewCode()
{
    const QString text = FEdit_CD->text().trimmed();
    if (!FCheckBox_CD->isChecked() || text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 code = text.toLongLong(&ok);
    // The code is stored as a quint16, so anything above 0xFFFF is refused.
    if (!ok || code < 0 || code > 0xFFFF) {
        ZShowError(QStringLiteral("Системный код должен быть числом от 1 до 65535!"));
        FocusAndSelect(FEdit_CD);
        return -1;
    }
    if (code == 0 || code == FOldCD)
        return 0;
    // Codes are what stored data refer to: two items never share one.
    if (FZVoc->GetNodeOfCd(qint32(code))) {
        ZShowError(QStringLiteral("Системный код %1 уже есть в справочнике!").arg(code));
        FocusAndSelect(FEdit_CD);
        return -1;
    }
    return qint32(code);
}

void TfrmVocItem::TryOk()
{
    try {
        // View mode only closes as Ok. Any failed check returns early and leaves the dialog open,
        // with the focus on the field at fault.
        if (FMode != fmView && FZVoc) {
            if (!ZCheckFilled(FEdit_Text, ZNotFilledText(QStringLiteral("Название"))))
                return;
            if (FMode == fmAdd) {
                ApplyAdd();
            } else {
                const qint32 code = NewCode();
                if (code < 0)
                    return;
                ApplyEdit(code);
            }
        }
        CloseWith(mrOk);
    } catch (const std::exception &e) {
        ZPassSessionEnd();
        ZShowError(ZExceptionMessage(e));
    }
}

void TfrmVocItem::ApplyEdit(qint32 code)
{
    TZVocItemData *item = FZItem->Data();
    FZVoc->ZModified = true;
    item->Text = TrimmedLeft(FEdit_Text->text());
    item->ID = TrimmedLeft(FEdit_ID->text());
    // The code is written only when NewCode returned a new one, and MakeQuickItems then runs again
    // for it.
    if (code > 0) {
        item->CD = quint16(code);
        FZVoc->MakeQuickItems();
    }
    FZVoc->SetNodeCaption(FZItem, FZVoc->GetNodeText(FZItem));
    // Redraws the images of the edited node and of its parent.
    FZVoc->SetImage(FZItem);
    if (TZVocNode *parent = FZItem->Parent())
        FZVoc->SetImage(parent);
}

void TfrmVocItem::ApplyAdd()
{
    auto *checked = dynamic_cast<TZCheckedVocTree *>(FZVoc);
    // A tree that is not a checked tree always appends the new node as the last child.
    const TZAddMode addMode = checked ? checked->ZAddMode : amLast;
    TZVocNode *selected = FZVoc->Selected();
    TZVocNode *parent = selected;
    int row = -1;
    // amPrev and amNext insert a sibling at the selected row or the row after it. Example: a
    // selected node at index 2 gives row 2 for amPrev and row 3 for amNext. Any other mode adds a
    // child of the selected node.
    if (selected && (addMode == amPrev || addMode == amNext)) {
        parent = selected->Parent();
        row = selected->Index() + (addMode == amNext ? 1 : 0);
    }
    const quint16 code = FZVoc->GetNewVocItemCD();
    TZVocNode *node =
        FZVoc->AddItem(parent, code, TrimmedLeft(FEdit_Text->text()), TrimmedLeft(FEdit_ID->text()), true);
    if (row >= 0)
        FZVoc->MoveNode(node, parent, row);
    // The parent's MI is cleared and its image redrawn. With no selection the node goes in at the
    // top level and there is no parent to update.
    if (parent) {
        parent->Data()->MI = false;
        FZVoc->SetImage(parent);
    }
    FZVoc->SetNodeCaption(node, FZVoc->GetNodeText(node));
    FZVoc->SetImage(node);
    FZVoc->MakeQuickItems();
    // Selects the new node and keeps it as FZItem, so the tree points at the node just added.
    FZVoc->SetSelected(node);
    FZVoc->ZModified = true;
    FZItem = node;
}
