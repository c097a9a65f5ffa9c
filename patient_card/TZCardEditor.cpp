/*
 * The base of the card's section editors. It moves one row of a wrapped client dataset to and from
 * its controls through a table of field bindings, and Load picks the caption, the enabling and the
 * load or clear step by mode. The builders register list sections, row-open grids and reference
 * combos in containers keyed by widget. The event filter routes focus, resize and key events of
 * this window's widgets to handlers that look those containers up. Bindings and the row key must
 * be set before Load, since ZLoadData and ZSaveData read them.
 */
#include "patient_card/TZCardEditor.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMask.h"
#include "foundation/ZWhenShown.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZNumberEdit.h"
#include "patient_card/ZPatientFormInfo.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/TZCDSInfo.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZUserInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

// Stores the code and refreshes the label: the node text for a nonzero code with a vocabulary, an
// empty text for 0 or without a vocabulary, so Set(0) clears what the label shows.
void TZVocField::Set(qint32 ACode)
{
    Code = ACode;
    if (Label)
        Label->setText(Voc && ACode != 0 ? Voc->GetNodeTextOfCD_(ACode) : QString());
}

TZCardEditor::TZCardEditor(const TZCardContext &AContext, const QString &ATitle, const QString &ANewSuffix,
                           TZCDSInfo *AWrapper, const QString &ASection, QWidget *AParent, const QSize &ASize)
    : TZFRoot_(AParent, ASize),
      FCtx(AContext),
      FEnter(new TZEnterMovesFocus(this, {.Refused = Qt::ControlModifier})),
      FTitle(ATitle),
      FNewSuffix(ANewSuffix),
      FWrapper(AWrapper),
      FDataPanel(new QWidget(ZClientArea()))
{
    setWindowTitle(ATitle);
    // Until SetDataPanels replaces this list, clearing and enabling walk only the data panel.
    FPanels = {FDataPanel};
    SetZRoot_Controls_Widen(true);
    if (!ASection.isEmpty())
        ZLoad_RecInfo(true, QStringLiteral("Запись раздела \"%1\"").arg(ASection), false);
    // Closing the window asks nothing: in edit and add mode it counts as OK.
    Load_CheckNontypeInfo(false, false);
}

void TZCardEditor::Load(TZMode AMode)
{
    // The course pointer is set before the base Load, so everything that runs during loading
    // already sees this editor's wrapper as the current course; ZCanClose clears it again.
    if (FIsCourse)
        FCtx.PI->CDSI_Course = FWrapper;
    TZFRoot_::Load(AMode);
    // The user may do without the bar of "Ok" and "Отмена" ("Выход" in a view).
    if (const TZUserInfo *user = FCtx.PI->UserInfo())
        SetZRoot_Controls_Visible(user->URootControlsVisible());
    // Paired with ReEnableControls below, so the wrapper's controls stay off while the row is read
    // or cleared.
    FWrapper->DisableControls();
    switch (AMode) {
    case mdVIEW:
        setWindowTitle(FTitle + QStringLiteral(" (просмотр)"));
        ZEnableData(false);
        ZLoadData();
        break;
    case mdEDIT:
        setWindowTitle(FTitle + QStringLiteral(" (правка)"));
        ZEnableData(true);
        ZLoadData();
        break;
    // Add mode clears before enabling and reads nothing from the dataset; any other mode than
    // these three only runs ZAfterLoad.
    case mdADD:
        setWindowTitle(FTitle + QStringLiteral(" (%1)").arg(FNewSuffix));
        ZClearData();
        ZEnableData(true);
        break;
    default:
        break;
    }
    ZAfterLoad();
    FWrapper->ReEnableControls();
    SetZIsLoad(true);
}

void TZCardEditor::ZClearData()
{
    // Only the direct children of each panel are passed to ClearField; what lies deeper is left to
    // how ZClearControl treats the container it is given.
    for (QWidget *panel : std::as_const(FPanels))
        for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            ClearField(child);
}

// Number fields are line edits of their own class, which the clearing of
// the foundation does not know.
void TZCardEditor::ClearField(QWidget *AControl)
{
    if (auto *number = qobject_cast<TZNumberEdit *>(AControl))
        number->clear();
    else
        ZClearControl(AControl);
}

