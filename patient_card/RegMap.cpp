/*
 * Edits a patient's registration card. The card has a patient page of coded fields, dates and
 * vocabulary pickers, plus list pages of diagnoses, observations and hospitalisations, each list
 * edited in a child editor. Load chooses which district list applies and starts or stops following
 * reference reloads; ZAfterLoad fills the form from the patient's datasets. ZValidate applies the
 * card's rules. ZSaveData takes save points, writes the form into the datasets, checks the
 * references the card shows and calls the server, undoing every write unless the server took the
 * card. ZShowRegMap loads the patient, shows the card modally and unloads the patient afterwards.
 */
#include "patient_card/RegMap.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "foundation/ZMaximiseWith.h"
#include "patient_card/Chem.h"
#include "patient_card/Ds.h"
#include "patient_card/Horm.h"
#include "patient_card/Hosp.h"
#include "patient_card/IGX.h"
#include "patient_card/IGXRES.h"
#include "patient_card/Obs.h"
#include "patient_card/ObsDs.h"
#include "patient_card/Oper.h"
#include "patient_card/Prep.h"
#include "patient_card/Ray.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZDrugCourse.h"
#include "patient_card/ZExtract.h"
#include "patient_card/ZPatientEdits.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZShownRefs.h"
#include "patient_card/ZWorkingList.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "session/TZCDSInfo.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZGlobExHandler.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZSysInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr qint32 AreaShift = 16777216; // the area is the top byte of a patient code
constexpr qint16 ObsDocRef = 1;        // the treating doctor in the Z-data

// Wraps a field's caption in the text ZNotFilledText builds for an unfilled field, as Refuse shows
// it.
QString Quoted(const char *AItem)
{
    return ZNotFilledText(QString::fromUtf8(AItem));
}

} // namespace

TfrmRegMap::TfrmRegMap(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(
        [&] {
            // The base gets a copy of the context whose PFI points at this card's FPFI. FPFI is
            // built only after the base, so the base may keep the address but must not use it
            // during its own construction.
            TZCardContext ctx = AContext;
            ctx.PFI = &FPFI;
            return ctx;
        }(),
        QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА"), QStringLiteral("новая"), AContext.PI->CDSI_Patient,
        QStringLiteral("Пациент"), AParent, QSize(694, 600)),
      FPFI(*AContext.Session)
{
    // The tab widget exists before the pages are built, because BuildPatientPage and
    // BuildListPages add their tabs to it.
    PageControl_Patient = new QTabWidget(ZClientArea());
    StatusBar = new QStatusBar(ZClientArea());
    StatusBar->setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(PageControl_Patient);
    layout->addWidget(StatusBar);
    BuildPatientPage();
    BuildListPages();
    // The Latin keys that carry the pages' Cyrillic initials П, Д, Н, Г.
    SetPageKeys(PageControl_Patient, {{Qt::Key_G, ScrollBox_Patient},
                                      {Qt::Key_L, TabSheet_Ds},
                                      {Qt::Key_Y, TabSheet_Observetion},
                                      {Qt::Key_U, TabSheet_Hosp}});
    // The child editors are created after the pages and receive the same context, so they work on
    // the same patient datasets.
    FfrmDs = std::make_unique<TfrmDs>(Ctx(), this);
    FfrmObs = std::make_unique<TfrmObs>(Ctx(), this);
    FfrmHosp = std::make_unique<TfrmHosp>(Ctx(), this);
    // The diagnosis editor passes the state on to its examination editors.
    ZMaximiseWith(this, FfrmDs.get());
    ZMaximiseWith(this, FfrmHosp.get());
    // The card's date fields and the child editors' date fields are gathered into one set.
    // ZAddTreatmentDates adds the diagnosis editor's treatment dates before FPFI loads the whole
    // set.
    TZCardDateEditors dates;
    dates.Reg = ZMaskEditSDate_Reg;
    dates.UnReg = ZMaskEditSDate_UnReg;
    dates.Death = ZMaskEditSDate_Death;
    dates.NextObs = ZMaskEditSDate_NextObs;
    dates.Ds = FfrmDs->ZMaskEditSDate_Ds;
    dates.BegSpecTreat = FfrmDs->ZMaskEditSDate_BegSpecTreat;
    dates.EndSpecTreat = FfrmDs->ZMaskEditSDate_EndSpecTreat;
    dates.HospBeg = FfrmHosp->ZMaskEditSDate_HospBeg;
    dates.HospEnd = FfrmHosp->ZMaskEditSDate_HospEnd;
    ZAddTreatmentDates(*FfrmDs, dates);
    FPFI.Load(dates);
    // When focus leaves the unregistration date or the death date, the fields that depend on it
    // are updated. Leaving any date refreshes the status bar.
    connect(this, &TZCardEditor::DateLeft, this, [this](TZMaskEditSDate *AEdit) {
        if (AEdit == ZMaskEditSDate_UnReg)
            UnRegLeft();
        else if (AEdit == ZMaskEditSDate_Death)
            DeathLeft();
        ShowStatus();
    });
    // Each entry ties a column of the patient row to its control. The district entry calls
    // AreaCombo() on every load and save rather than being bound once, because which district
    // combo applies is decided per load.
    SetBindings({
        BindCombo(QStringLiteral("EthnicGroupCD"), ZComboBox_Ethnic),
        BindCombo(QStringLiteral("RegionCD"), ZComboBox_Region),
        // The district is chosen from the own local registry's list or from all.
        {QStringLiteral("AreaCD"), [this](const TField *f) { LoadCombo(AreaCombo(), f); },
         [this](TField *f) { SaveCombo(f, AreaCombo()); }},
        BindCombo(QStringLiteral("AreaTP"), ZComboBox_AreaTP),
        BindCombo(QStringLiteral("Disablement"), ZComboBox_Disablement),
        BindCombo(QStringLiteral("ObserverCD"), ZComboBox_Observer),
        BindCombo(QStringLiteral("RegTP"), ZComboBox_RegTP),
        BindCombo(QStringLiteral("UnRegTp"), ZComboBox_UnRegTp),
        BindCombo(QStringLiteral("Autopsy"), ZComboBox_Autopsy),
        BindCombo(QStringLiteral("ClinicalGroup"), ZComboBox_ClinicalGroup),
        BindDate(QStringLiteral("RegSDate"), ZMaskEditSDate_Reg),
        BindDate(QStringLiteral("UnRegSDate"), ZMaskEditSDate_UnReg),
        BindDate(QStringLiteral("DeathSDate"), ZMaskEditSDate_Death),
        BindDate(QStringLiteral("NextObsSDate"), ZMaskEditSDate_NextObs),
        BindVoc(QStringLiteral("ProfGroupCD"), Prof),
        BindVoc(QStringLiteral("SubAreaCD"), SubArea),
        BindVoc(QStringLiteral("DeathCauseCD"), DeathCause),
    });
    // FShownRefs follows the columns listed by RefColumns. ShowRefsAgain is the callback it uses
    // to show the references again.
    FShownRefs =
        std::make_unique<TZShownRefs>(RefColumns(), QStringLiteral("Карта не сохранена."), [this] { ShowRefsAgain(); });
}

TfrmRegMap::~TfrmRegMap() = default;

void TfrmRegMap::BuildPatientPage()
{
    TabSheet_Patient = DataPanel();
    // Each grid row is one less than the number in its caption; for example, "13." sits in row 12.
    auto *grid = new QGridLayout(TabSheet_Patient);
    grid->addWidget(new QLabel(QStringLiteral("1. Идентификационные данные:")), 0, 0, Qt::AlignTop);
    RichEdit_Id = new QTextEdit;
    RichEdit_Id->setReadOnly(true);
    RichEdit_Id->setUndoRedoEnabled(false); // rewritten at each load: no history to keep
    grid->addWidget(RichEdit_Id, 0, 1);
    ZComboBox_Ethnic = AddCombo(grid, 1, QStringLiteral("2. Этническая группа:"), Ctx().ZSVocEthnic);
    ZComboBox_Region = AddCombo(grid, 2, QStringLiteral("3. Регион:"), Ctx().Session->SVocRegion);
    ZComboBox_Area = AddRefCombo(grid, 3, QStringLiteral("4. Район:"), Ctx().ZSVocArea, Ctx().RefArea);
    // The local district combo shares row 3 with the full district combo and starts hidden; Load
    // shows one of the two. It is filled only when the context has a local district vocabulary.
    ZComboBox_Area_Supp = new TZComboBox;
    if (Ctx().ZSVocLocArea) {
        Ctx().ZSVocLocArea->AddComboBox(ZComboBox_Area_Supp);
        Ctx().ZSVocLocArea->LoadItemsToComboBoxs({ZComboBox_Area_Supp});
    }
    grid->addWidget(ZComboBox_Area_Supp, 3, 1);
    ZComboBox_Area_Supp->hide();
    // The own registry's districts belong to the districts reference.
    SetRefKey(ZComboBox_Area_Supp, Ctx().RefArea);
    SubArea = AddVocField(grid, 4, QStringLiteral("5. Населенный пункт:"), Ctx().ZVocSubArea);
    grid->addWidget(new QLabel(QStringLiteral("6. Домашний адрес:")), 5, 0);
    Memo_Address = new QPlainTextEdit;
    // The address and phone are capped at the supplement's MaxTextLength, because LoadFormToId
    // packs both into that supplement.
    ZLimitMemo(Memo_Address, TZPatientSuppInfo::MaxTextLength);
    Memo_Address->setMaximumHeight(48);
    grid->addWidget(Memo_Address, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("7. Телефон:")), 6, 0);
    Edit_Phone = new QLineEdit;
    Edit_Phone->setMaxLength(TZPatientSuppInfo::MaxTextLength);
    grid->addWidget(Edit_Phone, 6, 1);
    ZComboBox_AreaTP = AddCombo(grid, 7, QStringLiteral("8. Житель:"), "01/13");
    Prof = AddVocField(grid, 8, QStringLiteral("9. Соц.-проф. группа:"), Ctx().ZVocProf);
    ZComboBox_Disablement = AddCombo(grid, 9, QStringLiteral("10. Инвалидность:"), "01/23");
    grid->addWidget(new QLabel(QStringLiteral("11. Число первичных злокачественных опухолей:")), 10, 0);
    Label_DsCount = new QLabel;
    grid->addWidget(Label_DsCount, 10, 1);
    ZComboBox_Observer = AddRefCombo(grid, 11, QStringLiteral("12. Мед. учреждение, наблюдающее больного:"),
                                     Ctx().ZSVocObsOrg, Ctx().RefObsOrg);
    ZMaskEditSDate_Reg = AddDate(grid, 12, QStringLiteral("13. Дата взятия на учет в ООД:"));
    ZComboBox_RegTP = AddCombo(grid, 13, QStringLiteral("14. Взят на учет в ООД:"), "01/19");
    ZMaskEditSDate_UnReg = AddDate(grid, 14, QStringLiteral("15. Дата снятия с учета:"));
    ZComboBox_UnRegTp = AddCombo(grid, 15, QStringLiteral("16. Причина снятия с учета:"), "01/20");
    ZMaskEditSDate_Death = AddDate(grid, 16, QStringLiteral("17. Дата смерти:"));
    DeathCause = AddVocField(grid, 17, QStringLiteral("18. Причина смерти:"), Ctx().ZVocSick);
    ZComboBox_Autopsy = AddCombo(grid, 18, QStringLiteral("19. Аутопсия:"), "01/27");
    // The scroll area, not the page itself, is the tab, so HandleScrollKey and the page keys refer
    // to ScrollBox_Patient.
    ScrollBox_Patient = new QScrollArea;
    ScrollBox_Patient->setWidgetResizable(true);
    ScrollBox_Patient->setWidget(TabSheet_Patient);
    PageControl_Patient->addTab(ScrollBox_Patient, QStringLiteral("&Пациент"));
    // Each picker's button opens the chooser for its own field; the captured pointer is to a
    // member, so it stays valid for the card's lifetime.
    for (TZVocField *field : {&SubArea, &Prof, &DeathCause})
        connect(field->Button, &QPushButton::clicked, this, [this, field] { ChooseVoc(*field); });
    // FPFI follows both type combos as soon as they change, as well as in ZAfterLoad.
    connect(ZComboBox_RegTP, &QComboBox::currentIndexChanged, this,
            [this] { FPFI.SetZRegTp(ComboCode(ZComboBox_RegTP)); });
    connect(ZComboBox_UnRegTp, &QComboBox::currentIndexChanged, this,
            [this] { FPFI.SetZRegUnTp(ComboCode(ZComboBox_UnRegTp)); });
}

