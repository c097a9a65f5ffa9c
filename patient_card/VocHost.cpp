/*
 * Hosts the tree vocabularies as a modal window: the constructor builds one view per hosted entry
 * and places it on the vocabulary panel, and ZActivate or ZActivateExt loads one view and shows
 * the window modally. Load hides the other views, sets the mode, and decides which bottom controls
 * an activation word enables. The typed keys, the buttons, a double click and the popup commands
 * all end in CloseWith, which stores the result that ShowModal returns. An untyped close ends as
 * Ok or as Cancel, depending on the mode. Every handler that can throw runs through Guarded.
 */
#include "patient_card/VocHost.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZPopupMenuForVoc.h"
#include "foundation/TZVocItemData.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/AnsiText.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

// ---- modal showing

namespace {
// A function-local static, built on first use. It stays empty until ZSetVocFormDriver installs a
// driver.
TZVocFormDriver &FormDriver()
{
    static TZVocFormDriver driver;
    return driver;
}

const char *const NoKeyHandlerProperty = "ZNoVocKeyHandler";

QPushButton *NewButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter belongs to the vocabulary, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void ShowEnabled(QWidget *control, bool visible, bool enabled)
{
    control->setVisible(visible);
    control->setEnabled(enabled);
}

// A hosted vocabulary whose model keeps the user reference it shows.
class TZRefVocabulary : public TZVocabulary
{
public:
    explicit TZRefVocabulary(QWidget *parent) : TZVocabulary(parent, std::make_unique<TZVoc_RU_ZRef>()) {}
};
} // namespace

TZVocFormDriver ZSetVocFormDriver(TZVocFormDriver driver)
{
    // std::exchange stores the new driver and hands back the old one. Installing an empty function
    // brings back the plain exec loop.
    return std::exchange(FormDriver(), std::move(driver));
}

// result is a reference, normally to the form's FModalResult, so it is read after the form has
// closed. Example: the driver clicks Ok, TypedOk calls CloseWith(mrOk), and the function returns
// mrOk.
TModalResult ZShowVocFormModal(QDialog &form, const TModalResult &result)
{
    if (const TZVocFormDriver driver = FormDriver()) {
        form.show();
        driver(form);
        // Hides the form when the driver left it open, so the next showing starts from a hidden
        // form.
        if (form.isVisible())
            form.hide();
        return result;
    }
    form.exec();
    return result;
}

// ---- the host

