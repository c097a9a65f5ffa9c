/*
 * Implements the record-editor frame. The constructor builds a client area above a fixed-height
 * bottom bar of button sub-panels, and Load sets the mode and which buttons show. The buttons,
 * Ctrl+Z, Esc, accept, reject and the window's close box all go through SetModalResult into
 * TryClose. TryClose runs ZCanClose, which first lets AskNontypeClose handle closes not made by
 * the editor's own controls, then validates, inserts or asks to save according to the mode, and
 * only then ends the dialog. FNontypeClose is the shared state between them: the buttons and keys
 * clear it before setting a result, while Load and a refused close set it again.
 */
#include "foundation/TZFRoot.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZFontProc.h"
#include "foundation/ZMask.h"
#include "foundation/ZWinUtils.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Load reads this together with FIsShowRecInfo, the mode and ZIsFederalLevel to decide whether the
// record-information sub-panel shows.
bool TZFRoot_::ZRecInfoAllowed = true;

namespace {

// The bar's fixed height; SetZRoot_Controls_Visible also grows or shrinks the whole dialog by the
// bar's height.
constexpr int kPanelHeight = 30;
const QString kLeaveUnsaved = QStringLiteral("Выйти без сохранения изменений?");
constexpr int kSubPanelWidth = 82;

// Each button sits alone in a fixed-width frame at (5, 3), so hiding the frame takes the button
// and its margins out of the bar's layout together; 5 + 72 + 5 gives the width of 82.
QFrame *SubPanel(QWidget *parent, QWidget *button)
{
    auto *panel = new QFrame(parent);
    panel->setFixedWidth(kSubPanelWidth);
    button->setParent(panel);
    button->setFixedSize(72, 24);
    button->move(5, 3);
    return panel;
}

// Compares the exact meta-object rather than using inherits(), so a subclass of a mask edit does
// not count as that class; a null object gives false.
bool IsExactly(const QObject *object, const QMetaObject &cls)
{
    return object && object->metaObject() == &cls;
}

} // namespace

// The designed size is stored as the default right after resizing, whatever the descendant's
// construction later does to the size.
TZFRoot_::TZFRoot_(QWidget *parent, const QSize &designSize) : QDialog(parent)
{
    BuildBottomBar();
    resize(designSize);
    FDefault_Width = designSize.width();
    FDefault_Height = designSize.height();
}

// The application-wide key filter installed in showEvent is also removed when the editor is
// destroyed while still shown.
TZFRoot_::~TZFRoot_()
{
    qApp->removeEventFilter(this);
}

