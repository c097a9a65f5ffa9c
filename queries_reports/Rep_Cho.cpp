/*
 * Implements a modal dialog that collects the parameters of a report or of a single-cell query: a
 * year or a period, a territory, districts, observing institutions and form options. It then runs
 * that report or query. Load fixes the report kind and resets the controls, ZLoadData fills them
 * from the report info, and SetTerr and ApplyTitleRules keep dependent controls consistent as
 * choices change. Run validates, writes the choices into the report info through ZSaveData and
 * posts a queued call to DoPosted, which picks a preview by message code. Previews get tables from
 * the calculation service and pass a report object to ZShowReport. Cell kinds instead query one
 * cell and then close the dialog, either by opening a prepared list or by loading the returned
 * codes.
 */
#include "queries_reports/Rep_Cho.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZHelp.h"
#include "foundation/ZMask.h"
#include "foundation/ZWaitCursor.h"
#include "queries_reports/TZRepCalcService.h"
#include "queries_reports/TZRep_F35.h"
#include "queries_reports/TZRep_F7.h"
#include "queries_reports/TZRep_RT.h"
#include "queries_reports/ZDLLF.h"
#include "queries_reports/ZRepInfo.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZUserInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Help topic passed to ZShowHelp by the help button.
constexpr qint32 HelpContext = 54;

// Runs a calculation under the wait cursor, shows what the server told of
// it, and gives its tables.
template <typename TCalc>
auto Calculated(TCalc ACalc)
{
    // The lambda runs at once, so the wait cursor lives only for the calculation and is gone
    // before ZShowResult shows any message.
    const auto calculated = [&ACalc] {
        const TZWaitCursor wait;
        return ACalc();
    }();
    // The result is shown first, and only then are its tables taken out for the caller.
    ZShowResult(calculated);
    return calculated.Value();
}

// The messages the dialog posts to itself, by kind.
qint32 MessageOfKind(qint32 ARepTp)
{
    // Maps a report kind to the message code that DoPosted switches on. Kinds without a case get
    // 0, and the three cell kinds get codes DoPosted has no case for, so all of them reach
    // DoPreview_Cell through its default branch.
    switch (ARepTp) {
    case rcF7:
        return 1424;
    case rcF35:
        return 1425;
    case rcRT:
        return 1426;
    case rcF35_Cell:
        return 1427;
    case rcF7_Cell:
        return 1449;
    case rcF7_2016:
        return 1451;
    case rcF7_2016_Cell:
        return 1452;
    default:
        return 0;
    }
}

QString StatusOfKind(qint32 ARepTp)
{
    // Only the three whole-form kinds have their own status text; the 2016 form and all cell kinds
    // show the generic "query in progress" text.
    switch (ARepTp) {
    case rcF7:
        return QStringLiteral("Выполняется расчет формы №7");
    case rcF35:
        return QStringLiteral("Выполняется расчет формы №35");
    case rcRT:
        return QStringLiteral("Выполняется расчет \"грубых\" и стандартизованных показателей");
    default:
        return QStringLiteral("Выполняется запрос");
    }
}

QString ErrorPrefix(qint32 AMessage)
{
    // Keyed by message code rather than kind; codes of the cell kinds and any unknown code get the
    // generic heading.
    switch (AMessage) {
    case 1424:
        return QStringLiteral("Ошибка при расчете формы №7!");
    case 1425:
        return QStringLiteral("Ошибка при расчете формы №35!");
    case 1426:
        return QStringLiteral("Ошибка при расчете \"грубых\" и стандартизованных показателей!");
    case 1451:
        return QStringLiteral("Ошибка при расчете формы №7, утвержденной в 2016 году!");
    default:
        return QStringLiteral("Ошибка при обработке запроса!");
    }
}

bool IsCellKind(qint32 ARepTp)
{
    // True for exactly three kinds, the ones that query one table cell instead of building a whole
    // form.
    return ARepTp == rcF35_Cell || ARepTp == rcF7_Cell || ARepTp == rcF7_2016_Cell;
}

// A silent stop of a posted step: the message was shown, or needs none.
struct TSilentStop
{};

QCheckBox *NewCheckBox(const QString &AText, QWidget *AParent)
{
    return new QCheckBox(AText, AParent);
}

} // namespace

// Asks the vocabulary to sort its checked objects first, so codes and captions come out in the
// same order; captions are joined with ", ". When nothing is checked the result is a null
// QVariant, which the rest of the dialog reads as "no choice" (ZValidate tests FZAreas.isNull,
// ApplyTitleRules tests FZObsOrg.isNull).
QVariant ZCodesOfChecked(TZCheckedVocTree &AVoc, QString &ATexts)
{
    AVoc.SortCheckedObjects_Text();
    QVariantList codes;
    QStringList texts;
    for (const TZVocNode *node : AVoc.CheckedObjects()) {
        codes.append(qint32(node->Data()->CD));
        texts.append(node->Caption());
    }
    ATexts = texts.join(QStringLiteral(", "));
    return codes.isEmpty() ? QVariant() : QVariant(codes);
}

TfrmRep_Cho::TfrmRep_Cho(TZSession &ASession, const TZRepCodes &ACodes, TZCheckedVocTree *AVocArea,
                         TZCheckedVocTree *AVocObsOrg, const QString &AF7_OrgName, const QString &AF7_Address,
                         const QString &AF7_KodOKPO, QWidget *parent)
    : TZFRoot_(parent, QSize(520, 470)),
      FServer(ASession.AppServer),
      FSession(ASession),
      FCodes(ACodes),
      FZVocTerr(AVocArea),
      FZVocObsOrg(AVocObsOrg),
      FZRep_SuppInfo_SysInfo(std::make_unique<TZRep_SuppInfo_SysInfo>(AF7_OrgName, AF7_Address, AF7_KodOKPO))
{
    setWindowTitle(QStringLiteral("ФОРМА №7"));
    // Previews call the report viewer only through this member function object, so it must be set
    // before any run.
    ZShowReport = [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                     ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
        ShowModal_RepDLL(ARepTp, AZRep, AZRep_F35, ASuppInfo);
    };
    BuildControls();
    Root_Panel_B()->hide();
    // Starting with territory 0 disables both choice buttons and empties both choices until
    // ZLoadData picks a real territory.
    SetTerr(0);
    CheckBox_IsPeriod->setChecked(false);
    SetPeriodMode(false);
    // Only SetTerr enables this box again, and only for the region territory with the rcRT kind.
    CheckBox_SysPopData->setEnabled(false);
}