bool TZCardEditor::ClearFieldByKey(QWidget *AControl, const QKeyEvent *AEvent, TZMode AMode)
{
    const bool editing = AMode == mdEDIT || AMode == mdADD;
    // Ctrl must be among the modifiers, so Ctrl+Shift+Del also clears; in view mode the key is not
    // taken and goes on to the control.
    if (AEvent->key() != Qt::Key_Delete || !(AEvent->modifiers() & Qt::ControlModifier) || !editing)
        return false;
    ClearField(AControl);
    return true;
}

void TZCardEditor::ZEnableData(bool AEnabled)
{
    for (QWidget *panel : std::as_const(FPanels))
        ZEnableChildControls(panel,
                             [this, AEnabled](const QWidget *AChild) { return ZDataControlEnabled(AChild, AEnabled); });
}

bool TZCardEditor::ZCanClose()
{
    // When the base refuses to close, the card model keeps pointing at this course wrapper.
    if (!TZFRoot_::ZCanClose())
        return false;
    if (FIsCourse)
        FCtx.PI->CDSI_Course = nullptr;
    return true;
}

void TZCardEditor::InsertCourseRow(qint32 AKey)
{
    TZPatientInfo *pi = FCtx.PI;
    // The new row's values are, in order, the database code, the patient code, the given key and
    // the code of the card's current diagnosis, so the diagnosis wrapper must be set first.
    FWrapper->InsertRecord({pi->DBCD(), pi->PatientCD(), AKey, pi->CDSI_Ds->CD});
}

// Compares over a save point of its own, so that edits accepted earlier in
// other sub-editors of the same session are neither reported nor undone.
bool TZCardEditor::ZIsChangeAfterSavePoint()
{
    if (Mode() == mdVIEW)
        return false;
    if (Mode() == mdADD)
        return true;
    // The controls are written into the row only to compare; undoing to the same save point leaves
    // the dataset as it was, so asking the question changes nothing.
    FWrapper->LoadSavePoint(4);
    ZSaveData();
    const bool changed = FWrapper->IsChangeAfterSavePoint(4);
    FWrapper->UndoToSavePoint(4);
    return changed;
}

void TZCardEditor::ZShowRecInfo()
{
    ZShowResult(ZRecordInfo(FWrapper->CDS(), ZRecInfoCaption()));
}

// The frame's check only raises on a bad date text; its result is not ours.
bool TZCardEditor::ZValidate()
{
    // A focused date field has had no focus-out yet, so its text is checked here after the base
    // check.
    TZFRoot_::ZValidate();
    CheckFocusedDate();
    return true;
}

void TZCardEditor::CheckFocusedDate()
{
    // Only a focused masked date edit is checked, and only when the card has date rules.
    if (FCtx.PFI && qobject_cast<TZMaskEditSDate *>(focusWidget()))
        FCtx.PFI->Check_ZMESD(focusWidget());
}

// ---------------------------------------------------------------- fields

TField *TZCardEditor::Field(const char *AName) const
{
    // The name is read as Latin-1, which fits the plain column names the editors pass.
    return FWrapper->CDS()->FieldByName(QLatin1String(AName));
}

TDBGrid *TZCardEditor::MakeGrid(TClientDataSet *ADataSet, const TZGridColumns &AColumns, QWidget *AParent,
                                bool AFitContents)
{
    auto *grid = new TDBGrid(AParent);
    // The model is a child of the grid, so it goes with the grid.
    auto *model = new TDataSetTableModel(ADataSet, grid);
    grid->setModel(model);
    QStringList fields, titles;
    // The pairs are split into two lists in the same order, so the n-th title belongs to the n-th
    // field.
    for (const auto &[field, title] : AColumns) {
        fields << field;
        titles << title;
    }
    ZShowGridFields(grid, fields, titles, AFitContents);
    return grid;
}