TfrmVocHost::TfrmVocHost(QWidget *parent, int clientWidth, const QList<TZHostedVocInfo> &hosted) : QDialog(parent)
{
    // Load replaces this title with the name of the vocabulary it shows.
    setWindowTitle(QStringLiteral("СПРАВОЧНИК ОБЪЕКТОВ"));
    QFont boldFont = font();
    boldFont.setBold(true);
    setFont(boldFont);
    resize(clientWidth, 534);
    setMinimumSize(740, 536);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(10, 5, 10, 0);
    FPanel_Voc = new QWidget(middle);
    FPanel_Voc->setObjectName(QStringLiteral("Panel_Voc"));
    auto *vocLayout = new QVBoxLayout(FPanel_Voc);
    vocLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(FPanel_Voc);
    layout->addWidget(middle, 1);

    FPanel_Bottom = new QFrame(this);
    FPanel_Bottom->setObjectName(QStringLiteral("Panel_Bottom"));
    FPanel_Bottom->setFixedHeight(36);
    auto *bottom = new QHBoxLayout(FPanel_Bottom);
    bottom->setContentsMargins(10, 4, 10, 4);
    FCheckBox_NotValue = new QCheckBox(QStringLiteral("Значение не введено"), FPanel_Bottom);
    FCheckBox_NotValue->setObjectName(QStringLiteral("CheckBox_NotValue"));
    FCheckBox_Checked = new QCheckBox(QStringLiteral("Выбрать"), FPanel_Bottom);
    FCheckBox_Checked->setObjectName(QStringLiteral("CheckBox_Checked"));
    FButton_SelectAll = NewButton(QStringLiteral("Выбрать все"), QStringLiteral("Button_SelectAll"), FPanel_Bottom);
    FButton_Clear = NewButton(QStringLiteral("Очистить"), QStringLiteral("Button_Clear"), FPanel_Bottom);
    FButton_Ok = NewButton(QStringLiteral("Ok"), QStringLiteral("Button_Ok"), FPanel_Bottom);
    FButton_Cancel = NewButton(QStringLiteral("Отмена"), QStringLiteral("Button_Cancel"), FPanel_Bottom);
    bottom->addWidget(FCheckBox_NotValue);
    bottom->addWidget(FCheckBox_Checked);
    bottom->addWidget(FButton_SelectAll);
    bottom->addWidget(FButton_Clear);
    bottom->addStretch(1);
    bottom->addWidget(FButton_Ok);
    bottom->addWidget(FButton_Cancel);
    layout->addWidget(FPanel_Bottom);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(FStatusBar);

    // Esc and Ctrl+Z typed while a bottom control has the focus still reach HandleFormKey through
    // these filters.
    for (QWidget *control : {static_cast<QWidget *>(FCheckBox_NotValue), static_cast<QWidget *>(FCheckBox_Checked),
                             static_cast<QWidget *>(FButton_SelectAll), static_cast<QWidget *>(FButton_Clear),
                             static_cast<QWidget *>(FButton_Ok), static_cast<QWidget *>(FButton_Cancel)})
        control->installEventFilter(this);

    // Every slot runs through Guarded, so an exception in a handler becomes an error box instead
    // of escaping the Qt event loop.
    connect(FButton_Ok, &QPushButton::clicked, this, [this] { Guarded([this] { TypedOk(true); }); });
    connect(FButton_Cancel, &QPushButton::clicked, this, [this] { Guarded([this] { TypedCancel(); }); });
    connect(FCheckBox_Checked, &QCheckBox::clicked, this,
            [this](bool checked) { Guarded([this, checked] { OnCheckedClicked(checked); }); });
    connect(FCheckBox_NotValue, &QCheckBox::clicked, this,
            [this](bool checked) { Guarded([this, checked] { OnNotValueClicked(checked); }); });
    connect(FButton_Clear, &QPushButton::clicked, this, [this] { Guarded([this] { ClearChecks(); }); });
    connect(FButton_SelectAll, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (TZCheckedVocTree *voc = CheckedVoc())
                voc->SelectAll();
        });
    });

    // Each entry becomes one view. The ZRef flag picks the view whose model is TZVoc_RU_ZRef, and
    // the other settings are copied onto that view's model.
    for (const TZHostedVocInfo &info : hosted) {
        auto *view = info.ZRef ? new TZRefVocabulary(FPanel_Voc) : new TZVocabulary(FPanel_Voc);
        view->setObjectName(QString::fromLatin1(info.Name));
        TZCheckedVocTree &voc = view->Voc();
        voc.SetZVocName(AnsiFromUnicode(QString::fromUtf8(info.ZVocName)));
        voc.SetName(QString::fromUtf8(info.ZVocName));
        voc.SetZLengthId(info.ZLengthId);
        voc.SetZGetAlgId(info.ZGetAlgId);
        voc.SetZStartOutCD(info.ZStartOutCD);
        voc.SetZIDWriteReload(info.ZIDWriteReload);
        // Stores the inverse of KeyHandler. eventFilter skips ZVocSickKeyDown for views where this
        // property is true.
        view->setProperty(NoKeyHandlerProperty, !info.KeyHandler);
        ZPlaceVoc(view);
    }
    ConnectPopupCommands();
    UpdateBottomControls();
}

TfrmVocHost::~TfrmVocHost() = default;

// Only std::exception is caught. ZPassSessionEnd runs first, and the message box comes after it.
void TfrmVocHost::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ZPassSessionEnd();
        ZShowError(ZExceptionMessage(e));
    }
}