void TZFRoot_::BuildBottomBar()
{
    // Zero margins and spacing, with stretch factor 1 on the client area, let the client area take
    // all spare height while the bar keeps its fixed height at the bottom.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FClientArea = new QWidget(this);
    layout->addWidget(FClientArea, 1);

    FRoot_Panel_B = new QFrame(this);
    FRoot_Panel_B->setFixedHeight(kPanelHeight);
    QFont bold = FRoot_Panel_B->font();
    bold.setBold(true);
    FRoot_Panel_B->setFont(bold);
    layout->addWidget(FRoot_Panel_B);

    FRoot_BitBtn_Ok = new QPushButton(QStringLiteral("Ok"));
    FRoot_BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"));
    FRoot_SpdBtn_Supp = new QToolButton;
    FRoot_SpdBtn_Supp->setText(QStringLiteral("Правка"));
    FRoot_SpdBtn_RecInfo = new QToolButton;
    FRoot_SpdBtn_RecInfo->setText(QStringLiteral("Введено"));
    // Enter never presses a button of the bar; only clicks and the form's keys do.
    for (QPushButton *b : {FRoot_BitBtn_Ok, FRoot_BitBtn_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // A click on "Отмена" leaves the focus where it is, so that a field
    // holding a refused entry is not checked again on the way out: the
    // editor closes unsaved whatever a field holds, as Ctrl+Z does.
    FRoot_BitBtn_Cancel->setFocusPolicy(Qt::TabFocus);
    FRoot_Panel_B_RecInfo = SubPanel(FRoot_Panel_B, FRoot_SpdBtn_RecInfo);
    FRoot_Panel_B_Supp = SubPanel(FRoot_Panel_B, FRoot_SpdBtn_Supp);
    FRoot_Panel_B_Ok = SubPanel(FRoot_Panel_B, FRoot_BitBtn_Ok);
    FRoot_Panel_B_Cancel = SubPanel(FRoot_Panel_B, FRoot_BitBtn_Cancel);
    auto *bar = new QHBoxLayout(FRoot_Panel_B);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // Record information goes at the left, then a stretch, so the edit, Ok and Cancel panels stay
    // packed at the right edge.
    bar->addWidget(FRoot_Panel_B_RecInfo);
    bar->addStretch(1);
    bar->addWidget(FRoot_Panel_B_Supp);
    bar->addWidget(FRoot_Panel_B_Ok);
    bar->addWidget(FRoot_Panel_B_Cancel);
    // Both start hidden; Load shows the record-information panel when it is allowed, and no code
    // shown here shows the edit panel.
    FRoot_Panel_B_Supp->hide();
    FRoot_Panel_B_RecInfo->hide();

    // Clearing FNontypeClose before setting the result makes AskNontypeClose treat the close as
    // one made by the editor's own controls, so it asks nothing.
    connect(FRoot_BitBtn_Ok, &QPushButton::clicked, this, [this] {
        FNontypeClose = false;
        SetModalResult(mrOk);
    });
    connect(FRoot_BitBtn_Cancel, &QPushButton::clicked, this, [this] {
        FNontypeClose = false;
        SetModalResult(mrCancel);
    });
    connect(FRoot_SpdBtn_RecInfo, &QToolButton::clicked, this, [this] { ZShowRecInfo(); });
    connect(FRoot_SpdBtn_Supp, &QToolButton::clicked, this, [this] { ZShowRecInfo(); });
}

// The creation steps that need the editor's own controls: run once, before
// the first Load or showing.
void TZFRoot_::EnsureCreated()
{
    // Both Load and showEvent call this; the flag applies fonts and default widths only once,
    // after the descendant's controls exist.
    if (FCreated)
        return;
    FCreated = true;
    ZSetFontOfComponentsOfClass(this, ZFontInfo_Control,
                                {&QLineEdit::staticMetaObject, &TZComboBox::staticMetaObject,
                                 &QPushButton::staticMetaObject, &QFrame::staticMetaObject,
                                 &QTabWidget::staticMetaObject, &TDBGrid::staticMetaObject,
                                 &QPlainTextEdit::staticMetaObject, &QTextEdit::staticMetaObject});
    ZSetFontOfComponentsOfClass(this, ZFontInfo_Label, {&QLabel::staticMetaObject});
    ZSetFontOfDateEdits(this, ZFontInfo_DateEdit);
    ZSetFont(FRoot_BitBtn_Ok, ZFontInfo_Control);
    ZSetFont(FRoot_BitBtn_Cancel, ZFontInfo_Control);
    // The widths are cleared first, so a descendant's ZLoad_Controls_Default_Width starts from
    // zeros.
    ZClear_Default_Width();
    ZLoad_Controls_Default_Width();
}

void TZFRoot_::Load(TZMode mode)
{
    EnsureCreated();
    // The flag goes false before the descendant's ZBeforeLoad; only SetZIsLoad sets it true again.
    FZIsLoad = false;
    ZBeforeLoad();
    FMode = mode;
    // A result left from an earlier opening is cleared, so the next close attempt starts from
    // mrNone.
    FModalResult = mrNone;
    // View mode hides Ok and relabels Cancel as "Выход"; the editing and choice modes restore
    // both. mdNONE and mdDEL leave the bar as the previous Load left it.
    switch (mode) {
    case mdVIEW:
        FRoot_Panel_B_Ok->hide();
        FRoot_BitBtn_Cancel->setText(QStringLiteral("Выход"));
        break;
    case mdEDIT:
    case mdADD:
    case mdCopy:
    case mdCHOICE:
    case mdEDIT_UNDELETE:
        FRoot_Panel_B_Ok->show();
        FRoot_BitBtn_Cancel->setText(QStringLiteral("Отмена"));
        break;
    case mdNONE:
    case mdDEL:
        break;
    }
    // For example, mdVIEW with both flags true and not federal level shows the panel; mdADD always
    // hides it.
    FRoot_Panel_B_RecInfo->setVisible(ZRecInfoAllowed && FIsShowRecInfo && (mode == mdVIEW || mode == mdEDIT)
                                      && !ZIsFederalLevel);
    // Set last, so any close from now on that is not made by the editor's buttons or keys counts
    // as a close from outside until one of them clears the flag.
    FNontypeClose = true;
}

void TZFRoot_::Load_CheckNontypeInfo(bool checkNontypeClose, bool checkChangeData)
{
    FCheckNontypeClose = checkNontypeClose;
    FCheckChangeData = checkChangeData;
}

void TZFRoot_::ZLoad_RecInfo(bool show, const QString &caption, bool save)
{
    // The current pair is kept for ZLoad_RecInfo_From_Save; a second save before a restore
    // overwrites what was kept.
    if (save) {
        FIsShowRecInfo_Save = FIsShowRecInfo;
        FRecInfoCaption_Save = FRecInfoCaption;
        FShowRecInfoIsSaved = true;
    }
    FIsShowRecInfo = show;
    FRecInfoCaption = caption;
}

void TZFRoot_::ZLoad_RecInfo_From_Save()
{
    // Restores only when something was saved, and only once, because the flag is cleared below.
    if (!FShowRecInfoIsSaved)
        return;
    FIsShowRecInfo = FIsShowRecInfo_Save;
    FRecInfoCaption = FRecInfoCaption_Save;
    FShowRecInfoIsSaved = false;
}

void TZFRoot_::ZLoad_Default_WidthInfo(const QList<QWidget *> &controls)
{
    FDefault_WidthInfo = ZColumnWidthsOfControls(controls);
}

bool TZFRoot_::ZRoot_Controls_Visible() const
{
    return !FRoot_Panel_B->isHidden();
}

void TZFRoot_::SetZRoot_Controls_Visible(bool visible)
{
    // The dialog grows only when widening is on and it has not grown yet, and shrinks only if it
    // grew. With height 263 and bar height 30: show gives 293, showing again keeps 293, hiding
    // gives 263.
    if (visible && FRoot_Controls_Widen && !FRoot_Controls_Widened) {
        resize(width(), height() + FRoot_Panel_B->height());
        FRoot_Controls_Widened = true;
    } else if (!visible && FRoot_Controls_Widened) {
        resize(width(), height() - FRoot_Panel_B->height());
        FRoot_Controls_Widened = false;
    }
    FRoot_Panel_B->setVisible(visible);
}

void TZFRoot_::ZSetRootControlsVisible(const QList<TZFRoot_ *> &editors, bool visible)
{
    for (TZFRoot_ *editor : editors)
        if (editor)
            editor->SetZRoot_Controls_Visible(visible);
}

bool TZFRoot_::ZValidate()
{
    QWidget *active = focusWidget();
    // Any focus other than exactly these two mask-edit classes passes. For those two, the edit
    // validates its text and the result is false, so ZCanClose refuses the close.
    if (!IsExactly(active, TZMaskEdit::staticMetaObject) && !IsExactly(active, TZMaskEditSDate::staticMetaObject))
        return true;
    static_cast<TZCustomMaskEdit *>(active)->ValidateEdit();
    return false;
}

// Step 1 of the close query: whether a close by other means than the
// editor's buttons and keys may go on.
bool TZFRoot_::AskNontypeClose()
{
    // Only the edit and add modes get this step; every other mode passes straight on.
    if (FMode != mdEDIT && FMode != mdADD)
        return true;
    // A close from outside in edit or add mode is taken as Ok. Without the nontype check, it goes
    // on to validate and save.
    if (FNontypeClose)
        FModalResult = mrOk;
    if (!FNontypeClose || !FCheckNontypeClose)
        return true;
    // Add mode always asks. In edit mode, a focused date field is first loaded with true, and only
    // a dcResult_Ok is loaded again with false; otherwise, the question depends on
    // FCheckChangeData and ZIsChangeAfterSavePoint.
    bool ask = FMode == mdADD;
    if (FMode == mdEDIT) {
        QWidget *active = focusWidget();
        if (IsExactly(active, TZMaskEditSDate::staticMetaObject)) {
            auto *date = static_cast<TZMaskEditSDate *>(active);
            ask = date->LoadTextToSDate(true) != dcResult_Ok;
            if (!ask)
                date->LoadTextToSDate(false);
        } else {
            ask = FCheckChangeData && ZIsChangeAfterSavePoint();
        }
    }
    if (!ask)
        return true;
    // Any answer but yes keeps the editor open; yes turns the close into mrCancel, so the steps
    // after it save nothing.
    if (ZConfirm(kLeaveUnsaved) != IDYES)
        return false;
    FModalResult = mrCancel;
    return true;
}

bool TZFRoot_::ZCanClose()
{
    if (!AskNontypeClose())
        return false;
    // Only an mrOk result in the edit, add or choice mode goes further. It is validated, then
    // inserted in add mode, then asked about in edit mode, and finally saved by ZSaveData.
    if (FModalResult != mrOk)
        return true;
    if (FMode != mdEDIT && FMode != mdADD && FMode != mdCHOICE)
        return true;
    if (!ZValidate())
        return false;
    if (FMode == mdADD && !ZInsertNew())
        return false;
    if (FMode == mdEDIT) {
        const int answer = ZAskSave();
        if (answer == 2)
            return false;
        if (answer == 7) {
            // Closed without saving: the caller must not take it as saved.
            FModalResult = mrCancel;
            return true;
        }
    }
    ZSaveData();
    return true;
}

void TZFRoot_::SetModalResult(TModalResult result)
{
    // mrNone is only recorded; any other result starts a close attempt at once.
    FModalResult = result;
    if (result != mrNone)
        TryClose();
}

void TZFRoot_::TryClose()
{
    // A close requested while ZCanClose is still running is ignored. An exception from any step is
    // reported and leaves canClose false, so it counts as a refused close.
    if (FClosing)
        return;
    FClosing = true;
    bool canClose = false;
    try {
        canClose = ZCanClose();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
    FClosing = false;
    if (!canClose) {
        // The editor stays open; the next close by other means is asked about again.
        FModalResult = mrNone;
        FNontypeClose = true;
        return;
    }
    // The dialog ends with FModalResult as ZCanClose left it, which may differ from the requested
    // result, for example mrOk turned into mrCancel.
    QDialog::done(FModalResult);
}

void TZFRoot_::CancelUnasked()
{
    // Clearing the flag first lets AskNontypeClose pass without a question; mrCancel then skips
    // validation and saving.
    FNontypeClose = false;
    SetModalResult(mrCancel);
}

TModalResult TZFRoot_::ShowModal(QWidget *formToHide)
{
    // The caller gets FModalResult as the closing steps left it, not the value exec returns.
    FModalResult = mrNone;
    ZRunHidingParent(formToHide, [this] { exec(); });
    return FModalResult;
}

int TZFRoot_::exec()
{
    return ZExecModal(this);
}

// accept and reject leave FNontypeClose as it is, so after Load they are handled as closes from
// outside the editor's controls.
void TZFRoot_::accept()
{
    SetModalResult(mrOk);
}

void TZFRoot_::reject()
{
    SetModalResult(mrCancel);
}

void TZFRoot_::closeEvent(QCloseEvent *event)
{
    // The event itself is always ignored. A visible editor starts the normal close attempt, which
    // ends the dialog only when ZCanClose agrees.
    event->ignore();
    if (isVisible())
        SetModalResult(mrCancel);
}

void TZFRoot_::showEvent(QShowEvent *event)
{
    EnsureCreated();
    QDialog::showEvent(event);
    // The filter is added after the base show and removed on hide, so it catches keys only while
    // the editor is shown.
    qApp->installEventFilter(this);
}

void TZFRoot_::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool TZFRoot_::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        OnActivate();
    else if (event->type() == QEvent::WindowDeactivate)
        OnDeactivate();
    return QDialog::event(event);
}

// The editor sees keys before its controls.
bool TZFRoot_::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses for widgets in this editor's window are handled. Returning true stops the
    // key before the control sees it, and a thrown exception also counts as handled.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        try {
            return HandleFormKey(static_cast<QKeyEvent *>(event));
        } catch (const std::exception &e) {
            ZHandleException(e);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TZFRoot_::HandleFormKey(QKeyEvent *event)
{
    if (ZIsCtrlLetterKey(event, Qt::Key_Z)) {
        // Outside edit and add modes, Ctrl+Z passes on to the control.
        if (FMode != mdEDIT && FMode != mdADD)
            return false;
        FNontypeClose = false;
        SetModalResult(mrCancel);
        return true;
    }
    // Esc pressed with Ctrl, Alt or Shift passes on to the control.
    if (event->key() == Qt::Key_Escape
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // Esc acts as the OK button.
        FNontypeClose = false;
        SetModalResult(mrOk);
        return true;
    }
    return false;
}

// OK and Cancel come last in the tab order.
void TZFRoot_::OnActivate()
{
    QWidget *last = nullptr;
    // The loop walks once around the focus chain and keeps the last tab-focusable descendant that
    // is not one of the two buttons. With no such widget, only Ok to Cancel is chained.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w != FRoot_BitBtn_Ok && w != FRoot_BitBtn_Cancel && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w))
            last = w;
    if (last)
        setTabOrder(last, FRoot_BitBtn_Ok);
    setTabOrder(FRoot_BitBtn_Ok, FRoot_BitBtn_Cancel);
}

// The focused field gets its window colour back. The field keeps its text
// and the focus: it is neither cleared nor validated because another window
// came to the front.
void TZFRoot_::OnDeactivate()
{
    QWidget *active = focusWidget();
    if (!active)
        return;
    // Only these exact classes are recoloured; the Base colour comes from the application palette
    // for that widget.
    if (IsExactly(active, QLineEdit::staticMetaObject) || IsExactly(active, TZMaskEdit::staticMetaObject)
        || IsExactly(active, TZMaskEditSDate::staticMetaObject)
        || IsExactly(active, QPlainTextEdit::staticMetaObject)) {
        QPalette palette = active->palette();
        palette.setColor(QPalette::Base, QApplication::palette(active).color(QPalette::Base));
        active->setPalette(palette);
    }
    if (IsExactly(active, TZMaskEditSDate::staticMetaObject))
        static_cast<TZMaskEditSDate *>(active)->Reset_msReEnter();
    // Runs only when some widget has focus, because of the early return above.
    FZIsLoad = false;
}