QWidget *TZCardEditor::MakeRowDetails(TDBGrid *AGrid, const QList<TZRowDetail> &ADetails, const QString &ATitle)
{
    // The box is a sibling of the grid, made under the grid's parent widget.
    QWidget *box = ATitle.isEmpty() ? new QWidget(AGrid->parentWidget()) : new QGroupBox(ATitle, AGrid->parentWidget());
    auto *form = new QFormLayout(box);
    QList<std::pair<QString, QLineEdit *>> texts;
    for (const TZRowDetail &detail : ADetails) {
        auto *text = new QLineEdit(box);
        text->setReadOnly(true);
        text->setFocusPolicy(Qt::ClickFocus);
        if (detail.Unit.isEmpty()) {
            form->addRow(detail.Caption, text);
        } else {
            auto *row = new QHBoxLayout;
            row->addWidget(text, 1);
            row->addWidget(new QLabel(detail.Unit, box));
            form->addRow(detail.Caption, row);
        }
        texts << std::pair{detail.Field, text};
    }
    auto *model = qobject_cast<TDataSetTableModel *>(AGrid->model());
    const auto show = [AGrid, model, texts] {
        // With no current index the first row is shown if there is one; with no rows the row is -1
        // and every text becomes empty.
        const int row =
            AGrid->currentIndex().isValid() ? AGrid->currentIndex().row() : (model->rowCount() > 0 ? 0 : -1);
        for (const auto &[name, text] : texts) {
            QString value;
            // Names match without regard to case; should two columns carry the same name, the last
            // one's value is the one shown.
            for (int column = 0; row >= 0 && column < model->columnCount(); ++column)
                if (model->ColumnField(column)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                    value = model->data(model->index(row, column)).toString().trimmed();
            // The text is touched only when it differs, and the cursor goes back to the start so a
            // long value shows its beginning.
            if (text->text() != value) {
                text->setText(value);
                text->setCursorPosition(0);
            }
        }
    };
    auto *shown = new TZWhenShown(box, show);
    const auto request = [shown] { shown->Request(); };
    // The three signals go through Request instead of calling show directly; they use the box as
    // context, so they end with the box.
    connect(AGrid->selectionModel(), &QItemSelectionModel::currentChanged, box, request);
    connect(model, &QAbstractItemModel::modelReset, box, request);
    connect(model, &QAbstractItemModel::dataChanged, box, request);
    // Fills the texts once, as no signal has come yet.
    show();
    return box;
}

qint32 TZCardEditor::ComboCode(const TZComboBox *ACombo)
{
    return ZCB_GetCode(ACombo);
}

void TZCardEditor::LoadCombo(TZComboBox *ACombo, const TField *AField)
{
    ACombo->ZSetIndexFromField(AField);
}

// A stored code that no item of the list carries was never shown, so the
// user cannot have cleared it: it stays as stored.
void TZCardEditor::SaveCombo(TField *AField, const TZComboBox *ACombo)
{
    // Example: the stored code is 17, no item carries 17 and nothing is selected, so the column
    // keeps 17. With a null column or a selected item the combo's code is written, which is -1 for
    // no item.
    if (ACombo->currentIndex() < 0 && !AField->IsNull() && ACombo->ZIndexOfObject(AField->AsInteger()) < 0)
        return;
    AField->SetAsInteger(ComboCode(ACombo));
}

void TZCardEditor::LoadDate(TZMaskEditSDate *AEdit, const TField *AField)
{
    AEdit->SetSDate(ZFieldAsSDate(AField));
}

void TZCardEditor::SaveDate(TField *AField, TZMaskEditSDate *AEdit)
{
    // The typed text is parsed into the date first, so a date still being typed is the one stored.
    AEdit->LoadTextToSDate(false);
    AField->SetAsInteger(AEdit->SDate());
}

TZCardEditor::TZBinding TZCardEditor::BindCombo(const QString &AField, TZComboBox *ACombo)
{
    // Each binding holds the column name, a loader and a saver that capture the control's pointer,
    // so the control must live as long as the binding is used.
    return {AField, [ACombo](const TField *f) { LoadCombo(ACombo, f); }, [ACombo](TField *f) { SaveCombo(f, ACombo); }};
}

TZCardEditor::TZBinding TZCardEditor::BindDate(const QString &AField, TZMaskEditSDate *AEdit)
{
    return {AField, [AEdit](const TField *f) { LoadDate(AEdit, f); }, [AEdit](TField *f) { SaveDate(f, AEdit); }};
}

TZCardEditor::TZBinding TZCardEditor::BindVoc(const QString &AField, TZVocField &AVoc)
{
    // The field is captured by reference, so the TZVocField must stay at one address, such as a
    // member of the editor, while the bindings are used.
    return BindCode(
        AField, [&AVoc] { return AVoc.Code; }, [&AVoc](qint32 ACode) { AVoc.Set(ACode); });
}

TZCardEditor::TZBinding TZCardEditor::BindFloat(const QString &AField, TZNumberEdit *AEdit, int ADecimals)
{
    // The decimals only shape the shown text; the saver stores the edit's full value.
    return {AField, [AEdit, ADecimals](const TField *f) { AEdit->setText(ZFormatFloatMask(f->AsFloat(), ADecimals)); },
            [AEdit](TField *f) { f->SetAsFloat(AEdit->AsFloat()); }};
}

TZCardEditor::TZBinding TZCardEditor::BindText(const QString &AField, QLineEdit *AEdit)
{
    return {AField, [AEdit](const TField *f) { AEdit->setText(f->AsString()); },
            [AEdit](TField *f) { f->SetAsString(AEdit->text()); }};
}

TZCardEditor::TZBinding TZCardEditor::BindTextOrNull(const QString &AField, QLineEdit *AEdit)
{
    // Example: an empty edit stores an invalid QVariant, that is, a null column, where BindText
    // would store an empty string.
    return {AField, [AEdit](const TField *f) { AEdit->setText(f->AsString()); },
            [AEdit](TField *f) { f->SetValue(AEdit->text().isEmpty() ? QVariant() : QVariant(AEdit->text())); }};
}

TZCardEditor::TZBinding TZCardEditor::BindChoice(const QString &AField, TZComboBox *ACombo, std::optional<qint32> ANone)
{
    return {AField, [ACombo](const TField *f) { LoadCombo(ACombo, f); },
            [ACombo, ANone](TField *f) {
                // An item with a code stores it; with no code ANone is stored if given, else the
                // column is left untouched.
                if (const std::optional<qint32> code = ACombo->ZItemObject())
                    f->SetAsInteger(*code);
                else if (ANone)
                    f->SetAsInteger(*ANone);
            }};
}

TZCardEditor::TZBinding TZCardEditor::BindCheck(const QString &AField, QCheckBox *ABox)
{
    return {AField, [ABox](const TField *f) { ABox->setChecked(f->AsBoolean()); },
            [ABox](TField *f) { f->SetAsBoolean(ABox->isChecked()); }};
}

TZCardEditor::TZBinding TZCardEditor::BindCode(const QString &AField, std::function<qint32()> AGet,
                                               std::function<void(qint32)> ASet)
{
    // The column is read and written as an integer both ways.
    return {AField, [ASet](const TField *f) { ASet(f->AsInteger()); }, [AGet](TField *f) { f->SetAsInteger(AGet()); }};
}

void TZCardEditor::SetRowKey(const QString &AKeyField, QLabel *ANumber)
{
    FRowKey = AKeyField;
    FRowNumber = ANumber;
}

void TZCardEditor::ZLoadData()
{
    TClientDataSet *cds = FWrapper->CDS();
    // The key is copied to the wrapper's current code before ZLoadOwn, so the editor's own loading
    // can already use it; the label shows the record number of the dataset's current row.
    if (!FRowKey.isEmpty())
        FWrapper->CD = cds->FieldByName(FRowKey)->AsInteger();
    if (FRowNumber)
        FRowNumber->setText(QString::number(cds->RecNo()));
    ZLoadOwn();
    ZLoadBindings(FBindings, cds);
}

void TZCardEditor::ZSaveData()
{
    TClientDataSet *cds = FWrapper->CDS();
    // The editor's own values are written after the bound columns, so ZSaveOwn can override a
    // bound column; the row is posted only after both.
    cds->Edit();
    ZSaveBindings(FBindings, cds);
    ZSaveOwn();
    cds->Post();
}

namespace {

QLabel *Caption(QGridLayout *AGrid, int ARow, const QString &ACaption)
{
    // The label has no parent yet; it gets one once the grid layout's widget holds it.
    auto *label = new QLabel(ACaption);
    AGrid->addWidget(label, ARow, 0);
    return label;
}

} // namespace

TZComboBox *TZCardEditor::AddCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const char *ASVocId)
{
    // A null id gives a combo with no items.
    return AddCombo(AGrid, ARow, ACaption, ASVocId ? FCtx.Session->SVoc(ASVocId) : nullptr);
}

