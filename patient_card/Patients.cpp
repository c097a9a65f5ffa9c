/*
 * Shows the working list of patients as a grid over the CDS_WL dataset, with the current row's
 * identification data below it. The toolbar fills the list by fixed load kinds, by query lists, by
 * form-cell lists or by the no-observation list, and each of these sets the title used in the
 * status bar and for printing. The side buttons open the current patient in a mode through the
 * services in FEnv: WithPatient loads the patient and always unloads it after the window. Every
 * button and menu action runs through Guarded, which reports std::exception and then calls
 * RefreshButtons to set enabling and focus from the row count and the user's rights. ZShowPatients
 * creates the form, loads it and runs it modally.
 */
#include "patient_card/Patients.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMaximiseWith.h"
#include "foundation/ZWaitCursor.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/FindExt.h"
#include "patient_card/ID_Ext.h"
#include "patient_card/RU.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_FP_FB.h"
#include "patient_card/_DM_ID_FB.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/remote/ReportTypes.h"
#include "session/ZControls.h"
#include "session/ZGlobProc.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts the exception text on its own line under the error message.
const QString CRLF = QStringLiteral("\r\n");

// The load kinds of the list: menu caption, the query's name in the status
// bar and the list's title.
struct TLoadKind
{
    qint32 Kind;
    const char *Caption;
    const char *Title;
};

// Each Kind is the code LoadWL passes to Load_WL; codes missing from this table, such as the start
// and recent loads, have no caption and no title.
const TLoadKind LoadAllKinds[] = {
    {2, "Загрузить всех", "Список всех пациентов"},
    {4, "Загрузить всех, состоящих на учете", "Список всех пациентов, состоящих на учете"},
    {5, "Загрузить всех выехавших", "Список всех выехавших пациентов"},
    {6, "Загрузить всех, у которых диагноз не подвердился", "Список всех пациентов, у которых диагноз не подвердился"},
    {7, "Загрузить всех, \"снятых по базалиоме\"", "Список всех пациентов, \"снятых по базалиоме\""},
    {8, "Загрузить всех умерших", "Список всех умерших"},
};

// Returns nullptr for any code not in the table.
const TLoadKind *LoadKindOf(qint32 AKind)
{
    for (const TLoadKind &kind : LoadAllKinds)
        if (kind.Kind == AKind)
            return &kind;
    return nullptr;
}

// The quoted name of a kind in the status bar; none for clearing and the
// recent patients.
QString QueryName(qint32 AKind)
{
    const TLoadKind *kind = LoadKindOf(AKind);
    // For kind 8 this gives the caption in double quotes; for other codes it gives an empty
    // string, so the status text ends with the bare word and a space.
    return kind ? QLatin1Char('"') + QString::fromUtf8(kind->Caption) + QLatin1Char('"') : QString();
}

// Ctrl+letter of an underlined Cyrillic letter: the key of the Russian
// layout, or the Latin letter on the same physical key.
struct TAccel
{
    int Latin;
    char16_t Cyrillic;
};

bool IsAccel(const QKeyEvent *AEvent, TAccel AAccel)
{
    // Only Ctrl alone matches: Ctrl+Shift or Ctrl+Alt with the letter does nothing here.
    if (AEvent->modifiers() != Qt::ControlModifier)
        return false;
    // The Cyrillic letter is compared upper-cased because Qt reports letter keys by their
    // upper-case code, so u'н' is matched as 'Н'.
    return AEvent->key() == AAccel.Latin || AEvent->key() == int(QChar(AAccel.Cyrillic).toUpper().unicode());
}

} // namespace

TfrmPatients::TfrmPatients(const TZPatientsEnv &AEnv, QWidget *parent)
    : TfrmFormInfo(parent, QSize(638, 534)), FEnv(AEnv), FModel(new TDataSetTableModel(AEnv.dmPI->CDS_WL, this))
{
    setWindowTitle(QStringLiteral("ПАЦИЕНТЫ"));
    // The find parameters start at their defaults once per form and then persist across every
    // DoFind of that form.
    FFindParams.SetDefault();
    BuildControls();
    // Rights the main form applies when it creates the patients' windows.
    for (QAction *action : FLoadAllActions)
        action->setEnabled(FEnv.UI->ULoadAllToWL());
    ToolButton_QL->setEnabled(FEnv.UI->UQL());
    ToolButton_NoObs->setEnabled(FEnv.UI->UNoObs());
}

