/*
 * Builds and runs the analytic-block report dialog. BuildControls lays out the name, row-type and
 * localisation inputs, the parameter tree beside a read-only text of the chosen values, and the
 * buttons, and routes each handler through a wrapper that passes exceptions to ZHandleException.
 * Load binds the dialog to one report and replaces the criteria list and its template; ZLoadData
 * and ZSaveData move the name and row type between the controls and the report information. A run
 * validates, saves, locks the dialog and queues DoPosted, which calls the derived class's ZCalc
 * and unlocks the dialog whatever it raises.
 */
#include "queries_reports/TZAB.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMinimiseApp.h"
#include "patient_card/ZPatientEdits.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZRepInfo.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmTZAB::TfrmTZAB(const TZID_QT_ListSources &ASources, QWidget *parent)
    : TZFRoot_(parent, QSize(741, 546)), FSources(ASources)
{
    setWindowTitle(QStringLiteral("Аналитический блок"));
    ZEnterMovesFocus(this);
    setMinimumSize(741, 546);
    BuildControls();
    // The base's Root_Panel_B panel is hidden because this dialog puts its Clear, Report and Exit
    // buttons in the client area.
    Root_Panel_B()->hide();
    ZMinimiseAppWith(this);
}

TfrmTZAB::~TfrmTZAB() = default;