TZComboBox *TZCardEditor::AddCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const TZSVoc *ASVoc)
{
    Caption(AGrid, ARow, ACaption);
    auto *combo = new TZComboBox;
    AGrid->addWidget(combo, ARow, 1);
    if (ASVoc)
        ASVoc->LoadItemsToComboBoxs({combo});
    return combo;
}

TZComboBox *TZCardEditor::AddRefCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, TZRefUser *ARefUser)
{
    // The reference itself serves as the combo's list, which the conversion to const TZSVoc *
    // allows.
    return AddRefCombo(AGrid, ARow, ACaption, ARefUser, ARefUser);
}

TZComboBox *TZCardEditor::AddRefCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const TZSVoc *AList,
                                      TZRefUser *ARefUser)
{
    TZComboBox *combo = AddCombo(AGrid, ARow, ACaption, AList);
    // Registering the combo with the reference lets the reference refill it; SetRefKey then makes
    // Ctrl+Ins open the reference.
    if (ARefUser)
        ARefUser->AddComboBox(combo);
    SetRefKey(combo, ARefUser);
    return combo;
}

void TZCardEditor::SetRefKey(TZComboBox *ACombo, TZRefUser *ARefUser)
{
    // Without a reference no key is set; a second call for the same combo replaces its reference.
    if (ARefUser)
        FRefCombos.insert(ACombo, ARefUser);
}