TfrmPatients::~TfrmPatients() = default;

QToolButton *TfrmPatients::AddTool(const QString &AHint, int AIcon, std::function<void()> AAction)
{
    // Needs the toolbar to exist already, which is why BuildControls creates it first.
    auto *toolBar = findChild<QToolBar *>();
    auto *button = new QToolButton(toolBar);
    button->setToolTip(AHint);
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(AIcon)));
    toolBar->addWidget(button);
    // A null action leaves a button that only opens the menu set on it afterwards.
    if (AAction)
        connect(button, &QToolButton::clicked, this, [this, AAction] { Guarded(AAction); });
    return button;
}

void TfrmPatients::BuildControls()
{
    auto *toolBar = new QToolBar(this);
    ToolButton_LoadCodesToWL = AddTool(QStringLiteral("Загрузить последних, с данными которых работал пользователь"),
                                       QStyle::SP_FileDialogBack, [this] { LoadWL(TZWorkingList::ltRecent); });
    ToolButton_LoadAllToWL = AddTool(QStringLiteral("Загрузить всех ..."), QStyle::SP_DirOpenIcon, nullptr);
    FMenuLoadAll = new QMenu(ToolButton_LoadAllToWL);
    for (const TLoadKind &kind : LoadAllKinds) {
        QAction *action = FMenuLoadAll->addAction(QString::fromUtf8(kind.Caption));
        const qint32 code = kind.Kind;
        connect(action, &QAction::triggered, this, [this, code] { Guarded([this, code] { LoadWL(code); }); });
        FLoadAllActions << action;
    }
    // This item gets no handler and stays hidden.
    FMenuLoadAll->addAction(QStringLiteral("Список умерших (полученный из ЗАГС)"))->setVisible(false);
    ToolButton_LoadAllToWL->setMenu(FMenuLoadAll);
    ToolButton_LoadAllToWL->setPopupMode(QToolButton::InstantPopup);
    ToolButton_QL =
        AddTool(QStringLiteral("Запросы-списки"), QStyle::SP_FileDialogContentsView, [this] { DoQueryList(1); });
    ToolButton_RU_QLT = AddTool(QStringLiteral("Шаблоны запросов-списков"), QStyle::SP_FileDialogListView,
                                [this] { DoQueryTemplates(QStringLiteral("Provider_QLT")); });
    ToolButton_QL_System = AddTool(QStringLiteral("Отдельные запросы (по графам форм №7 и №35)"),
                                   QStyle::SP_FileDialogDetailedView, nullptr);
    auto *cells = new QMenu(ToolButton_QL_System);
    const struct
    {
        const char *Caption;
        qint32 RepType;
        bool Is2011, Is2016;
    } cellItems[] = {
        {"Графы формы №7, утвержденной в 2016 году", rtF7_2016_Cell, false, true},
        {"Графы формы №7", rtF7_Cell, false, false},
        {"Графы формы №7, утвержденной в 2011 году", rtF7_Cell, true, false},
        {"Графы формы №35", rtF35_Cell, false, false},
        {"Графы формы №35, утвержденной в 2011 году", rtF35_Cell, true, false},
    };
    for (const auto &item : cellItems) {
        QAction *action = cells->addAction(QString::fromUtf8(item.Caption));
        // The 2016 item and its separator are shown only when ZIsF7_2016 is set; the other items
        // are always visible.
        action->setVisible(!item.Is2016 || ZIsF7_2016);
        const qint32 repType = item.RepType;
        const bool is2011 = item.Is2011, is2016 = item.Is2016;
        connect(action, &QAction::triggered, this, [this, repType, is2011, is2016] {
            Guarded([this, repType, is2011, is2016] { DoCellList(repType, is2011, is2016); });
        });
        if (item.Is2016)
            cells->addSeparator()->setVisible(ZIsF7_2016);
    }
    ToolButton_QL_System->setMenu(cells);
    ToolButton_QL_System->setPopupMode(QToolButton::InstantPopup);
    ToolButton_NoObs = AddTool(QStringLiteral("Список пациентов, о которых нет сведений"),
                               QStyle::SP_MessageBoxQuestion, [this] { DoNoObs(); });
    ToolButton_RemoveFromWL =
        AddTool(QStringLiteral("Исключить из списка"), QStyle::SP_DialogDiscardButton, [this] { DoRemove(); });
    ToolButton_ClearWL =
        AddTool(QStringLiteral("Очистить список"), QStyle::SP_DialogResetButton, [this] { DoClear(); });
    ToolButton_RefreshWL =
        AddTool(QStringLiteral("Обновить данные"), QStyle::SP_BrowserReload, [this] { DoRefresh(); });
    ToolButton_PrintWL =
        AddTool(QStringLiteral("Печать списка"), QStyle::SP_DialogSaveButton, [this] { DoPrintList(); });
    ToolButton_QL_Test =
        AddTool(QStringLiteral("Запросы-тесты"), QStyle::SP_FileDialogInfoView, [this] { DoQueryList(6); });
    ToolButton_RU_QLT_Test = AddTool(QStringLiteral("Шаблоны запросов-тестов"), QStyle::SP_FileDialogInfoView,
                                     [this] { DoQueryTemplates(QStringLiteral("Provider_QLT_Test")); });
    // The separator is kept so that Load_ZExport_UXA can hide it together with the export button.
    Separator_Export_Uxa = toolBar->addSeparator();
    ToolButton_Export_Uxa = AddTool(QStringLiteral("Экспорт в формате xml"), QStyle::SP_DriveNetIcon, nullptr);
    // Tools of other editions: no behaviour in this one.
    for (QToolButton *hidden : {ToolButton_QL_Test, ToolButton_RU_QLT_Test})
        ZSetToolButtonShown(hidden, false);

    DBGrid_Patients = new TDBGrid(this);
    DBGrid_Patients->setModel(FModel);
    DBGrid_Patients->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Patients->setSelectionMode(QAbstractItemView::SingleSelection);
    ZShowGridFields(DBGrid_Patients, {"Z_FIO", "Z_BirthSDate", "MapNumber", "Z_RegInfo"},
                    {QStringLiteral("Фамилия, Имя, Отчество"), QStringLiteral("Родился"), QStringLiteral("№ карты"),
                     QStringLiteral("!")});
    // The grid's own filter takes Return, Enter, Ctrl+Insert and Ctrl+Delete, while its viewport's
    // filter catches the resizes that call LayoutColumns.
    DBGrid_Patients->installEventFilter(this);
    DBGrid_Patients->viewport()->installEventFilter(this);
    connect(DBGrid_Patients, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded([this] { ZClickDefaultBtn(FEnv.PI->Session(), BitBtn_Edit, BitBtn_View); }); });
    // The identification labels follow the current row both on scrolling and when the data
    // changes.
    connect(FEnv.dmPI->CDS_WL, &TClientDataSet::Scrolled, this, [this] { ShowCurrentRow(); });
    connect(FEnv.dmPI->CDS_WL, &TClientDataSet::DataSetChanged, this, [this] { ShowCurrentRow(); });

    auto *group = new QGroupBox(QStringLiteral("Идентификационные данные пациента:"), this);
    auto *groupForm = new QFormLayout(group);
    Label_CD = new QLabel(group);
    Label_OldPas = new QLabel(group);
    Label_NewPas = new QLabel(group);
    Label_ID = new QLabel(group);
    groupForm->addRow(QStringLiteral("Регистрационный номер:"), Label_CD);
    groupForm->addRow(QStringLiteral("Паспорт (старого образца):"), Label_OldPas);
    groupForm->addRow(QStringLiteral("Паспорт (нового образца):"), Label_NewPas);
    groupForm->addRow(QStringLiteral("Идентификационный код:"), Label_ID);

    const auto button = [this](const QString &caption, std::function<void()> action) {
        auto *b = new QPushButton(caption, this);
        // Keeps each button from turning into the default one when it takes focus, so a push of
        // Return is not redirected to whichever button was last focused.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { Guarded(action); });
        return b;
    };
    BitBtn_New = button(QStringLiteral("&Новый"), [this] { DoNew(); });
    BitBtn_Edit = button(QStringLiteral("&Правка"), [this] { DoEdit(); });
    BitBtn_View = button(QStringLiteral("П&росмотр"), [this] { DoView(); });
    BitBtn_Find = button(QStringLiteral("П&оиск"), [this] { DoFind(); });
    BitBtn_Delete = button(QStringLiteral("&Удаление"), [this] { DoDelete(); });
    BitBtn_ID = button(QStringLiteral("&ИД"), [this] { DoID(); });
    BitBtn_Extract = button(QStringLiteral("В&ыписка"), [this] { DoExtract(); });
    BitBtn_RK = button(QStringLiteral("Р&К"), [this] { DoRK(); });

    StatusBar = new QStatusBar(this);
    FPanel0 = new QLabel(StatusBar);
    // A long query title (a form cell's, with its year and districts) wraps
    // onto further lines of the status bar rather than being cut.
    FPanel0->setWordWrap(true);
    // Resizes of the title label refit its height through the form's eventFilter.
    FPanel0->installEventFilter(this);
    FPanel1 = new QLabel(StatusBar);
    // The title takes the spare width; the row count sits at the right as a permanent widget.
    StatusBar->addWidget(FPanel0, 1);
    StatusBar->addPermanentWidget(FPanel1);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(DBGrid_Patients, 1);
    left->addWidget(group);
    body->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b :
         {BitBtn_New, BitBtn_Edit, BitBtn_View, BitBtn_Find, BitBtn_Delete, BitBtn_ID, BitBtn_Extract, BitBtn_RK})
        buttons->addWidget(b);
    buttons->addStretch();
    body->addLayout(buttons);
    layout->addLayout(body);
    layout->addWidget(StatusBar);
    setMinimumSize(638, 534);
}

