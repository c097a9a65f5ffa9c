/*
 * Builds and runs the system-data editor. BuildControls creates the tabs and fields once. Load
 * applies the mode and the enabling rules and fills the fields from the system data. ZValidate
 * checks and confirms the entries, and ZSaveData writes them into the single dataset row, sends
 * its delta and reloads. Key presses that reach eventFilter from widgets of this window go to
 * HandleKey, which gives them to the service-code entry first. Typing the stored code after
 * Ctrl+Alt+P enables the card-number combo in edit mode. Load resets that entry, the one state
 * shared between key handling and loading.
 */
#include "session/SysInfo.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZFontProc.h"
#include "foundation/ZMask.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/win/WinApi.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZLoad_Path.h"
#include "session/ZNumText.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Example: region 5 gives DBCD 5 * 16777216 = 83886080, the region shifted left by 24 bits.
constexpr qint32 RegionMultiplier = 16777216; // the region is the top byte of DBCD
// The bit of BoolValues that holds the CloseId check box; ZSaveData sets or clears only this bit
// and keeps the others.
constexpr qint32 CloseIdBit = 0x1;

// The fixed second and third lines of every ConfirmOnce question; the first line names the graph
// being checked.
const QString SecondLine = QStringLiteral("Проверьте, так как после выхода из окна \"НАСТРОЙКИ\\СИСТЕМА\"");
const QString ThirdLine = QStringLiteral("данные этой графы изменить будет нельзя!");