TZMaskEditSDate *TZCardEditor::AddDate(QGridLayout *AGrid, int ARow, const QString &ACaption)
{
    Caption(AGrid, ARow, ACaption);
    auto *edit = new TZMaskEditSDate;
    edit->SetEditMask(QStringLiteral("!00/00/00;1; "));
    // Left alignment keeps the date edit at its own width instead of stretching it over the
    // column.
    AGrid->addWidget(edit, ARow, 1, Qt::AlignLeft);
    return edit;
}

TZVocField TZCardEditor::AddVocField(QGridLayout *AGrid, int ARow, const QString &ACaption, TZCheckedVocTree *AVoc)
{
    TZVocField field;
    field.Voc = AVoc;
    field.Button = new QPushButton(ACaption);
    // With autoDefault off, Enter on the button does not act as a default button.
    field.Button->setAutoDefault(false);
    field.Label = new QLabel;
    field.Label->setWordWrap(true);
    AGrid->addWidget(field.Button, ARow, 0);
    AGrid->addWidget(field.Label, ARow, 1);
    // The button's click is not connected here, and the code starts at 0; the caller keeps the
    // returned field, which is what BindVoc refers to.
    return field;
}

TZListSection &TZCardEditor::AddListSection(QGridLayout *AGrid, int ARow, const QString &ACaption,
                                            TClientDataSet *ADataSet, const TZGridColumns &AColumns,
                                            std::function<void(TZMode)> AOpen, std::function<void()> ARemove)
{
    // FListSections is a std::list, so this section's address stays valid as more are added; the
    // button lambdas below keep that address.
    TZListSection &list = FListSections.emplace_back();
    list.Open = std::move(AOpen);
    list.Remove = std::move(ARemove);
    AGrid->addWidget(new QLabel(ACaption), ARow, 0, Qt::AlignTop);
    // Parented to the editor, then moved into the grid layout's widget by addWidget.
    list.Grid = MakeGrid(ADataSet, AColumns, this);
    TDBGrid *grid = list.Grid;
    // A list of a hidden editor is laid out when it shows, not at each reload of the card.
    auto *layout = new TZWhenShown(grid, [this, grid] { ZLayoutListGrid(grid); });
    connect(grid->model(), &QAbstractItemModel::modelReset, layout, &TZWhenShown::Request);
    AGrid->addWidget(list.Grid, ARow, 1);
    auto *buttons = new QVBoxLayout;
    const std::pair<QPushButton **, const char *> hints[] = {{&list.Add, "Добавление"},
                                                             {&list.Edit, "Редактирование"},
                                                             {&list.Delete, "Удаление"},
                                                             {&list.View, "Просмотр"}};
    for (const auto &[button, hint] : hints) {
        *button = new QPushButton(QString::fromUtf8(hint).left(1));
        (*button)->setToolTip(QString::fromUtf8(hint));
        (*button)->setAutoDefault(false);
        buttons->addWidget(*button);
    }
    buttons->addStretch(1);
    AGrid->addLayout(buttons, ARow, 2);
    TZListSection *section = &list;
    connect(list.Add, &QPushButton::clicked, this, [section] { section->Open(mdADD); });
    connect(list.Edit, &QPushButton::clicked, this, [section] { section->Open(mdEDIT); });
    connect(list.View, &QPushButton::clicked, this, [section] { section->Open(mdVIEW); });
    connect(list.Delete, &QPushButton::clicked, this, [section] { section->Remove(); });
    connect(list.Grid, &QAbstractItemView::doubleClicked, this,
            [this, section] { ZClickDefaultBtn(*Ctx().Session, section->Edit, section->View); });
    return list;
}