void TfrmTZAB::BuildControls()
{
    QWidget *area = ZClientArea();
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QGridLayout;
    Edit_Name = new QLineEdit(area);
    Edit_Name->setMaxLength(66);
    // Upper-cases the name as it is typed and puts the cursor back, since setText moves it to the
    // end; Qt emits textEdited only for user edits, so the setText here does not re-enter this
    // handler.
    connect(Edit_Name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int position = Edit_Name->cursorPosition();
        Edit_Name->setText(text.toUpper());
        Edit_Name->setCursorPosition(position);
    });
    ZColorOnFocus(Edit_Name);
    ZComboBox_RowTp = new TZComboBox(area);
    ZComboBox_VocLoc = new TZComboBox(area);
    top->addWidget(new QLabel(QStringLiteral("Название:"), area), 0, 0);
    top->addWidget(Edit_Name, 0, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Строки таблицы:"), area), 1, 0);
    top->addWidget(ZComboBox_RowTp, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Список локализаций:"), area), 1, 2);
    top->addWidget(ZComboBox_VocLoc, 1, 3);
    layout->addLayout(top);

    Panel_SysPopData = new QWidget(area);
    auto *sysPop = new QHBoxLayout(Panel_SysPopData);
    sysPop->setContentsMargins(0, 0, 0, 0);
    CheckBox_SysPopData =
        new QCheckBox(QStringLiteral("Использовать системный справочник \"Население\":"), Panel_SysPopData);
    // Right-to-left layout places the box after its caption.
    CheckBox_SysPopData->setLayoutDirection(Qt::RightToLeft);
    sysPop->addWidget(CheckBox_SysPopData);
    sysPop->addStretch();
    layout->addWidget(Panel_SysPopData);

    layout->addWidget(new QLabel(QStringLiteral("Параметры/Значения параметров"), area));
    Splitter = new QSplitter(Qt::Horizontal, area);
    ZVocAB = new TZVocabulary(Splitter);
    ZVocAB->Voc().SetName(QStringLiteral("ШАБЛОНЫ ЗАПРОСОВ-СПИСКОВ"));
    ZVocAB->ZLeftMouseBottonIsSpace = false;
    RichEdit_Choice = new QTextEdit(Splitter);
    RichEdit_Choice->setReadOnly(true);
    layout->addWidget(Splitter, 1);

    Panel_WaitInfo = new QLabel(area);
    layout->addWidget(Panel_WaitInfo);
    auto *buttons = new QHBoxLayout;
    BitBtn_Clear = new QPushButton(QStringLiteral("Очистить"), area);
    BitBtn_Run = new QPushButton(QStringLiteral("Отчет"), area);
    BitBtn_Exit = new QPushButton(QStringLiteral("Выход"), area);
    buttons->addWidget(BitBtn_Clear);
    buttons->addStretch();
    buttons->addWidget(BitBtn_Run);
    buttons->addWidget(BitBtn_Exit);
    layout->addLayout(buttons);

    // Every handler below runs through this wrapper, so an exception reaches ZHandleException
    // instead of escaping a Qt slot.
    const auto guarded = [](const std::function<void()> &AWork) {
        try {
            AWork();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    };
    connect(ZComboBox_RowTp, qOverload<int>(&QComboBox::activated), this, [this, guarded](int) {
        guarded([this] {
            if (const std::optional<qint32> code = ZComboBox_RowTp->ZItemObject()) {
                ZSetRowTp(*code);
                // Row type 2 puts the territory vocabulary into its default mode and row type 1
                // the localisation list; any other row type passes false to both.
                FZID_QT_List->ZID_QT_ZVocabulary_Terr()->SetZIsDefaultZVocMode(FRowTp == 2);
                FZID_QT_List->Load_VocLoc_ZIsDefaultZVocMode(FRowTp == 1);
            }
        });
    });
    connect(ZComboBox_VocLoc, qOverload<int>(&QComboBox::activated), this, [this, guarded](int) {
        guarded([this] {
            if (const std::optional<qint32> code = ZComboBox_VocLoc->ZItemObject())
                ZSetVocLocTp(*code);
        });
    });
    connect(CheckBox_SysPopData, &QCheckBox::clicked, this,
            [this, guarded](bool on) { guarded([this, on] { ZSetIsSysPopData(on); }); });
    connect(BitBtn_Clear, &QPushButton::clicked, this, [this, guarded] {
        guarded([this] {
            RichEdit_Choice->clear();
            ZClearParams();
        });
    });
    connect(BitBtn_Run, &QPushButton::clicked, this, [this, guarded] { guarded([this] { ZRunReport(); }); });
    // Exit closes through the modal result without saving; ZCanClose always allows it.
    connect(BitBtn_Exit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TZCheckedVocTree &TfrmTZAB::Tree() const
{
    return ZVocAB->Voc();
}

qint32 TfrmTZAB::ParamCode(const QByteArray &AId) const
{
    const TZVocNode *node = FZVocMainAB ? FZVocMainAB->GetNodeOfID(AId) : nullptr;
    // No main vocabulary, or no node with that ID, gives -1.
    return node ? qint32(node->Data()->CD) : -1;
}

// The parameters are taken at the run; closing asks for none and saves
// nothing, however the dialog is left.
bool TfrmTZAB::ZCanClose()
{
    return true;
}

void TfrmTZAB::Load(TZMode AMode, TZRepInfo_AB *AZRepInfo_AB, qint32 AHelpContext, TZCheckedVocTree *AZVocMainAB)
{
    TZFRoot_::Load(AMode);
    FHelpContext = AHelpContext;
    FZVocMainAB = AZVocMainAB;
    FZRepInfo_AB = AZRepInfo_AB;
    FRepTp = AZRepInfo_AB->RepTp();
    // The renumbered items of the tree are its own and still point to the
    // criteria of the previous report.
    Tree().Clear();
    // The criteria list is built on FZAB, so the old list is destroyed before the template it
    // points into is replaced.
    FZID_QT_List.reset();
    FZAB = std::make_unique<TZABTmp>(FZVocMainAB, &Tree(), RichEdit_Choice);
    FZID_QT_List = std::make_unique<TZID_QT_List>(FZAB.get(), FSources);
    setWindowTitle(AZRepInfo_AB->Form_Caption());
    BitBtn_Run->setText(QStringLiteral("Отчет"));
    Edit_Name->clear();
    ZComboBox_RowTp->setCurrentIndex(-1);
    ZComboBox_VocLoc->setCurrentIndex(-1);
    CheckBox_SysPopData->setChecked(false);
    // The population-vocabulary option is shown only for report types 23 to 28.
    Panel_SysPopData->setVisible(FRepTp >= 23 && FRepTp <= 28);
}

void TfrmTZAB::ZLoadData()
{
    // The name starts as the caption, upper-cased and cut to the 66 characters the edit accepts.
    Edit_Name->setText(windowTitle().toUpper().left(66));
    // The parameters that apply are all parameters minus those listed as absent for this report.
    FZAB_Is_Params = FZAB_Params_All - FZAB_No_Params;
    ZLoadNoParams();
    ZFindParamNodes();
}

void TfrmTZAB::ZSaveData()
{
    FZRepInfo_AB->Load(FRepTp, FRowTp, Edit_Name->text(), FZID_QT_List.get());
}

void TfrmTZAB::ZEnableParams(bool AFlag)
{
    // Labels keep their state; only direct children of the client area are switched, and Qt
    // disables their nested widgets with them.
    for (QWidget *child : ZClientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel *>(child))
            child->setEnabled(AFlag);
}

void TfrmTZAB::SetRunning(bool ARunning)
{
    setEnabled(!ARunning);
    // The two buttons get their own enabled state as well, so they are off during a run and come
    // back on together with the form.
    BitBtn_Run->setEnabled(!ARunning);
    BitBtn_Exit->setEnabled(!ARunning);
}

void TfrmTZAB::ZRunReport()
{
    if (!ZValidate())
        return;
    SetRunning(true);
    ZSaveData();
    Panel_WaitInfo->setText(QStringLiteral("Выполняется расчет отчета."));
    // repaint draws the wait text at once; the computation is queued so it starts only after
    // control returns to the event loop.
    repaint();
    QMetaObject::invokeMethod(
        this, [this] { DoPosted(); }, Qt::QueuedConnection);
}

void TfrmTZAB::DoPosted()
{
    try {
        ZCalc();
    } catch (const std::exception &error) {
        // ZPassSessionEnd runs before the message is shown; the error is not rethrown, so the
        // dialog stays open.
        ZPassSessionEnd();
        ZShowError(QStringLiteral("Ошибка при расчете отчета!\r\n") + ZExceptionMessage(error));
    }
    // Reached after success and failure alike, so the dialog is always unlocked and the wait text
    // cleared.
    Panel_WaitInfo->clear();
    SetRunning(false);
    BitBtn_Exit->setFocus();
}

void TfrmTZAB::resizeEvent(QResizeEvent *event)
{
    TZFRoot_::resizeEvent(event);
    // The tree gets 355 pixels plus half of any width over 715: at 915 the tree gets 455 and the
    // text 460; below 715 the tree gives up half the shortfall.
    const int treeWidth = 355 + (Splitter->width() - 715) / 2;
    Splitter->setSizes({treeWidth, Splitter->width() - treeWidth});
}
