/*
 * The diagnosis editor of a patient card: a tabbed form with the diagnosis, the special treatment
 * and the monitoring, plus five list pages for operations, radiation, hormone and chemotherapy
 * courses and pathomorphology studies. Bindings tie the diagnosis row's fields to controls. The
 * chosen topography decides, through FZTop_IsZNO, which controls and pages are shown and which
 * rules apply. Each list page opens its own child editor modally and refreshes its row state
 * afterwards; deleting a course also deletes its detail rows. ZAfterLoad records the marks and
 * counts that ChooseTop, ZValidate and ZSaveData later compare with. Saving also updates the
 * patient's diagnosis count and keeps the main mark on at most one diagnosis.
 */
#include "patient_card/Ds.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "foundation/ZMaximiseWith.h"
#include "patient_card/Chem.h"
#include "patient_card/Horm.h"
#include "patient_card/IGX.h"
#include "patient_card/Oper.h"
#include "patient_card/Ray.h"
#include "patient_card/TZID_.h"
#include "patient_card/ZPatientFormInfo.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZSuppSVoc.h"
#include "patient_card/ZVocTNM.h"
#include "session/TZCDSInfo.h"
#include "session/TZSession.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZInputChecks.h"
#include "session/ZUserInfo.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Codes of the rules: primary treatment "02/15" and multiple tumours "02/08".
constexpr qint32 PrimaryTreatComplete = 1;
// Code 2 is the only one that enables the reason-for-incompleteness combo; code 1 makes the end
// date of special treatment required.
constexpr qint32 PrimaryTreatIncomplete = 2;

// Looks up the code of the 02/04 entry by its text, so the registration rule can select it without
// a fixed code.
qint32 DsRegTpFirst(const TZSession &ASession)
{
    return ZSVocCodeOfText(ASession, "02/04", QStringLiteral("впервые"));
}

// Captions quoted in the validation messages, so each message names the field as the form labels
// it.
const QString Plural8 = QStringLiteral("8. Первично-множественная опухоль");
const QString PrimaryTreat3 = QStringLiteral("3. Проведенное лечение первичной опухоли");
const QString EndSpecTreat2 = QStringLiteral("2. Дата окончания специального лечения");

} // namespace

// Builds the pages in their tab order. The bindings come once every bound control exists. The list
// editors and page keys come last, because they use the FLists pages and button rows that
// BuildListPage fills.
TfrmDs::TfrmDs(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("ДИАГНОЗ И ЛЕЧЕНИЕ"), QStringLiteral("новый"), AContext.PI->CDSI_Ds,
                   QStringLiteral("Диагноз"), AParent, QSize(694, 686))
{
    PageControl = new QTabWidget(ZClientArea());
    StatusBar = new QStatusBar(ZClientArea());
    StatusBar->setSizeGripEnabled(false);
    StatusBar_Patient = new QLabel;
    // At least its former width, and as wide as the patient's full name needs.
    StatusBar_Patient->setMinimumWidth(280);
    StatusBar_Ds = new QLabel;
    StatusBar->addWidget(StatusBar_Patient);
    // The stretch factor gives the diagnosis label all the width the patient label leaves.
    StatusBar->addWidget(StatusBar_Ds, 1);
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(PageControl);
    layout->addWidget(StatusBar);
    BuildDsPage();
    BuildSpecTreatPage();
    // Read-only page; FillMon refills it from the patient info on every load.
    TabSheet_Mon = new QWidget;
    auto *mon = new QVBoxLayout(TabSheet_Mon);
    mon->addWidget(new QLabel(QStringLiteral("Список наблюдений опухолевого процесса:")));
    ListView_Mon = new QTreeWidget;
    ListView_Mon->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Состояние")});
    ListView_Mon->setColumnWidth(0, 78);
    ListView_Mon->setRootIsDecorated(false);
    mon->addWidget(ListView_Mon);
    PageControl->addTab(TabSheet_Mon, QStringLiteral("&Мониторинг"));
    TZPatientInfo *pi = AContext.PI;
    const QString number = QStringLiteral("№"), date = QStringLiteral("Дата");
    const QString cond = QStringLiteral("Условия проведения:"), where = QStringLiteral("Место проведения:"),
                  aim = QStringLiteral("Применение на этапах лечения:"), comp = QStringLiteral("Осложнения лечения:");
    // Each list page gets grid columns as field and caption pairs, and the detail rows shown under
    // its grid for the current row.
    BuildListPage(lsOper, QStringLiteral("&Операции"), QStringLiteral("Список операций:"), pi->CDSI_Oper,
                  {{"Z_OperNumber", number}, {"Z_OperSDate", date}, {"Z_Oper", QStringLiteral("Название")}},
                  {{"Z_OperCond", cond},
                   {"Z_OperWhere", where},
                   {"Z_OperWho", QStringLiteral("Кто проводил:")},
                   {"Z_OperCompIntra", QStringLiteral("Интраоперационные:")},
                   {"Z_OperCompAfter", QStringLiteral("Послеоперационные:")}});
    BuildListPage(lsRay, QStringLiteral("&Лучевое лечение"), QStringLiteral("Курсы лучевого лечения"), pi->CDSI_Ray,
                  {{"Z_RayNumber", number}, {"Z_RaySDate", date}, {"Z_RayWay", QStringLiteral("Способ облучения")}},
                  {{"Z_RayDsDose", QStringLiteral("Суммарная доза на опухоль:"), QStringLiteral("Гр")},
                   {"Z_RayMetDose", QStringLiteral("Суммарная доза на метастаз:"), QStringLiteral("Гр")},
                   {"Z_RayMethod", QStringLiteral("Метод:")},
                   {"Z_RayAim", aim},
                   {"Z_RayRadio", QStringLiteral("Радиомодификаторы:")},
                   {"Z_RayComp", comp},
                   {"Z_RayKind", QStringLiteral("Вид:")}});
    BuildListPage(lsHorm, QStringLiteral("&Гормоноиммунотерапия"), QStringLiteral("Курсы гормоноиммунотерапии:"),
                  pi->CDSI_Horm,
                  {{"Z_HormNumber", number}, {"Z_HormSDate", date}, {"Z_HormKind", QStringLiteral("Вид")}},
                  {{"Z_HormCond", cond}, {"Z_HormWhere", where}, {"Z_HormAim", aim}, {"Z_HormComp", comp}});
    BuildListPage(lsChem, QStringLiteral("&Химиотерапия"), QStringLiteral("Курсы химиотерапии:"), pi->CDSI_Chem,
                  {{"Z_ChemNumber", number}, {"Z_ChemSDate", date}, {"Z_ChemKind", QStringLiteral("Вид")}},
                  {{"Z_ChemCond", cond}, {"Z_ChemWhere", where}, {"Z_ChemAim", aim}, {"Z_ChemComp", comp}});
    BuildListPage(lsIGX, QStringLiteral("Патоморфология"), QStringLiteral("Список патоморфологических исследований:"),
                  pi->CDSI_IGX,
                  {{"Z_TestNumber", number}, {"Z_TestSDate", date}, {"TestId", QStringLiteral("Идентификатор")}},
                  {{"Z_TestMat", QStringLiteral("Материал исследования:")},
                   {"Z_TestObj", QStringLiteral("Забор материала из:")},
                   {"Z_TestLab", QStringLiteral("Лаборатория:")},
                   {"Z_TestRes", QStringLiteral("Биологический тип опухоли:")}});
    // Only these two pages hold fields of the diagnosis row; the other pages show rows of other
    // datasets.
    SetDataPanels({TabSheet_Ds, TabSheet_SpecTreat});
    SetRowKey(QStringLiteral("DsCD"), Label_Number);
    // The LocMet binding narrows the value to a signed 16-bit number before widening, so 65535 is
    // stored as -1, and the setter turns -1 back into 65535.
    SetBindings({
        BindCheck(QStringLiteral("Main"), CheckBox_Main),
        BindVoc(QStringLiteral("Top"), FTop),
        BindVoc(QStringLiteral("Morph"), FMorph),
        BindCode(
            QStringLiteral("LocMet"), [this] { return qint32(qint16(FLocMet.Value)); },
            [this](qint32 ACode) { FLocMet.Set(quint16(ACode)); }),
        BindDate(QStringLiteral("DsSDate"), ZMaskEditSDate_Ds),
        BindDate(QStringLiteral("BegSpecTreatSDate"), ZMaskEditSDate_BegSpecTreat),
        BindDate(QStringLiteral("EndSpecTreatSDate"), ZMaskEditSDate_EndSpecTreat),
        BindCombo(QStringLiteral("DsRegTp"), ZComboBox_DsRegTp),
        BindCombo(QStringLiteral("Side"), ZComboBox_Side),
        BindCombo(QStringLiteral("Plural"), ZComboBox_Plural),
        BindCombo(QStringLiteral("TNM_T"), ZComboBox_TNM_T),
        BindCombo(QStringLiteral("TNM_N"), ZComboBox_TNM_N),
        BindCombo(QStringLiteral("TNM_M"), ZComboBox_TNM_M),
        BindCombo(QStringLiteral("Stage"), ZComboBox_Stage),
        BindCombo(QStringLiteral("HowDiscover"), ZComboBox_HowDiscover),
        BindCombo(QStringLiteral("Method"), ZComboBox_Method),
        BindCombo(QStringLiteral("WhyOld"), ZComboBox_WhyOld),
        BindCombo(QStringLiteral("ResAutopsy"), ZComboBox_ResAutopsy),
        BindCombo(QStringLiteral("RevInfo"), ZComboBox_DetectedDoc),
        BindCombo(QStringLiteral("WhyIncomplete"), ZComboBox_WhyIncomplete),
        BindCombo(QStringLiteral("LateComp"), ZComboBox_LateComp),
        BindCombo(QStringLiteral("PrimaryTreat"), ZComboBox_PrimaryTreat),
        BindCombo(QStringLiteral("TNM_G"), ZCB_TNM_G),
        BindCombo(QStringLiteral("TNM_L"), ZCB_TNM_L),
        BindCombo(QStringLiteral("TNM_V"), ZCB_TNM_V),
        BindCombo(QStringLiteral("TNM_Pn"), ZCB_TNM_Pn),
    });
    // Needs the FLists entries built above, since it installs the openers and adds a button to the
    // chemotherapy row.
    CreateListEditors();
    // The Latin keys that carry the pages' Cyrillic initials Д, О, С, М, Л,
    // Г and Х.
    SetPageKeys(PageControl,
                {{Qt::Key_L, ScrollBox_Ds},
                 {Qt::Key_J, FLists[lsOper].Page},
                 {Qt::Key_C, TabSheet_SpecTreat},
                 {Qt::Key_V, TabSheet_Mon},
                 {Qt::Key_K, FLists[lsRay].Page},
                 {Qt::Key_U, FLists[lsHorm].Page},
                 {Qt::Key_BracketLeft, FLists[lsChem].Page}},
                ScrollBox_Ds);
}