TfrmRep_Cho::~TfrmRep_Cho() = default;

void TfrmRep_Cho::BuildControls()
{
    QWidget *area = ZClientArea();
    auto *layout = new QVBoxLayout(area);

    auto *yearRow = new QHBoxLayout;
    Label_Year = new QLabel(QStringLiteral(" Год:"), area);
    ZMaskEdit_Year = new TZMaskEdit(area);
    // Four digits for the year; Text() is later converted with toInt in ZValidate and ZSaveData.
    ZMaskEdit_Year->SetEditMask(QStringLiteral("0000;1;_"));
    CheckBox_IsPeriod = NewCheckBox(QStringLiteral("рассчитывать за период"), area);
    Label_Period = new QLabel(QStringLiteral("Период:"), area);
    ZMaskEditSDate_Period_Beg = new TZMaskEditSDate(area);
    ZMaskEditSDate_Period_End = new TZMaskEditSDate(area);
    // Both period ends share one mask and display format so ZValidate can parse them the same way.
    for (TZMaskEditSDate *edit : {ZMaskEditSDate_Period_Beg, ZMaskEditSDate_Period_End}) {
        edit->SetEditMask(QStringLiteral("!00/00/0000;1; "));
        edit->SetFormat(QStringLiteral("dd.mm.yyyy"));
    }
    yearRow->addWidget(Label_Year);
    yearRow->addWidget(ZMaskEdit_Year);
    yearRow->addWidget(CheckBox_IsPeriod);
    yearRow->addWidget(Label_Period);
    Label_Period_Beg = new QLabel(QStringLiteral("от"), area);
    Label_Period_End = new QLabel(QStringLiteral("до"), area);
    yearRow->addWidget(Label_Period_Beg);
    yearRow->addWidget(ZMaskEditSDate_Period_Beg);
    yearRow->addWidget(Label_Period_End);
    yearRow->addWidget(ZMaskEditSDate_Period_End);
    layout->addLayout(yearRow);

    auto *terr = new QFormLayout;
    ZComboBox_Terr = new TZComboBox(area);
    terr->addRow(QStringLiteral("Территория:"), ZComboBox_Terr);
    layout->addLayout(terr);
    BitBtn_Area = new QPushButton(QStringLiteral("Район(ы)"), area);
    Memo_Areas = new QPlainTextEdit(area);
    Memo_Areas->setReadOnly(true);
    layout->addWidget(BitBtn_Area);
    layout->addWidget(Memo_Areas);

    Panel_ObsOrg = new QWidget(area);
    auto *obsOrg = new QVBoxLayout(Panel_ObsOrg);
    BitBtn_ObsOrg = new QPushButton(QStringLiteral("Наблюдающие медицинские учреждения:"), Panel_ObsOrg);
    Memo_ObsOrg = new QPlainTextEdit(Panel_ObsOrg);
    Memo_ObsOrg->setReadOnly(true);
    obsOrg->addWidget(BitBtn_ObsOrg);
    obsOrg->addWidget(Memo_ObsOrg);
    layout->addWidget(Panel_ObsOrg);

    // Wraps a group of controls in its own panel so ShowPanels can hide or show the whole group
    // with one call; the controls are reparented from the client area into the panel.
    const auto panelOf = [&](QWidget *&APanel, const QList<QWidget *> &AControls) {
        APanel = new QWidget(area);
        auto *box = new QVBoxLayout(APanel);
        for (QWidget *control : AControls) {
            control->setParent(APanel);
            box->addWidget(control);
        }
        layout->addWidget(APanel);
    };
    CheckBox_ObsIgnore =
        NewCheckBox(QStringLiteral("Игнорировать отсутствие сведений о пациенте в отчетном году"), area);
    panelOf(Panel_ObsIgnore, {CheckBox_ObsIgnore});
    CheckBox_IsForm_2012 = NewCheckBox(QStringLiteral("Рассчитывать по форме, утвержденной в 2011 году"), area);
    panelOf(Panel_Form_2012, {CheckBox_IsForm_2012});
    CheckBox_SysPopData = NewCheckBox(QStringLiteral("Использовать системный справочник \"Население\""), area);
    panelOf(Panel_SysPopData, {CheckBox_SysPopData});
    CheckBox_PrintTitle_F7_2016 = NewCheckBox(QStringLiteral("Печатать титульный лист"), area);
    Label_TitleNote = new QLabel(QStringLiteral("(доступно при выборе: период - год, территория - регион)"), area);
    QFont note = Label_TitleNote->font();
    note.setItalic(true);
    Label_TitleNote->setFont(note);
    CheckBox_F7_2016_OnlyF7 = NewCheckBox(QStringLiteral("Рассчитывать только таблицы 2000, 2010"), area);
    CheckBox_F7_2016_OnlyF35 =
        NewCheckBox(QStringLiteral("Рассчитывать только таблицы 2100, 2110, 2120, 2200, 2300, 2310"), area);
    CheckBox_PageNum = NewCheckBox(QStringLiteral("Нумеровать страницы"), area);
    CheckBox_Landscape = NewCheckBox(QStringLiteral("Альбомная ориентация страницы"), area);
    CheckBox_NotSplitTable2000 =
        NewCheckBox(QStringLiteral("При экспорте в Excel не разбивать таблицу 2000 на страницы"), area);
    panelOf(Panel_Form_2016,
            {CheckBox_PrintTitle_F7_2016, Label_TitleNote, CheckBox_F7_2016_OnlyF7, CheckBox_F7_2016_OnlyF35,
             CheckBox_PageNum, CheckBox_Landscape, CheckBox_NotSplitTable2000});

    auto *buttons = new QHBoxLayout;
    BitBtn_Help = new QPushButton(QStringLiteral("Помощь"), area);
    BitBtn_Run = new QPushButton(QStringLiteral("Выполнить"), area);
    BitBtn_Exit = new QPushButton(QStringLiteral("Выход"), area);
    // Enter on the run button runs and on the exit button cancels, matching their click handlers
    // below.
    ZEnterMovesFocus(
        this, {.Actions = {{BitBtn_Run, [this] { Run(); }}, {BitBtn_Exit, [this] { SetModalResult(mrCancel); }}}});
    buttons->addWidget(BitBtn_Help);
    buttons->addStretch();
    buttons->addWidget(BitBtn_Run);
    buttons->addWidget(BitBtn_Exit);
    layout->addLayout(buttons);
    auto *status = new QStatusBar(area);
    // Panel 0 holds the running step's text; the narrow right-aligned panel 1 holds progress text
    // that LoadCellCodes feeds in.
    for (int i = 0; i < 2; ++i) {
        StatusPanel[i] = new QLabel(status);
        StatusPanel[i]->setFixedWidth(i == 0 ? 450 : 50);
        status->addWidget(StatusPanel[i]);
    }
    StatusPanel[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(status);

    // A period forbids the title page, so switching mode must also recheck the title rules.
    connect(CheckBox_IsPeriod, &QCheckBox::toggled, this, [this](bool on) {
        SetPeriodMode(on);
        ApplyTitleRules();
    });
    // activated fires only on a user choice; an item without an object gives 0, which SetTerr
    // treats as no territory.
    connect(ZComboBox_Terr, &QComboBox::activated, this,
            [this] { SetTerr(ZComboBox_Terr->ZItemObject().value_or(0)); });
    connect(BitBtn_Area, &QPushButton::clicked, this, [this] { ChooseAreas(); });
    connect(BitBtn_ObsOrg, &QPushButton::clicked, this, [this] { ChooseObsOrg(); });
    // Connected to clicked, not toggled, so only user clicks record the wish; setChecked calls in
    // ApplyTitleRules and Load leave FIsPrintTitle_F7_2016 alone.
    connect(CheckBox_PrintTitle_F7_2016, &QCheckBox::clicked, this, [this](bool on) { FIsPrintTitle_F7_2016 = on; });
    // The two "only" boxes exclude each other: ticking one unticks the other, and either change
    // can forbid the title page.
    connect(CheckBox_F7_2016_OnlyF7, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckBox_F7_2016_OnlyF35->setChecked(false);
        ApplyTitleRules();
    });
    connect(CheckBox_F7_2016_OnlyF35, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckBox_F7_2016_OnlyF7->setChecked(false);
        ApplyTitleRules();
    });
    connect(BitBtn_Run, &QPushButton::clicked, this, [this] { Run(); });
    connect(BitBtn_Exit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BitBtn_Help, &QPushButton::clicked, this, [] { ZShowHelp(HelpContext); });
}