TfrmRegMap::TButtons TfrmRegMap::AddButtons(QWidget *APage, const QString &AAddCaption)
{
    TButtons b{new QPushButton(AAddCaption), new QPushButton(QStringLiteral("Правка")),
               new QPushButton(QStringLiteral("Просмотр")), new QPushButton(QStringLiteral("Удаление"))};
    auto *row = new QHBoxLayout;
    for (QPushButton *button : {b.Add, b.Edit, b.View, b.Delete}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    row->addStretch(1);
    // The page's layout must already be a QVBoxLayout, because the cast does not check it.
    static_cast<QVBoxLayout *>(APage->layout())->addLayout(row);
    return b;
}

void TfrmRegMap::BuildListPages()
{
    TZPatientInfo *pi = Ctx().PI;
    TabSheet_Ds = new QWidget;
    auto *ds = new QVBoxLayout(TabSheet_Ds);
    ds->addWidget(new QLabel(QStringLiteral("Список диагнозов:")));
    // MakeGrid shows the named columns of the list's dataset under these captions.
    DBGrid_Ds = MakeGrid(pi->CDSI_Ds->CDS(),
                         {{"Z_Number", QStringLiteral("№")},
                          {"Z_Main", QStringLiteral("!")},
                          {"Z_DsSDate", QStringLiteral("Дата")},
                          {"Z_Top", QStringLiteral("Топография")}},
                         TabSheet_Ds);
    ds->addWidget(DBGrid_Ds, 1);
    Btn_Ds = AddButtons(TabSheet_Ds, QStringLiteral("Новый"));
    ds->addWidget(MakeRowDetails(DBGrid_Ds,
                                 {{"Z_Morph", QStringLiteral("Гистологический тип: ")},
                                  {"Z_Stage", QStringLiteral("Стадия опухолевого процесса:")},
                                  {"Z_Treatment", QStringLiteral("Проведенное лечение:")}},
                                 QStringLiteral("Основные сведения о диагнозе и проведенном лечении:")));
    PageControl_Patient->addTab(TabSheet_Ds, QStringLiteral("&Диагнозы и лечение"));

    TabSheet_Observetion = new QWidget;
    auto *obs = new QVBoxLayout(TabSheet_Observetion);
    obs->addWidget(new QLabel(QStringLiteral("Список наблюдений:")));
    DBGrid_Obs = MakeGrid(pi->CDSI_Obs->CDS(),
                          {{"Z_ObsSDate", QStringLiteral("Дата")}, {"Z_ObsState", QStringLiteral("Общее состояние")}},
                          TabSheet_Observetion, true);
    obs->addWidget(DBGrid_Obs, 1);
    Btn_Obs = AddButtons(TabSheet_Observetion, QStringLiteral("Новое"));
    auto *obsPanel = new QWidget;
    auto *obsGrid = new QGridLayout(obsPanel);
    ZComboBox_ClinicalGroup = AddCombo(obsGrid, 0, QStringLiteral("Клиническая группа: "), "07/2");
    ZMaskEditSDate_NextObs = AddDate(obsGrid, 1, QStringLiteral("Дата следующего наблюдения:"));
    ObsDoc = AddVocField(obsGrid, 2, QStringLiteral("Лечащий врач:"), Ctx().ZVocObsDoc);
    obs->addWidget(obsPanel);
    Label_ObsDs = new QLabel(QStringLiteral("Состояние опухолевых процессов на дату наблюдения:"));
    obs->addWidget(Label_ObsDs);
    DBGrid_ObsDs = MakeGrid(pi->CDSI_ObsDs->CDS(),
                            {{"Z_ObsDsNumber", QStringLiteral("№")},
                             {"Z_ObsDsTop", QStringLiteral("Топография")},
                             {"Z_ObsDsState", QStringLiteral("Состояние")}},
                            TabSheet_Observetion, true);
    obs->addWidget(DBGrid_ObsDs, 1);
    PageControl_Patient->addTab(TabSheet_Observetion, QStringLiteral("&Наблюдение"));
    // Only the patient page and the observation panel are data panels. The list pages' buttons are
    // enabled by EnableLists instead.
    SetDataPanels({TabSheet_Patient, obsPanel});
    connect(ObsDoc.Button, &QPushButton::clicked, this, [this] { ChooseVoc(ObsDoc); });
    // The states follow the observation's row, whether the user chose it or
    // the list changed; a leave of the window (to an editor, which changes
    // the lists itself) clears ZIsLoad until the card is loaded again, so
    // the card's being active counts too.
    const auto followObs = [this] {
        if (ZIsLoad() || isActiveWindow())
            ObsChanged();
    };
    connect(pi->CDSI_Obs->CDS(), &TClientDataSet::Scrolled, this, followObs);
    connect(pi->CDSI_Obs->CDS(), &TClientDataSet::DataSetChanged, this, followObs);

    TabSheet_Hosp = new QWidget;
    auto *hosp = new QVBoxLayout(TabSheet_Hosp);
    hosp->addWidget(new QLabel(QStringLiteral("Список госпитализаций:")));
    DBGrid_Hosp = MakeGrid(pi->CDSI_Hosp->CDS(),
                           {{"Z_BegSDate", QStringLiteral("Поступил")},
                            {"Z_EndSDate", QStringLiteral("Выписан")},
                            {"Z_Aim", QStringLiteral("Цель госпитализации")}},
                           TabSheet_Hosp);
    hosp->addWidget(DBGrid_Hosp, 1);
    Btn_Hosp = AddButtons(TabSheet_Hosp, QStringLiteral("Новая"));
    hosp->addWidget(MakeRowDetails(
        DBGrid_Hosp,
        {{"Z_SendOrgDs", QStringLiteral("Диагноз:")}, {"Z_Treatment", QStringLiteral("Проведенное лечение:")}},
        QStringLiteral("Основные сведения о госпитализации:")));
    PageControl_Patient->addTab(TabSheet_Hosp, QStringLiteral("&Госпитализация"));

    // All three list pages are wired from one table: Add, Edit and View open the list's editor in
    // the matching mode, and Delete runs the list's delete.
    const std::tuple<TButtons *, std::function<void(TZMode)>, std::function<void()>> lists[] = {
        {&Btn_Ds, [this](TZMode m) { OpenDs(m); }, [this] { DeleteDs(); }},
        {&Btn_Obs, [this](TZMode m) { OpenObs(m); }, [this] { DeleteObs(); }},
        {&Btn_Hosp, [this](TZMode m) { OpenHosp(m); }, [this] { DeleteHosp(); }}};
    for (const auto &[buttons, open, remove] : lists) {
        connect(buttons->Add, &QPushButton::clicked, this, [open] { open(mdADD); });
        connect(buttons->Edit, &QPushButton::clicked, this, [open] { open(mdEDIT); });
        connect(buttons->View, &QPushButton::clicked, this, [open] { open(mdVIEW); });
        connect(buttons->Delete, &QPushButton::clicked, this, remove);
    }
    for (const auto &[grid, buttons] :
         {std::pair{DBGrid_Ds, &Btn_Ds}, std::pair{DBGrid_Obs, &Btn_Obs}, std::pair{DBGrid_Hosp, &Btn_Hosp}})
        SetRowOpen(grid, [this, b = buttons] { ZClickDefaultBtn(*Ctx().Session, b->Edit, b->View); });
    // Opening a state row only views that state.
    SetRowOpen(DBGrid_ObsDs, [this] { ShowObsDs(); });
    // The last column's texts (a topography, an aim) take the room the grid has.
    for (TDBGrid *grid : {DBGrid_Ds, DBGrid_Hosp})
        grid->horizontalHeader()->setStretchLastSection(true);
}

// ---------------------------------------------------------------- loading

void TfrmRegMap::Load(TZMode AMode)
{
    // Each load starts with no failed or refused save and no reserved key, so a new card never
    // reuses the previous card's number.
    FSaveFailed = false;
    FRefused = false;
    FPendingKey.reset();
    PageControl_Patient->setCurrentIndex(0);
    TZPatientInfo *pi = Ctx().PI;
    const TField *area = pi->CDSI_Patient->CDS()->FieldByName(QStringLiteral("AreaCD"));
    // The local list is used for a new card, and for an edit whose stored district is in that list
    // or is null on a basic local database; a viewed card always uses the full list. For example,
    // editing a card whose district is not in the local list shows the full list, and
    // ZDataControlEnabled disables it.
    FIsLocDBArea = AMode == mdADD
                   || (AMode == mdEDIT
                       && (ZComboBox_Area_Supp->ZIndexOfObject(area->IsNull() ? -1 : area->AsInteger()) >= 0
                           || (area->IsNull() && Ctx().PI->ZSysInfo() && Ctx().PI->ZSysInfo()->IsBasicLocDB())));
    ZComboBox_Area_Supp->setVisible(FIsLocDBArea);
    ZComboBox_Area->setVisible(!FIsLocDBArea);
    // The previous card's death date is cleared before the base load, so SetZDeathSDate in
    // ZLoadData does not mistake a card without a death date for a cleared one and wipe its death
    // information.
    FZDeathSDate = ZNullSDate;
    TZCardEditor::Load(AMode);
    // Only a card open for adding or editing follows reference reloads; a viewed card stops
    // following them.
    if (AMode == mdADD || AMode == mdEDIT)
        FShownRefs->Follow(Ctx().RefUsers);
    else
        FShownRefs->Stop();
}

void TfrmRegMap::ZAfterLoad()
{
    TZPatientInfo *pi = Ctx().PI;
    // A new card's free text and pickers are emptied, and the region is preset from the system
    // info, or to -1 when there is none.
    if (Mode() == mdADD) {
        Memo_Address->clear();
        Edit_Phone->clear();
        Prof.Set(0);
        SubArea.Set(0);
        DeathCause.Set(0);
        ObsDoc.Set(0);
        ZComboBox_Region->ZSetIndexFromCD(Ctx().PI->ZSysInfo() ? Ctx().PI->ZSysInfo()->RegionCD() : -1);
    }
    LoadIdToForm();
    const TField *birth = pi->CDSI_Id->CDS()->FieldByName(QStringLiteral("BirthSDate"));
    // FPFI gets the birth date and the current registration types before the lists are counted.
    FPFI.Load_PI(pi->NowSDate(), ZFieldAsSDate(birth));
    FPFI.SetZRegTp(ComboCode(ZComboBox_RegTP));
    FPFI.SetZRegUnTp(ComboCode(ZComboBox_UnRegTp));
    RecountLists();
    Label_DsCount->setText(QString::number(pi->GetDsCount_ZNO()));
    // The area-change flag and the old keys are reset, so a save records only the keys that its
    // own SaveStart took.
    FIsChangeAreaCD = false;
    FDBCD_Old = FPatientCD_Old = 0;
    if (Mode() == mdEDIT) {
        // The observation source is detached while Test_ObsDs runs, and ZFinally reconnects it
        // even when the test throws.
        pi->DisConnectSource_Obs();
        const auto reconnect = ZFinally([pi] { pi->ConnectSource_Obs(); });
        pi->Test_ObsDs(true);
    }
    // Each list starts at its first row, whichever row the loading left current.
    for (TZCDSInfo *list : {pi->CDSI_Ds, pi->CDSI_Obs, pi->CDSI_Hosp})
        list->CDS()->First();
    // Controls are enabled once every list is at its first row, and ObsChanged then shows the
    // states of the first observation.
    EnableControls(Mode() != mdVIEW);
    ObsChanged();
    ShowStatus();
}

QString TfrmRegMap::StatusText() const
{
    const TClientDataSet *id = Ctx().PI->CDSI_Id->CDS();
    QStringList names;
    // Each part is trimmed but the joined text is trimmed only at its ends, so an empty middle
    // part leaves two spaces.
    for (const char *name : {"Family", "Name", "Patronymic"})
        names << id->FieldByName(QLatin1String(name))->AsString().trimmed();
    return names.join(QLatin1Char(' ')).trimmed();
}

void TfrmRegMap::ShowStatus()
{
    StatusBar->showMessage(StatusText());
}

bool TfrmRegMap::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A key press on any widget of this window is offered to HandleScrollKey first, and a key it
    // uses is consumed.
    if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType()
        && static_cast<QWidget *>(AWatched)->window() == this
        && HandleScrollKey(static_cast<QWidget *>(AWatched), static_cast<QKeyEvent *>(AEvent)))
        return true;
    return TZCardEditor::eventFilter(AWatched, AEvent);
}