void TfrmPatients::Load()
{
    // The base form is always loaded in view mode.
    TfrmFormInfo::Load(mdVIEW);
    // The coupling to the card window is done once per card window; a different window is coupled
    // again on the next Load.
    if (FMaximisedCard != FEnv.Services->CardWindow) {
        FMaximisedCard = FEnv.Services->CardWindow;
        MaximiseCardWith(this);
    }
    LoadWL(TZWorkingList::ltStart);
    // LoadWL may have set a query title for the start list; clearing it here means that after Load
    // the status bar never names a query.
    SetZIsQT_Load(false);
    SetZIsLoad(true);
}

void TfrmPatients::Load_ZExport_UXA()
{
    // Runs on every ZShowPatients, so the export tool and its separator are always hidden there.
    ZSetToolButtonShown(ToolButton_Export_Uxa, false);
    Separator_Export_Uxa->setVisible(false);
}

bool TfrmPatients::HasRows() const
{
    const TClientDataSet *wl = FEnv.dmPI->CDS_WL;
    // A closed dataset counts as having no rows, the same as an empty one.
    return wl->Active() && !wl->IsEmpty();
}

bool TfrmPatients::CanChange() const
{
    return !FEnv.UI->UReadOnly();
}

void TfrmPatients::SetZIsQT_Load(bool AValue)
{
    FZIsQT_Load = AValue;
    // Dropping the loaded state also drops both titles, so printing and the status bar lose them
    // together.
    if (!AValue) {
        FQueryTitle.clear();
        FStatusBarQueryTitle.clear();
    }
    SetStatusTitle(FStatusBarQueryTitle);
    const QString count = QString::number(FEnv.dmPI->CDS_WL->RecordCount());
    // The count appears only when there are rows; with a size grip it is padded with five spaces
    // to keep it clear of the grip, so 12 rows show as "12     ".
    FPanel1->setText(HasRows() ? count + (StatusBar->isSizeGripEnabled() ? QStringLiteral("     ") : QString())
                               : QString());
}