TfrmDs::~TfrmDs() = default;

// The editors of the lists are opened on the current row of their list.
void TfrmDs::CreateListEditors()
{
    // The operation editor gets a callback rather than a value, so it reads the topography current
    // when it asks, not the one at construction.
    FfrmOper = std::make_unique<TfrmOper>(
        Ctx(), [this] { return ZTop(); }, this);
    FfrmRay = std::make_unique<TfrmRay>(Ctx(), this);
    FfrmChem = std::make_unique<TfrmChem>(Ctx(), this);
    FfrmHorm = std::make_unique<TfrmHorm>(Ctx(), this);
    FfrmIGX = std::make_unique<TfrmIGX>(Ctx(), this);
    ZMaximiseWith(this, FfrmIGX.get());
    // Combines an editor's load call and its modal show into the opener that a list page calls
    // with the mode. The raw editor pointers stay valid because the unique_ptr members live as
    // long as this form.
    auto modal = [this](TZFRoot_ *AEditor, auto ALoad) {
        return [this, AEditor, ALoad](TZMode AMode) {
            ALoad(AMode);
            // Only the pathomorphology editor is shown with this form hidden.
            AEditor->ShowModal(AEditor == FfrmIGX.get() ? this : nullptr);
        };
    };
    SetListEditor(lsOper, modal(FfrmOper.get(), [this](TZMode AMode) { FfrmOper->Load(AMode); }));
    SetListEditor(lsRay, modal(FfrmRay.get(), [this](TZMode AMode) { FfrmRay->Load(AMode); }));
    SetListEditor(lsChem, modal(FfrmChem.get(), [this](TZMode AMode) { FfrmChem->Load(AMode); }));
    SetListEditor(lsHorm, modal(FfrmHorm.get(), [this](TZMode AMode) { FfrmHorm->Load(AMode); }));
    // The sex and both codes are read when the editor opens, so a topography or morphology changed
    // since the last opening is the one passed.
    SetListEditor(lsIGX, modal(FfrmIGX.get(), [this](TZMode AMode) {
                      const TField *sex = Ctx().PI->CDSI_Patient->CDS()->FieldByName(QStringLiteral("Sex"));
                      FfrmIGX->Load(AMode, sex->AsInteger(), FTop.Code, FMorph.Code);
                  }));
    BitBtn_ChemCopy = new QPushButton(QStringLiteral("Копия"));
    BitBtn_ChemCopy->setToolTip(QStringLiteral("Копировать данные последнего курса химиотерапии"));
    BitBtn_ChemCopy->setAutoDefault(false);
    // Index 4 puts the copy button after Add, Edit, View and Delete and before the stretch that
    // BuildListPage appended.
    FLists[lsChem].ButtonRow->insertWidget(4, BitBtn_ChemCopy);
    connect(BitBtn_ChemCopy, &QPushButton::clicked, this, [this] { CopyChem(); });
}