// The state of the current observed tumour, for viewing.
void TfrmRegMap::ShowObsDs()
{
    // Nothing opens when the state list is empty. The editor is a local dialog made for this
    // single view.
    if (!Ctx().PI->CDSI_ObsDs->NoEmpty())
        return;
    TfrmObsDs editor(Ctx(), this);
    editor.Load(mdVIEW);
    editor.ShowModal();
}

// Page Up and Page Down scroll the patient page by a screenful.
bool TfrmRegMap::HandleScrollKey(QWidget *AWidget, QKeyEvent *AEvent)
{
    const bool pageKey = AEvent->key() == Qt::Key_PageUp || AEvent->key() == Qt::Key_PageDown;
    // Only plain Page Up or Page Down counts, and only when ZIsFormKey gives the key to the form,
    // the patient page is the current tab and no popup such as an open combo list is showing.
    if (!pageKey || !ZIsFormKey(AWidget, AEvent->key(), AEvent->modifiers()) || AEvent->modifiers() != Qt::NoModifier
        || PageControl_Patient->currentWidget() != ScrollBox_Patient || QApplication::activePopupWidget())
        return false;
    QScrollBar *bar = ScrollBox_Patient->verticalScrollBar();
    // The step is the viewport's height less 12; for example, a viewport 400 high moves 388.
    // setValue clamps to the bar's range, so scrolling stops at either end.
    const int step = ScrollBox_Patient->viewport()->height() - 12;
    bar->setValue(bar->value() + (AEvent->key() == Qt::Key_PageDown ? step : -step));
    return true;
}