// --- opening -------------------------------------------------------------------

void TfrmRep_Cho::Load(TZMode AMode, qint32 ARepTp, const QString &ATableNumAsStr, const QString &AColNumAsStr,
                       const QString &ARowNumAsStr, bool AIsForm_2012, bool AIsNoObsRep, bool AIsNoObs, qint32 ARowNum,
                       qint32 AColNum, qint32 ATableNum, TZRepInfo *AZRepInfo)
{
    // Stores the kind and the cell coordinates for later steps; FIsListLoaded starts false for
    // each opening.
    TZFRoot_::Load(AMode);
    FRepTp = ARepTp;
    FZRepInfo = AZRepInfo;
    FIsListLoaded = false;
    FTableNum = ATableNum;
    FColNum = AColNum;
    FRowNum = ARowNum;
    FTableNumAsStr = ATableNumAsStr;
    FColNumAsStr = AColNumAsStr;
    FRowNumAsStr = ARowNumAsStr;
    FIsNoObs = AIsNoObs;
    FIsNoObsRep = AIsNoObsRep;
    // Both 2016 kinds, the whole form and its cell query, count as the 2016 form.
    FIsForm_2016 = ARepTp == rcF7_2016 || ARepTp == rcF7_2016_Cell;
    // The item of selected districts, wherever the vocabulary puts it.
    const int areasIndex = ZComboBox_Terr->ZIndexOfObject(FCodes.TerrCd_Areas);
    if (areasIndex >= 0) {
        // The selected-districts item gets a code prefix only when the user's visibility type is
        // not tvNone.
        const bool showCodes = FSession.UserInfo && FSession.UserInfo->GetTypeVisibleId() != tvNone;
        ZComboBox_Terr->setItemText(areasIndex, showCodes ? QStringLiteral("2-отдельные районы")
                                                          : QStringLiteral("отдельные районы"));
    }
    // The rcRT kind runs only by year, so it never offers a period.
    CheckBox_IsPeriod->setVisible(ARepTp != rcRT);
    CheckBox_IsPeriod->setChecked(false);
    SetPeriodMode(false);
    // Whole-form kinds get a fixed title; every other kind, including rcF7_2016_Cell, gets the
    // cell description from QueryTitle.
    switch (ARepTp) {
    case rcF7:
        setWindowTitle(QStringLiteral("Форма №7"));
        break;
    case rcF35:
        setWindowTitle(QStringLiteral("Форма №35"));
        break;
    case rcRT:
        setWindowTitle(QStringLiteral("\"Грубые\" и стандартизованные показатели"));
        break;
    case rcF7_2016:
        setWindowTitle(QStringLiteral("Форма №7, утвержденная в 2016 году"));
        break;
    default:
        setWindowTitle(QueryTitle());
        break;
    }
    BitBtn_Run->setText(IsCellKind(ARepTp) ? QStringLiteral("Выполнить") : QStringLiteral("Отчет"));
    // Only edit mode is accepted. Any other mode throws here, after the kind fields are set but
    // before any data is loaded.
    if (AMode != mdEDIT)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmRep_Cho.Load(AMode: TZMode; AZRTmpCD: Smallint; "
                                            "AZRepInfo: TZRepInfoCustom)"));
    // The 2016 kinds untick the 2011 form and start with the title ticked; ShowPanels hides the
    // 2011 panel for them.
    CheckBox_IsForm_2012->setChecked(!FIsForm_2016);
    CheckBox_PrintTitle_F7_2016->setChecked(FIsForm_2016);
    // ZLoadData selects the territory and calls SetTerr, which already runs ApplyTitleRules;
    // ShowPanels then fixes which panels are visible and enabled.
    ZLoadData();
    setEnabled(true);
    ShowPanels();
    // For the two older cell kinds the caller's form choice wins, and ShowPanels has already
    // disabled the box so the user cannot change it.
    if (ARepTp == rcF35_Cell || ARepTp == rcF7_Cell)
        CheckBox_IsForm_2012->setChecked(AIsForm_2012);
    // Only the whole 2016 form starts wishing for a title page; ApplyTitleRules then decides
    // whether that wish can be shown.
    FIsPrintTitle_F7_2016 = ARepTp == rcF7_2016;
    ApplyTitleRules();
    // Ends ticked only when the box is enabled and the wish is set. For rcF7_2016_Cell the box
    // stays enabled but the wish is false, so it ends unticked.
    CheckBox_PrintTitle_F7_2016->setChecked(CheckBox_PrintTitle_F7_2016->isEnabled() && FIsPrintTitle_F7_2016);
}