void TfrmPatients::SetStatusTitle(const QString &ATitle)
{
    FPanel0->setText(ATitle);
    FitStatusTitle();
}

// The status bar is as high as the title's lines at the width it has.
void TfrmPatients::FitStatusTitle()
{
    // A title that needs two lines at the label's current width gets the height of two lines.
    FPanel0->setMinimumHeight(FPanel0->heightForWidth(FPanel0->width()));
}

QString TfrmPatients::StatusText(int APanel) const
{
    // Panel 0 is the title; any other number gives the count.
    return APanel == 0 ? FPanel0->text() : FPanel1->text();
}

void TfrmPatients::RefreshButtons()
{
    // There are three tiers: New needs rights only; Edit, Delete and ID need both rows and rights;
    // View and the list tools need rows only; Find and the load-all tool are always enabled.
    const bool rows = HasRows();
    const bool change = CanChange();
    BitBtn_New->setEnabled(change);
    for (QWidget *w : {static_cast<QWidget *>(BitBtn_Edit), static_cast<QWidget *>(BitBtn_Delete),
                       static_cast<QWidget *>(BitBtn_ID)})
        w->setEnabled(rows && change);
    for (QWidget *w : {static_cast<QWidget *>(BitBtn_View), static_cast<QWidget *>(BitBtn_Extract),
                       static_cast<QWidget *>(BitBtn_RK), static_cast<QWidget *>(ToolButton_RemoveFromWL),
                       static_cast<QWidget *>(ToolButton_ClearWL), static_cast<QWidget *>(ToolButton_RefreshWL),
                       static_cast<QWidget *>(ToolButton_PrintWL), static_cast<QWidget *>(DBGrid_Patients)})
        w->setEnabled(rows);
    BitBtn_Find->setEnabled(true);
    ToolButton_LoadAllToWL->setEnabled(true);
    ShowCurrentRow();
    // Focus goes to the grid when there are rows, to Find for a read-only user, and otherwise to
    // New.
    if (rows)
        DBGrid_Patients->setFocus();
    else if (!change)
        BitBtn_Find->setFocus();
    else
        BitBtn_New->setFocus();
}