// Reads the child editors through the Frm getters, so CreateListEditors must have run before this
// is called.
void ZAddTreatmentDates(const TfrmDs &ADs, TZCardDateEditors &ADates)
{
    ADates.Oper = ADs.FrmOper()->ZMaskEditSDate_Oper;
    ADates.Ray = ADs.FrmRay()->ZMaskEditSDate_Ray;
    ADates.RayEnd = ADs.FrmRay()->ZMaskEditSDate_RayEnd;
    ADates.Chem = ADs.FrmChem()->ZMaskEditSDate_Course;
    ADates.ChemEnd = ADs.FrmChem()->ZMaskEditSDate_CourseEnd;
    ADates.Horm = ADs.FrmHorm()->ZMaskEditSDate_Course;
    ADates.HormEnd = ADs.FrmHorm()->ZMaskEditSDate_CourseEnd;
    ADates.IGX_TestSDate = ADs.FrmIGX()->ZMESD_IGX_TestSDate;
}

// A copy needs a diagnosis open for changes and a course to copy from.
void TfrmDs::CopyChem()
{
    if (Mode() == mdVIEW)
        return;
    if (!FLists[lsChem].HasRows) {
        ZShowInfo(QStringLiteral("Копировать нечего: у этого диагноза нет курсов химиотерапии!"));
        return;
    }
    // mdCopy loads the chemotherapy editor to start a new course from the latest one.
    FfrmChem->Load(mdCopy);
    FfrmChem->ShowModal();
    // Refreshed after the dialog closes, since the copy may have added a row to the list.
    SetListRows(lsChem);
    if (FLists[lsChem].HasRows)
        FLists[lsChem].Grid->setFocus();
}

void TfrmDs::BuildDsPage()
{
    TabSheet_Ds = new QWidget;
    auto *grid = new QGridLayout(TabSheet_Ds);
    grid->addWidget(new QLabel(QStringLiteral("1. Порядковый номер:")), 0, 0);
    Label_Number = new QLabel;
    grid->addWidget(Label_Number, 0, 1);
    ZMaskEditSDate_Ds = AddDate(grid, 1, QStringLiteral("2. Дата установления:"));
    FTop = AddVocField(grid, 2, QStringLiteral("3. Топография:"), Ctx().ZVocSick);
    // The count before the morphology row marks where the malignant-only controls start. Every
    // widget added after it, including the G, L, V, Pn row, is collected into FDsPageControls at
    // the end.
    const int firstMalignant = grid->count();
    FMorph = AddVocField(grid, 3, QStringLiteral("4. Морфологический тип:"), Ctx().ZVocMorph);
    ZComboBox_DsRegTp = AddCombo(grid, 4, QStringLiteral("5. Диагноз регистрируется:"), "02/04");
    grid->addWidget(new QLabel(QStringLiteral("6. Признак основной опухоли:")), 5, 0);
    CheckBox_Main = new QCheckBox;
    grid->addWidget(CheckBox_Main, 5, 1);
    ZComboBox_Side = AddCombo(grid, 6, QStringLiteral("7. Сторона поражения:"), "02/07");
    ZComboBox_Plural = AddCombo(grid, 7, QStringLiteral("8. Первично-множественная опухоль:"), "02/08");
    ZComboBox_TNM_T = AddCombo(grid, 8, QStringLiteral("9. TNM: T"), "02/09_T");
    ZComboBox_TNM_N = AddCombo(grid, 9, QStringLiteral("N"), "02/09_N");
    ZComboBox_TNM_M = AddCombo(grid, 10, QStringLiteral("M"), "02/09_M");
    ZComboBox_Stage = AddCombo(grid, 11, QStringLiteral("10. Стадия опухолевого процесса:"), "02/10");
    ZComboBox_HowDiscover = AddCombo(grid, 12, QStringLiteral("11. Обстоятельства выявления:"), "02/11");
    ZComboBox_Method = AddCombo(grid, 13, QStringLiteral("12. Метод подтверждения диагноза:"), "02/12");
    // Unlike the other vocabulary fields, this one is assembled by hand: its button opens the
    // 02/13 choice and Label_LocMet shows the result.
    FLocMet.Button = new QPushButton(QStringLiteral("13. Локализация отдаленных метастазов:"));
    FLocMet.Button->setAutoDefault(false);
    Label_LocMet = new QLabel;
    Label_LocMet->setWordWrap(true);
    FLocMet.Label = Label_LocMet;
    FLocMet.Session = Ctx().Session;
    FLocMet.SVocId = "02/13";
    FLocMet.UserIds = Ctx().PI->UserInfo();
    grid->addWidget(FLocMet.Button, 14, 0);
    grid->addWidget(Label_LocMet, 14, 1);
    ZComboBox_WhyOld = AddCombo(grid, 15, QStringLiteral("14. Причина поздней диагностики:"), "02/14");
    ZComboBox_ResAutopsy = AddCombo(grid, 16, QStringLiteral("15. Результат аутопсии:"), "02/18");
    ZComboBox_DetectedDoc = AddCombo(grid, 17, QStringLiteral("16. Выявлен врачом:"), "02/19");
    // Made after the fields above it, so that Tab reaches it last, as it
    // stands.
    auto *additional = new QHBoxLayout;
    // A list registered under the category's id, else the built-in one.
    const auto addCategory = [&](const char *ACaption, const char *ASVocID, TZSuppList ABuiltIn) {
        auto *combo = new TZComboBox;
        const TZSVoc *svoc = Ctx().Session->SVoc(ASVocID);
        // Falls back to the built-in list. If that is missing too, svoc stays null and the combo
        // is left with no items.
        if (!svoc)
            svoc = ZSuppSVoc(ABuiltIn);
        if (svoc)
            svoc->LoadItemsToComboBoxs({combo});
        additional->addWidget(new QLabel(QLatin1String(ACaption)));
        additional->addWidget(combo, 1);
        return combo;
    };
    ZCB_TNM_G = addCategory("G", "02/09_G", slTNM_G);
    ZCB_TNM_L = addCategory("L", "02/09_L", slTNM_L);
    ZCB_TNM_V = addCategory("V", "02/09_V", slTNM_V);
    ZCB_TNM_Pn = addCategory("Pn", "02/09_Pn", slTNM_Pn);
    auto *additionalBox = new QWidget;
    additionalBox->setLayout(additional);
    // Zero margins keep the nested row aligned with the grid's other controls.
    additional->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("    G, L, V, Pn:")), 18, 0);
    grid->addWidget(additionalBox, 18, 1);
    // The stretch on the row below the last field keeps the fields at the top of the scroll area.
    grid->setRowStretch(19, 1);
    // Only widgets are collected; layout items without a widget are skipped.
    for (int i = firstMalignant; i < grid->count(); ++i)
        if (QWidget *w = grid->itemAt(i)->widget())
            FDsPageControls.append(w);
    ScrollBox_Ds = new QScrollArea;
    ScrollBox_Ds->setWidgetResizable(true);
    ScrollBox_Ds->setWidget(TabSheet_Ds);
    PageControl->addTab(ScrollBox_Ds, QStringLiteral("&Диагноз"));

    connect(FTop.Button, &QPushButton::clicked, this, [this] { ChooseTop(); });
    connect(FMorph.Button, &QPushButton::clicked, this, [this] { ChooseMorph(); });
    connect(FLocMet.Button, &QPushButton::clicked, this, [this] { ChooseLocMet(); });
    // While ZIsLoad() holds, checking the box disables it, so the main mark can be set but not
    // taken back. ZAfterLoad does the same for a row loaded with the mark.
    connect(CheckBox_Main, &QCheckBox::clicked, this, [this] {
        if (ZIsLoad() && CheckBox_Main->isChecked())
            CheckBox_Main->setEnabled(false);
    });
    // activated fires only on a user's pick, not when loading sets the index, so a loaded row
    // keeps its stored stage.
    for (TZComboBox *tnm : {ZComboBox_TNM_T, ZComboBox_TNM_N, ZComboBox_TNM_M})
        connect(tnm, &QComboBox::activated, this, [this] { ApplyStageFromTNM(); });
    // Runs only for the diagnosis date; both rules depend on it.
    connect(this, &TZCardEditor::DateLeft, this, [this](TZMaskEditSDate *AEdit) {
        if (AEdit != ZMaskEditSDate_Ds)
            return;
        ApplyRegTpRule();
        CheckAgeOfChangedDate();
    });
}