void TfrmRep_Cho::ZLoadData()
{
    // Without report info the year field is emptied.
    ZMaskEdit_Year->SetText(FZRepInfo ? FZRepInfo->GetStr_Year() : QString());
    if (FZRepInfo && FZRepInfo->IsRTmps())
        FZRepInfo->Load_ObsOrg(FZVocObsOrg);
    // A user tied to districts cannot change the territory and always starts on the districts
    // item; everyone else starts on the region.
    const bool userAreas = FSession.IsUserArea;
    ZComboBox_Terr->setEnabled(!userAreas);
    const qint32 terr = userAreas ? FCodes.TerrCd_Areas : FCodes.TerrCd_Region;
    ZComboBox_Terr->ZSetIndexFromCD(terr);
    SetTerr(terr);
    // Choices from an earlier opening are dropped, both in the vocabularies and in the memo texts.
    ClearChoice(FZVocTerr, FZAreas, Memo_Areas);
    ClearChoice(FZVocObsOrg, FZObsOrg, Memo_ObsOrg);
    if (FZRepInfo && FZRepInfo->IsRTmps()) {
        FZRepInfo->Clear_Period();
        ZMaskEditSDate_Period_Beg->Clear();
        ZMaskEditSDate_Period_End->Clear();
    }
}

// Sets panel visibility from the kind and from the cell coordinates stored by Load.
void TfrmRep_Cho::ShowPanels()
{
    const qint32 k = FRepTp;
    Panel_ObsOrg->setVisible(k != rcRT);
    // Cells of tables 2000 and 2010 never offer the "ignore missing data" option. For example,
    // rcF7_2016_Cell with table "2100" shows it unless FIsNoObsRep is set.
    const bool cellOf2000 = FTableNumAsStr == QLatin1String("2000") || FTableNumAsStr == QLatin1String("2010");
    Panel_ObsIgnore->setVisible(
        !FIsNoObsRep && (k == rcF35 || k == rcF35_Cell || k == rcF7_2016 || (k == rcF7_2016_Cell && !cellOf2000)));
    // The ignore option is unticked on every call, so it never carries over from an earlier
    // opening.
    CheckBox_ObsIgnore->setChecked(false);
    Panel_SysPopData->setVisible(k == rcRT);
    Panel_Form_2012->setVisible(!FIsForm_2016);
    CheckBox_IsForm_2012->setEnabled(k != rcF35_Cell && k != rcF7_Cell);
    Panel_Form_2016->setVisible(k == rcF7_2016);
    CheckBox_PrintTitle_F7_2016->setEnabled(FIsForm_2016);
    adjustSize();
}

// Swaps the year field for the two period dates.
void TfrmRep_Cho::SetPeriodMode(bool AIsPeriod)
{
    Label_Year->setVisible(!AIsPeriod);
    ZMaskEdit_Year->setVisible(!AIsPeriod);
    Label_Period->setVisible(AIsPeriod);
    for (QWidget *control :
         {static_cast<QWidget *>(Label_Period_Beg), static_cast<QWidget *>(Label_Period_End),
          static_cast<QWidget *>(ZMaskEditSDate_Period_Beg), static_cast<QWidget *>(ZMaskEditSDate_Period_End)})
        control->setVisible(AIsPeriod);
    // Focus moves only when the dialog is the active window, so calls made while it is being built
    // or loaded leave focus alone.
    if (isActiveWindow())
        (AIsPeriod ? static_cast<QWidget *>(ZMaskEditSDate_Period_Beg) : ZMaskEdit_Year)->setFocus();
}

void TfrmRep_Cho::SetTerr(qint32 ACode)
{
    // 0 means no territory. The region code enables only the institutions button; any other
    // nonzero code, such as TerrCd_Areas, enables only the districts button.
    FZTerr = ACode;
    const bool region = ACode != 0 && ACode == FCodes.TerrCd_Region;
    const bool districts = ACode != 0 && !region;
    BitBtn_Area->setEnabled(districts);
    // The choice behind a disabled button is emptied, so a hidden choice can never reach
    // CalcParams.
    if (!districts)
        ClearChoice(FZVocTerr, FZAreas, Memo_Areas);
    BitBtn_ObsOrg->setEnabled(region);
    if (!region)
        ClearChoice(FZVocObsOrg, FZObsOrg, Memo_ObsOrg);
    if (!region)
        CheckBox_SysPopData->setChecked(false);
    // The population option applies only to the region with the rcRT kind; for any other territory
    // it is unticked first.
    CheckBox_SysPopData->setEnabled(region && FRepTp == rcRT);
    ApplyTitleRules();
}