void TfrmVocHost::ZPlaceVoc(TZTreeVoc *voc)
{
    if (!voc)
        return;
    voc->setParent(FPanel_Voc);
    FPanel_Voc->layout()->addWidget(voc);
    // Placed views start hidden, and Load shows one at a time. The filter on the view takes its
    // keys, and the filter on its viewport takes its double clicks.
    voc->hide();
    voc->installEventFilter(this);
    voc->viewport()->installEventFilter(this);
    ZAttachPopupMenuForVoc(voc);
}

TZVocabulary *TfrmVocHost::ZHostedVoc(const QString &name) const
{
    return FPanel_Voc->findChild<TZVocabulary *>(name, Qt::FindDirectChildrenOnly);
}

TZTreeVoc *TfrmVocHost::ZVocView(const TZVocTree &voc) const
{
    // A linear search over the panel's direct children, comparing model addresses. A model that
    // was never placed yields nullptr.
    const QList<TZTreeVoc *> views = FPanel_Voc->findChildren<TZTreeVoc *>(Qt::FindDirectChildrenOnly);
    for (TZTreeVoc *view : views)
        if (&view->Voc() == &voc)
            return view;
    return nullptr;
}

TZCheckedVocTree *TfrmVocHost::CheckedVoc() const
{
    // nullptr when nothing has been shown yet, or when the shown model is not a checked tree.
    return FZVoc ? dynamic_cast<TZCheckedVocTree *>(&FZVoc->Voc()) : nullptr;
}

// ---- activation

TModalResult TfrmVocHost::ZActivate(TZVocTree &voc, TZVocMode mode)
{
    Load(voc, mode, vsSET_ZVOC, 0);
    return ShowModal();
}

TModalResult TfrmVocHost::ZActivateExt(TZVocTree &voc, quint32 suppInfo)
{
    // The activation word carries both the mode and the flag byte that Load applies to the bottom
    // controls.
    const TZID_QT_SuppInfo word = TZID_QT_SuppInfo::FromInteger(suppInfo);
    Load(voc, word.Mode(), vsACTIVATE_TQOBJECT, word.BoolValues);
    return ShowModal();
}

TModalResult TfrmVocHost::ShowModal()
{
    FModalResult = mrNone;
    return ZShowVocFormModal(*this, FModalResult);
}