void TfrmPatients::ShowCurrentRow()
{
    TClientDataSet *wl = FEnv.dmPI->CDS_WL;
    const bool rows = HasRows();
    // With no rows, all four labels are cleared instead of being read from the dataset.
    const auto text = [wl, rows](const char *name) {
        return rows ? wl->FieldByName(QLatin1String(name))->AsString() : QString();
    };
    Label_CD->setText(text("Z_CD"));
    Label_OldPas->setText(text("Z_OldPas"));
    Label_NewPas->setText(text("Z_NewPas"));
    Label_ID->setText(text("ID"));
}

void TfrmPatients::Guarded(const std::function<void()> &AAction)
{
    // Only std::exception is caught here; after a caught one, or after normal completion, the
    // buttons are refreshed.
    try {
        AAction();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
    RefreshButtons();
}

void TfrmPatients::LoadWL(qint32 AKind)
{
    // The form is disabled during the load, and the repaint shows the running-query text before
    // the blocking call starts.
    setEnabled(false);
    FID_WLLOADTP = AKind;
    SetStatusTitle(QStringLiteral("Выполняется запрос") + QLatin1Char(' ') + QueryName(AKind));
    FPanel1->clear();
    repaint();
    {
        const TZWaitCursor wait;
        try {
            ZShowResult(FEnv.WL->Load_WL(AKind));
        } catch (const std::exception &e) {
            ZPassSessionEnd();
            ZShowError(QStringLiteral("Ошибка при загрузке всех пациентов в рабочий список!") + CRLF
                       + ZExceptionMessage(e));
        }
    }
    setEnabled(true);
    // Drops input typed while the load blocked, so it does not act on the new list.
    ZClearInputQueue();
    RefreshButtons();
    // A title is set only when rows came back. Kind 5 with rows gives "Список всех выехавших
    // пациентов", while a code that is not in the table gives an empty list title.
    if (HasRows()) {
        const TLoadKind *kind = LoadKindOf(AKind);
        FQueryTitle = kind ? QString::fromUtf8(kind->Title) : QString();
        FStatusBarQueryTitle = QStringLiteral("Выполнен запрос") + QLatin1Char(' ') + QueryName(AKind);
        SetZIsQT_Load(true);
    } else {
        SetZIsQT_Load(false);
    }
}

void TfrmPatients::WithPatient(TZMode AMode, const std::function<void()> &AWindow)
{
    // A failed load is shown and opens nothing.
    if (!ZShowResult(FEnv.PI->Load(AMode)))
        return;
    // UnLoad runs when the window returns and also when it throws.
    const auto unload = ZFinally([this] { FEnv.PI->UnLoad(); });
    ZRunHidingParent(this, AWindow);
}

void TfrmPatients::MaximiseCardWith(QWidget *AMaster) const
{
    if (QWidget *card = FEnv.Services->CardWindow)
        ZMaximiseWith(AMaster, card);
}

void TfrmPatients::PrepareIdEditor(TfrmID &AForm) const
{
    MaximiseCardWith(&AForm);
    AForm.SetEditRefUser(FEnv.Services->EditRefUser);
    if (FEnv.UI->UFullScreenRK())
        AForm.setWindowState(AForm.windowState() | Qt::WindowMaximized);
}

void TfrmPatients::ShowCard(TZMode AMode)
{
    // Without the RegistrationCard service, the identification editor is shown in view mode for
    // either mode.
    if (FEnv.Services->RegistrationCard) {
        FEnv.Services->RegistrationCard(AMode);
        return;
    }
    // Until the card window exists the identification editor stands in.
    TfrmID form(FEnv.PI, FEnv.WL, FEnv.dmID, this);
    form.Load(mdVIEW);
    form.ShowModal();
}

void TfrmPatients::DoNew()
{
    // The region setting is checked before the access rights, so it is reported even to users
    // without the right to add.
    if (!FEnv.SysInfo->IsRegionCD()) {
        ZShowInfo(QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!") + CRLF
                  + QStringLiteral("Это должен сделать Администратор"));
        return;
    }
    if (!ZShowResult(FEnv.UI->IsAccessMode(mdADD)))
        return;
    WithPatient(mdADD, [this] {
        TModalResult result = mrNone;
        {
            TfrmID form(FEnv.PI, FEnv.WL, FEnv.dmID, this);
            PrepareIdEditor(form);
            form.Load(mdADD);
            result = form.ShowModal();
        }
        // Cancel with a DoubleCD set means the duplicate check picked an existing patient, which
        // is then added to the list from CDS_ID_Check.
        if (result == mrCancel && FEnv.PI->DoubleCD != 0) {
            // The duplicate check took an existing patient instead.
            FEnv.WL->AddToWL(FEnv.dmID->CDS_ID_Check);
            FEnv.dmID->CDS_ID_Check->Close();
            DBGrid_Patients->setFocus();
        } else if (result == mrOk) {
            // The new patient is saved with the whole card, never without it.
            if (FEnv.Services->RegistrationCard)
                FEnv.Services->RegistrationCard(mdADD);
            SetZIsQT_Load(false);
            BitBtn_New->setFocus();
        }
    });
}

void TfrmPatients::DoEdit()
{
    // The checks stop at the first failure, and ZShowResult reports each refused right.
    if (!HasRows() || !ZShowResult(FEnv.WL->IsAccess()) || !ZShowResult(FEnv.UI->IsAccessMode(mdEDIT)))
        return;
    // Takes the current row's DBCD and CD before the patient is loaded.
    FEnv.WL->Load_DBCD_Cd_From_WL();
    WithPatient(mdEDIT, [this] { ShowCard(mdEDIT); });
}

void TfrmPatients::DoView()
{
    if (!HasRows() || !ZShowResult(FEnv.WL->IsAccess()))
        return;
    FEnv.WL->Load_DBCD_Cd_From_WL();
    WithPatient(mdVIEW, [this] { ShowCard(mdVIEW); });
}

void TfrmPatients::DoFind()
{
    const TZFindSysInfo sys{FEnv.SysInfo->DBCD(), FEnv.SysInfo->IsExtCD(), FEnv.SysInfo->IsRegionCD_UXA(),
                            FEnv.SysInfo->IsRegionCD_UXF(), FEnv.UI->UPatients_ID()};
    TfrmFindExt form(
        FEnv.WL, FEnv.dmFP, *FEnv.Services, sys, &FFindParams, [this] { SetZIsQT_Load(false); }, this);
    ZShowModalHidingParent(this, &form);
}

void TfrmPatients::DoDelete()
{
    if (!HasRows() || !ZShowResult(FEnv.WL->IsAccess()) || !ZShowResult(FEnv.UI->IsAccessMode(mdDEL)))
        return;
    // The confirmation comes only after every right check has passed.
    if (ZConfirm(QStringLiteral("Вы абсолютно уверены, что надо удалить этого пациента из велморы?")) != mrYes)
        return;
    ZShowResult(FEnv.PI->Delete());
    // The title is dropped after any delete attempt, whatever its result.
    SetZIsQT_Load(false);
}

void TfrmPatients::DoID()
{
    if (!HasRows() || !ZShowResult(FEnv.WL->IsAccess()))
        return;
    TClientDataSet *wl = FEnv.dmPI->CDS_WL;
    // The identification editor loads by the row's DBCD and CD directly, unlike edit and view,
    // which go through Load_DBCD_Cd_From_WL.
    const qint32 dbcd = wl->FieldByName(QStringLiteral("DBCD"))->AsInteger();
    const qint32 cd = wl->FieldByName(QStringLiteral("CD"))->AsInteger();
    if (!ZShowResult(FEnv.PI->Load_ID(dbcd, cd)))
        return;
    // UnLoad_ID runs on every exit once Load_ID has succeeded.
    const auto unload = ZFinally([this] { FEnv.PI->UnLoad_ID(); });
    TfrmID form(FEnv.PI, FEnv.WL, FEnv.dmID, this);
    PrepareIdEditor(form);
    form.Load(mdVIEW);
    form.ShowModal(this);
}

void TfrmPatients::DoExtract()
{
    if (!HasRows() || !ZShowResult(FEnv.WL->IsAccess()) || !FEnv.Services->Extract)
        return;
    FEnv.WL->Load_DBCD_Cd_From_WL();
    WithPatient(mdVIEW, [this] { FEnv.Services->Extract(); });
}

void TfrmPatients::DoRK()
{
    // Needs only rows and the service: there is no access check here, unlike the other patient
    // actions.
    if (!HasRows() || !FEnv.Services->PrintRK)
        return;
    FEnv.Services->PrintRK(FZRK_Format, ZPrintedPatientOfRow(FEnv.dmPI->CDS_WL));
}

void TfrmPatients::DoRemove()
{
    // Removes the row without a confirmation and drops the query title.
    FEnv.WL->RemoveFromWL();
    SetZIsQT_Load(false);
}

// The list may have been gathered by hand or by a long query: asked first.
void TfrmPatients::DoClear()
{
    // The confirmation is asked only when the list has rows, with the count filled in, for example
    // "(12)"; an empty list is cleared at once.
    if (HasRows()
        && ZConfirm(QStringLiteral("Очистить рабочий список? Из него будут исключены все пациенты (%1).")
                        .arg(FEnv.dmPI->CDS_WL->RecordCount()))
               != IDYES)
        return;
    // Clearing is done as a reload of the start list.
    LoadWL(TZWorkingList::ltStart);
}

void TfrmPatients::DoRefresh()
{
    {
        const TZWaitCursor wait;
        // The refresh reports its progress text in the count panel.
        ZShowResult(FEnv.WL->RefreshWL([this](const QString &text) { FPanel1->setText(text); }));
    }
    ZClearInputQueue();
}

void TfrmPatients::DoPrintList()
{
    if (FEnv.Services->PrintList)
        FEnv.Services->PrintList(FQueryTitle);
}

void TfrmPatients::DoQueryList(qint32 AType)
{
    if (!FEnv.Services->QueryList)
        return;
    QString title;
    bool loaded = false;
    // On a false result the previous title stays; a true result with an empty title clears the
    // status-bar title.
    if (FEnv.Services->QueryList(AType, FEnv.WL, title, loaded)) {
        FQueryTitle = title;
        FStatusBarQueryTitle =
            title.isEmpty() ? QString() : QStringLiteral("Выполнен запрос \"") + title + QLatin1Char('"');
        SetZIsQT_Load(loaded);
    }
    ZClearInputQueue();
}

void TfrmPatients::DoQueryTemplates(const QString &AProvider)
{
    if (FEnv.Services->QueryTemplates)
        FEnv.Services->QueryTemplates(AProvider);
}

void TfrmPatients::DoCellList(qint32 ARepType, bool AIs2011, bool AIs2016)
{
    if (!FEnv.Services->CellList)
        return;
    QString title;
    // The cell list's result serves as the loaded flag for the title.
    TakeListTitle(FEnv.Services->CellList(ARepType, AIs2011, AIs2016, title), title);
    ZClearInputQueue();
}

void TfrmPatients::DoNoObs()
{
    if (!FEnv.Services->NoObsList)
        return;
    QString title;
    bool loaded = false;
    // The service runs while this form is hidden.
    ZRunHidingParent(this, [&] { loaded = FEnv.Services->NoObsList(title); });
    TakeListTitle(loaded, title);
}

// The title changes only with the rows: a dialog that loaded nothing keeps
// the list's title, unless the list it had to close is empty now.
void TfrmPatients::TakeListTitle(bool ALoaded, const QString &ATitle)
{
    // A load takes the dialog's title for both the printout and the status bar.
    if (ALoaded) {
        FQueryTitle = ATitle;
        FStatusBarQueryTitle = ATitle;
        SetZIsQT_Load(true);
    } else if (!HasRows()) {
        SetZIsQT_Load(false);
    }
}

void TfrmPatients::keyPressEvent(QKeyEvent *event)
{
    // Each entry pairs Ctrl with the Latin key or the Cyrillic letter of a button's underlined
    // letter. Entries with NeedsView also require View to be enabled, which means rows are
    // present: Ctrl+G or Ctrl+П clicks Edit only when both Edit and View are enabled.
    const struct
    {
        TAccel Accel;
        QPushButton *Button;
        bool NeedsView;
    } keys[] = {
        {{Qt::Key_Y, u'н'}, BitBtn_New, false},    {{Qt::Key_J, u'о'}, BitBtn_Find, false},
        {{Qt::Key_G, u'п'}, BitBtn_Edit, true},    {{Qt::Key_H, u'р'}, BitBtn_View, false},
        {{Qt::Key_E, u'у'}, BitBtn_Delete, true},  {{Qt::Key_B, u'и'}, BitBtn_ID, true},
        {{Qt::Key_S, u'ы'}, BitBtn_Extract, true}, {{Qt::Key_R, u'к'}, BitBtn_RK, true},
    };
    for (const auto &k : keys) {
        if (!IsAccel(event, k.Accel))
            continue;
        if (k.Button->isEnabled() && (!k.NeedsView || BitBtn_View->isEnabled()))
            k.Button->click();
        // A matched accelerator is consumed even when its button is disabled.
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TfrmFormInfo::keyPressEvent(event);
}

bool TfrmPatients::eventFilter(QObject *watched, QEvent *event)
{
    // Viewport resizes recompute the column widths.
    if (watched == DBGrid_Patients->viewport() && event->type() == QEvent::Resize)
        LayoutColumns();
    if (watched == FPanel0 && event->type() == QEvent::Resize)
        FitStatusTitle();
    if (watched == DBGrid_Patients && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in the grid does what a double click does and is consumed.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Guarded([this] { ZClickDefaultBtn(FEnv.PI->Session(), BitBtn_Edit, BitBtn_View); });
            return true;
        }
        // Ctrl+Insert and Ctrl+Delete click through the buttons, so each runs Guarded; both keys
        // are consumed even when the button is disabled.
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Insert) {
            if (BitBtn_New->isEnabled())
                BitBtn_New->click();
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Delete) {
            if (BitBtn_Delete->isEnabled())
                BitBtn_Delete->click();
            return true;
        }
    }
    return TfrmFormInfo::eventFilter(watched, event);
}