void TfrmRep_Cho::ClearChoice(TZCheckedVocTree *AVoc, QVariant &ACodes, QPlainTextEdit *AMemo)
{
    // A null vocabulary is tolerated; the codes become a null QVariant and the memo is emptied all
    // the same.
    if (AVoc)
        AVoc->ClearChecked();
    ACodes = QVariant();
    AMemo->clear();
}

void TfrmRep_Cho::ChooseAreas()
{
    ChooseInto(FZVocTerr, FZAreas, Memo_Areas, QStringLiteral("Район(ы)"));
}

void TfrmRep_Cho::ChooseObsOrg()
{
    ChooseInto(FZVocObsOrg, FZObsOrg, Memo_ObsOrg, QStringLiteral("Наблюдающие медицинские учреждения"));
}

void TfrmRep_Cho::ChooseInto(TZCheckedVocTree *AVoc, QVariant &ACodes, QPlainTextEdit *AMemo, const QString &ACaption)
{
    // Does nothing when there is no vocabulary or no chooser installed.
    if (!AVoc || !ZChooseVoc)
        return;
    // The current choice is ticked before the vocabulary is shown.
    QList<qint32> current;
    // toList of a null QVariant is empty, so a first choice starts with nothing ticked.
    for (const QVariant &code : ACodes.toList())
        current.append(code.toInt());
    AVoc->ClearChecked();
    AVoc->AddCodeToCheckedObjects(current);
    // On cancel the previous ticks are restored, because the chooser may have changed them, and
    // the codes and memo stay as they were.
    if (!ZChooseVoc(*AVoc, ACaption)) {
        AVoc->ClearChecked();
        AVoc->AddCodeToCheckedObjects(current);
        return;
    }
    QString texts;
    // On accept the codes and memo text are replaced; unticking everything makes the codes null
    // again.
    ACodes = ZCodesOfChecked(*AVoc, texts);
    AMemo->setPlainText(texts);
    ApplyTitleRules();
}

// Only form No. 7 of 2016 has a title page, and only for a whole year of
// the whole region without institutions and with both parts.
void TfrmRep_Cho::ApplyTitleRules()
{
    // Applies to the whole 2016 form only. The flag stops re-entry while this method itself
    // changes checkboxes.
    if (FRepTp != rcF7_2016 || FApplyingTitleRules)
        return;
    FApplyingTitleRules = true;
    const bool allowed = !CheckBox_IsPeriod->isChecked() && FZTerr == FCodes.TerrCd_Region && FZTerr != 0
                         && FZObsOrg.isNull() && !CheckBox_F7_2016_OnlyF7->isChecked()
                         && !CheckBox_F7_2016_OnlyF35->isChecked();
    CheckBox_PrintTitle_F7_2016->setEnabled(allowed);
    Label_TitleNote->setVisible(!allowed);
    // When the title becomes allowed again, the user's last wish comes back. For example, a user
    // who ticked the title and then ticks the period sees it unticked; unticking the period
    // restores the tick.
    if (allowed) {
        CheckBox_PrintTitle_F7_2016->setChecked(FIsPrintTitle_F7_2016);
    } else {
        CheckBox_PrintTitle_F7_2016->setChecked(false);
    }
    // Landscape is forced on unless only the F35 part is computed, and the user can never change
    // it; with only F35 it keeps whatever state it had.
    if (!CheckBox_F7_2016_OnlyF35->isChecked())
        CheckBox_Landscape->setChecked(true);
    CheckBox_Landscape->setEnabled(false);
    // The no-split option concerns table 2000, which is not computed when only the F35 part is, so
    // it is cleared and disabled then.
    if (CheckBox_F7_2016_OnlyF35->isChecked())
        CheckBox_NotSplitTable2000->setChecked(false);
    CheckBox_NotSplitTable2000->setEnabled(!CheckBox_F7_2016_OnlyF35->isChecked());
    FApplyingTitleRules = false;
}

// --- validation and saving ---------------------------------------------------------

bool TfrmRep_Cho::ZValidate()
{
    if (!TZFRoot_::ZValidate())
        return false;
    // Shows the error, focuses the control when it can take focus, and returns false so each check
    // can end validation in one statement.
    const auto fail = [](QWidget *AControl, const QString &AText) {
        ZShowError(AText);
        if (AControl->isEnabled())
            AControl->setFocus();
        return false;
    };
    if (CheckBox_IsPeriod->isChecked()) {
        TZMaskEditSDate *beg = ZMaskEditSDate_Period_Beg;
        TZMaskEditSDate *end = ZMaskEditSDate_Period_End;
        // Each date must be non-empty and must parse with LoadTextToSDate before the two can be
        // compared.
        if (beg->IsEmpty() || beg->LoadTextToSDate(false) != dcResult_Ok)
            return fail(beg, QStringLiteral("Не введена позиция \"Период: начало\"!"));
        if (end->IsEmpty() || end->LoadTextToSDate(false) != dcResult_Ok)
            return fail(end, QStringLiteral("Не введена позиция \"Период: конец\"!"));
        if (beg->SDate() > end->SDate())
            return fail(beg, QStringLiteral("Дата начала периода больше дыты окончания\"!"));
        // The F35 kinds also need both ends in one calendar year, so a period from December of one
        // year to January of the next is rejected.
        if ((FRepTp == rcF35 || FRepTp == rcF35_Cell)
            && ZSDateToDate(SDate(beg->SDate())).year() != ZSDateToDate(SDate(end->SDate())).year())
            return fail(beg, QStringLiteral("Год даты начала периода должен совпадать с годом даты его конца!"));
    } else if (ZMaskEdit_Year->IsEmpty()) {
        return fail(ZMaskEdit_Year, QStringLiteral("Не введена позиция \"Год\"!"));
    }
    // A territory must be chosen, and the districts territory also needs at least one district.
    if (ZComboBox_Terr->currentIndex() < 0 || FZTerr == 0)
        return fail(ZComboBox_Terr, QStringLiteral("Не введена позиция \"Территория\"!"));
    if (FZTerr == FCodes.TerrCd_Areas && FZAreas.isNull())
        return fail(BitBtn_Area, QStringLiteral("Не введена позиция \"Район(ы)\"!"));
    // The year is checked by ZCheckYear last, and only in year mode; ZShowResult shows its
    // message, and a false result refocuses the year field.
    if (!CheckBox_IsPeriod->isChecked() && !ZShowResult(ZCheckYear(ZMaskEdit_Year->Text().toInt()))) {
        ZMaskEdit_Year->setFocus();
        return false;
    }
    return true;
}

