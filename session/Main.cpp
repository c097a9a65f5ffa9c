/*
 * The session's main window. It builds its menu bar from the ZMenuItems table and keeps each
 * action in FItems, indexed by item. It enables items by the user's rights and by whether the form
 * groups offer the command, and it passes clicks to the form groups. Load_UserRights applies the
 * rights taken from the user's record; each activation re-applies the login and region rights and
 * the visibility. Closing unloads the recent patients and ends the event loop, and the window's
 * geometry is kept in the user's settings file.
 */
#include "session/Main.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "session/TZSession.h"
#include "session/ZControls.h"
#include "session/ZFormGroups.h"
#include "session/ZGlobExHandler.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/ZVelmoraVerInfo.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <algorithm>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString GeometryKey = QStringLiteral("MainForm/Geometry");

// The user's settings file, where the window keeps its place and size.
QSettings UserSettings()
{
    return QSettings(VelmoraVerInfo().FullVelmoraUserIniName(), QSettings::IniFormat);
}

// Alt with these Cyrillic capitals (Р, О, С, А, Н, П) opens the menu; the
// key code of a letter beyond Latin-1 is its Unicode value.
const QHash<int, TZMenuItem> &AltMenuKeys()
{
    static const QHash<int, TZMenuItem> keys = {
        {0x0420, TZMenuItem::NVelmora}, {0x041E, TZMenuItem::NReports}, {0x0421, TZMenuItem::NSysData},
        {0x0410, TZMenuItem::NAdmin},   {0x041D, TZMenuItem::NOptions}, {0x041F, TZMenuItem::NHelp},
    };
    return keys;
}

bool IsSubmenu(TZMenuItem AItem)
{
    // An item is a submenu when some other item in the table names it as its Parent.
    const auto items = ZMenuItems();
    return std::any_of(items.begin(), items.end(),
                       [AItem](const TZMenuItemInfo &info) { return info.Parent == AItem; });
}

} // namespace

TfrmMain::TfrmMain(TZSession &ASession, IZFormGroups *groups, QWidget *parent)
    : QMainWindow(parent), FSession(ASession), FGroups(groups)
{
    setObjectName(QStringLiteral("frmMain"));
    FBaseCaption = VelmoraVerInfo().ProgramTitle();
    setWindowTitle(FBaseCaption);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Qt::gray);
    setPalette(grey);
    auto *hint = new QLabel(
        QStringLiteral("<h2>%1</h2><p>Пациенты: меню «Регистр» → «Пациенты»; Ctrl+P открывает меню «Регистр»</p>"
                       "<p>Отчеты, справочники и настройки: меню вверху окна</p>")
            .arg(FBaseCaption),
        this);
    hint->setAlignment(Qt::AlignCenter);
    setCentralWidget(hint);
    BuildMenu();
    FStatusUser = new QLabel(this);
    FStatusServer = new QLabel(this);
    statusBar()->addWidget(FStatusUser, 1);
    statusBar()->addPermanentWidget(FStatusServer);
    RestorePlace();
    // The previous close step is kept so the destructor can put it back once this window is gone.
    FPreviousCloseStep = ZSetMainFormCloseStep([this] { FormClose(); });
}

// The window keeps its place and size for the next session however the
// program ends.
TfrmMain::~TfrmMain()
{
    UserSettings().setValue(GeometryKey, saveGeometry());
    ZSetMainFormCloseStep(std::move(FPreviousCloseStep));
}

void TfrmMain::SetFormGroups(IZFormGroups *groups)
{
    // Passes true for every leaf command item, so each item's state then depends only on whether
    // the new groups offer its command.
    FGroups = groups;
    for (const TZMenuItemInfo &info : ZMenuItems())
        if (!Item(info.Item)->menu() && info.HasCommand())
            SetItemEnabled(info.Item, true);
}

void TfrmMain::BuildMenu()
{
    std::array<QMenu *, ZMenuItemCount> menus{};
    for (const TZMenuItemInfo &info : ZMenuItems()) {
        // A parent must come before its children in ZMenuItems; a child met first would find
        // nullptr, and a submenu would then land on the menu bar.
        QMenu *parent = info.Parent ? menus[static_cast<std::size_t>(*info.Parent)] : nullptr;
        const bool isSubmenu = IsSubmenu(info.Item);
        QAction *action = AddAction(parent, info, isSubmenu);
        if (isSubmenu)
            menus[static_cast<std::size_t>(info.Item)] = action->menu();
    }
    // Ctrl+P is the shortcut of the "Регистр" submenu: it opens that menu.
    Item(TZMenuItem::NVelmora)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(Item(TZMenuItem::NVelmora), &QAction::triggered, this, [this] { ShowMenuOf(TZMenuItem::NVelmora); });
    // Qt draws a menu's default action in bold, which marks Patients within the "Регистр" menu.
    Item(TZMenuItem::NVelmora)->menu()->setDefaultAction(Item(TZMenuItem::NPatients));
}