// The observing doctor is kept in the patient's additional data, not in a
// column of the row.
void TfrmRegMap::ZLoadData()
{
    // The base load fills the bound controls first, so the death date edit already holds the
    // stored date when SetZDeathSDate reads it.
    TZCardEditor::ZLoadData();
    const qint32 doc = Ctx().PI->CDSI_ZData->ZGet_Data_ZValue(0, 0, 0, ObsDocRef);
    // A stored value of zero or below means no doctor; WriteObsDoc stores -1 for that case.
    ObsDoc.Set(doc <= 0 ? 0 : doc);
    SetZDeathSDate(ZMaskEditSDate_Death->SDate());
}

void TfrmRegMap::LoadIdToForm()
{
    TZPatientInfo *pi = Ctx().PI;
    ZLoadIdToRichEdit(*pi, RichEdit_Id);
    TField *supp = pi->CDSI_Id->CDS()->FieldByName(QStringLiteral("SuppInfo"));
    TZPatientSuppInfo info;
    QByteArray stored = supp->AsBytes();
    // The supplement is unpacked from the Id row's bytes, with the field's null state passed
    // along. Its ANSI address and phone are converted to Unicode for the controls.
    info.LoadFromString(stored, supp->IsNull());
    Memo_Address->setPlainText(UnicodeFromAnsi(info.Address));
    Edit_Phone->setText(UnicodeFromAnsi(info.Phone));
}

void TfrmRegMap::RecountLists()
{
    TZPatientInfo *pi = Ctx().PI;
    // The counts are cached in the members that EnableLists reads.
    FZDsCount = pi->CDSI_Ds->GetCount();
    FZObsCount = pi->CDSI_Obs->GetCount();
    FZHospCount = pi->CDSI_Hosp->GetCount();
    EnableLists();
}

void TfrmRegMap::EnableLists()
{
    // ZEnableByMode sets each list's buttons and grid from the mode and from whether the list has
    // rows.
    ZEnableByMode(Mode(), Btn_Ds.Add, Btn_Ds.Edit, Btn_Ds.View, Btn_Ds.Delete, DBGrid_Ds, FZDsCount > 0);
    ZEnableByMode(Mode(), Btn_Obs.Add, Btn_Obs.Edit, Btn_Obs.View, Btn_Obs.Delete, DBGrid_Obs, FZObsCount > 0);
    ZEnableByMode(Mode(), Btn_Hosp.Add, Btn_Hosp.Edit, Btn_Hosp.View, Btn_Hosp.Delete, DBGrid_Hosp, FZHospCount > 0);
    // Observations need a diagnosis, so with no diagnosis all four observation buttons are turned
    // off, whatever the mode allowed.
    if (FZDsCount == 0)
        ZSetEnabledArray({Btn_Obs.Add, Btn_Obs.Edit, Btn_Obs.View, Btn_Obs.Delete}, false);
}

void TfrmRegMap::EnableControls(bool AFlag)
{
    // The unregistration date is read from its text first, so ZIsUnReg sees the current entry when
    // ZDataControlEnabled decides on the reason combo.
    ZMaskEditSDate_UnReg->LoadTextToSDate(false);
    ZEnableData(AFlag); // the card's own rules come in through ZDataControlEnabled
}

bool TfrmRegMap::ZDataControlEnabled(const QWidget *AControl, bool AEnabled) const
{
    // The region and the identification panel are never editable here.
    if (AControl == ZComboBox_Region || AControl == RichEdit_Id)
        return false;
    if (AControl == AreaCombo())
        return Mode() == mdADD || (Mode() == mdEDIT && FIsLocDBArea);
    // The reason combo needs an unregistration date, and the death cause and autopsy need a death
    // date, on top of what the mode allows.
    if (AControl == ZComboBox_UnRegTp)
        return AEnabled && ZIsUnReg();
    if (AControl == DeathCause.Button || AControl == ZComboBox_Autopsy)
        return AEnabled && ZIsDeath();
    return AEnabled;
}

bool TfrmRegMap::ZIsDeath() const
{
    // Death follows the date last accepted by SetZDeathSDate, not the edit's current text, whereas
    // ZIsUnReg reads the edit directly.
    return FZDeathSDate != ZNullSDate;
}

bool TfrmRegMap::ZIsUnReg() const
{
    return ZMaskEditSDate_UnReg->SDate() != ZNullSDate;
}

// ---------------------------------------------------------------- setters and controls

void TfrmRegMap::SetZDsCount(int ACount)
{
    const bool changed = ACount != FZDsCount;
    FZDsCount = ACount;
    TClientDataSet *ds = Ctx().PI->CDSI_Ds->CDS();
    // The row is rewritten only when the count changes to one while the card is loaded. For
    // example, deleting one of two diagnoses passes 1 here, so the remaining diagnosis is
    // rewritten and the editor's main box is locked to the result.
    if (ZIsLoad() && changed && ACount == 1) {
        // The one diagnosis left is main exactly when it needs observation.
        ds->First();
        ds->Edit();
        const bool main = Ctx().PI->TopIsZNO(ds->FieldByName(QStringLiteral("Top"))->AsInteger());
        ds->FieldByName(QStringLiteral("Main"))->SetAsBoolean(main);
        ds->Post();
        FfrmDs->CheckBox_Main->setChecked(main);
        FfrmDs->CheckBox_Main->setEnabled(false);
        Ctx().PI->LoadDsInfo();
    }
    EnableLists();
}