qint32 TfrmRep_Cho::RTmpCdOfKind() const
{
    // Builds a lookup key from the kind and the 2011 form box. For example, rcF35_Cell with the
    // box ticked gives "по форме N35 (с 2012 года)".
    const bool is2012 = CheckBox_IsForm_2012->isChecked();
    const QString suffix = is2012 ? QStringLiteral(" (с 2012 года)") : QString();
    QString kind;
    if (FRepTp == rcF7 || FRepTp == rcF7_Cell)
        kind = QStringLiteral("по форме N7") + suffix;
    else if (FRepTp == rcF35 || FRepTp == rcF35_Cell)
        kind = QStringLiteral("по форме N35") + suffix;
    else if (FRepTp == rcRT)
        kind = QStringLiteral("показатели формы N7") + suffix;
    // 0 when the kind has no key, as for the 2016 kinds, or when RTmpCd_Kinds lacks the key.
    return kind.isEmpty() ? 0 : FCodes.RTmpCd_Kinds.value(kind, 0);
}

void TfrmRep_Cho::ZSaveData()
{
    // FZRepInfo is dereferenced without a check, so Load must have received report info.
    const qint32 rtmpCD = RTmpCdOfKind();
    if (FZRepInfo->IsRTmps() && FRepTp != rcF7_2016 && rtmpCD != 0)
        FZRepInfo->Load_RTmp(rtmpCD, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
    const QString medStat = FSession.MedStat_TerrCdAsStr;
    // In period mode the year is stored as 0 with the period; in year mode any period is cleared,
    // so CalcParams sees exactly one of the two.
    if (CheckBox_IsPeriod->isChecked()) {
        FZRepInfo->Load(0, qint16(FZTerr), medStat);
        FZRepInfo->Load_Period(SDate(ZMaskEditSDate_Period_Beg->SDate()), SDate(ZMaskEditSDate_Period_End->SDate()));
    } else {
        FZRepInfo->Load(qint16(ZMaskEdit_Year->Text().toInt()), qint16(FZTerr), medStat);
        FZRepInfo->Clear_Period();
    }
    FZRepInfo->Load_IsForm_2012(CheckBox_IsForm_2012->isChecked());
    FZRepInfo->Set_IsForm_2016(FIsForm_2016);
    TZRepOptSet options;
    // Options are set only for the whole 2016 form; other kinds store an empty set. The title is
    // always recorded one way or the other, as print or no title.
    if (FRepTp == rcF7_2016) {
        options |= CheckBox_PrintTitle_F7_2016->isChecked() ? rosPrintTitle : rosNoTitle;
        if (CheckBox_F7_2016_OnlyF7->isChecked())
            options |= rosOnlyF7;
        if (CheckBox_F7_2016_OnlyF35->isChecked())
            options |= rosOnlyF35;
        if (CheckBox_PageNum->isChecked())
            options |= rosPageNum;
        if (CheckBox_Landscape->isChecked())
            options |= rosLandscape;
        if (CheckBox_NotSplitTable2000->isChecked())
            options |= rosNotSplitTable2000;
    }
    FZRepInfo->Set_RepOptSet(options);
}

// --- the run ---------------------------------------------------------------------

void TfrmRep_Cho::Run()
{
    // The session check comes before validation, so a lost session stops the run before any
    // message about the fields.
    if (!ZCheckSession(FSession.WorkUserCD, FServer))
        return;
    if (!ZValidate())
        return;
    SetRunning(true);
    // ZSaveData must run before the posted step, because CalcParams reads the year and territory
    // back from the report info.
    ZSaveData();
    StatusPanel[0]->setText(StatusOfKind(FRepTp));
    // The repaint, and posting the step instead of calling it, let the disabled dialog and status
    // text appear before the long calculation blocks the event loop.
    repaint();
    const qint32 message = MessageOfKind(FRepTp);
    QMetaObject::invokeMethod(
        this, [this, message] { DoPosted(message); }, Qt::QueuedConnection);
}

void TfrmRep_Cho::SetRunning(bool ARunning)
{
    setEnabled(!ARunning);
    for (QPushButton *button : {BitBtn_Help, BitBtn_Run, BitBtn_Exit})
        button->setEnabled(!ARunning);
}

void TfrmRep_Cho::DoPosted(qint32 AMessage)
{
    // A TSilentStop ends the step with no further message. Any std::exception gets the heading for
    // this message code plus its text, re-enables the controls and moves focus to the exit button.
    try {
        switch (AMessage) {
        case 1424:
            DoPreview_F7();
            break;
        case 1425:
            DoPreview_F35();
            break;
        case 1426:
            DoPreview_RT();
            break;
        case 1451:
            DoPreview_F7_2016();
            break;
        default:
            DoPreview_Cell();
            break;
        }
    } catch (const TSilentStop &) {
    } catch (const std::exception &error) {
        ZPassSessionEnd();
        ZShowError(ErrorPrefix(AMessage) + QStringLiteral("\r\n") + ZExceptionMessage(error));
        SetRunning(false);
        BitBtn_Exit->setFocus();
        return;
    }
    // Reached after a normal or silent end; the error path above returns after re-enabling on its
    // own.
    SetRunning(false);
}

void TfrmRep_Cho::ClearStatus()
{
    StatusPanel[0]->clear();
    StatusPanel[1]->clear();
}

TZRepCalcParams TfrmRep_Cho::CalcParams() const
{
    // Year and territory come from the report info written by ZSaveData, so Year is 0 in period
    // mode. The period dates are read from the edits even in year mode.
    TZRepCalcParams p;
    p.Year = qint32(FZRepInfo->Year());
    p.Terr = qint32(FZRepInfo->Terr());
    p.Areas = FZAreas;
    p.ObsOrg = FZObsOrg;
    p.ObsIgnore = CheckBox_ObsIgnore->isChecked();
    p.IsPeriod = CheckBox_IsPeriod->isChecked();
    p.PeriodBeg = qint32(ZMaskEditSDate_Period_Beg->SDate());
    p.PeriodEnd = qint32(ZMaskEditSDate_Period_End->SDate());
    p.IsForm_2012 = CheckBox_IsForm_2012->isChecked();
    p.SysPopData = CheckBox_SysPopData->isChecked();
    p.IsForm_2016 = FIsForm_2016;
    return p;
}

TZF7_Inall_ TfrmRep_Cho::CalcF7() const
{
    // Shared by the form 7 preview and the 2016 preview; the service is created for each call.
    return Calculated([this] { return TZRepCalcService(FServer, FSession).CalcF7(CalcParams()); });
}

TZF35_Inall_ TfrmRep_Cho::CalcF35() const
{
    return Calculated([this] { return TZRepCalcService(FServer, FSession).CalcF35(CalcParams()); });
}

void TfrmRep_Cho::DoPreview_F7()
{
    // The report keeps the address of the holder, so both locals stay alive across ZShowReport.
    TZF7_Inall_ holder = CalcF7();
    TZRep_F7 report(FZRepInfo, &holder);
    // The status is cleared after the calculation and before the report appears.
    ClearStatus();
    ZShowReport(rcF7, &report, nullptr, nullptr);
}

void TfrmRep_Cho::DoPreview_F35()
{
    TZF35_Inall_ holder = CalcF35();
    TZRep_F35 report(FZRepInfo, &holder);
    ClearStatus();
    ZShowReport(rcF35, &report, nullptr, nullptr);
}

void TfrmRep_Cho::DoPreview_RT()
{
    TZRT_Inall_ holder = Calculated([this] { return TZRepCalcService(FServer, FSession).CalcRT(CalcParams()); });
    TZRep_RT report(FZRepInfo, &holder);
    ClearStatus();
    ZShowReport(rcRT, &report, nullptr, nullptr);
}

void TfrmRep_Cho::DoPreview_F7_2016()
{
    TZF7_Inall_ holderF7;
    TZF35_Inall_ holderF35;
    std::unique_ptr<TZRep_F7> repF7;
    std::unique_ptr<TZRep_F35> repF35;
    const QHash<QString, qint32> &kinds = FCodes.RTmpCd_Kinds;
    // Each part is computed unless the other part is selected alone; a part not computed stays a
    // null report pointer for ZShowReport.
    if (!CheckBox_F7_2016_OnlyF35->isChecked()) {
        holderF7 = CalcF7();
        // Each part loads its own 2016 template code into the report info before its report object
        // is built from it; a missing key gives code 0.
        FZRepInfo->Load_RTmp_Prepare(kinds.value(QStringLiteral("по форме N7 (с 2016 года)")), nullptr);
        repF7 = std::make_unique<TZRep_F7>(FZRepInfo, &holderF7);
    }
    if (!CheckBox_F7_2016_OnlyF7->isChecked()) {
        holderF35 = CalcF35();
        FZRepInfo->Load_RTmp_Prepare(kinds.value(QStringLiteral("по форме N35 (с 2016 года)")), nullptr);
        repF35 = std::make_unique<TZRep_F35>(FZRepInfo, &holderF35);
    }
    ClearStatus();
    // Only the 2016 preview passes the organisation details given to the constructor.
    ZShowReport(rcF7_2016, repF7.get(), repF35.get(), FZRep_SuppInfo_SysInfo.get());
}

// --- cell lists --------------------------------------------------------------------

void TfrmRep_Cho::DoPreview_Cell()
{
    // For the 2016 cell kind the part is decided by the table: 2000 and 2010 belong to form 7, the
    // listed others to form 35. For example, table "2110" makes isF7 false.
    bool isF7 = FRepTp == rcF7_Cell;
    if (FRepTp == rcF7_2016_Cell) {
        static const QStringList f7Tables = {QStringLiteral("2000"), QStringLiteral("2010")};
        static const QStringList f35Tables = {QStringLiteral("2100"), QStringLiteral("2110"), QStringLiteral("2120"),
                                              QStringLiteral("2101"), QStringLiteral("2200"), QStringLiteral("2300"),
                                              QStringLiteral("2310")};
        if (!f7Tables.contains(FTableNumAsStr) && !f35Tables.contains(FTableNumAsStr)) {
            ZShowError(QStringLiteral("Неверный вызов процедуры DoPreview_Rep_F_Q!"));
            // The error is already shown, so a silent stop lets DoPosted re-enable the dialog
            // without a second message.
            throw TSilentStop();
        }
        isF7 = f7Tables.contains(FTableNumAsStr);
    }
    TZRepCellAnswer answer;
    {
        // The wait cursor covers only the query, so every message below appears with the normal
        // cursor.
        const TZWaitCursor wait;
        answer = TZRepCalcService(FServer, FSession).QueryCell(CalcParams(), {isF7, FTableNum, FColNum, FRowNum});
    }
    switch (answer.Kind) {
    case TZRepCellAnswer::caNotFound:
        ClearStatus();
        ZShowInfo(QStringLiteral("Не найдено ни одного пациента, удовлетворяющего условию запроса!"));
        return;
    case TZRepCellAnswer::caFailed:
        ClearStatus();
        ZShowError(QStringLiteral("Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов"));
        return;
    case TZRepCellAnswer::caListFilled:
        ClearStatus();
        // The target's current list is unloaded before the prepared one is opened. Opening decides
        // the result: mrOk when it succeeds, mrCancel when it fails or no opener is set.
        if (ZCellTarget.UnLoad)
            ZCellTarget.UnLoad();
        FIsListLoaded = ZCellTarget.OpenPrepared && ZCellTarget.OpenPrepared();
        SetModalResult(FIsListLoaded ? mrOk : mrCancel);
        return;
    case TZRepCellAnswer::caCodes:
        LoadCellCodes(answer.Codes);
        return;
    case TZRepCellAnswer::caRefused:
        // The server's other answers leave the dialog as it is; its text says why.
        ZShowError(answer.Text);
        return;
    }
}

void TfrmRep_Cho::LoadCellCodes(const QString &ACodes)
{
    // A failed loading is told and leaves the list closed; the dialog closes all the same.
    if (ZCellTarget.LoadCodes)
        FIsListLoaded = ZShowResult(
            ZCellTarget.LoadCodes(ACodes, [this](const QString &AText) { StatusPanel[1]->setText(AText); }));
    ClearStatus();
    // Any installed loader closes the dialog with mrOk; only a missing loader gives mrCancel.
    SetModalResult(ZCellTarget.LoadCodes ? mrOk : mrCancel);
}

QString TfrmRep_Cho::QueryTitle() const
{
    // Any kind other than the two older cell kinds is labelled as the 2016 form. The 2011 suffix
    // follows the box state at the time of the call.
    QString form = FRepTp == rcF35_Cell  ? QStringLiteral("35")
                   : FRepTp == rcF7_Cell ? QStringLiteral("7")
                                         : QStringLiteral("7, утв. в 2016 году");
    if (CheckBox_IsForm_2012->isChecked())
        form += QStringLiteral(", утв. в 2011 году");
    // The "no data" query ignores the cell coordinates. A row of 0 gives the column wording: for
    // column "4" of table "2000" of the 2016 form, "Пациенты, вошедшие в графу 4 таблицы 2000
    // формы №7, утв. в 2016 году".
    if (FIsNoObs)
        return QStringLiteral("Пациенты, о которых нет сведений");
    if (FRowNum != 0)
        return QStringLiteral("Пациенты, вошедшие в строку ") + FRowNumAsStr + QStringLiteral(" столбца ")
               + FColNumAsStr + QStringLiteral(" таблицы ") + FTableNumAsStr + QStringLiteral(" формы №") + form;
    return QStringLiteral("Пациенты, вошедшие в графу ") + FColNumAsStr + QStringLiteral(" таблицы ") + FTableNumAsStr
           + QStringLiteral(" формы №") + form;
}

QString TfrmRep_Cho::FullQueryTitle() const
{
    // District IDs are added only when the territory is the districts item. Singular or plural
    // wording follows the number of chosen codes: one chosen district gives " района " and two
    // give " районов ".
    const QString year = FZRepInfo ? FZRepInfo->GetStr_Year() : QString();
    const bool areas = FZRepInfo && FZTerr == FCodes.TerrCd_Areas;
    const int areaCount = FZAreas.toList().size();
    const QString ids = FZRepInfo ? FZRepInfo->GetStr_AreaIDs() : QString();
    if (FIsNoObs) {
        QString title = QStringLiteral("Пациенты, о которых нет сведений за ") + year + QStringLiteral(" год");
        if (areas)
            title += (areaCount == 1 ? QStringLiteral(" (район - ") : QStringLiteral(" (районы - ")) + ids
                     + QLatin1Char(')');
        return title;
    }
    QString title = QueryTitle() + QStringLiteral(" за ") + year + QStringLiteral(" год");
    if (areas)
        title += (areaCount == 1 ? QStringLiteral(" района ") : QStringLiteral(" районов ")) + ids;
    return title;
}

// --- keys --------------------------------------------------------------------------

void TfrmRep_Cho::keyPressEvent(QKeyEvent *event)
{
    // Keys are ignored while a run has the dialog disabled.
    if (!isEnabled())
        return;
    // Esc closes the dialog with mrOk and is not passed on to the base class.
    if (event->key() == Qt::Key_Escape) {
        SetModalResult(mrOk);
        return;
    }
    TZFRoot_::keyPressEvent(event);
}

// Ctrl+Del reaches the dialog before the focused control, which would take
// it for an editing key of its own.
bool TfrmRep_Cho::eventFilter(QObject *watched, QEvent *event)
{
    // Handles only key presses aimed at widgets of this window, and only while it is enabled.
    if (event->type() == QEvent::KeyPress && isEnabled() && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            ClearFocused();
            // Ctrl+Del is consumed here so the focused control never sees it.
            return true;
        }
        // Esc closes the dialog, and closing empties the focused control.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            ClearFocused();
    }
    // Esc is not consumed, so after the focused control is emptied keyPressEvent still closes the
    // dialog.
    return TZFRoot_::eventFilter(watched, event);
}

// The dialog keeps its parameters for the next run and saves nothing when
// it closes: "Выход", Esc and the close box close it whatever was typed.
bool TfrmRep_Cho::ZCanClose()
{
    return true;
}

// Closing empties the focused control as Ctrl+Del does.
void TfrmRep_Cho::closeEvent(QCloseEvent *event)
{
    ClearFocused();
    TZFRoot_::closeEvent(event);
}

// Empties the focused control, whatever its kind; a choice of districts or
// organisations is emptied from its button or its list. The territory
// always keeps a value.
void TfrmRep_Cho::ClearFocused()
{
    QWidget *focused = focusWidget();
    // The buttons and memos of a choice both map to clearing that whole choice; any other focused
    // control except the territory box goes to ZClearControl.
    if (focused == BitBtn_Area || focused == Memo_Areas)
        ClearChoice(FZVocTerr, FZAreas, Memo_Areas);
    else if (focused == BitBtn_ObsOrg || focused == Memo_ObsOrg)
        ClearChoice(FZVocObsOrg, FZObsOrg, Memo_ObsOrg);
    else if (focused != ZComboBox_Terr)
        ZClearControl(focused);
}