// Throws when no view on the panel shows voc. Otherwise it leaves exactly one panel child visible
// and resets both the modified flag and the modal result.
void TfrmVocHost::Load(TZVocTree &voc, TZVocMode mode, TZVocSetting setting, quint8 flags)
{
    TZTreeVoc *view = ZVocView(voc);
    if (!view)
        throw EZRuntimeError(
            QStringLiteral("Справочник \"%1\" не размещен в окне справочников!").arg(UnicodeFromAnsi(voc.ZVocName())));
    for (QWidget *control : FPanel_Voc->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->hide();
    FZVoc = view;
    voc.SetZVocMode(mode);
    view->show();
    voc.ZModified = false;
    ZAttachPopupMenuForVoc(view);

    // A vocabulary without a name of its own (the values of a query item)
    // still gives the window a title of its own.
    const QString name = UnicodeFromAnsi(voc.ZVocName());
    setWindowTitle(name.isEmpty() ? QStringLiteral("Выбор значений") : name);
    // Example: a hint 700 px wide needs 748 px, which is more than the 740 px minimum, so the
    // minimum width becomes 748.
    const QString hint = ZVocKeyHintText(mode) + ZStatusSuffix(*view);
    FStatusBar->showMessage(hint);
    // The window is wide enough for its keys' hint, beside the size grip.
    setMinimumWidth(qMax(minimumWidth(), FStatusBar->fontMetrics().horizontalAdvance(hint) + 48));

    // Only an activation word sets the check boxes and the Allow flags. A plain ZActivate keeps
    // their old values but hides the whole bottom panel.
    if (setting == vsACTIVATE_TQOBJECT) {
        using F = TZID_QT_SuppInfo;
        FCheckBox_Checked->setChecked(flags & F::IsChecked);
        FCheckBox_NotValue->setChecked(flags & F::NotValue);
        FZAllowEdit_Checked = flags & F::AllowEdit_Checked;
        FZAllowEdit_NotValue = flags & F::AllowEdit_NotValue;
        FZAllowSelectAll = flags & F::AllowSelectAll;
        FZAllowClear = flags & F::AllowClear;
        FZControls_Visible = flags & F::Controls_Visible;
    }
    FVocSetting = setting;
    UpdateBottomControls();

    // FNontypeClose stays true until a typed Ok or Cancel. Together with FZCheckNontypeClose it
    // makes closeEvent treat a close from the title bar as Ok in the choice modes.
    FNontypeClose = true;
    FZCheckNontypeClose = mode != vmNone && mode != vmEdit && mode != vmView;
    FModalResult = mrNone;
}

void TfrmVocHost::UpdateBottomControls()
{
    switch (FVocSetting) {
    case vsSET_ZVOC:
        for (QWidget *control : {static_cast<QWidget *>(FButton_Clear), static_cast<QWidget *>(FCheckBox_Checked),
                                 static_cast<QWidget *>(FCheckBox_NotValue), static_cast<QWidget *>(FButton_Ok),
                                 static_cast<QWidget *>(FButton_Cancel), static_cast<QWidget *>(FButton_SelectAll)})
            ShowEnabled(control, false, false);
        FPanel_Bottom->hide();
        break;
    case vsACTIVATE_TQOBJECT:
        FPanel_Bottom->show();
        ShowEnabled(FCheckBox_Checked, FZAllowEdit_Checked, FZAllowEdit_Checked);
        ShowEnabled(FCheckBox_NotValue, FZAllowEdit_NotValue, FZAllowEdit_NotValue);
        ShowEnabled(FButton_SelectAll, FZAllowSelectAll, FZAllowSelectAll);
        ShowEnabled(FButton_Clear, FZAllowClear, !FZAllowEdit_Checked);
        ShowEnabled(FButton_Ok, true, true);
        ShowEnabled(FButton_Cancel, true, true);
        break;
    case vsNONE:
        break;
    }
}

quint32 TfrmVocHost::ZCheckBoxBits() const
{
    // Example: only "Значение не введено" checked gives 0x02, and both boxes checked give 0x03.
    return (FCheckBox_Checked->isChecked() ? 0x01u : 0u) | (FCheckBox_NotValue->isChecked() ? 0x02u : 0u);
}

quint32 TfrmVocHost::ZGetSuppInfo(quint32 suppInfo)
{
    // Example: suppInfo 0x0D with only "Значение не введено" checked gives (0x0D & ~0x03) | 0x02 =
    // 0x0E.
    return (suppInfo & ~0x03u) | ZCheckBoxBits();
}

// ---- check boxes and buttons

void TfrmVocHost::ClearChecks()
{
    if (TZCheckedVocTree *voc = CheckedVoc())
        voc->ClearChecked();
}

void TfrmVocHost::OnCheckedClicked(bool checked)
{
    // Checking "Выбрать" by hand changes nothing else. Unchecking it drops every check and then
    // calls the subclass hook.
    if (checked)
        return;
    ClearChecks();
    ZAfterUncheckChecked();
}

void TfrmVocHost::OnNotValueClicked(bool checked)
{
    const TZCheckedVocTree *voc = CheckedVoc();
    // "Значение не введено" and checked items exclude each other, so checking the box clears any
    // checks.
    if (checked && voc && voc->IsChecked())
        ClearChecks();
}

void TfrmVocHost::ZCheckedChanged(TZVocTree &voc)
{
    const TZCheckedVocTree *shown = CheckedVoc();
    // Mirrors the model into the boxes only for an activation word and only for the shown
    // vocabulary, once it holds a check.
    if (FVocSetting != vsACTIVATE_TQOBJECT || shown != &voc || !shown->IsChecked())
        return;
    FCheckBox_Checked->setChecked(true);
    FCheckBox_NotValue->setChecked(false);
}

// ---- ending the showing

void TfrmVocHost::CloseWith(TModalResult result)
{
    FModalResult = result;
    // done() hides the dialog without a close event. FModalResult is set first, so ShowModal and
    // closeEvent both see the result.
    done(result);
}

bool TfrmVocHost::TakePointed(bool AOnlyWhenNone)
{
    // The windows that choose whole branches keep to their check boxes.
    TZCheckedVocTree *voc = CheckedVoc();
    const TZVocMode mode = voc ? voc->ZVocMode() : vmNone;
    // A null vocabulary gives vmNone, so the first clause returns before voc is dereferenced. The
    // item is also not taken while "Значение не введено" is checked.
    if ((mode != vmRadioChoice && mode != vmChoice && mode != vmChoiceAndRadioItem) || !voc->Selected()
        || (FVocSetting == vsACTIVATE_TQOBJECT && FCheckBox_NotValue->isChecked()))
        return false;
    const TZVocNode *node = voc->Selected();
    const bool single = voc->ZVocMode() == vmRadioChoice;
    // A radio choice compares against its single checked node. The other choice modes ask about
    // the node's own check.
    const auto isChecked = [&] { return single ? voc->Checked() == node : voc->CheckedOfNode(node); };
    // Choosing a checked item again would take its check away.
    if (isChecked())
        return true;
    // With AOnlyWhenNone, a multiple choice that already holds checks keeps them as they are, and
    // the pointed item is not added.
    if (AOnlyWhenNone && !single && voc->IsChecked())
        return false;
    ZShowResultBox(voc->ChooseSelected());
    // Re-reads the check, because ChooseSelected may leave the node unchecked.
    return isChecked();
}

bool TfrmVocHost::TakeDoubleClicked()
{
    const TZCheckedVocTree *voc = CheckedVoc();
    // Only a selected item with MI set, and one that TakePointed left checked, closes the window.
    // Any other double click goes on to the tree.
    if (!voc || !voc->Selected() || !voc->Selected()->Data()->MI || !TakePointed(false))
        return false;
    // The item is already taken, so Ok must not take it a second time.
    TypedOk(false);
    return true;
}

void TfrmVocHost::TypedOk(bool ATakePointed)
{
    if (ATakePointed)
        TakePointed(true);
    if (FZVoc) {
        TZVocTree &voc = FZVoc->Voc();
        // A failed save keeps the window open with the edits.
        if (voc.ZVocMode() == vmEdit && voc.ZModified)
            voc.Save();
    }
    // Marks the close as typed, so closeEvent does not handle it as a close from the title bar.
    FNontypeClose = false;
    CloseWith(mrOk);
}

void TfrmVocHost::TypedCancel()
{
    if (FZVoc) {
        TZVocTree &voc = FZVoc->Voc();
        if (voc.ZVocMode() == vmEdit && voc.ZModified) {
            // Reloads the model, dropping the unsaved edits, and then lets the subclass redraw
            // through ZAfterReload.
            voc.LoadFromString();
            voc.ZModified = false;
            ZAfterReload(*FZVoc);
        }
    }
    FNontypeClose = false;
    CloseWith(mrCancel);
}

void TfrmVocHost::reject()
{
    // Esc never reaches this slot, because HandleFormKey takes it first. Anything else that
    // rejects the dialog goes through closeEvent.
    close();
}

void TfrmVocHost::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A close after CloseWith, or while the window is hidden, has nothing left to decide.
    if (FModalResult != mrNone || !isVisible())
        return;
    if (FZCheckNontypeClose && FNontypeClose) {
        CloseWith(mrOk);
        return;
    }
    // An untyped close of an edited vocabulary drops the edits, so the tree
    // shows what is stored.
    Guarded([this] { TypedCancel(); });
    // Guarded swallowed an exception thrown inside TypedCancel, so the window still closes, with
    // mrCancel.
    if (FModalResult == mrNone)
        CloseWith(mrCancel);
}