void TfrmPatients::showEvent(QShowEvent *event)
{
    TfrmFormInfo::showEvent(event);
    // The enabling and the focus are set again each time the form is shown.
    RefreshButtons();
}

void TfrmPatients::closeEvent(QCloseEvent *event)
{
    // The working list is unloaded before the base close handling runs.
    FEnv.WL->UnLoad_WL();
    TfrmFormInfo::closeEvent(event);
}

void TfrmPatients::resizeEvent(QResizeEvent *event)
{
    TfrmFormInfo::resizeEvent(event);
    LayoutColumns();
}

// The grid's width is final only once the form's layout placed it: the
// columns follow the grid's own resizing too.
void TfrmPatients::LayoutColumns()
{
    const int w = DBGrid_Patients->viewport()->width();
    const auto widthOf = [&](const char *name, int width) {
        // A field that has no column in the model is skipped.
        if (const int column = FModel->ColumnOfField(QLatin1String(name)); column >= 0)
            DBGrid_Patients->ZSetColWidth(column, width);
    };
    // These widths grow with the viewport: at a width of 587 this gives 90 for the birth date, 110
    // for the card number and 27 for the registration mark, and at 427 it gives 70 and 70.
    widthOf("Z_BirthSDate", (w - 507) / 8 + 80);
    widthOf("MapNumber", 2 * (w - 507) / 8 + 90);
    widthOf("Z_RegInfo", 27);
    // The names take the rest.
    if (const int names = FModel->ColumnOfField(QStringLiteral("Z_FIO")); names >= 0)
        DBGrid_Patients->ZSetFullColWidth(names, true);
}

int ZShowPatients(const TZPatientsEnv &AEnv, QWidget *AParent)
{
    TfrmPatients form(AEnv, AParent);
    form.Load();
    form.Load_ZExport_UXA();
    // Returns the form's exec result.
    return form.exec();
}