void TZCardEditor::SetListKeys(TDBGrid *AGrid, std::function<void(TZMode)> AOpen, std::function<void()> ARemove)
{
    // This section has no buttons, and its Add, Edit, Delete and View stay null; showEvent and
    // HandleResize still lay out its grid, and no double click is connected here.
    TZListSection &list = FListSections.emplace_back();
    list.Grid = AGrid;
    list.Open = std::move(AOpen);
    list.Remove = std::move(ARemove);
}

void TZCardEditor::SetRowOpen(TDBGrid *AGrid, std::function<void()> AOpen)
{
    // Enter and the double click alike: what opening raises is shown.
    const std::function<void()> open = [AOpen] {
        // Only std::exception is caught and shown; other exception types pass on.
        try {
            AOpen();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    };
    // Keyed by the grid; HandleRowOpenKey also tries the parent of the key's widget, so Enter on
    // the grid's viewport finds it as well.
    FRowOpens.insert(AGrid, open);
    connect(AGrid, &QAbstractItemView::doubleClicked, this, open);
}

bool TZCardEditor::Required(QWidget *AControl, const QString &ACaption, QTabWidget *APages, QWidget *APage)
{
    return ZCheckFilled_Page(AControl, ZNotFilledText(ACaption), APages, APage);
}

bool TZCardEditor::Refuse(QWidget *AControl, const QString &AText, QTabWidget *APages, QWidget *APage)
{
    ZShowError(AText);
    // A page is passed only together with its tab widget.
    ZSetActivePageAndFocus(AControl, APages, APages ? APage : nullptr);
    return false;
}

qint32 TZCardEditor::ChooseFromVoc(TZCheckedVocTree *AVoc, qint32 ACurrent, bool AUserRootControls)
{
    // Without a vocabulary the current code is returned unchanged.
    if (!AVoc)
        return ACurrent;
    AVoc->ClearChecked();
    // Code 0 means nothing chosen, so nothing is checked before the vocabulary opens.
    if (ACurrent != 0)
        AVoc->SetChecked(ACurrent);
    // With AUserRootControls false, false is passed; otherwise the root controls are shown only
    // when the user info exists and says so.
    const bool visible = AUserRootControls && FCtx.PI->UserInfo() && FCtx.PI->UserInfo()->URootControlsVisible();
    // Any result other than 1 counts as no choice and keeps the current code.
    if (AVoc->DoActivate(vmRadioChoice, visible, false) != 1)
        return ACurrent;
    return AVoc->GetFirstCheckedCD();
}

// ---------------------------------------------------------------- keys and focus

bool TZCardEditor::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Widgets of other windows, and any object that is not a widget, go straight to the base
    // filter.
    if (!AWatched->isWidgetType() || static_cast<QWidget *>(AWatched)->window() != this)
        return TZFRoot_::eventFilter(AWatched, AEvent);
    auto *widget = static_cast<QWidget *>(AWatched);
    // A std::exception from a handler is shown and the event consumed; focus and resize events,
    // and keys no handler takes, go on to the base filter.
    try {
        if (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut)
            HandleFocus(widget, *static_cast<QFocusEvent *>(AEvent));
        else if (AEvent->type() == QEvent::Resize)
            HandleResize(widget);
        else if (AEvent->type() == QEvent::KeyPress && HandleKey(widget, static_cast<QKeyEvent *>(AEvent)))
            return true;
    } catch (const std::exception &e) {
        ZHandleException(e);
        return true;
    }
    return TZFRoot_::eventFilter(AWatched, AEvent);
}