void TfrmVocHost::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Keys go to the tree shown, not to a button a former showing left the
    // focus on (hidden, it would still take Space as a click).
    if (FZVoc) {
        // Refreshes the tree each time the window opens, so it shows the model as the activation
        // left it.
        FZVoc->FullRefresh();
        FZVoc->setFocus();
    }
}

// ---- keys

bool TfrmVocHost::HandleFormKey(QKeyEvent *event)
{
    // Esc counts only with no modifiers, apart from the keypad flag. It closes as Ok with the
    // current checks, without taking the pointed item.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Guarded([this] { TypedOk(false); });
        return true;
    }
    if (ZIsCtrlLetterKey(event, Qt::Key_Z)) {
        Guarded([this] { TypedCancel(); });
        return true;
    }
    return false;
}

bool TfrmVocHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only double clicks on the shown view's viewport are handled here. A double click the host
    // does not take still reaches the tree.
    if (event->type() == QEvent::MouseButtonDblClick && FZVoc && watched == FZVoc->viewport()) {
        bool taken = false;
        Guarded([&] { taken = TakeDoubleClicked(); });
        return taken || QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (HandleFormKey(key))
        return true;
    // Enter in a choice is Ok; Space marks the item (the tree's own key).
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && FZVoc && watched == FZVoc
        && ZIsChoiceMode(FZVoc->Voc().ZVocMode())) {
        // Ok here takes the pointed item first, so Enter on an unchecked item chooses it and
        // closes.
        Guarded([this] { TypedOk(true); });
        return true;
    }
    auto *view = qobject_cast<TZTreeVoc *>(watched);
    if (view && !view->property(NoKeyHandlerProperty).toBool()) {
        bool taken = false;
        Guarded([&] { taken = ZVocSickKeyDown(*view, key); });
        // Returns the handler's answer directly. A key the handler did not take goes on to the
        // view.
        return taken;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVocHost::keyPressEvent(QKeyEvent *event)
{
    // Form keys typed while the dialog itself has the focus. Keys in the filtered controls arrive
    // through eventFilter instead.
    if (!HandleFormKey(event))
        QDialog::keyPressEvent(event);
}

// ---- the node editor from the popup menu

void TfrmVocHost::ConnectPopupCommands()
{
    TZPopupMenuForVoc *menu = ZGetPopupMenuForVoc();
    const auto bind = [this, menu](TZPopupMenuForVoc::TItem item, TZFormMode formMode, TZAddMode addMode) {
        connect(menu->Action(item), &QAction::triggered, this, [this, menu, formMode, addMode] {
            // The action fires for whichever component the menu popped up for. This host acts only
            // when that component is its shown view.
            if (FZVoc && menu->PopupComponent() == FZVoc)
                Guarded([&] { ActivateItemEditor(formMode, addMode); });
        });
    };
    bind(TZPopupMenuForVoc::ItemNEditND, fmEdit, amNone);
    bind(TZPopupMenuForVoc::ItemNAddPrevND, fmAdd, amPrev);
    bind(TZPopupMenuForVoc::ItemNAddNextND, fmAdd, amNext);
    bind(TZPopupMenuForVoc::ItemNAddLastOutND, fmAdd, amLast);
}

// Returns silently when the model has no editor form or when that form is not an IZVocHost.
void TfrmVocHost::ActivateItemEditor(TZFormMode formMode, TZAddMode addMode)
{
    TZVocTree &voc = FZVoc->Voc();
    auto *editor = dynamic_cast<IZVocHost *>(voc.FormNd());
    if (!editor)
        return;
    // Add always opens the editor in add mode. Edit gets the form mode derived from the
    // vocabulary's mode.
    voc.ZFormMode = formMode == fmAdd ? fmAdd : voc.ZVocModeToZFormMode();
    // Stores where the new node goes. TfrmVocItem::ApplyAdd reads ZAddMode back from the checked
    // tree.
    if (TZCheckedVocTree *checked = CheckedVoc())
        checked->ZAddMode = addMode;
    editor->ZActivate(voc, voc.ZVocMode());
}