void TfrmDs::BuildSpecTreatPage()
{
    TabSheet_SpecTreat = new QWidget;
    auto *grid = new QGridLayout(TabSheet_SpecTreat);
    ZMaskEditSDate_BegSpecTreat = AddDate(grid, 0, QStringLiteral("1. Дата начала специального лечения:"));
    ZMaskEditSDate_EndSpecTreat = AddDate(grid, 1, QStringLiteral("2. Дата окончания специального лечения:"));
    ZComboBox_PrimaryTreat = AddCombo(grid, 2, QStringLiteral("3. Проведенное\nлечение первичной опухоли:"), "02/15");
    ZComboBox_WhyIncomplete =
        AddCombo(grid, 3, QStringLiteral("4. Причина незавершенности\nрадикального лечения:"), "02/16");
    ZComboBox_LateComp = AddCombo(grid, 4, QStringLiteral("5. Позднее осложнение\nлечения:"), "02/17");
    grid->setRowStretch(5, 1);
    PageControl->addTab(TabSheet_SpecTreat, QStringLiteral("&Спец. лечение"));
    // currentIndexChanged also fires when loading or clearing sets the combo, so FZPrimaryTreat
    // and the enabled state of the reason combo follow every change, not just user picks.
    connect(ZComboBox_PrimaryTreat, &QComboBox::currentIndexChanged, this,
            [this] { SetZPrimaryTreat(ComboCode(ZComboBox_PrimaryTreat)); });
}