// The grids have their final widths now; the event filter that follows
// their later resizing is on from here.
void TZCardEditor::showEvent(QShowEvent *AEvent)
{
    // The base runs first; then every memo, at any depth, gets Tab moving the focus, and each list
    // grid is laid out.
    TZFRoot_::showEvent(AEvent);
    // Tab leaves a memo for the next field as it leaves any other.
    for (QPlainTextEdit *memo : findChildren<QPlainTextEdit *>())
        memo->setTabChangesFocus(true);
    for (const TZListSection &list : FListSections)
        ZLayoutListGrid(list.Grid);
}

void TZCardEditor::HandleResize(QWidget *AWidget)
{
    // Only a resize of a list grid's viewport lays that grid out again; other resizes are ignored.
    for (const TZListSection &list : FListSections)
        if (AWidget == list.Grid->viewport())
            ZLayoutListGrid(list.Grid);
}

// Ctrl+Ins adds and Ctrl+Del deletes in edit and add mode; Enter opens the
// row for editing, or for viewing in view mode.
bool TZCardEditor::HandleListKey(QWidget *AWidget, QKeyEvent *AEvent)
{
    // A key on the grid or on its viewport both find the section.
    const auto list = std::find_if(FListSections.begin(), FListSections.end(), [AWidget](const TZListSection &l) {
        return AWidget == l.Grid || AWidget == l.Grid->viewport();
    });
    if (list == FListSections.end())
        return false;
    const bool editing = Mode() == mdEDIT || Mode() == mdADD;
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    if (ctrl && AEvent->key() == Qt::Key_Insert && editing)
        list->Open(mdADD);
    else if (ctrl && AEvent->key() == Qt::Key_Delete && editing)
        list->Remove();
    else if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)
        list->Open(editing ? mdEDIT : mdVIEW);
    else
        return false;
    return true;
}

// Ctrl+Ins on a reference combo opens the reference for editing when the
// user may edit references, else for viewing; the combo keeps its code.
// The editor stays shown under the reference window: hiding a modal
// dialog would end its modal loop.
bool TZCardEditor::HandleRefKey(QWidget *AWidget, QKeyEvent *AEvent)
{
    TZRefUser *ref = FRefCombos.value(AWidget);
    // Exactly Ctrl is required, so Ctrl+Shift+Ins is not taken here.
    if (!ref || !FCtx.RefUsers || AEvent->key() != Qt::Key_Insert || AEvent->modifiers() != Qt::ControlModifier)
        return false;
    // 2 is passed when the user's reference mode is edit, 1 otherwise, including when there is no
    // user info.
    const qint32 kind = FCtx.PI->UserInfo() && FCtx.PI->UserInfo()->GetModeRU() == mdEDIT ? 2 : 1;
    FCtx.RefUsers->KeyDown(*FCtx.Session, *ref, kind, AWidget, nullptr, AEvent->key(), AEvent->modifiers());
    return true;
}