void TfrmRegMap::SetZDeathSDate(SDate AValue)
{
    // Only clearing a death date that was set, while the card is loaded, clears the patient's
    // death information.
    if (ZIsLoad() && AValue == ZNullSDate && FZDeathSDate != ZNullSDate)
        Ctx().PI->ClearDeathInfo();
    FZDeathSDate = AValue;
    // A cleared date empties the cause and the autopsy. Both are enabled only in add or edit mode
    // with a date, so in view mode they stay disabled even when a date exists.
    if (AValue == ZNullSDate) {
        DeathCause.Set(0);
        ZComboBox_Autopsy->setCurrentIndex(-1);
    }
    const bool editing = Mode() == mdEDIT || Mode() == mdADD;
    DeathCause.Button->setEnabled(editing && AValue != ZNullSDate);
    ZComboBox_Autopsy->setEnabled(editing && AValue != ZNullSDate);
}

void TfrmRegMap::ChooseVoc(TZVocField &AField)
{
    qint32 current = AField.Code;
    // An empty death cause opens the chooser at the main diagnosis's code. Focus then moves to the
    // next control, as after a typed entry.
    if (&AField == &DeathCause && current == 0)
        current = Ctx().PI->GetDsMain();
    AField.Set(ChooseFromVoc(AField.Voc, current));
    FShownRefs->Picked(AField.Button);
    focusNextChild();
}

void TfrmRegMap::UnRegLeft()
{
    // A cleared unregistration date clears the reason. The reason combo is usable only with a
    // date, and never in view mode.
    const bool filled = ZIsUnReg();
    if (!filled)
        ZComboBox_UnRegTp->setCurrentIndex(-1);
    ZComboBox_UnRegTp->setEnabled(filled && Mode() != mdVIEW);
}

void TfrmRegMap::DeathLeft()
{
    // The typed text becomes the date first. SetZDeathSDate runs only when that date differs from
    // the one already accepted, so leaving the field unchanged clears nothing.
    ZMaskEditSDate_Death->LoadTextToSDate(false);
    if (ZMaskEditSDate_Death->SDate() != FZDeathSDate)
        SetZDeathSDate(ZMaskEditSDate_Death->SDate());
}

void TfrmRegMap::ObsChanged()
{
    TZPatientInfo *pi = Ctx().PI;
    TClientDataSet *obs = pi->CDSI_Obs->CDS();
    // Nothing is done until both the observation dataset and the state dataset are active.
    if (!obs->Active() || !pi->CDSI_ObsDs->CDS()->Active())
        return;
    // With no observation, the states are filtered with -1 and the label has no date. Otherwise
    // the states of the current observation are loaded and its date is added to the label.
    if (obs->IsEmpty()) {
        pi->CDSI_ObsDs->Load_Filter(-1);
        Label_ObsDs->setText(QStringLiteral("Состояние опухолевых процессов на дату наблюдения:"));
    } else {
        pi->LoadObsDs();
        Label_ObsDs->setText(QStringLiteral("Состояние опухолевых процессов на дату наблюдения ")
                             + obs->FieldByName(QStringLiteral("Z_ObsSDate"))->AsString().trimmed() + QLatin1Char(':'));
    }
    // The state grid is enabled only when the filter leaves rows.
    DBGrid_ObsDs->setEnabled(pi->CDSI_ObsDs->NoEmpty());
}

// ---------------------------------------------------------------- lists

void TfrmRegMap::OpenDs(TZMode AMode)
{
    FfrmDs->Load(AMode);
    FfrmDs->ShowModal(this);
    // The editor may add or delete diagnoses, so the count and the malignant count are read again
    // after it closes. SetZDsCount also refreshes the list buttons.
    SetZDsCount(Ctx().PI->CDSI_Ds->GetCount());
    Label_DsCount->setText(QString::number(Ctx().PI->GetDsCount_ZNO()));
    // The diagnosis editor lifts the states' narrowing to the observation
    // while it works on them.
    ObsChanged();
    if (FZDsCount > 0)
        DBGrid_Ds->setFocus();
}

void TfrmRegMap::DeleteDs()
{
    TZPatientInfo *pi = Ctx().PI;
    if (!pi->CDSI_Ds->NoEmpty())
        return;
    // The diagnosis key is read once, before any filter is applied, and every dependent table is
    // filtered by it.
    const qint32 dsCD = pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsCD"))->AsInteger();
    // The diagnosis list's controls stay disabled until the deletion ends; ReEnableControls is the
    // last step but one.
    pi->CDSI_Ds->DisableControls();
    const QString filter = QStringLiteral(" (DsCD = %1)").arg(dsCD);
    TClientDataSet *prep = pi->CDSI_Prep->CDS();
    // The drug dataset's own filter is saved and restored after the course loop.
    const QString prepFilter = prep->Filter();
    // For each hormone and chemotherapy course of this diagnosis, the drugs whose CourseTP (4 for
    // hormone, 3 for chemotherapy) and CourseCD name that course are deleted. This happens before
    // the next loop deletes the courses themselves.
    for (const auto &[course, tp, key] :
         {std::tuple{pi->CDSI_Horm, 4, "HormCD"}, std::tuple{pi->CDSI_Chem, 3, "ChemCD"}}) {
        TClientDataSet *cds = course->CDS();
        const TZFilterText courses(cds, filter);
        for (bool found = cds->FindFirst(); found; found = cds->FindNext()) {
            prep->SetFilter(QStringLiteral("CourseTP=%1 AND CourseCD=%2")
                                .arg(tp)
                                .arg(cds->FieldByName(QLatin1String(key))->AsInteger()));
            ZDeleteFound(prep);
        }
    }
    prep->SetFilter(prepFilter);
    // Every treatment and examination table then loses its rows for this diagnosis.
    for (TZCDSInfo *table :
         {pi->CDSI_Oper, pi->CDSI_Ray, pi->CDSI_Horm, pi->CDSI_Chem, pi->CDSI_IGX, pi->CDSI_IGXRES}) {
        const TZFilterText rows(table->CDS(), filter);
        ZDeleteFound(table->CDS());
    }
    // The diagnosis's observed states are deleted before the diagnosis row itself.
    pi->DeleteObsDsOfDs(dsCD);
    pi->CDSI_Ds->Delete();
    pi->LoadDsList();
    // The count passed is one less than before, so leaving a single diagnosis triggers the
    // main-diagnosis rule in SetZDsCount.
    SetZDsCount(FZDsCount - 1);
    Label_DsCount->setText(QString::number(pi->GetDsCount_ZNO()));
    pi->CDSI_Ds->ReEnableControls();
    ObsChanged();
}

void TfrmRegMap::OpenObs(TZMode AMode)
{
    FfrmObs->Load(AMode);
    // An observation changes both the counts and the states, so both are refreshed after the
    // editor closes.
    FfrmObs->ShowModal();
    RecountLists();
    ObsChanged();
}

void TfrmRegMap::DeleteObs()
{
    TZPatientInfo *pi = Ctx().PI;
    if (!pi->CDSI_Obs->NoEmpty())
        return;
    // DeleteObs works on the code held in CDSI_Obs->CD, so the current row's code is stored there
    // first.
    pi->CDSI_Obs->CD = pi->CDSI_Obs->CDS()->FieldByName(QStringLiteral("CD"))->AsInteger();
    pi->DeleteObs();
    RecountLists();
    ObsChanged();
}

void TfrmRegMap::OpenHosp(TZMode AMode)
{
    FfrmHosp->Load(AMode);
    FfrmHosp->ShowModal(this);
    RecountLists();
}

void TfrmRegMap::DeleteHosp()
{
    if (!Ctx().PI->CDSI_Hosp->NoEmpty())
        return;
    // The current hospitalisation is deleted, and the buttons then follow the new count.
    Ctx().PI->CDSI_Hosp->Delete();
    RecountLists();
}

// ---------------------------------------------------------------- checking

