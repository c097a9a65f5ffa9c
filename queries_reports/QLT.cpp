/*
 * Builds the template editor's controls and moves a query template between where it is kept and
 * the shared template object FQT, which drives the tree and the text pane. Load sets the mode,
 * fills the controls through ZLoadData, then reloads FQT's text and opens the tree. ZLoadData
 * takes the data string either from the selected node of the query-list form's template list
 * (parameter mode) or from the reference's current dataset row, and LoadTemplate parses it into
 * FQT. ZSaveData writes FQT's data string back to the same place. Space or a click on a tree item
 * reaches ZActivateSelected through eventFilter.
 */
#include "queries_reports/QLT.h"
#include "codec/ZSystem.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ResultCodes.h"
#include "queries_reports/TZQueryTmp.h"
#include "session/ZInputChecks.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Reference codes compared with ID_RU(): 11 takes new keys from the reference's counter, and 13
// takes the first free CD and allows a 100-character name instead of 50.
constexpr qint32 kQueryListTemplates = 11;
constexpr qint32 kQueryTestTemplates = 13;
// Status-line texts, one per mode; Load puts the matching one into Label_Status.
const QString kStatusView = QStringLiteral("Esc - выход  Ctrl+F - поиск  F3 - продолжить поиск");
const QString kStatusEdit = QStringLiteral(
    "Esc - выход  Ctrl+Z - отмена  Spacebar - выбор/отмена выбора  Ctrl+F - поиск  F3 - продолжить поиск");
// The keys of the edit mode, after a word on "Выбрать".
const QString kStatusParams = QStringLiteral("Отметьте \"Выбрать\", чтобы шаблон вошел в запрос  ") + kStatusEdit;
const QString kChoiceHint = QStringLiteral("Отметьте, чтобы шаблон вошел в запрос-список");

} // namespace

TfrmQLT::TfrmQLT(QWidget *parent) : TZFRoot_(parent, QSize(741, 572))
{
    BuildControls();
    // The minimum equals the starting size, so the window can grow but never shrink below its
    // layout.
    setMinimumSize(741, 572);
    // Enter moves on to the next control instead of closing the editor.
    ZEnterMovesFocus(this);
}

TfrmQLT::~TfrmQLT() = default;

void TfrmQLT::BuildControls()
{
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->setContentsMargins(4, 4, 4, 0);

    auto *head = new QGridLayout;
    Edit_Name = new QLineEdit(ZClientArea());
    head->addWidget(new QLabel(QStringLiteral("Название:"), ZClientArea()), 0, 0);
    head->addWidget(Edit_Name, 0, 1);
    // The number panel is hidden in parameter mode, where the template has no stored row.
    Panel_Number = new QWidget(ZClientArea());
    auto *number = new QHBoxLayout(Panel_Number);
    number->setContentsMargins(0, 0, 0, 0);
    Edit_ID = new QLineEdit(Panel_Number);
    // Only code fills Edit_ID: ZLoadData from the row's ID field, ZInsertNew from the new
    // IdNumber.
    Edit_ID->setEnabled(false);
    number->addWidget(new QLabel(QStringLiteral("Номер:"), Panel_Number));
    number->addWidget(Edit_ID);
    head->addWidget(Panel_Number, 0, 2);
    CheckBox_Choice = new QCheckBox(QStringLiteral("Выбрать"), ZClientArea());
    CheckBox_Choice->setToolTip(kChoiceHint);
    head->addWidget(CheckBox_Choice, 0, 3);
    layout->addLayout(head);

    Splitter = new QSplitter(Qt::Horizontal, ZClientArea());
    ZVocQLT = new TZVocabulary(Splitter);
    ZVocQLT->Voc().SetName(QStringLiteral("ШАБЛОН ЗАПРОСА-СПИСКА"));
    ZVocQLT->ZLeftMouseBottonIsSpace = false;
    RichEdit_QLT = new QTextEdit(Splitter);
    RichEdit_QLT->setReadOnly(true);
    layout->addWidget(Splitter, 1);
    Label_Status = new QLabel(ZClientArea());
    layout->addWidget(Label_Status);

    // Filters go on both the tree and its viewport because key events arrive at the tree while
    // mouse events arrive at the viewport.
    ZVocQLT->installEventFilter(this);
    ZVocQLT->viewport()->installEventFilter(this);
    // Keeps FZIsChecked in step with the user's tick, so ZIsChecked() needs no separate save step.
    connect(CheckBox_Choice, &QCheckBox::toggled, this, [this](bool on) { FZIsChecked = on; });
}

TZCheckedVocTree &TfrmQLT::Tree() const
{
    return ZVocQLT->Voc();
}

void TfrmQLT::SetZIsChecked(bool checked)
{
    FZIsChecked = checked;
    CheckBox_Choice->setChecked(checked);
    // The box is disabled while FQT holds no values, so the user can change the tick only for a
    // template that has any.
    CheckBox_Choice->setEnabled(!FQT || !FQT->IsEmpty());
}