QAction *TfrmMain::AddAction(QMenu *AParent, const TZMenuItemInfo &AInfo, bool AIsSubmenu)
{
    const QString name = QLatin1String(AInfo.Name);
    const QString caption = QString::fromUtf8(AInfo.Caption);
    QAction *action = nullptr;
    if (AIsSubmenu) {
        // A submenu with no parent becomes a top-level menu on the menu bar.
        QMenu *menu = AParent ? AParent->addMenu(caption) : menuBar()->addMenu(caption);
        menu->setObjectName(name);
        action = menu->menuAction();
    } else if (AInfo.IsSeparator()) {
        action = AParent->addSeparator();
    } else {
        action = AParent->addAction(caption);
        const TZMenuItem item = AInfo.Item;
        connect(action, &QAction::triggered, this, [this, item] { ItemClick(item); });
        // Command items start disabled until form groups are set and offer the command.
        if (AInfo.HasCommand())
            action->setEnabled(FGroups && FGroups->ZHasCommand(item));
    }
    action->setObjectName(name);
    // Every item gets an entry, separators and submenus included, so Item can look up any
    // TZMenuItem.
    FItems[static_cast<std::size_t>(AInfo.Item)] = action;
    return action;
}

QAction *TfrmMain::Item(TZMenuItem AItem) const
{
    return FItems[static_cast<std::size_t>(AItem)];
}

void TfrmMain::SetItemEnabled(TZMenuItem AItem, bool AEnabled)
{
    QAction *action = Item(AItem);
    // An item is available when it needs no command, is a submenu, or is offered by the groups;
    // AEnabled can only narrow this. For example, a command item with FGroups null stays disabled
    // even when AEnabled is true.
    const bool hasFunction =
        !ZMenuItemInfo(AItem).HasCommand() || action->menu() || (FGroups && FGroups->ZHasCommand(AItem));
    action->setEnabled(AEnabled && hasFunction);
}

void TfrmMain::ZEnableMenuItems(QMenu *AMenu, bool AValue)
{
    for (QAction *action : AMenu->actions())
        action->setEnabled(AValue);
}

void TfrmMain::Load_UserRights()
{
    // Only the rights known from the user's record are applied here; the login and region rights
    // are applied on each activation in FormActivate.
    ApplyRight(TZMenuRight::AdminType);
    ApplyVisibility();
    Load_USysOpt();
    UpdateStatus();
}

void TfrmMain::Load_USysOpt()
{
    ApplyRight(TZMenuRight::User);
}

void TfrmMain::ApplyRight(TZMenuRight ARight)
{
    for (const TZMenuItemInfo &info : ZMenuItems())
        if (info.Right == ARight)
            SetItemEnabled(info.Item, HasRight(info));
}

bool TfrmMain::HasRight(const TZMenuItemInfo &AInfo) const
{
    const TZUserInfo *user = FSession.UserInfo;
    switch (AInfo.Right) {
    case TZMenuRight::None:
        return true;
    case TZMenuRight::User:
        return user && (user->*AInfo.UserRight)();
    case TZMenuRight::AdminType:
        // A user type of 30 or more passes this check.
        return user && user->UType >= 30;
    case TZMenuRight::AdminLogin:
        return FSession.IsAdminLogin;
    case TZMenuRight::Region:
        return FSession.SysInfo && FSession.SysInfo->IsRegionCD();
    }
    // Reached only for a value outside the listed rights.
    return false;
}

void TfrmMain::ApplyVisibility()
{
    // With no SysInfo, the items that need the local database are hidden.
    const bool locDB = FSession.SysInfo && FSession.SysInfo->IsVisibleLocDB();
    for (const TZMenuItemInfo &info : ZMenuItems())
        Item(info.Item)->setVisible(info.Shown && (!info.NeedsLocDB || locDB));
}

void TfrmMain::FormActivate()
{
    const TZSysInfo *sysInfo = FSession.SysInfo;
    // Without form groups or system info, the title ends in empty parentheses.
    const QString locDB = FGroups && sysInfo ? FGroups->ZLocDBText(sysInfo->LocDBCD()) : QString();
    setWindowTitle(FBaseCaption + QStringLiteral(" (") + locDB + QStringLiteral(")"));
    ApplyRight(TZMenuRight::AdminLogin);
    ZSetHelpContext(this, htMain);
    // CheckRegion may raise EZRuntimeError_VmSrTerminate, and then the region rights and
    // visibility below are not applied.
    CheckRegion();
    ApplyRight(TZMenuRight::Region);
    ApplyVisibility();
}