void TfrmDs::BuildListPage(TList AList, const QString &ACaption, const QString &ATitle, TZCDSInfo *AInfo,
                           const TZGridColumns &AColumns, const QList<TZRowDetail> &ADetails)
{
    TListSection &list = FLists[AList];
    list.Info = AInfo;
    list.Page = new QWidget;
    auto *layout = new QVBoxLayout(list.Page);
    layout->addWidget(new QLabel(ATitle));
    // The columns fit their texts (the long kinds of a course), the last one filling the grid.
    list.Grid = MakeGrid(AInfo->CDS(), AColumns, list.Page, true);
    layout->addWidget(list.Grid, 1);
    auto *buttons = new QHBoxLayout;
    // The add button agrees with the noun of its list: an operation, a
    // course, an examination.
    list.Add = new QPushButton(AList == lsOper  ? QStringLiteral("Новая")
                               : AList == lsIGX ? QStringLiteral("Новое")
                                                : QStringLiteral("Новый"));
    list.Edit = new QPushButton(QStringLiteral("Правка"));
    list.View = new QPushButton(QStringLiteral("Просмотр"));
    list.Delete = new QPushButton(QStringLiteral("Удаление"));
    for (QPushButton *b : {list.Add, list.Edit, list.View, list.Delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(MakeRowDetails(list.Grid, ADetails));
    // Kept so CreateListEditors can insert the copy button into the chemotherapy row.
    list.ButtonRow = buttons;
    PageControl->addTab(list.Page, ACaption);
    connect(list.Add, &QPushButton::clicked, this, [this, AList] { OpenList(AList, mdADD); });
    connect(list.Edit, &QPushButton::clicked, this, [this, AList] { OpenList(AList, mdEDIT); });
    connect(list.View, &QPushButton::clicked, this, [this, AList] { OpenList(AList, mdVIEW); });
    connect(list.Delete, &QPushButton::clicked, this, [this, AList] { DeleteListRow(AList); });
    // The grid's keys open the list's editor in the mode they carry or delete the current row, the
    // same as the buttons.
    SetListKeys(
        list.Grid, [this, AList](TZMode AMode) { OpenList(AList, AMode); }, [this, AList] { DeleteListRow(AList); });
    // Enter, as a double click, presses the button of the user's default.
    SetRowOpen(list.Grid, [this, AList] { ZClickDefaultBtn(*Ctx().Session, FLists[AList].Edit, FLists[AList].View); });
}

void TfrmDs::SetListEditor(TList AList, std::function<void(TZMode)> AOpen)
{
    // An empty function makes OpenList do nothing for that list.
    FLists[AList].Open = std::move(AOpen);
}

void TfrmDs::OpenList(TList AList, TZMode AMode)
{
    TListSection &list = FLists[AList];
    // A new study is loaded with the topography code, so it is refused while no topography is
    // chosen.
    if (AList == lsIGX && AMode == mdADD && FTop.Code == 0) {
        ZShowErrorBox(QStringLiteral("Не введен диагноз пациента!"));
        return;
    }
    if (!list.Open)
        return;
    list.Open(AMode);
    // The row state is refreshed after the modal editor closes. Focus goes to the grid only if it
    // has rows; otherwise it goes to the tab bar.
    SetListRows(AList);
    if (list.HasRows)
        list.Grid->setFocus();
    else
        PageControl->setFocus();
}

void TfrmDs::DeleteListRow(TList AList)
{
    // Indexed by the TList value passed in, so the texts follow the order of those values.
    static const char *const Questions[] = {
        "Вы абсолютно уверены, что надо удалить запись об операции из карты пациента?",
        "Вы абсолютно уверены, что надо удалить курс лучевого лечения из карты пациента?",
        "Вы абсолютно уверены, что надо удалить курс гормоноиммунотерапии из карты пациента?",
        "Вы абсолютно уверены, что надо удалить курс химиотерапии из карты пациента?",
        "Вы абсолютно уверены, что надо удалить патоморфологическое исследование и его результаты из карты "
        "пациента?"};
    TListSection &list = FLists[AList];
    // An empty list, or any answer other than yes, deletes nothing.
    if (!list.Info->NoEmpty() || ZConfirm(QString::fromUtf8(Questions[AList])) != IDYES)
        return;
    TZPatientInfo *pi = Ctx().PI;
    const qint32 key = list.Info->Field_Key()->AsInteger();
    // Course drugs live in CDSI_Prep and study results in CDSI_IGXRES. Operations and radiation
    // courses have no detail rows deleted here.
    TZCDSInfo *details = AList == lsIGX ? pi->CDSI_IGXRES : pi->CDSI_Prep;
    if (AList == lsHorm || AList == lsChem || AList == lsIGX) {
        // The filter selects this row's details: for a study, by diagnosis and test key; for a
        // course, by course type and key, with 4 for hormone and 3 for chemotherapy, the same
        // codes ClearTreatment uses.
        const TZFilterText rows(
            details->CDS(),
            AList == lsIGX ? QStringLiteral("(DsCD=%1) AND (TestCD=%2)").arg(Wrapper()->CD).arg(key)
                           : QStringLiteral("(CourseTP=%1) AND (CourseCD=%2)").arg(AList == lsHorm ? 4 : 3).arg(key));
        ZDeleteFound(details->CDS());
    }
    // The row itself goes only after its details, whose filter used the key read from it.
    list.Info->Delete();
    SetListRows(AList);
}

void TfrmDs::SetListRows(TList AList)
{
    TListSection &list = FLists[AList];
    // HasRows caches the emptiness that SetPagesVisible, ZSaveOwn, OpenList and CopyChem rely on,
    // so it must be refreshed after every change to a list.
    list.HasRows = list.Info->NoEmpty();
    ZEnableByMode(Mode(), list.Add, list.Edit, list.View, list.Delete, list.Grid, list.HasRows);
    // The copy button depends only on the mode; CopyChem itself reports a list with nothing to
    // copy.
    if (AList == lsChem && BitBtn_ChemCopy)
        BitBtn_ChemCopy->setEnabled(Mode() != mdVIEW);
}

// ---------------------------------------------------------------- loading

void TfrmDs::Load(TZMode AMode)
{
    Ctx().PI->LoadSavePoint_Ds();
    // Every load starts on the diagnosis page.
    PageControl->setCurrentIndex(0);
    TZCardEditor::Load(AMode);
}

// Prepares a new diagnosis. Its key is the next maximum CD, set before the row is inserted with
// the database, patient and diagnosis keys. Label_Number shows the row count, so a patient's third
// diagnosis shows 3.
void TfrmDs::ZClearData()
{
    TZCardEditor::ZClearData();
    TZPatientInfo *pi = Ctx().PI;
    FTop.Set(0);
    FMorph.Set(0);
    FLocMet.Set(0);
    // -1 means no primary treatment chosen, the same value ZLoadData gives a null field.
    FZPrimaryTreat = -1;
    ZComboBox_DetectedDoc->ZSetIndexFromCD(0);
    // G, L, V and Pn sit in a row of their own, which the page clearing
    // does not reach.
    ZClearControls({ZCB_TNM_G, ZCB_TNM_L, ZCB_TNM_V, ZCB_TNM_Pn});
    Wrapper()->CD = Wrapper()->ZNext_MaxCD();
    Wrapper()->InsertRecord({pi->DBCD(), pi->PatientCD(), Wrapper()->CD});
    pi->AddDsInfo(Wrapper()->CD);
    Label_Number->setText(QString::number(Wrapper()->GetCount()));
    ZComboBox_DsRegTp->ZSetIndexFromCD(DsRegTpFirst(*Ctx().Session));
    CheckBox_Main->setChecked(false);
    FOldDsMain = false;
    // A null loaded date makes any date entered later differ from the loaded one.
    FLoadedDsSDate = ZNullSDate;
}

// What the checks and the save compare with: the main mark, the date and
// the primary treatment as loaded.
void TfrmDs::ZLoadData()
{
    TZCardEditor::ZLoadData();
    FOldDsMain = CheckBox_Main->isChecked();
    FLoadedDsSDate = ZMaskEditSDate_Ds->SDate();
    // A null field becomes -1, kept apart from codes 1 and 2, which the special-treatment checks
    // test for.
    FZPrimaryTreat = Field("PrimaryTreat")->IsNull() ? -1 : Field("PrimaryTreat")->AsInteger();
}

void TfrmDs::ZEnableData(bool AEnabled)
{
    TZCardEditor::ZEnableData(AEnabled);
    // The vocabulary buttons are not bound fields, so the base enabling does not reach them.
    FTop.Button->setEnabled(AEnabled);
    FMorph.Button->setEnabled(AEnabled);
    FLocMet.Button->setEnabled(AEnabled);
}

// Sets what depends on the mode, the patient form and the loaded values, then records the
// baselines that ChooseTop, CheckAgeOfChangedDate and ZSaveData compare with later.
void TfrmDs::ZAfterLoad()
{
    TZPatientInfo *pi = Ctx().PI;
    const bool editing = Mode() == mdEDIT || Mode() == mdADD;
    if (CheckBox_Main->isChecked())
        CheckBox_Main->setEnabled(false);
    // With no patient form, no death editor or no death date, the patient counts as alive, and the
    // autopsy result stays disabled.
    const bool dead = Ctx().PFI && Ctx().PFI->Editors().Death && Ctx().PFI->Editors().Death->SDate() != ZNullSDate;
    ZComboBox_ResAutopsy->setEnabled(editing && dead);
    ZComboBox_WhyIncomplete->setEnabled(editing && FZPrimaryTreat == PrimaryTreatIncomplete);
    // The diagnosis lists are loaded before SetListRows counts their rows.
    pi->LoadDs();
    for (int l = 0; l < lsCount; ++l)
        SetListRows(TList(l));
    FillMon();
    // Disconnected only while editing; ZCanClose connects it again under the same condition.
    if (editing)
        pi->DisConnectSource_Obs();
    // Baseline for CheckAgeOfChangedDate, so the age check runs only when the date actually
    // changes.
    FAgeCheckedSDate = ZMaskEditSDate_Ds->SDate();
    if (TZID_Sick *sick = SickID())
        sick->ErrorMessageOff = false;
    FOldDsCount_ZNO = pi->GetDsCount_ZNO();
    FOldIsDsMain = pi->GetIsDsMain();
    // An empty topography counts as malignant, so a diagnosis without one shows every field until
    // a topography is chosen.
    SetZTop_IsZNO(FTop.Code == 0 || pi->TopIsZNO(FTop.Code));
    ShowStatus();
    // Only a new diagnosis gets the registration rule on load; a loaded one keeps its stored value
    // until its date or topography changes.
    if (Mode() == mdADD)
        ApplyRegTpRule();
    SetPagesVisible();
}

void TfrmDs::FillMon()
{
    ListView_Mon->clear();
    for (const TZMonItem &item : Ctx().PI->LoadMon(Wrapper()->CD))
        ListView_Mon->addTopLevelItem(new QTreeWidgetItem({item.Date, item.State}));
    // An empty list is disabled rather than hidden.
    ListView_Mon->setEnabled(ListView_Mon->topLevelItemCount() > 0);
}

// The special-treatment and monitoring tabs show only for a malignant topography. In view mode a
// list tab shows only if it has rows. Otherwise the operations tab always shows and the other
// lists show only for a malignant topography. Viewing a benign diagnosis with operations shows its
// operations tab and no course tabs.
void TfrmDs::SetPagesVisible()
{
    const bool view = Mode() == mdVIEW;
    PageControl->setTabVisible(PageControl->indexOf(TabSheet_SpecTreat), FZTop_IsZNO);
    PageControl->setTabVisible(PageControl->indexOf(TabSheet_Mon), FZTop_IsZNO);
    for (int l = 0; l < lsCount; ++l) {
        const bool visible = view ? FLists[l].HasRows : (l == lsOper || FZTop_IsZNO);
        PageControl->setTabVisible(PageControl->indexOf(FLists[l].Page), visible);
    }
}

// ---------------------------------------------------------------- choices and rules

QList<QWidget *> TfrmDs::MalignantControls() const
{
    return FDsPageControls;
}

void TfrmDs::SetZTop(qint32 ACode)
{
    FTop.Set(ACode);
    ShowStatus();
}

void TfrmDs::ShowStatus()
{
    StatusBar_Patient->setText(QStringLiteral("Пациент: ") + Ctx().PI->GetFIO());
    // Reads the topography label, so it must run after FTop.Set has updated that label.
    StatusBar_Ds->setText(QStringLiteral("Ds: ") + FTop.Label->text());
}

// Turning the mark on only shows the controls and keeps their values. Turning it off hides them
// and clears the morphology, the metastases, every malignant-only field and FZPrimaryTreat, so a
// benign diagnosis saves none of them.
void TfrmDs::SetZTop_IsZNO(bool AValue)
{
    FZTop_IsZNO = AValue;
    for (QWidget *w : MalignantControls())
        w->setVisible(AValue);
    if (AValue)
        return;
    FMorph.Set(0);
    FLocMet.Set(0);
    ZClearControls({ZComboBox_DsRegTp,
                    CheckBox_Main,
                    ZComboBox_Side,
                    ZComboBox_Plural,
                    ZComboBox_TNM_T,
                    ZComboBox_TNM_N,
                    ZComboBox_TNM_M,
                    ZComboBox_Stage,
                    ZComboBox_HowDiscover,
                    ZComboBox_Method,
                    ZComboBox_WhyOld,
                    ZComboBox_ResAutopsy,
                    ZComboBox_PrimaryTreat,
                    ZComboBox_WhyIncomplete,
                    ZMaskEditSDate_BegSpecTreat,
                    ZMaskEditSDate_EndSpecTreat,
                    ZComboBox_LateComp,
                    ZCB_TNM_G,
                    ZCB_TNM_L,
                    ZCB_TNM_V,
                    ZCB_TNM_Pn});
    FZPrimaryTreat = -1;
}

void TfrmDs::ChooseTop()
{
    // Loads the patient's sex and age into the topography checker before the choice is offered.
    LoadPatientIntoSickID();
    const qint32 code = ChooseFromVoc(FTop.Voc, FTop.Code);
    if (code == FTop.Code)
        return;
    TZPatientInfo *pi = Ctx().PI;
    const bool malignant = code == 0 || pi->TopIsZNO(code);
    // Switching from malignant to benign deletes the courses and skips the two checks below. A
    // code that conflicts with the patient's operations or with the chosen morphology is refused,
    // and the topography stays as it was.
    if (FZTop_IsZNO && !malignant) {
        ClearTreatment();
    } else if (code != 0 && !pi->Check_Top_Oper(qint16(code))) {
        ZShowError(QStringLiteral("Выбранная топография не соответствует уже введенному списку операций пациента!"));
        return;
    } else if (code != 0 && !MorphAllowsTop(code)) {
        return;
    }
    SetZTop(code);
    CheckAge();
    SetZTop_IsZNO(malignant);
    ApplyRegTpRule();
    // A malignant choice becomes the main diagnosis if the patient had no main diagnosis when the
    // form loaded.
    if (malignant && code != 0 && !FOldIsDsMain)
        CheckBox_Main->setChecked(true);
    SetPagesVisible();
    focusNextChild();
}

void TfrmDs::ChooseLocMet()
{
    // Focus moves on only when Choose reports a change.
    if (FLocMet.Choose(Ctx().ZVocSTVoc))
        focusNextChild();
}

// The morphology is chosen among those the topography allows; an unlikely
// or impossible combination is reported, but the choice stands. Without a
// topography there is nothing to contradict.
void TfrmDs::ChooseMorph()
{
    TZID_Tops *tops = MorphID();
    // The checker is given the current topography before the choice, so the offered morphologies
    // match it.
    if (tops) {
        tops->RareMessageOff = true;
        tops->Load_ChoiceCheckInfo(FTop.Code);
    }
    const qint32 code = ChooseFromVoc(FMorph.Voc, FMorph.Code);
    if (code == FMorph.Code)
        return;
    FMorph.Set(code);
    // The check runs only when both codes are set and a checker exists; clearing the morphology
    // reports nothing.
    if (code != 0 && FTop.Code != 0 && tops)
        ZShowResultBox(tops->CheckTopOfItem(FMorph.Voc->GetNodeOfCd(code), FTop.Code));
}

bool TfrmDs::MorphAllowsTop(qint32 ATop)
{
    TZID_Tops *tops = MorphID();
    // With no morphology or no checker nothing can contradict, so any topography passes. Otherwise
    // ZShowResultBox's return value decides.
    if (FMorph.Code == 0 || !tops)
        return true;
    return ZShowResultBox(tops->CheckTopOfItem(FMorph.Voc->GetNodeOfCd(FMorph.Code), ATop));
}

TZID_Sick *TfrmDs::SickID() const
{
    // dynamic_cast yields null when the vocabulary's checker is of another type; every caller
    // checks for that.
    return FTop.Voc ? dynamic_cast<TZID_Sick *>(FTop.Voc->ZID()) : nullptr;
}

TZID_Tops *TfrmDs::MorphID() const
{
    return FMorph.Voc ? dynamic_cast<TZID_Tops *>(FMorph.Voc->ZID()) : nullptr;
}

// The patient's sex and age in whole years at the diagnosis date, so that
// the topographies can be checked against them; no dates, no age.
void TfrmDs::LoadPatientIntoSickID()
{
    TZID_Sick *sick = SickID();
    if (!sick)
        return;
    TClientDataSet *id = Ctx().PI->CDSI_Id->CDS();
    const SDate birth = SDate(id->FieldByName(QStringLiteral("BirthSDate"))->AsInteger());
    const SDate at = ZMaskEditSDate_Ds->SDate();
    // A missing birth or diagnosis date gives age 0, and a diagnosis date before the birth date is
    // raised to 0 rather than a negative age.
    const qint32 age = birth == ZNullSDate || at == ZNullSDate ? 0 : qMax(0, ZGetAgeYears(birth, at));
    sick->Load_ChoiceCheckInfo(id->FieldByName(QStringLiteral("Sex"))->AsInteger(), age);
}

// The topography's age limits against the age at the diagnosis date; it
// only tells.
void TfrmDs::CheckAge()
{
    TZID_Sick *sick = SickID();
    // Needs a checker and a chosen topography; without a node there is nothing to check.
    const TZVocNode *node = sick && FTop.Code != 0 ? FTop.Voc->GetNodeOfCd(FTop.Code) : nullptr;
    if (!node)
        return;
    // The patient is reloaded so the check uses the diagnosis date as typed now.
    LoadPatientIntoSickID();
    sick->Load(node);
    ZShowResultBox(sick->ValidateAge());
}

void TfrmDs::CheckAgeOfChangedDate()
{
    // The typed text is parsed first, so SDate reflects what the user entered and not the value
    // from before the edit.
    ZMaskEditSDate_Ds->LoadTextToSDate(false);
    if (ZMaskEditSDate_Ds->SDate() == FAgeCheckedSDate)
        return;
    FAgeCheckedSDate = ZMaskEditSDate_Ds->SDate();
    CheckAge();
}

// The courses of a diagnosis that is no longer malignant go; its operations
// stay, since the operation list belongs to every diagnosis.
void TfrmDs::ClearTreatment()
{
    TZPatientInfo *pi = Ctx().PI;
    // Course drugs are deleted before the courses themselves, since their keys are read from the
    // course rows.
    TClientDataSet *prep = pi->CDSI_Prep->CDS();
    // The prep dataset's filter is saved so it can be restored after the per-course filters below.
    const QString saved = prep->Filter();
    for (const auto &[list, courseTp] : {std::pair{lsHorm, 4}, std::pair{lsChem, 3}}) {
        TClientDataSet *courses = FLists[list].Info->CDS();
        for (bool found = courses->FindFirst(); found; found = courses->FindNext()) {
            // One filter per course row: type 4 for hormone and 3 for chemotherapy, together with
            // that course's key.
            prep->SetFilter(QStringLiteral("(CourseTP=%1) AND (CourseCD=%2)")
                                .arg(courseTp)
                                .arg(FLists[list].Info->Field_Key()->AsInteger()));
            ZDeleteFound(prep);
        }
    }
    prep->SetFilter(saved);
    for (TList list : {lsRay, lsHorm, lsChem}) {
        // Radiation courses have no drug rows, so only their list rows go; each list's HasRows is
        // then refreshed.
        ZDeleteFound(FLists[list].Info->CDS());
        SetListRows(list);
    }
}

void TfrmDs::ApplyRegTpRule()
{
    // Only a malignant diagnosis with a patient form has a registration rule.
    if (!FZTop_IsZNO || !Ctx().PFI)
        return;
    // The date is parsed from its text first, because this also runs while the date edit still has
    // focus.
    ZMaskEditSDate_Ds->LoadTextToSDate(false);
    const qint32 regTp = Ctx().PFI->ZRegTp();
    const TZMaskEditSDate *reg = Ctx().PFI->Editors().Reg;
    const SDate dsDate = ZMaskEditSDate_Ds->SDate();
    // Registration counts as first when the patient's registration type is alive-first or
    // dead-not-known, or when both dates are set and the diagnosis date is on or after the
    // registration date. A diagnosis dated before registration leaves the combo free for the user.
    const bool first = regTp == Ctx().Session->CD_RegTp_AliveFirst || regTp == Ctx().Session->CD_RegTp_DeadNotKnown
                       || (reg && dsDate != ZNullSDate && reg->SDate() != ZNullSDate && dsDate >= reg->SDate());
    if (first)
        ZComboBox_DsRegTp->ZSetIndexFromCD(DsRegTpFirst(*Ctx().Session));
    // A forced first registration locks the combo; view mode locks it in every case.
    ZComboBox_DsRegTp->setEnabled(!first && Mode() != mdVIEW);
}

void TfrmDs::ApplyStageFromTNM()
{
    if (!Ctx().ZVocTNM)
        return;
    const qint16 stage =
        Ctx().ZVocTNM->GetStageFromTNM(quint16(FTop.Code), quint16(FMorph.Code), qint16(ComboCode(ZComboBox_TNM_T)),
                                       qint16(ComboCode(ZComboBox_TNM_N)), qint16(ComboCode(ZComboBox_TNM_M)));
    // A negative stage means the lookup found none for this T, N and M; the stage combo then keeps
    // its value.
    if (stage >= 0)
        ZComboBox_Stage->ZSetIndexFromCD(stage);
}

void TfrmDs::SetZPrimaryTreat(qint32 ACode)
{
    FZPrimaryTreat = ACode;
    const bool incomplete = ACode == PrimaryTreatIncomplete;
    // Any code but 2, including -1, clears the reason and disables it; view mode never enables it.
    if (!incomplete)
        ZComboBox_WhyIncomplete->setCurrentIndex(-1);
    ZComboBox_WhyIncomplete->setEnabled(incomplete && Mode() != mdVIEW);
}

// ---------------------------------------------------------------- checking and saving

bool TfrmDs::ZValidate()
{
    // The checks run in order and stop at the first failure, which shows its message and moves
    // focus to its page. Date and topography are always required; the registration type only for a
    // malignant one.
    if (!TZCardEditor::ZValidate())
        return false;
    if (!Required(ZMaskEditSDate_Ds, QStringLiteral("2. Дата установления диагноза"), PageControl, TabSheet_Ds))
        return false;
    if (FTop.Code == 0) {
        ZShowError(ZNotFilledText(QStringLiteral("3. Топография опухоли")));
        ZSetActivePageAndFocus(FTop.Button, PageControl, PageControl->widget(0));
        return false;
    }
    if (FZTop_IsZNO
        && !Required(ZComboBox_DsRegTp, QStringLiteral("5. Диагноз регистрируется"), PageControl,
                     PageControl->widget(0)))
        return false;
    if (!ValidatePlural() || !ValidateSpecTreat())
        return false;
    // While focus is still in the date edit, DateLeft has not fired for the last change, so its
    // two rules run here before saving.
    if (focusWidget() == ZMaskEditSDate_Ds) {
        ApplyRegTpRule();
        CheckAgeOfChangedDate();
    }
    // A warning only; it never blocks the save.
    WarnTreatAim();
    return true;
}

bool TfrmDs::ValidatePlural()
{
    QWidget *page = PageControl->widget(0);
    // A topography that needs it makes item 8 required; for any other, a filled item 8 is refused.
    if (Ctx().PI->TopNeedObs(FTop.Code)) {
        if (!Required(ZComboBox_Plural, QStringLiteral("8.Первично-множественная опухоль"), PageControl, page))
            return false;
    } else if (ZComboBox_Plural->currentIndex() >= 0) {
        return Refuse(
            ZComboBox_Plural,
            QStringLiteral("Графа \"%1\"\r\nдля незлокачественного диагноза заполняться не должна!").arg(Plural8),
            PageControl, page);
    }
    const qint32 plural = ComboCode(ZComboBox_Plural);
    // A new diagnosis of a patient who had no malignant diagnosis when the form loaded cannot be
    // marked with codes 2 to 4. A patient's first malignant diagnosis with code 3, for example, is
    // refused.
    if (Mode() == mdADD && FOldDsCount_ZNO == 0 && plural >= 2 && plural <= 4)
        return Refuse(ZComboBox_Plural, ZWrongFilledText(Plural8), PageControl, page);
    return true;
}

bool TfrmDs::ValidateSpecTreat()
{
    // Both dates are parsed from their text first, so the checks see what is typed.
    for (TZMaskEditSDate *date : {ZMaskEditSDate_BegSpecTreat, ZMaskEditSDate_EndSpecTreat})
        date->LoadTextToSDate(false);
    const bool hasEnd = ZMaskEditSDate_EndSpecTreat->SDate() != ZNullSDate;
    // An end date requires a start date and a primary treatment code; code 1 requires an end date.
    // Any other chosen code with an end date is refused, so code 2 with an end date fails the
    // fourth check.
    if (hasEnd
        && !Required(ZMaskEditSDate_BegSpecTreat, QStringLiteral("1. Дата начала специального лечения"), PageControl,
                     TabSheet_SpecTreat))
        return false;
    if (hasEnd && !Required(ZComboBox_PrimaryTreat, PrimaryTreat3, PageControl, TabSheet_SpecTreat))
        return false;
    if (FZPrimaryTreat == PrimaryTreatComplete
        && !Required(ZMaskEditSDate_EndSpecTreat, EndSpecTreat2, PageControl, TabSheet_SpecTreat))
        return false;
    if (FZPrimaryTreat >= 0 && FZPrimaryTreat != PrimaryTreatComplete && hasEnd)
        return Refuse(
            ZComboBox_PrimaryTreat,
            QStringLiteral("Неверно заполнена графа \"%1\" или\r\nграфа \"%2\"!").arg(PrimaryTreat3, EndSpecTreat2),
            PageControl, TabSheet_SpecTreat);
    // The reason may be filled only under code 2.
    if (FZPrimaryTreat != PrimaryTreatIncomplete && ZComboBox_WhyIncomplete->currentIndex() >= 0)
        return Refuse(ZComboBox_PrimaryTreat,
                      QStringLiteral("Неверно заполнена графа \r\n\"4. Причина незавершенности радикального "
                                     "лечения\"!\r\nЭта графа заполняется только при незавершенности радикального "
                                     "лечения."),
                      PageControl, TabSheet_SpecTreat);
    return true;
}

// Courses for the primary tumour that end after the special treatment are
// worth a warning only; the end date is compared with the form's value.
void TfrmDs::WarnTreatAim()
{
    // Runs only for a user with warnings turned on.
    if (!Ctx().PI->UserInfo() || !Ctx().PI->UserInfo()->UIsWarnings())
        return;
    TClientDataSet *cds = Wrapper()->CDS();
    // The form's end date is written into the row so the check sees it; Cancel then returns the
    // row to its stored values.
    cds->Edit();
    SaveDate(Field("EndSpecTreatSDate"), ZMaskEditSDate_EndSpecTreat);
    const TZResult check = Ctx().PI->Check_Ds_TreatAim();
    cds->Cancel();
    ZShowResult(check);
}

// Which lists the diagnosis has, and whether all its courses were ambulant.
void TfrmDs::ZSaveOwn()
{
    const bool onlyAmbulant = Ctx().PI->GetOnlyAmbulantOfLoadedDs();
    // One bit per list with rows: 1 operations, 2 radiation, 4 hormone, 8 chemotherapy, plus 16
    // when all courses were ambulant. Operations and chemotherapy alone give 9.
    const quint16 isInfo =
        quint16((FLists[lsOper].HasRows ? 1 : 0) | (FLists[lsRay].HasRows ? 2 : 0) | (FLists[lsHorm].HasRows ? 4 : 0)
                | (FLists[lsChem].HasRows ? 8 : 0) | (onlyAmbulant ? 16 : 0));
    Field("IsInfo")->SetAsInteger(isInfo);
}

void TfrmDs::ZSaveData()
{
    TZCardEditor::ZSaveData();
    // A comparison only wants the fields written, not the count, notice or main-mark updates
    // below.
    if (FComparing)
        return;

    TZPatientInfo *pi = Ctx().PI;
    TClientDataSet *cds = Wrapper()->CDS();
    // Refreshed after the base save so the checks and counts below see the saved row.
    pi->LoadDsInfo();
    QString notice;
    pi->Test_ObsDs(true, &notice);
    if (!notice.isEmpty())
        ZShowInfo(notice);
    const qint32 countZNO = pi->GetDsCount_ZNO();
    // DsCount is written only when the malignant count differs from the one ZAfterLoad recorded.
    if (countZNO != FOldDsCount_ZNO) {
        TClientDataSet *patient = pi->CDSI_Patient->CDS();
        patient->Edit();
        patient->FieldByName(QStringLiteral("DsCount"))->SetAsInteger(countZNO);
        patient->Post();
    }
    // Runs only when this save sets the mark, since a mark held since loading already excludes the
    // others.
    if (!FOldDsMain && CheckBox_Main->isChecked()) {
        // At most one main diagnosis: every other one loses the mark.
        const qint32 key = Wrapper()->CD;
        for (bool found = cds->FindFirst(); found; found = cds->FindNext()) {
            // Skips this diagnosis and those already without the mark.
            if (Field("DsCD")->AsInteger() == key || !Field("Main")->AsBoolean())
                continue;
            cds->Edit();
            Field("Main")->SetAsBoolean(false);
            cds->Post();
            pi->LoadDsInfo();
        }
        // The walk moved the cursor, so it is returned to this diagnosis's row.
        cds->Locate(QStringLiteral("DsCD"), key);
    }
}

// The comparison saves the controls into the row without the side steps of
// a real save.
bool TfrmDs::ZIsChangeAfterSavePoint()
{
    // The flag makes ZSaveData skip its side effects while the base comparison saves into the row;
    // it is reset straight after.
    FComparing = true;
    const bool changed = TZCardEditor::ZIsChangeAfterSavePoint();
    FComparing = false;
    return changed;
}

bool TfrmDs::ZCanClose()
{
    if (!TZCardEditor::ZCanClose())
        return false;
    TZPatientInfo *pi = Ctx().PI;
    const bool editing = Mode() == mdEDIT || Mode() == mdADD;
    // A cancelled edit undoes the diagnosis changes and reloads the list; view mode has nothing to
    // undo.
    if (ModalResult() == mrCancel && editing) {
        pi->UndoDsChanges();
        pi->LoadDsList();
    }
    ListView_Mon->clear();
    // Releases what ZAfterLoad loaded and silences the topography checker's messages again, which
    // ZAfterLoad had turned on.
    pi->UnLoadDs();
    if (TZID_Sick *sick = SickID())
        sick->ErrorMessageOff = true;
    // Reconnects what ZAfterLoad disconnected, under the same editing condition.
    if (editing)
        pi->ConnectSource_Obs();
    return true;
}