void TfrmQLT::Load(TZMode mode, TZRefUserExtWithData *ru, quint8 qtType, TZCheckedVocTree *vocListQT)
{
    TZFRoot_::Load(mode);
    FZRU = ru;
    FQT_Type = qtType;
    FIsModeChoice = mode == mdParams;
    // The list pointer is kept only in parameter mode; ZLoadData and ZSaveData dereference it only
    // there.
    FZVocListQT = FIsModeChoice ? vocListQT : nullptr;
    // Ticks are cleared before loading so the tree shows only what the loaded template marks.
    Tree().ClearChecked();
    Edit_Name->setMaxLength(ru && ru->ID_RU() == kQueryTestTemplates ? 100 : 50);
    const QString caption = ru ? ru->ID_RUCaption : QString();
    switch (mode) {
    case mdVIEW:
        setWindowTitle(QStringLiteral("ЗАПРОС (просмотр)"));
        Label_Status->setText(kStatusView);
        ZLoadData();
        Edit_Name->setEnabled(false);
        break;
    case mdEDIT:
        setWindowTitle(caption + QStringLiteral(" (правка)"));
        Label_Status->setText(kStatusEdit);
        ZLoadData();
        Edit_Name->setEnabled(true);
        break;
    case mdADD:
        // Add mode skips ZLoadData and starts from the main vocabulary with an empty data string;
        // FZIdNumber stays 0 until ZInsertNew assigns one.
        FQT->LoadZVocFromMainZVoc();
        FZString.clear();
        setWindowTitle(caption + QStringLiteral(" (") + (ru ? ru->ID_RUAddCaption : QString()) + QStringLiteral(")"));
        Label_Status->setText(kStatusEdit);
        Edit_Name->clear();
        Edit_ID->clear();
        FZIdNumber = 0;
        Edit_Name->setEnabled(true);
        break;
    case mdParams:
        // For qtType 2 or 3 the title is the fixed report-parameter caption; other types use the
        // reference's caption.
        setWindowTitle(qtType == 2 || qtType == 3 ? QStringLiteral("Параметры отчета (введите данные)")
                                                  : caption + QStringLiteral(" (введите данные)"));
        Label_Status->setText(kStatusParams);
        ZLoadData();
        Edit_Name->setEnabled(false);
        break;
    default:
        break;
    }
    // Runs after the switch so that every mode, add included, shows the text of the template just
    // loaded.
    FQT->ReloadText(!FIsModeChoice, nullptr);
    Tree().SetZVocMode(vmChoice);
    ZVocQLT->expandAll();
    ZVocQLT->FullRefresh();
    // The number panel and the choice box are never shown together: exactly one appears for each
    // mode.
    Panel_Number->setVisible(!FIsModeChoice);
    CheckBox_Choice->setVisible(FIsModeChoice);
    SetZIsLoad(true);
}

void TfrmQLT::LoadTemplate(bool dropUnticked)
{
    FQT->LoadFromString(FZString);
    // In parameter mode the items left unticked are deleted from the two-level tree before the
    // ticked objects load.
    if (dropUnticked) {
        FQT->DeleteNotCheckedForTwoLevelTree();
        FQT->LoadCheckedObjects(true);
    } else {
        FQT->LoadCheckedObjects(false);
    }
}

void TfrmQLT::ZLoadData()
{
    if (FIsModeChoice) {
        TZVocNode *item = FZVocListQT ? FZVocListQT->Selected() : nullptr;
        if (!item)
            throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmQLT.ZLoadData: не выбран шаблон!"));
        Edit_Name->setText(UnicodeFromAnsi(item->Data()->Text));
        FZString = item->Data()->VL;
        LoadTemplate(true);
        // The tick the item has in the template list becomes the editor's choice box state.
        SetZIsChecked(FZVocListQT->CheckedOfNode(item));
        return;
    }
    TClientDataSet *cds = FZRU->ZCDS();
    Edit_Name->setText(cds->FieldByName(QStringLiteral("Name"))->AsString());
    // The stored number is narrowed to 16 bits.
    FZIdNumber = qint16(cds->FieldByName(QStringLiteral("IdNumber"))->AsInteger());
    Edit_ID->setText(cds->FieldByName(QStringLiteral("ID"))->AsString());
    FZString = cds->FieldByName(QStringLiteral("DataVL"))->AsBytes();
    Item_Name = Edit_Name->text();
    Item_ID = Edit_ID->text();
    LoadTemplate(false);
}