void TfrmMain::CheckRegion()
{
    const TZSysInfo *sysInfo = FSession.SysInfo;
    // Only a missing region is checked. If IsBasicLocDB is false but BasicLocDB is set or LocDBCD
    // is nonzero, the data are treated as inconsistent and the session ends.
    if (!sysInfo || sysInfo->IsRegionCD())
        return;
    if (sysInfo->IsBasicLocDB())
        ZShowInfo(QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!") + LineBreak
                  + QStringLiteral("Это должен сделать Администратор"));
    else if (sysInfo->BasicLocDB() || sysInfo->LocDBCD() != 0)
        throw EZRuntimeError_VmSrTerminate(QStringLiteral("Некорректные данные в таблице SYSINFO!"));
    else
        ZShowInfo(QStringLiteral("Не установлена база данных локального регистра!") + LineBreak
                  + QStringLiteral("База данных должна быть получена из Главной велморы и устанавливается "
                                   "Администратор с помощью специальной утилиты."));
}

void TfrmMain::UpdateStatus()
{
    const TZUserInfo *user = FSession.UserInfo;
    FStatusUser->setText(user ? QStringLiteral("Пользователь: ") + user->UName : QString());
    const QString host = FGroups ? FGroups->ZServerText() : QString();
    FStatusServer->setText(host.isEmpty() ? QString() : QStringLiteral("Сервер: ") + host);
}

void TfrmMain::ItemClick(TZMenuItem AItem)
{
    // Handles the errors of a menu command here so that they do not escape the Qt signal.
    try {
        RunItem(AItem);
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

void TfrmMain::RunItem(TZMenuItem AItem)
{
    const TZMenuItemInfo &info = ZMenuItemInfo(AItem);
    // Checked again because ItemClick is also called directly, as Escape does for NExit.
    if (!Item(AItem)->isEnabled())
        return;
    // LoadCard and ReleaseCard first do their patient step and then go on to ZRunCommand like
    // Command. Report releases the patients and posts its command to run later.
    switch (info.Kind) {
    case TZMenuKind::None:
        return;
    case TZMenuKind::Exit:
        close();
        return;
    case TZMenuKind::LoadCard:
        FGroups->Load_Patients();
        break;
    case TZMenuKind::ReleaseCard:
        ZShowResult(FGroups->UnLoad_Patients());
        break;
    case TZMenuKind::Report:
        ZShowResult(FGroups->UnLoad_Patients());
        PostReport(AItem);
        return;
    case TZMenuKind::Command:
        break;
    }
    FGroups->ZRunCommand(AItem, this);
}

void TfrmMain::PostReport(TZMenuItem AItem)
{
    // A queued call runs the report's command from the event loop after this click has returned,
    // with its own exception handling.
    QMetaObject::invokeMethod(
        this,
        [this, AItem] {
            try {
                FGroups->ZRunCommand(AItem, this);
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        },
        Qt::QueuedConnection);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange fires both when the window gains and when it loses activation; only gaining
    // it refreshes the window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the program only with no modifiers and only for a system user type.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FSession.UserInfo
        && FSession.UserInfo->IsSysUType()) {
        ItemClick(TZMenuItem::NExit);
        return;
    }
    if (event->modifiers() == Qt::AltModifier && AltMenuKeys().contains(event->key())) {
        ShowMenuOf(AltMenuKeys().value(event->key()));
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::ShowMenuOf(TZMenuItem AItem)
{
    QAction *action = Item(AItem);
    // Activating a bar action opens its menu; a hidden or disabled item does nothing.
    if (action && action->isEnabled() && action->isVisible())
        menuBar()->setActiveAction(action);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The close is always accepted; FormClose does its unloading first.
    FormClose();
    event->accept();
}

// The place and size of the last session, whole on this screen (it may have
// been kept on a larger one); the first time, most of the screen, centred.
void TfrmMain::RestorePlace()
{
    // With no saved geometry, as on the first run, restoreGeometry fails and the default size is
    // used.
    if (restoreGeometry(UserSettings().value(GeometryKey).toByteArray())) {
        ZKeepOnScreen(this);
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Takes the smaller of each dimension. For example, with the 1280x800 fallback, 90% is
    // 1152x720, so the window becomes 1152x720; on 1920x1080, 90% is 1728x972, so 1200x800 is
    // kept.
    resize(QSize(1200, 800).boundedTo(available.size() * 0.9));
    move(available.center() - rect().center());
}

void TfrmMain::FormClose()
{
    // Before login there are no patients to release and nothing to end.
    if (!FSession.IsLoggedIn)
        return;
    if (FGroups && ZIsFormGroupLoaded(FSession, fgPatients)) {
        try {
            ZShowResult(FGroups->UnLoad_Patients());
        } catch (const std::exception &) {
            // The recent patients are a convenience; the program ends anyway.
        }
    }
    // Ends the event loop with code 0 unless the application is already terminating.
    if (!ZIsApplicationTerminated())
        QCoreApplication::exit(0);
}