bool TZCardEditor::HandleRowOpenKey(QWidget *AWidget, QKeyEvent *AEvent)
{
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    // Enter with Shift, Ctrl or Alt is left to the other handlers.
    if (!enter || (AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    auto open = FRowOpens.constFind(AWidget);
    if (open == FRowOpens.constEnd() && AWidget->parentWidget())
        open = FRowOpens.constFind(AWidget->parentWidget());
    if (open == FRowOpens.constEnd())
        return false;
    (*open)();
    return true;
}

bool TZCardEditor::HandleKey(QWidget *AWidget, QKeyEvent *AEvent)
{
    if (!ZIsFormKey(AWidget, AEvent->key(), AEvent->modifiers()))
        return false;
    // The handlers are tried in this order, and the first that takes the key ends the search;
    // ZIsFormKey filters first.
    if (HandleRowOpenKey(AWidget, AEvent) || HandleListKey(AWidget, AEvent) || HandleRefKey(AWidget, AEvent)
        || HandlePageKey(AEvent))
        return true;
    const bool onGrid = qobject_cast<TDBGrid *>(AWidget) || qobject_cast<TDBGrid *>(AWidget->parentWidget());
    // On a grid, or its viewport, Enter does not move the focus and Ctrl+Del clears nothing, so
    // the key goes to the grid.
    return !onGrid && (FEnter->Take(AWidget, AEvent) || ClearFieldByKey(AWidget, AEvent, Mode()));
}

void TZCardEditor::SetPageKeys(QTabWidget *APages, const QList<std::pair<int, QWidget *>> &AKeys,
                               QScrollArea *AScrollPage)
{
    FPages = APages;
    // Each pair is a key for ZIsCtrlLetterKey and the page it shows.
    FPageKeys = AKeys;
    FScrollPage = AScrollPage;
}

bool TZCardEditor::HandlePageKey(QKeyEvent *AEvent)
{
    if (!FPages)
        return false;
    for (const auto &[key, page] : FPageKeys) {
        // A matching key is taken even when the page is not in the tab widget or its tab is
        // hidden, so it does nothing else.
        if (!ZIsCtrlLetterKey(AEvent, key))
            continue;
        const int index = FPages->indexOf(page);
        if (index >= 0 && FPages->isTabVisible(index))
            ShowPage(page);
        return true;
    }
    const bool pageKey = AEvent->key() == Qt::Key_PageUp || AEvent->key() == Qt::Key_PageDown;
    if (!pageKey || AEvent->modifiers() != Qt::NoModifier || !FScrollPage || FPages->currentWidget() != FScrollPage
        || QApplication::activePopupWidget())
        return false;
    QScrollBar *bar = FScrollPage->verticalScrollBar();
    // Page Down jumps to the bottom and Page Up to the top, not by one screen.
    bar->setValue(AEvent->key() == Qt::Key_PageDown ? bar->maximum() : bar->minimum());
    return true;
}

void TZCardEditor::ShowPage(QWidget *APage)
{
    FPages->setCurrentWidget(APage);
    // The focus chain is followed until it comes back to the page; the first enabled descendant
    // that is visible in the page and takes Tab focus gets the focus, and if none does the focus
    // stays where it was.
    for (QWidget *w = APage->nextInFocusChain(); w && w != APage; w = w->nextInFocusChain()) {
        if (APage->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(APage) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            return;
        }
    }
}

void TZCardEditor::HandleFocus(QWidget *AWidget, const QFocusEvent &AEvent)
{
    auto *date = qobject_cast<TZMaskEditSDate *>(AWidget);
    if (!date)
        return;
    const bool in = AEvent.gotFocus();
    // Cyan marks the focused date edit; leaving it restores the application palette's base colour.
    ZSetEditColor(date, in ? QColor(Qt::cyan) : QApplication::palette().color(QPalette::Base));
    // A date is checked when the user leaves it, not when another window
    // (the box that tells a wrong date, a pop-up list) takes the focus for
    // a while: the focus comes back to it.
    const bool windowChange = AEvent.reason() == Qt::ActiveWindowFocusReason || AEvent.reason() == Qt::PopupFocusReason;
    // The check is also skipped while the editor closes with Cancel, and for a disabled edit.
    if (in || windowChange || ModalResult() == mrCancel || !date->isEnabled())
        return;
    if (FCtx.PFI)
        FCtx.PFI->Check_ZMESD(date);
    // The signal follows the date check.
    emit DateLeft(date);
}