void TfrmQLT::ZSaveData()
{
    // The data string is rebuilt from FQT on both paths, so whatever was edited in the tree is
    // what gets saved.
    FZString = FQT->GetDataAsString();
    if (FIsModeChoice) {
        // Parameter mode only updates the list item in memory; no dataset row is written.
        FZVocListQT->Selected()->Data()->VL = FZString;
        return;
    }
    TClientDataSet *cds = FZRU->ZCDS();
    cds->Edit();
    QString name = Edit_Name->text();
    // Only leading whitespace is trimmed: "  Диабет " is stored as "Диабет ".
    while (!name.isEmpty() && name.front().isSpace())
        name.remove(0, 1);
    cds->FieldByName(QStringLiteral("Name"))->SetAsString(name);
    cds->FieldByName(QStringLiteral("ID"))->SetAsString(Edit_ID->text());
    cds->FieldByName(QStringLiteral("DataVL"))->SetAsBytes(FZString);
    cds->FieldByName(QStringLiteral("TP"))->SetAsInteger(FTP_PatientsList);
    cds->FieldByName(QStringLiteral("IdNumber"))->SetAsInteger(FZIdNumber);
    cds->Post();
    // The row's key is read after Post for ZLastModifiedCD.
    FZLastModifiedCD = cds->FieldByName(QStringLiteral("CD"))->AsInteger();
}

bool TfrmQLT::ZValidate()
{
    if (!TZFRoot_::ZValidate())
        return false;
    if (!ZCheckFilled(Edit_Name, ZNotFilledText(QStringLiteral("Название"))))
        return false;
    // Only edit and add require a ticked item; on failure the first node is selected and the tree
    // focused so the user can tick one.
    if ((Mode() == mdEDIT || Mode() == mdADD) && !Tree().IsChecked()) {
        ZShowError(QStringLiteral("Не выбран ни один пункт щаблона!"));
        Tree().SetSelected(Tree().FirstNode());
        ZVocQLT->setFocus();
        return false;
    }
    return true;
}

bool TfrmQLT::ZInsertNew()
{
    // The key starts as a refusal, so a missing reference or any other reference code shows this
    // message and returns false.
    TZValueResult<qint32> key = TZResult::Refused(QStringLiteral("Некорректный вызов функции TfrmQLT.AddData!"));
    TClientDataSet *cds = FZRU ? FZRU->ZCDS() : nullptr;
    if (FZRU && FZRU->ID_RU() == kQueryListTemplates)
        key = FZRU->GetNewCounterKey();
    else if (FZRU && FZRU->ID_RU() == kQueryTestTemplates)
        key = ZFirstFreeFieldValue(cds, 0, QStringLiteral("CD"), false);
    if (!ZShowResult(key))
        return false;
    // The IdNumber is drawn for type 1, matching the TP written to the new row below.
    FZRU->Load_NewIdNumberOfTp(1);
    FZIdNumber = FZRU->GetNewIdNumberOfTp(1);
    Edit_ID->setText(QString::number(FZIdNumber));
    // The appended row carries only CD and TP; name and data are filled later by ZSaveData.
    cds->Append();
    cds->FieldByName(QStringLiteral("CD"))->SetAsInteger(key.Value());
    cds->FieldByName(QStringLiteral("TP"))->SetAsInteger(1);
    cds->Post();
    return true;
}

bool TfrmQLT::ZActivateSelected()
{
    const TZMode mode = Mode();
    // In view mode Space is reported as used up but opens nothing.
    if (mode != mdEDIT && mode != mdADD && mode != mdParams)
        return true;
    TZVocNode *node = Tree().Selected();
    TZID_QT *criterion = TZCustomTmp::Criterion(node);
    // A node without a criterion returns false so the tree handles the key itself.
    if (!criterion)
        return false;
    if (FIsModeChoice) {
        const bool wasEmpty = criterion->IsEmpty();
        // In parameter mode the node's tick follows a change in the criterion's emptiness, and the
        // choice box is refreshed when values changed, since an emptied template must lose it.
        if (criterion->DoActivate(false, true) == mrOk) {
            if (criterion->IsEmpty() != wasEmpty)
                Tree().CheckNode(node);
            if (criterion->ZValuesModified())
                SetZIsChecked(!FQT->IsEmpty());
        }
        return true;
    }
    const bool wasChecked = criterion->IsChecked();
    // In the editing modes CheckNode is called only when the criterion's checked state differs
    // before and after the dialog.
    if (criterion->DoActivate(true, true) == mrOk && criterion->IsChecked() != wasChecked)
        Tree().CheckNode(node);
    return true;
}

bool TfrmQLT::eventFilter(QObject *watched, QEvent *event)
{
    // When HandleActivation accepts the event as an activation, the event is consumed and goes no
    // further.
    if (ZVocQLT->HandleActivation(watched, event, [this] { return ZActivateSelected(); }))
        return true;
    return TZFRoot_::eventFilter(watched, event);
}

void TfrmQLT::resizeEvent(QResizeEvent *event)
{
    TZFRoot_::resizeEvent(event);
    // The tree gets 350 pixels at a splitter width of 705, plus half of any difference: at 905 it
    // gets 450 and the text 455; at 605 it gets 300.
    const int treeWidth = 350 + (Splitter->width() - 705) / 2;
    Splitter->setSizes({treeWidth, Splitter->width() - treeWidth});
}