// The typed text is cut at maxLength characters: 64 for the institution name and 255 for the
// form-7 fields.
QLineEdit *LimitedEdit(int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

QLabel *ItemLabel(const QString &text)
{
    auto *label = new QLabel(text);
    ZSetFont(label, ZFontInfo_Label);
    return label;
}

// Ctrl+Alt+P, also on the key's Russian letter.
bool IsServiceCodeKey(const QKeyEvent *event)
{
    // Only Ctrl and Alt may be held; adding Shift or Meta to them does not start the entry.
    const Qt::KeyboardModifiers shift =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return shift == (Qt::ControlModifier | Qt::AltModifier) && (event->key() == Qt::Key_P || event->key() == int(u'З'));
}

bool IsEnterKey(const QKeyEvent *event)
{
    // Plain Enter or Return only; with Shift, Ctrl or Alt the key is not treated as Enter.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// The change packet of the system data, enciphered when the session
// enciphers its data; null when nothing changed.
QVariant SysInfoDelta(TClientDataSet *cds, TZSession &session)
{
    // An untouched dataset gives a null variant and skips the cipher step.
    if (cds->ChangeCount() == 0)
        return QVariant();
    QVariant delta = cds->Delta();
    // The delta is handed to the session cipher in place, together with the session's
    // IsDataEncryption flag.
    session.Cipher.EncryptVariant(delta, 1, session.IsDataEncryption, true);
    return delta;
}

} // namespace

QString ZSysInfoServiceCode()
{
    // Read on each call from the setup settings file; the key SysInfo/ServiceCode replaces the
    // built-in default.
    QSettings settings(VelmoraVerInfo().SetupInfoFileName(), QSettings::IniFormat);
    return settings.value(QStringLiteral("SysInfo/ServiceCode"), QStringLiteral("velkarun")).toString();
}

// ---- TZServiceCodeEntry

void TZServiceCodeEntry::Start()
{
    // Each start drops the characters typed before, so the code has to be typed whole after the
    // shortcut.
    FText.clear();
    FActive = true;
}

void TZServiceCodeEntry::Stop()
{
    FText.clear();
    FActive = false;
}

bool TZServiceCodeEntry::Feed(QChar ch)
{
    // Characters are only appended, so after one wrong character the text can no longer equal the
    // code. Only EndIfDone at MaxLength or a new Start ends it. An empty code never matches.
    FText.append(ch);
    return !FCode.isEmpty() && FText == FCode;
}

void TZServiceCodeEntry::EndIfDone(bool unlocked)
{
    // Example: with MaxLength 9, the ninth character ends the entry even when it does not complete
    // the code.
    if (unlocked || FText.size() >= MaxLength)
        Stop();
}

// ---- TfrmSysInfo

TfrmSysInfo::TfrmSysInfo(TZSession &ASession, TZSysInfo *sysInfo, TZUserInfo *userInfo, QWidget *parent)
    : TZFRoot_(parent, QSize(560, 330)),
      FSession(ASession),
      FSysInfo(sysInfo),
      FUserInfo(userInfo),
      FSysPassword(ZSysInfoServiceCode())
{
    // The service code was read once in the initializer, so a changed settings file takes effect
    // only for a new form.
    BuildControls();
}

TfrmSysInfo::~TfrmSysInfo() = default;

void TfrmSysInfo::BuildControls()
{
    // Widgets are created without parents and get them through the layouts; only the tabs left out
    // of the page control are parented to the form directly.
    auto *layout = new QVBoxLayout(ZClientArea());
    PageControl = new QTabWidget;
    layout->addWidget(PageControl);

    TabSheet_Main = new QWidget;
    auto *main = new QFormLayout(TabSheet_Main);
    ZComboBox_Region = new TZComboBox;
    Edit_OrgName = LimitedEdit(64);
    ZMaskEdit_CurrYear = new TZMaskEdit;
    // Four digits; the year is read back with ZStrToIntDef with 0 as its default.
    ZMaskEdit_CurrYear->SetEditMask(QStringLiteral("0000;1;_"));
    ZComboBox_MapNumberTP = new TZComboBox;
    CheckBox_CloseId = new QCheckBox;
    Label_LocDB = ItemLabel(QStringLiteral("6. Локальная велмора:"));
    ZComboBox_LocDB = new TZComboBox;
    main->addRow(ItemLabel(QStringLiteral("1. Регион:")), ZComboBox_Region);
    main->addRow(ItemLabel(QStringLiteral("2. Название учреждения:")), Edit_OrgName);
    main->addRow(ItemLabel(QStringLiteral("3. Год:")), ZMaskEdit_CurrYear);
    main->addRow(ItemLabel(QStringLiteral("4. Формирование номера карты:")), ZComboBox_MapNumberTP);
    main->addRow(ItemLabel(QStringLiteral("5. Закрыть поле \"Идентификационный код\" в разделе ИД:")),
                 CheckBox_CloseId);
    main->addRow(Label_LocDB, ZComboBox_LocDB);
    // The combo boxes show whole names of regions and registries: the form
    // grows for them.
    for (TZComboBox *combo : {ZComboBox_Region, ZComboBox_MapNumberTP, ZComboBox_LocDB}) {
        combo->setMinimumContentsLength(28);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    PageControl->addTab(TabSheet_Main, QStringLiteral("Основные настройки"));

    TabSheet_Reports = new QWidget;
    auto *reports = new QVBoxLayout(TabSheet_Reports);
    auto *group = new QGroupBox(QStringLiteral("Настройки титульного листа формы №7, утвержденной в 2016 году:"));
    auto *f7 = new QFormLayout(group);
    Edit_F7_OrgName = LimitedEdit(255);
    Edit_F7_Address = LimitedEdit(255);
    Edit_F7_KodOKPO = LimitedEdit(255);
    f7->addRow(ItemLabel(QStringLiteral("1. Наименование отчитывающейся организации:")), Edit_F7_OrgName);
    f7->addRow(ItemLabel(QStringLiteral("2. Адрес отчитывающейся организации:")), Edit_F7_Address);
    f7->addRow(ItemLabel(QStringLiteral("3. Код ОКПО отчитывающейся организации:")), Edit_F7_KodOKPO);
    reports->addWidget(group);
    reports->addStretch(1);
    // A tab left out of the page control stays a hidden child of the form.
    TabSheet_Reports->setParent(this);
    TabSheet_Reports->hide();
    // The optional tabs depend on ZIsF7_2016 and ZIsSysInfoSupp, but Load enables the form-7 edits
    // either way.
    if (ZIsF7_2016)
        PageControl->addTab(TabSheet_Reports, QStringLiteral("Настройки отчетов"));

    TabSheet_Supp = new QWidget(this);
    TabSheet_Supp->hide();
    if (ZIsSysInfoSupp)
        PageControl->addTab(TabSheet_Supp, QStringLiteral("Дополнительные"));

    // The name and the year are painted aqua while they have the focus.
    for (QWidget *edit : {static_cast<QWidget *>(Edit_OrgName), static_cast<QWidget *>(ZMaskEdit_CurrYear)})
        edit->installEventFilter(this);
}

void TfrmSysInfo::Load(TZMode mode)
{
    // The base is always loaded with mdEDIT; SetMode then applies the requested mode.
    TZFRoot_::Load(mdEDIT);
    SetMode(mode);
    const bool edit = mode == mdEDIT;
    setWindowTitle(edit ? QStringLiteral("НАСТРОЙКИ\\СИСТЕМА (правка)")
                        : QStringLiteral("НАСТРОЙКИ\\СИСТЕМА (просмотр)"));
    // Every data control follows the mode; ApplyFixedEnabling then narrows this for the region,
    // registry and card-number combos.
    ZSetEnabledArray({ZComboBox_Region, Edit_OrgName, ZMaskEdit_CurrYear, ZComboBox_MapNumberTP, CheckBox_CloseId,
                      ZComboBox_LocDB, Edit_F7_OrgName, Edit_F7_Address, Edit_F7_KodOKPO},
                     edit);
    const bool visibleLocDB = FSysInfo->IsVisibleLocDB();
    Label_LocDB->setVisible(visibleLocDB);
    ZComboBox_LocDB->setVisible(visibleLocDB);
    ZLoadData();
    // Must run after the general enabling above, which it overrides.
    ApplyFixedEnabling();
    PageControl->setCurrentIndex(0);
    // An entry left open from an earlier use of the form is dropped, so the card-number combo
    // starts locked.
    FSysPassword.Stop();
    SetZIsLoad(true);
}

void TfrmSysInfo::ApplyFixedEnabling()
{
    // The region can be chosen only in the basic local registry and only while no region is stored
    // (RegionCD 0); otherwise it is locked. The registry and card-number combos are always locked
    // here; the service code can unlock the card-number combo later.
    if (FSysInfo->IsBasicLocDB())
        ZComboBox_Region->setEnabled(ZComboBox_Region->isEnabled() && FSysInfo->RegionCD() == 0);
    else
        ZComboBox_Region->setEnabled(false);
    ZComboBox_LocDB->setEnabled(false);
    ZComboBox_MapNumberTP->setEnabled(false);
}

void TfrmSysInfo::ZLoadData()
{
    // The form-7 edits are filled even when their tab is not shown.
    ZComboBox_Region->ZSetIndexFromCD(FSysInfo->RegionCD());
    Edit_OrgName->setText(FSysInfo->OrgName());
    ZMaskEdit_CurrYear->setText(QString::number(FSysInfo->CurrYear()));
    ZComboBox_MapNumberTP->ZSetIndexFromCD(FSysInfo->MapNumberTP());
    CheckBox_CloseId->setChecked(FSysInfo->CloseId());
    ZComboBox_LocDB->ZSetIndexFromCD(FSysInfo->LocDBCD());
    Edit_F7_OrgName->setText(FSysInfo->F7_2016_OrgName());
    Edit_F7_Address->setText(FSysInfo->F7_2016_Address());
    Edit_F7_KodOKPO->setText(FSysInfo->F7_2016_KodOKPO());
}

// A Yes/No question about a graph that cannot be changed later.
bool TfrmSysInfo::ConfirmOnce(const QString &firstLine)
{
    // Only an explicit Yes confirms; any other answer cancels the save.
    return ZConfirm(firstLine + QLatin1Char('\n') + SecondLine + QLatin1Char('\n') + ThirdLine) == IDYES;
}

bool TfrmSysInfo::ZValidate()
{
    // The checks stop at the first failure, so only one problem is reported per attempt.
    if (!TZFRoot_::ZValidate())
        return false;
    if (!ZCheckFilled(ZComboBox_Region, ZNotFilledText(QStringLiteral("1. Регион"))))
        return false;
    if (!ZCheckFilled(ZMaskEdit_CurrYear, ZNotFilledText(QStringLiteral("2. Год"))))
        return false;
    // The typed year is checked by ZCheckYear; an unreadable entry is checked as 0.
    if (!ZShowResult(ZCheckYear(ZStrToIntDef(ZMaskEdit_CurrYear->Text(), 0)))) {
        ZMaskEdit_CurrYear->setFocus();
        return false;
    }
    if (!ZCheckFilled(ZComboBox_MapNumberTP, ZNotFilledText(QStringLiteral("4. Формирование номера карты"))))
        return false;
    // The region question is asked only while no region is stored yet, because once it is stored
    // ApplyFixedEnabling locks the combo.
    if (FSysInfo->RegionCD() <= 0 && !ConfirmOnce(QStringLiteral("Внимание! Верно ли заполнена графа \"1. Регион\"?")))
        return false;
    // The registry question is asked only when no registry is stored (LocDBCD -1) and one with a
    // positive code is chosen.
    if (FSysInfo->LocDBCD() == -1 && ZCB_GetCode(ZComboBox_LocDB) > 0
        && !ConfirmOnce(QStringLiteral("Верно ли заполнена графа \"6. Локальная велмора\"?")))
        return false;
    return true;
}

void TfrmSysInfo::ZSaveData()
{
    TClientDataSet *cds = FSysInfo->CDS();
    const auto field = [cds](const char *name) { return cds->FieldByName(QString::fromLatin1(name)); };
    const qint32 region = ZCB_GetCode(ZComboBox_Region);
    TZResult saved;
    {
        // The dataset is closed once the server has the change, also when
        // the edit or the call fails.
        const auto close = ZFinally([cds] { cds->Close(); });
        // The dataset is opened for each save and closed by the guard above, so the edit starts
        // from freshly loaded data.
        cds->Open();
        cds->First();
        cds->Edit();
        // Decided from the stored region before the row changes. Example: stored 0 and chosen 7
        // give true; stored 7 gives false whatever is chosen.
        FRegionSetNow = FSysInfo->RegionCD() == 0 && region > 0;
        field("RegionCD")->SetAsInteger(region);
        field("DBCD")->SetAsInteger(region * RegionMultiplier);
        field("OrgName")->SetAsString(Edit_OrgName->text());
        field("CurrYear")->SetAsInteger(ZStrToIntDef(ZMaskEdit_CurrYear->Text(), 0));
        field("MapNumberTP")->SetAsInteger(ZCB_GetCode(ZComboBox_MapNumberTP));
        // Example: BoolValues 6 becomes 7 with the box checked; 7 becomes 6 with it cleared.
        const qint32 boolValues = field("BoolValues")->AsInteger();
        field("BoolValues")
            ->SetAsInteger(CheckBox_CloseId->isChecked() ? boolValues | CloseIdBit : boolValues & ~CloseIdBit);
        TZSuppInfo_SysInfo supp;
        // The stored supplementary data is read first so that its other values survive; only the
        // three form-7 texts are replaced.
        supp.LoadFromString(field("SuppInfo")->AsBytes(), 1);
        supp.SetF7_OrgName(Edit_F7_OrgName->text());
        supp.SetF7_Address(Edit_F7_Address->text());
        supp.SetF7_KodOKPO(Edit_F7_KodOKPO->text());
        field("SuppInfo")->SetValue(supp.GetDataAsString());
        // A list without the stored registry (its reference not loaded)
        // chooses nothing and must not overwrite the stored one.
        const qint32 locDB = ZCB_GetCode(ZComboBox_LocDB);
        // BasicLocDB is derived from the chosen code: it is true only for registry 1.
        if (FSysInfo->IsVisibleLocDB() && ZComboBox_LocDB->currentIndex() >= 0 && locDB != FSysInfo->LocDBCD()) {
            field("LocDBCD")->SetAsInteger(locDB);
            field("BasicLocDB")->SetAsBoolean(locDB == 1);
        }
        // Post ends the edit before the delta is taken, so the packet holds the changed row.
        cds->Post();
        // Save receives the chosen region and the first-time flag with the packet; FSaveCode goes
        // to Save and then into the exception on a refusal.
        saved = FSysInfo->Save(SysInfoDelta(cds, FSession), region, FRegionSetNow, FSaveCode);
    }
    // A refused save keeps the form open with the administrator's input.
    if (!saved) {
        // Cleared so that ZRegionSetNow reports nothing after a refused save; the first note's
        // text becomes the message.
        FRegionSetNow = false;
        throw EZRuntimeError_NoSave(saved.Notes.first().Text, FSaveCode);
    }
    // Reloaded only after an accepted save. The user data is reloaded only when the region was
    // just set and a user-data object was given.
    FSysInfo->Load();
    if (FRegionSetNow && FUserInfo)
        FUserInfo->Load(qint16(FSession.WorkUserCD), FSession.IsUserArea, FSession.IsAdminLogin);
}

bool TfrmSysInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events of the two edits only change their colour and are never consumed.
    if ((watched == Edit_OrgName || watched == ZMaskEdit_CurrYear)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        auto *control = static_cast<QWidget *>(watched);
        ZSetEditColor(control, event->type() == QEvent::FocusIn ? QColor(Qt::cyan)
                                                                : QApplication::palette(control).color(QPalette::Base));
        return false;
    }
    // An exception from the key handling is reported and the key is swallowed, so it does not
    // leave the event loop.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        try {
            if (HandleKey(static_cast<QKeyEvent *>(event)))
                return true;
        } catch (const std::exception &e) {
            ZHandleException(e);
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}

bool TfrmSysInfo::HandleServiceCodeKey(QKeyEvent *event)
{
    if (IsServiceCodeKey(event)) {
        FSysPassword.Start();
        return true;
    }
    // Outside an entry, Enter and keys without a printable character are not consumed, so
    // navigation keeps working during an entry.
    if (!FSysPassword.IsActive() || IsEnterKey(event) || event->text().isEmpty() || !event->text().at(0).isPrint())
        return false;
    // Each character of the text is fed in turn and swallowed. The match enables the combo only in
    // edit mode, and EndIfDone then sees it enabled and stops. In view mode the entry goes on
    // until MaxLength.
    for (QChar ch : event->text()) {
        if (FSysPassword.Feed(ch))
            ZComboBox_MapNumberTP->setEnabled(Mode() == mdEDIT);
        FSysPassword.EndIfDone(ZComboBox_MapNumberTP->isEnabled());
        if (!FSysPassword.IsActive())
            break;
    }
    return true;
}

// The frame's keys (Esc, Ctrl+Z) stay with the frame.
bool TfrmSysInfo::HandleKey(QKeyEvent *event)
{
    // The service code comes first, so its characters never reach the focused control.
    if (HandleServiceCodeKey(event))
        return true;
    // While a drop-down list is open, Enter and Ctrl+Del are left to the list.
    if (ZIsComboDroppedDown(this))
        return false;
    if (IsEnterKey(event)) {
        // Enter moves to the next control instead of closing the form.
        focusNextChild();
        return true;
    }
    const bool ctrlOnly =
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    // Ctrl+Del clears the focused control only while adding or editing; in view mode the key is
    // passed on.
    if (ctrlOnly && event->key() == Qt::Key_Delete && (Mode() == mdADD || Mode() == mdEDIT)) {
        ZClearControl(focusWidget());
        return true;
    }
    return false;
}