bool TfrmRegMap::IsPosthumous() const
{
    const qint32 regTp = ComboCode(ZComboBox_RegTP);
    // With no type chosen (a negative code) the answer is false. Otherwise the type must be the
    // session's CD_RegTp_DeadNotKnown or the code that list 01/19 gives to the text shown.
    return regTp >= 0
           && (regTp == Ctx().Session->CD_RegTp_DeadNotKnown
               || regTp
                      == ZSVocCodeOfText(*Ctx().Session, "01/19", QStringLiteral("посмертно, ранее состоял на учете")));
}

bool TfrmRegMap::IsDeathReason() const
{
    const qint32 reason = ComboCode(ZComboBox_UnRegTp);
    if (reason < 0)
        return false;
    // The reason counts as death when its code equals the code that list 01/20 gives to any of the
    // three texts. The codes are looked up by text on every call.
    for (const char *text : {"умер от причин, связанных с основным заболеванием", "умер от осложнений лечения",
                             "умер от другого заболевания"})
        if (reason == ZSVocCodeOfText(*Ctx().Session, "01/20", QString::fromUtf8(text)))
            return true;
    return false;
}

bool TfrmRegMap::ZValidate()
{
    if (!TZCardEditor::ZValidate())
        return false;
    QTabWidget *pages = PageControl_Patient;
    QWidget *page = pages->widget(0);
    // The three dates are read from their texts, so ZIsUnReg and the date tests below see what the
    // clerk typed.
    for (TZMaskEditSDate *date : {ZMaskEditSDate_Reg, ZMaskEditSDate_UnReg, ZMaskEditSDate_Death})
        date->LoadTextToSDate(false);
    // A district the clerk had chosen may have emptied the field by its
    // deletion: the refusal says so.
    if (const QStringList gone = FShownRefs->GoneFrom(QStringLiteral("AreaCD"));
        !gone.isEmpty() && !AreaCombo()->ZItemObject())
        return Refuse(AreaCombo(),
                      Quoted("4. Район")
                          + QStringLiteral("\r\nРайон \"%1\", выбранный в ней, удален из справочника, пока карта "
                                           "была открыта.")
                                .arg(gone.join(QStringLiteral("\", \""))),
                      pages, page);
    if (!Required(AreaCombo(), QStringLiteral("4. Район"), pages, page))
        return false;
    // The settlement is required only when the system info reports IsRegionCD_UXE.
    if (Ctx().PI->ZSysInfo() && Ctx().PI->ZSysInfo()->IsRegionCD_UXE() && SubArea.Code == 0)
        return Refuse(SubArea.Button, Quoted("5. Населенный пункт"), pages, page);
    if (!Required(ZComboBox_AreaTP, QStringLiteral("8. Житель"), pages, page)
        || !Required(ZMaskEditSDate_Reg, QStringLiteral("13. Дата взятия на учет в ООД"), pages, page)
        || !Required(ZComboBox_RegTP, QStringLiteral("14. Взят на учет в ООД"), pages, page))
        return false;
    // A posthumous registration needs a death date, either one already accepted or one typed in
    // the field.
    if (IsPosthumous() && !ZIsDeath() && ZMaskEditSDate_Death->SDate() == ZNullSDate)
        return Refuse(ZMaskEditSDate_Death,
                      QStringLiteral("Пациент взят на учет посмертно (графа 14), поэтому следует ввести дату смерти "
                                     "(графа 17)!"),
                      pages, page);
    // An unregistration date requires a reason, and a reason without a date is refused at the date
    // field.
    if (ZIsUnReg()) {
        if (!Required(ZComboBox_UnRegTp, QStringLiteral("16. Причина снятия с учета"), pages, page))
            return false;
    } else if (ZComboBox_UnRegTp->currentIndex() >= 0) {
        return Refuse(ZMaskEditSDate_UnReg,
                      QStringLiteral("Так как введена причина снятия с учета,\r\nто следует также заполнить "
                                     "графу\r\n\"15. Дата снятия с учета\"!"),
                      pages, page);
    }
    const bool death = ZMaskEditSDate_Death->SDate() != ZNullSDate;
    if (IsDeathReason() && !death)
        return Refuse(ZMaskEditSDate_Death,
                      QStringLiteral("Пациент снят с учета в связи со смертью (графа 16), поэтому следует ввести "
                                     "дату смерти (графа 17)!"),
                      pages, page);
    // A death date requires the autopsy to be filled.
    if (death && !Required(ZComboBox_Autopsy, QStringLiteral("19. Аутопсия"), pages, page))
        return false;
    // While the death date has focus its leave handler has not run yet, so DeathLeft applies the
    // date before the cause is checked against the diagnoses.
    if (focusWidget() == ZMaskEditSDate_Death)
        DeathLeft();
    if (!Ctx().PI->Check_DeathCause(qint16(DeathCause.Code)))
        return Refuse(DeathCause.Button,
                      QStringLiteral("Причина смерти пациента есть ЗНО, которое отсутствует в списке диагнозов!"),
                      pages, page);
    // A missing main flag is shown as an error, and the diagnoses tab is made current instead of
    // going through Refuse.
    if (!Ctx().PI->Check_DsMain()) {
        ZShowError(QStringLiteral("Ни в одном из диагнозов ЗНО не отмечен признак основной опухоли!"));
        pages->setCurrentWidget(TabSheet_Ds);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- saving

// Everything the save step writes into the datasets is taken back when the
// save does not end with the server taking the card (a refused key, a
// refusal, an error on the way), so that a retry starts from the same state.
void TfrmRegMap::SaveStart()
{
    TZPatientInfo *pi = Ctx().PI;
    // All fourteen datasets take save point 3, and SaveFailed undoes the same fourteen to it; a
    // dataset added to one list must be added to the other.
    pi->CDSI_Id->LoadSavePoint(3);
    for (TZCDSInfo *t :
         {pi->CDSI_Patient, pi->CDSI_Ds, pi->CDSI_Oper, pi->CDSI_Ray, pi->CDSI_Horm, pi->CDSI_Chem, pi->CDSI_Prep,
          pi->CDSI_Obs, pi->CDSI_ObsDs, pi->CDSI_Hosp, pi->CDSI_IGX, pi->CDSI_IGXRES, pi->CDSI_ZData})
        t->LoadSavePoint(3);
    // The keys held before the save are kept for SaveFailed and for the working list.
    FDBCD_Old = pi->DBCD();
    FPatientCD_Old = pi->PatientCD();
}

void TfrmRegMap::SaveFailed()
{
    TZPatientInfo *pi = Ctx().PI;
    for (TZCDSInfo *t :
         {pi->CDSI_Id, pi->CDSI_Patient, pi->CDSI_Ds, pi->CDSI_Oper, pi->CDSI_Ray, pi->CDSI_Horm, pi->CDSI_Chem,
          pi->CDSI_Prep, pi->CDSI_Obs, pi->CDSI_ObsDs, pi->CDSI_Hosp, pi->CDSI_IGX, pi->CDSI_IGXRES, pi->CDSI_ZData})
        t->UndoToSavePoint(3);
    // The keys are put back because LoadFormToId may have replaced them, and the diagnosis list is
    // reloaded from the restored rows. FSaveFailed tells ZCanClose to keep the card open.
    pi->Load_DBCD_And_PatientCD(FDBCD_Old, FPatientCD_Old);
    pi->LoadDsList();
    FSaveFailed = true;
}

bool TfrmRegMap::LoadFormToId()
{
    TZPatientInfo *pi = Ctx().PI;
    TClientDataSet *id = pi->CDSI_Id->CDS();
    TClientDataSet *patient = pi->CDSI_Patient->CDS();
    id->Edit();
    const qint32 area = ComboCode(AreaCombo());
    const TField *storedArea = patient->FieldByName(QStringLiteral("AreaCD"));
    // An edit changes the district when the chosen code differs from the stored one, a null stored
    // district counting as -1. For example, stored 5 and chosen 7 is a change and gets a new key.
    FIsChangeAreaCD = Mode() == mdEDIT && (storedArea->IsNull() ? -1 : storedArea->AsInteger()) != area;
    if (Mode() == mdADD || FIsChangeAreaCD) {
        // The server is asked for numbers only once: after a refusal, FPendingKey keeps them for
        // the retry. Load and a successful save reset it.
        if (!FPendingKey) {
            TNewKey key{0, 0, 0, QString()};
            if (!ZShowResult(pi->ZLoad_NewValues(key.DBCD, key.PatientCD, key.MapNumberAuto, key.MapNumber))) {
                // The Id row's edit is cancelled before the error is shown, so a failed request
                // leaves the row untouched.
                id->Cancel();
                ZShowAndLogError(pi->RemoteServer(), nullptr,
                                 QStringLiteral("Ошибка при загрузке системного номера пациента!"), 0);
                return false;
            }
            FPendingKey = key;
        }
        // The number is kept over tries; the district above it is the one
        // chosen for this try.
        const qint32 patientCD =
            qint32((quint32(FPendingKey->PatientCD) & 0xFFFFFF) | (quint32(area & 0xFF) * AreaShift));
        pi->Load_DBCD_And_PatientCD(FPendingKey->DBCD, patientCD);
        pi->ZBefore_Save_Id(FPendingKey->DBCD, patientCD, FPendingKey->MapNumberAuto, FPendingKey->MapNumber);
        pi->ZBefore_Save(FPendingKey->DBCD, patientCD);
    }
    // RegInfo is 1 with an accepted death date, otherwise 2 with an unregistration date, otherwise
    // 0; death wins when both dates are set.
    id->FieldByName(QStringLiteral("RegInfo"))->SetAsInteger(ZIsDeath() ? 1 : ZIsUnReg() ? 2 : 0);
    TField *supp = id->FieldByName(QStringLiteral("SuppInfo"));
    TZPatientSuppInfo info;
    QByteArray stored = supp->AsBytes();
    info.LoadFromString(stored, supp->IsNull());
    info.Address = AnsiFromUnicode(Memo_Address->toPlainText());
    info.Phone = AnsiFromUnicode(Edit_Phone->text());
    // A cleared address and phone are stored as well, as the empty supplement.
    const QByteArray packed = info.GetDataAsString();
    // The bytes are written only when they differ, so an unchanged supplement leaves the field
    // alone.
    if (packed != stored)
        supp->SetAsBytes(packed);
    id->Post();
    return true;
}

// The count of malignant diagnoses, and a new patient's birth date and sex
// as the identification has them.
void TfrmRegMap::ZSaveOwn()
{
    TZPatientInfo *pi = Ctx().PI;
    // The count is written on every save, so the stored value follows diagnoses added or deleted.
    Field("DsCount")->SetAsInteger(pi->GetDsCount_ZNO());
    if (Mode() == mdADD) {
        TClientDataSet *id = pi->CDSI_Id->CDS();
        Field("BirthSDate")->SetValue(id->FieldByName(QStringLiteral("BirthSDate"))->Value());
        Field("Sex")->SetValue(id->FieldByName(QStringLiteral("Sex"))->Value());
    }
}

// The treating doctor is not followed by the reloads (the server reports
// no changes of his reference): a doctor's code is never given again, so
// the code stored names the doctor the card showed.
void TfrmRegMap::WriteObsDoc()
{
    TZPatientInfo *pi = Ctx().PI;
    // No doctor is stored as -1, which ZLoadData reads back as none.
    pi->CDSI_ZData->ZSet_Data_ZValue(pi->DBCD(), pi->PatientCD(), 0, 0, 0, ObsDocRef,
                                     ObsDoc.Code == 0 ? -1 : ObsDoc.Code);
}

namespace {

// A combo of a window that writes a column of its table.
TZRefField ComboField(const TZFRoot_ *AEditor, const TZComboBox *ACombo)
{
    return {AEditor, [ACombo] { return ACombo->ZItemObject(); }, ACombo};
}

} // namespace

QList<TZCardRefColumn> TfrmRegMap::RefColumns()
{
    using R = TZRefUserID;
    // items and nodes turn a code into its caption from a list or from a tree, giving an empty
    // text when that list or tree is missing.
    const auto items = [](const TZSVoc *AList) {
        return [AList](qint32 ACode) { return AList ? AList->GetItemCaption_(ACode) : QString(); };
    };
    const auto nodes = [](const TZCheckedVocTree *AVoc) {
        return [AVoc](qint32 ACode) { return AVoc ? AVoc->GetNodeTextOfCD_(ACode) : QString(); };
    };
    // where gives a fixed text naming the window in which the value is chosen.
    const auto where = [](const QString &AText) { return [AText] { return AText; }; };
    // A field of the patient page: chosen there while it is open to the clerk.
    const auto onPage = [](const QWidget *AControl) {
        return
            [AControl] { return AControl->isEnabled() ? QStringLiteral("на странице \"Пациент\" карты") : QString(); };
    };
    const TZCardContext &c = Ctx();
    const TZPatientInfo *pi = c.PI;
    const QString patient = QStringLiteral("Пациент"), place = QStringLiteral("Место проведения");
    const QString inDs = QStringLiteral("в окне \"%1\" диагноза на вкладке \"Диагнозы и лечение\"");
    TfrmOper *oper = FfrmDs->FrmOper();
    TfrmIGX *igx = FfrmDs->FrmIGX();
    TfrmRay *ray = FfrmDs->FrmRay();
    TZDrugCourseEditor *chem = FfrmDs->FrmChem(), *horm = FfrmDs->FrmHorm();
    const auto prep = [](const TZDrugCourseEditor *ACourse) {
        const TfrmPrep *editor = ACourse->FrmPrep();
        // A drug counts as chosen only when ZPrep is positive.
        return TZRefField{editor, [editor]() -> std::optional<qint32> {
                              return editor->ZPrep() > 0 ? std::optional<qint32>(editor->ZPrep()) : std::nullopt;
                          }};
    };
    // Either list of districts shows the district chosen.
    const auto area = [this](const TZComboBox *ACombo) {
        // Both entries take the code from AreaCombo(), the combo in use, while each names its own
        // combo.
        return TZRefField{this, [this] { return AreaCombo()->ZItemObject(); }, ACombo};
    };
    const TZRefField subArea{this,
                             [this]() -> std::optional<qint32> {
                                 // Settlement code 0 counts as none chosen.
                                 return SubArea.Code != 0 ? std::optional<qint32>(SubArea.Code) : std::nullopt;
                             },
                             SubArea.Button};
    // Each entry pairs a dataset column with a kind of reference and the controls that hold its
    // value. The last function gives the text that tells where the value can be changed.
    return {
        ZPolicyCompanyColumn(pi->CDSI_Id, c.RefUsers, {},
                             QStringLiteral("в окне идентификационных данных: у сохраненной карты - кнопкой "
                                            "\"ИД\" списка пациентов")),
        {pi->CDSI_Patient,
         QStringLiteral("AreaCD"),
         patient,
         QStringLiteral("4. Район"),
         R::Districts,
         items(c.RefArea),
         {area(ZComboBox_Area), area(ZComboBox_Area_Supp)},
         [this, onPage] { return onPage(AreaCombo())(); }},
        {pi->CDSI_Patient,
         QStringLiteral("SubAreaCD"),
         patient,
         QStringLiteral("5. Населенный пункт"),
         R::Settlements,
         nodes(c.ZVocSubArea),
         {subArea},
         onPage(SubArea.Button),
         0},
        {pi->CDSI_Patient,
         QStringLiteral("ObserverCD"),
         patient,
         QStringLiteral("12. Мед. учреждение, наблюдающее больного"),
         R::ObservingInstitutions,
         items(c.RefObsOrg),
         {ComboField(this, ZComboBox_Observer)},
         onPage(ZComboBox_Observer)},
        {pi->CDSI_Oper,
         QStringLiteral("OperWhere"),
         QStringLiteral("Операция"),
         QStringLiteral("5. ") + place,
         R::MedicalInstitutions,
         items(c.RefMedOrg),
         {ComboField(oper, oper->ZComboBox_OperWhere)},
         where(inDs.arg(QStringLiteral("ОПЕРАЦИЯ")))},
        {pi->CDSI_Oper,
         QStringLiteral("OperWho"),
         QStringLiteral("Операция"),
         QStringLiteral("6. Кто проводил"),
         R::Surgeons,
         items(c.RefSurgDoc),
         {ComboField(oper, oper->ZComboBox_OperWho)},
         where(inDs.arg(QStringLiteral("ОПЕРАЦИЯ")))},
        {pi->CDSI_Ray,
         QStringLiteral("RayWhere"),
         QStringLiteral("Курс лучевого лечения"),
         QStringLiteral("12. ") + place,
         R::MedicalInstitutions,
         items(c.RefMedOrg),
         {ComboField(ray, ray->ZComboBox_RayWhere)},
         where(inDs.arg(QStringLiteral("КУРС ЛУЧЕВОГО ЛЕЧЕНИЯ")))},
        {pi->CDSI_Chem,
         QStringLiteral("ChemWhere"),
         QStringLiteral("Курс химиотерапии"),
         QStringLiteral("7. ") + place,
         R::MedicalInstitutions,
         items(c.RefMedOrg),
         {ComboField(chem, chem->ZComboBox_Where)},
         where(inDs.arg(QStringLiteral("КУРС ХИМИОТЕРАПИИ")))},
        {pi->CDSI_Horm,
         QStringLiteral("HormWhere"),
         QStringLiteral("Курс гормоноиммунотерапии"),
         QStringLiteral("7. ") + place,
         R::MedicalInstitutions,
         items(c.RefMedOrg),
         {ComboField(horm, horm->ZComboBox_Where)},
         where(inDs.arg(QStringLiteral("КУРС ГОРМОНОИММУНОТЕРАПИИ")))},
        {pi->CDSI_Prep,
         QStringLiteral("PrepCD"),
         QStringLiteral("Препарат"),
         QStringLiteral("1. Название"),
         R::DrugsSupplement,
         nodes(c.ZVocPrep),
         {prep(chem), prep(horm)},
         where(QStringLiteral("в окне курса лекарственной терапии диагноза"))},
        {pi->CDSI_Hosp,
         QStringLiteral("SendOrg"),
         QStringLiteral("Госпитализация"),
         QStringLiteral("5. Направившее учреждение"),
         R::ReferringOrganisations,
         items(c.RefSendOrg),
         {ComboField(FfrmHosp.get(), FfrmHosp->ZComboBox_HospSendOrg)},
         where(QStringLiteral("в окне \"ГОСПИТАЛИЗАЦИЯ\" на вкладке \"Госпитализация\""))},
        {pi->CDSI_Hosp,
         QStringLiteral("Section"),
         QStringLiteral("Госпитализация"),
         QStringLiteral("7. Отделение стационара"),
         R::HospitalDepartments,
         items(c.RefSection),
         {ComboField(FfrmHosp.get(), FfrmHosp->ZComboBox_HospSection)},
         where(QStringLiteral("в окне \"ГОСПИТАЛИЗАЦИЯ\" на вкладке \"Госпитализация\""))},
        {pi->CDSI_IGX,
         QStringLiteral("TestLab"),
         QStringLiteral("Патоморфологическое исследование"),
         QStringLiteral("3. Лаборатория"),
         R::Laboratories,
         items(c.RefZLab),
         {ComboField(igx, igx->ZCB_IGX_TestLab)},
         where(inDs.arg(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ")))},
        {pi->CDSI_IGXRES,
         QStringLiteral("ResLab"),
         QStringLiteral("Результаты патоморфологического исследования"),
         QStringLiteral("2. Лаборатория"),
         R::Laboratories,
         items(c.RefZLab),
         {ComboField(igx->FrmRes(), igx->FrmRes()->ZCB_ResLab)},
         where(inDs.arg(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ")))},
    };
}

// After the references were read again the combos show what their codes
// name by themselves; the settlement and the identification panel are shown
// again here (a settlement whose row is gone is emptied).
void TfrmRegMap::ShowRefsAgain()
{
    // Nothing is redrawn for a viewed card.
    if (Mode() != mdADD && Mode() != mdEDIT)
        return;
    // The settlement keeps its code only while the vocabulary still has that node.
    SubArea.Set(SubArea.Voc && SubArea.Voc->GetNodeOfCd(SubArea.Code) ? SubArea.Code : 0);
    // The identification text is rebuilt only while its dataset is active.
    if (Ctx().PI->CDSI_Id->CDS()->Active())
        ZLoadIdToRichEdit(*Ctx().PI, RichEdit_Id);
}

TZResult TfrmRegMap::CheckShownRefs()
{
    // The references' changes are read from the server before FShownRefs reports what the card
    // shows that has gone. Without references or a session, only the report is made.
    if (Ctx().RefUsers && Ctx().Session)
        Ctx().RefUsers->ReloadChangesOf(*Ctx().Session, 0);
    return FShownRefs->Tell();
}

void TfrmRegMap::ZSaveData()
{
    TZPatientInfo *pi = Ctx().PI;
    // After a refusal, an edited card must take its lock again before a retry. If it cannot, the
    // save counts as failed and no dataset is touched.
    if (FRefused && Mode() == mdEDIT && !ZShowResult(pi->RetakeLock())) {
        FSaveFailed = true;
        return;
    }
    // Save points are taken before any write. bracket is declared after clearTold, so on the way
    // out SaveFailed runs before ClearTold.
    SaveStart();
    // Rows told gone leave what the next save stores once this one's writes
    // are undone.
    const auto clearTold = ZFinally([this] {
        if (FShownRefs->ClearTold())
            ShowRefsAgain();
    });
    // Every way out but a save the server took undoes the save's writes.
    auto bracket = ZFinally([this] { SaveFailed(); });
    try {
        // Each failing step returns through the guards: no key, a reference that has gone, or a
        // refusal by Save_Ext. Only the refusal sets FRefused, which makes the next try retake the
        // lock.
        if (!LoadFormToId())
            return;
        TZCardEditor::ZSaveData();
        WriteObsDoc();
        if (!ZShowResult(CheckShownRefs()))
            return;
        if (!ZShowResult(pi->Save_Ext())) {
            FRefused = true;
            return;
        }
    } catch (const EZInputError &) {
        // Input errors are rethrown unchanged, and the guard still undoes the writes.
        throw;
    } catch (const std::exception &e) {
        ZPassSessionEnd();
        // An error on the way stops this save only: the card stays open
        // with every edit, as after a refusal.
        ZShowAndLogError(pi->RemoteServer(), &e, QStringLiteral("Регистрационная карта не сохранена!"), 0);
        return;
    }
    // Only here, once the server has taken the card, is the undo dismissed and the reserved key
    // given up.
    bracket.Dismiss();
    FPendingKey.reset();
    if (Ctx().WL) {
        // A changed district means a changed key, so the working list is also given the key the
        // card had before.
        if (FIsChangeAreaCD)
            Ctx().WL->AddToWL(pi->CDSI_Id->CDS(), FDBCD_Old, FPatientCD_Old);
        else
            Ctx().WL->AddToWL(pi->CDSI_Id->CDS());
    }
}

bool TfrmRegMap::ZCanClose()
{
    // Only a save of this close query keeps the card open: one refused
    // before does not hold back "Отмена" or Ctrl+Z.
    FSaveFailed = false;
    // FSaveFailed is set by this call's save when it fails or cannot retake the lock.
    if (!TZCardEditor::ZCanClose() || FSaveFailed)
        return false;
    // A closed card stops following its lists until it is loaded again,
    // as when it is left: the next patient's lists load without it.
    SetZIsLoad(false);
    FShownRefs->Stop();
    return true;
}

bool ZShowRegMap(TfrmRegMap &ACard, TZMode AMode, qint32 ADBCD, qint32 APatientCD)
{
    TZPatientInfo *pi = ACard.Ctx().PI;
    // The patient is loaded for the mode first; if that fails, the failure is shown and no card
    // opens.
    if (!ZShowResult(pi->Load(AMode, ADBCD, APatientCD)))
        return false;
    // After a successful load, UnLoad runs however the card ends, including through an exception.
    const auto unload = ZFinally([pi] { pi->UnLoad(); });
    ACard.Load(AMode);
    // The result is true only when the card closes with OK.
    return ACard.ShowModal() == mrOk;
}
