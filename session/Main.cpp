#include "session/Main.h"
#include "foundation/ZDialogs.h"
#include "codec/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include "session/Globals.h"
#include "session/T_dmCON.h"
#include "session/ZFormGroups.h"
#include "session/ZGlobExHandler.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/ZVelmoraVerInfo.h"

#include <QCloseEvent>
#include <algorithm>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

TfrmMain *frmMain = nullptr;

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// What a menu item does before its function runs.
enum TItemKind {
    ikNone,        // no action
    ikCommand,     // the function alone
    ikLoadCard,    // the card group is loaded first
    ikReleaseCard, // the card group is released first
    ikReport,      // the card group is released, the report message posted
    ikExit,
};

struct TMenuEntry
{
    const char *Name;
    const char *Parent; // nullptr: a top-level menu
    const char *Caption;
    TItemKind Kind;
    qint32 Message;
};

// The main menu in its order; a caption "-" is a separator, an entry that
// other entries name as parent is a submenu.
const QList<TMenuEntry> &MenuEntries()
{
    static const QList<TMenuEntry> entries = {
        {"NVelmora", nullptr, "&Регистр", ikNone, 0},
        {"NPatients", "NVelmora", "Пациенты", ikLoadCard, 0},
        {"NVelmora_H1", "NVelmora", "-", ikNone, 0},
        {"NExit", "NVelmora", "Выход", ikExit, 0},

        {"NReports", nullptr, "&Отчеты", ikNone, 0},
        {"NRep_F7_2016", "NReports", "Форма №7, утвержденная в 2016 году", ikReport, rmRep_F7_2016},
        {"NReports_H1", "NReports", "-", ikNone, 0},
        {"NRep_F7", "NReports", "Форма №7", ikReport, rmRep_F7},
        {"NRep_F35", "NReports", "Форма №35", ikReport, rmRep_F35},
        {"NRep_RT", "NReports", "\"Грубые\" и стандартизованные показатели", ikReport, rmRep_RT},
        {"NReports_H2", "NReports", "-", ikNone, 0},
        {"NRTmp", "NReports", "Шаблоны", ikNone, 0},
        {"NReports_H3", "NReports", "-", ikNone, 0},
        {"NRep_AB_1", "NReports", "Показатели службы", ikNone, 0},
        {"NRep_AB_1_1", "NRep_AB_1", "Показатели диагностики ЗНО", ikReport, rmRep_AB},
        {"NRep_AB_1_2", "NRep_AB_1", "Профилактическая работа", ikReport, rmRep_AB},
        {"NRep_AB_1_3", "NRep_AB_1", "Морфологическое подтверждение диагноза", ikReport, rmRep_AB},
        {"NRep_AB_1_4", "NRep_AB_1", "Методы подтверждения диагноза", ikReport, rmRep_AB},
        {"NRep_AB_1_5", "NRep_AB_1", "Позднее выявление ЗНО", ikReport, rmRep_AB},
        {"NRep_AB_1_6", "NRep_AB_1", "Одногодичная летальность", ikReport, rmRep_AB},
        {"NRep_AB_2", "NReports", "Контингенты", ikNone, 0},
        {"NRep_AB_2_1", "NRep_AB_2", "Контингенты 2.1", ikReport, rmRep_AB},
        {"NRep_AB_3", "NReports", "Лечение", ikNone, 0},
        {"NRep_AB_3_1", "NRep_AB_3", "Сведения о первичном специальном лечении ЗНО", ikReport, rmRep_AB},
        {"NRep_AB_3_2", "NRep_AB_3", "Распределение радикального лечения ЗНО по методам", ikReport, rmRep_AB},
        {"NRep_AB_3_3", "NRep_AB_3", "Причины незавершенности радикального лечения ЗНО", ikReport, rmRep_AB},
        {"NRep_AB_5", "NReports", "Заболеваемость", ikNone, 0},
        {"NRep_AB_5_1", "NRep_AB_5", "Заболеваемость ЗНО различных возрастно-половых групп населения", ikReport, rmRep_AB},
        {"NRep_AB_5_2", "NRep_AB_5", "Заболеваемость ЗНО (без пола)", ikReport, rmRep_AB},
        {"NRep_AB_5_3", "NRep_AB_5", "Стандартизованные показатели заболеваемости ЗНО", ikReport, rmRep_AB},
        {"NRep_AB_6", "NReports", "Смертность", ikNone, 0},
        {"NRep_AB_6_1", "NRep_AB_6", "Смертность от ЗНО различных возрастно-половых групп населения", ikReport, rmRep_AB},
        {"NRep_AB_6_2", "NRep_AB_6", "Смертность от ЗНО (без пола)", ikReport, rmRep_AB},
        {"NRep_AB_6_3", "NRep_AB_6", "Стандартизованные показатели смертности от ЗНО", ikReport, rmRep_AB},
        {"NReports_H4", "NReports", "-", ikNone, 0},
        {"NRep_Prep", "NReports", "Препараты", ikNone, 0},
        {"NRep_Prep_1", "NRep_Prep", "Препараты, использованные при лечении", ikReport, rmRep_Prep_1},
        {"NRep_Prep_2", "NRep_Prep", "Список пациентов и использованных при их лечении препаратов", ikReport,
         rmRep_Prep_2},
        {"NReports_H5", "NReports", "-", ikNone, 0},
        {"NRep_Olap", "NReports", "Аналитические таблицы и диаграммы", ikReleaseCard, 0},
        {"NRep_QL_Ext", "NReports", "Запросы-списки (с выбором полей)", ikReleaseCard, 0},
        {"NReports_H6", "NReports", "-", ikNone, 0},
        {"NRep_OW", "NReports", "Ввод данных", ikReport, rmRep_OW},

        {"NSysData", nullptr, "&Справочники", ikNone, 0},
        {"NArea", "NSysData", "Районы", ikLoadCard, 0},
        {"NSubArea", "NSysData", "Населенные пункты", ikLoadCard, 0},
        {"NAreaClinic", "NSysData", "Районные поликлиники", ikNone, 0},
        {"NPolicyCompany", "NSysData", "Страховые компании", ikLoadCard, 0},
        {"NObserver", "NSysData", "Наблюдающие медицинские учреждения", ikLoadCard, 0},
        {"NMedOrg", "NSysData", "Лечебные учреждения", ikLoadCard, 0},
        {"NSurgDoc", "NSysData", "Хирурги", ikLoadCard, 0},
        {"NObsDoc", "NSysData", "Лечащие врачи", ikCommand, 0},
        {"NSendOrg", "NSysData", "Направляющие организации", ikLoadCard, 0},
        {"NSection", "NSysData", "Отделения стационара", ikLoadCard, 0},
        {"NZLab", "NSysData", "Лаборатории", ikCommand, 0},
        {"NPrep_Supp", "NSysData", "Препараты (дополнение)", ikLoadCard, 0},
        {"NSysData_H4", "NSysData", "-", ikNone, 0},
        {"NLocDB", "NSysData", "Локальные велморы", ikCommand, 0},
        {"NSysData_H5", "NSysData", "-", ikNone, 0},
        {"NZVocRefCB", "NSysData", "Шаблоны справочников", ikNone, 0},
        {"NSysData_H6", "NSysData", "-", ikNone, 0},
        {"NZVocQL", "NSysData", "Шаблоны запросов-списков", ikLoadCard, 0},
        {"NZVocQueryTest", "NSysData", "Шаблоны запросов-тестов", ikLoadCard, 0},
        {"NZVocQueryWEB", "NSysData", "Шаблоны WEB-запросов", ikNone, 0},
        {"NZVocMainQLT", "NSysData", "Главный шаблон запросов-списков", ikNone, 0},
        {"NZVocMainAB", "NSysData", "Шаблон для параметров отчета", ikNone, 0},
        {"NZVocF7", "NSysData", "Шаблон формы №7", ikNone, 0},
        {"NZVocF7_2012", "NSysData", "Шаблон формы №7 (с 2012 года)", ikNone, 0},
        {"NZVocF7_2016", "NSysData", "Шаблон формы №7 (с 2016 года)", ikNone, 0},
        {"NZVocF7_C97_D09", "NSysData", "Локализации C00-C97", ikNone, 0},
        {"NZVocF7_D00_D09", "NSysData", "Локализации D00-D09", ikNone, 0},
        {"NZVocRefCB_Supp", "NSysData", "Шаблоны справочников (дополнение)", ikNone, 0},
        {"NSysData_H7", "NSysData", "-", ikNone, 0},
        {"NPop", "NSysData", "Население", ikCommand, 0},
        {"NSysData_H8", "NSysData", "-", ikNone, 0},
        {"NZVocSick", "NSysData", "Заболевания и причины смерти", ikCommand, 0},
        {"NZVocMorph", "NSysData", "Морфология новообразований", ikCommand, 0},
        {"NZVocProf", "NSysData", "Социально-профессиональные группы", ikCommand, 0},
        {"NZVocSurg", "NSysData", "Хирургические вмешательства", ikCommand, 0},
        {"NZVocComp", "NSysData", "Осложнения лечения", ikCommand, 0},
        {"NZVocPrep", "NSysData", "Препараты", ikCommand, 0},
        {"NZVocEthnic", "NSysData", "Этнические группы", ikCommand, 0},
        {"NZVocRegion", "NSysData", "Административные территории России", ikCommand, 0},

        {"NAdmin", nullptr, "&Администратор", ikNone, 0},
        {"NAdmin_Admin", "NAdmin", "Пользователи", ikCommand, 0},
        {"NAdmin_H1", "NAdmin", "-", ikNone, 0},
        {"NAdmin_GetUsers", "NAdmin", "Список активных пользователей", ikCommand, 0},
        {"NAdmin_H2", "NAdmin", "-", ikNone, 0},
        {"NAdmin_Add_Data_To_DList", "NAdmin", "Добавить данные из списка умерших (полученный из ЗАГС)", ikNone, 0},

        {"NOptions", nullptr, "&Настройки", ikNone, 0},
        {"NOptUser", "NOptions", "Пользователь", ikReleaseCard, 0},
        {"NOptSys", "NOptions", "Система", ikLoadCard, 0},

        {"NData", nullptr, "Данные", ikNone, 0},
        {"NData_Backup", "NData", "Резервная копия", ikNone, 0},
        {"NData_Restore", "NData", "Восстановление", ikNone, 0},
        {"NData_Archive", "NData", "Архив", ikNone, 0},
        {"NData_Renew", "NData", "Отправлено", ikNone, 0},
        {"NData_Users", "NData", "Список пользователей", ikNone, 0},

        {"NExpert", nullptr, "Эксперт", ikNone, 0},
        {"NExpert_TNM_Opt", "NExpert", "Настройки TNM", ikNone, 0},
        {"NExpert_TNM", "NExpert", "Классификация TNM", ikNone, 0},
        {"NExpert_SysDB", "NExpert", "Копии системной базы данных", ikNone, 0},

        {"NHelp", nullptr, "&Помощь", ikNone, 0},
        {"NContent", "NHelp", "Содержание", ikCommand, 0},
        {"NAbout", "NHelp", "О программе", ikCommand, 0},
    };
    return entries;
}

const TMenuEntry *FindEntry(const QString &name)
{
    for (const TMenuEntry &entry : MenuEntries())
        if (name == QLatin1String(entry.Name))
            return &entry;
    return nullptr;
}

// Items hidden whatever the rights.
const char *const AlwaysHidden[] = {
    "NReports_H2", "NRTmp",   "NReports_H3",  "NSysData_H5",     "NZVocRefCB",      "NSysData_H6",
    "NZVocMainQLT", "NZVocMainAB", "NZVocF7", "NZVocF7_2012", "NZVocF7_2016", "NZVocF7_C97_D09",
    "NZVocF7_D00_D09", "NZVocRefCB_Supp",
    // The contingents' group: the reports library has no report for it.
    "NRep_AB_2",
};

// Alt with these Cyrillic capitals (Р, О, С, А, Н, П) opens the menu; the
// key code of a letter beyond Latin-1 is its Unicode value.
const QHash<int, QString> &AltMenuKeys()
{
    static const QHash<int, QString> keys = {
        {0x0420, "NVelmora"}, {0x041E, "NReports"}, {0x0421, "NSysData"},
        {0x0410, "NAdmin"},   {0x041D, "NOptions"}, {0x041F, "NHelp"},
    };
    return keys;
}

} // namespace

TfrmMain::TfrmMain(IZFormGroups *groups, QWidget *parent) : QMainWindow(parent), FGroups(groups)
{
    setObjectName(QStringLiteral("frmMain"));
    FBaseCaption = VelmoraVerInfo().ProgramTitle();
    setWindowTitle(FBaseCaption);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Qt::gray);
    setPalette(grey);
    setCentralWidget(new QWidget(this));
    BuildMenu();
    FStatusUser = new QLabel(this);
    FStatusServer = new QLabel(this);
    statusBar()->addWidget(FStatusUser, 1);
    statusBar()->addPermanentWidget(FStatusServer);
    resize(800, 500);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    frmMain = this;
    ZSetMainFormCloseStep([this] { FormClose(); });
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this) {
        frmMain = nullptr;
        ZSetMainFormCloseStep({});
    }
}

void TfrmMain::SetFormGroups(IZFormGroups *groups)
{
    FGroups = groups;
    for (const TMenuEntry &entry : MenuEntries())
        if (!Item(QLatin1String(entry.Name))->menu() && entry.Kind != ikNone && entry.Kind != ikExit)
            SetItemEnabled(QLatin1String(entry.Name), true);
}

void TfrmMain::BuildMenu()
{
    QHash<QString, QMenu *> menus;
    for (const TMenuEntry &entry : MenuEntries()) {
        QMenu *parent = entry.Parent ? menus.value(QLatin1String(entry.Parent)) : nullptr;
        const QString name = QLatin1String(entry.Name);
        const QString caption = QString::fromUtf8(entry.Caption);
        const bool isSubmenu = std::any_of(MenuEntries().begin(), MenuEntries().end(), [&](const TMenuEntry &e) {
            return e.Parent && name == QLatin1String(e.Parent);
        });
        if (isSubmenu)
            menus.insert(name, AddMenu(parent, name, caption));
        else if (caption == QLatin1String("-"))
            AddSeparator(parent, name);
        else
            AddItem(parent, name, caption);
    }
    Item(QStringLiteral("NVelmora"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    menus.value(QStringLiteral("NVelmora"))->setDefaultAction(Item(QStringLiteral("NPatients")));
}

QMenu *TfrmMain::AddMenu(QMenu *AParent, const QString &AName, const QString &ACaption)
{
    QMenu *menu = AParent ? AParent->addMenu(ACaption) : menuBar()->addMenu(ACaption);
    menu->setObjectName(AName);
    menu->menuAction()->setObjectName(AName);
    FItems.insert(AName, menu->menuAction());
    return menu;
}

QAction *TfrmMain::AddItem(QMenu *AParent, const QString &AName, const QString &ACaption)
{
    QAction *action = AParent->addAction(ACaption);
    action->setObjectName(AName);
    FItems.insert(AName, action);
    connect(action, &QAction::triggered, this, [this, AName] { ItemClick(AName); });
    const TMenuEntry *entry = FindEntry(AName);
    if (entry->Kind != ikNone && entry->Kind != ikExit)
        action->setEnabled(FGroups && FGroups->ZHasCommand(AName));
    return action;
}

QAction *TfrmMain::AddSeparator(QMenu *AParent, const QString &AName)
{
    QAction *action = AParent->addSeparator();
    action->setObjectName(AName);
    FItems.insert(AName, action);
    return action;
}

QAction *TfrmMain::Item(const QString &AName) const
{
    return FItems.value(AName);
}

QStringList TfrmMain::ItemNames() const
{
    QStringList names;
    for (const TMenuEntry &entry : MenuEntries())
        names.append(QLatin1String(entry.Name));
    return names;
}

void TfrmMain::SetItemEnabled(const QString &AName, bool AEnabled)
{
    QAction *action = Item(AName);
    const TMenuEntry *entry = FindEntry(AName);
    const bool hasFunction = entry->Kind == ikNone || entry->Kind == ikExit || action->menu()
                             || (FGroups && FGroups->ZHasCommand(AName));
    action->setEnabled(AEnabled && hasFunction);
}

void TfrmMain::SetItemVisible(const QString &AName, bool AVisible)
{
    Item(AName)->setVisible(AVisible);
}

void TfrmMain::ZEnableMenuItems(QMenu *AMenu, bool AValue)
{
    for (QAction *action : AMenu->actions())
        action->setEnabled(AValue);
}

void TfrmMain::Load_UserRights()
{
    SetItemEnabled(QStringLiteral("NAdmin"), ZUserInfo && ZUserInfo->UType >= 30);
    for (const char *name : AlwaysHidden)
        SetItemVisible(QLatin1String(name), false);
    const bool locDB = ZIsLocDBMenu && ZSysInfo && ZSysInfo->IsVisibleLocDB();
    SetItemVisible(QStringLiteral("NLocDB"), locDB);
    SetItemVisible(QStringLiteral("NSysData_H4"), locDB);
    Load_USysOpt();
    UpdateStatus();
}

void TfrmMain::Load_USysOpt()
{
    const TZUserInfo *user = ZUserInfo;
    const auto right = [user](bool (TZUserInfo::*get)() const) { return user && (user->*get)(); };
    SetItemEnabled(QStringLiteral("NRep_F7"), right(&TZUserInfo::URep_F7));
    SetItemEnabled(QStringLiteral("NRep_F7_2016"), right(&TZUserInfo::URep_F7));
    SetItemEnabled(QStringLiteral("NRep_F35"), right(&TZUserInfo::URep_F35));
    SetItemEnabled(QStringLiteral("NRep_RT"), right(&TZUserInfo::URep_RT));
    SetItemEnabled(QStringLiteral("NRep_AB_1"), right(&TZUserInfo::URep_AB_1));
    SetItemEnabled(QStringLiteral("NRep_AB_2"), right(&TZUserInfo::URep_AB_2));
    SetItemEnabled(QStringLiteral("NRep_AB_3"), right(&TZUserInfo::URep_AB_3));
    SetItemEnabled(QStringLiteral("NRep_AB_5"), right(&TZUserInfo::URep_AB_5));
    SetItemEnabled(QStringLiteral("NRep_AB_6"), right(&TZUserInfo::URep_AB_6));
    SetItemEnabled(QStringLiteral("NRep_Prep"), right(&TZUserInfo::URep_Prep));
    SetItemEnabled(QStringLiteral("NRep_OW"), right(&TZUserInfo::URep_OW));
    SetItemEnabled(QStringLiteral("NRep_Olap"), right(&TZUserInfo::URep_OLAP));
    SetItemEnabled(QStringLiteral("NRep_QL_Ext"), right(&TZUserInfo::URep_QL_Ext));
    SetItemEnabled(QStringLiteral("NPatients"), right(&TZUserInfo::UPatients));
}

void TfrmMain::FormActivate()
{
    QString locDB = FGroups && ZSysInfo ? FGroups->ZLocDBText(ZSysInfo->LocDBCD()) : QString();
    setWindowTitle(FBaseCaption + QStringLiteral(" (") + locDB + QStringLiteral(")"));
    SetItemEnabled(QStringLiteral("NOptSys"), ZIsAdminLogin);
    ZSetHelpContext(this, htMain);
    CheckRegion();
    const bool region = ZSysInfo && ZSysInfo->IsRegionCD();
    for (const char *name : {"NVelmora", "NReports", "NSysData"})
        SetItemEnabled(QLatin1String(name), region);

    SetItemVisible(QStringLiteral("NData"), false);
    SetItemVisible(QStringLiteral("NZVocQueryTest"), ZIsExpert);
    SetItemVisible(QStringLiteral("NExpert"), ZIsExpert);
    SetItemVisible(QStringLiteral("NZVocQueryWEB"), ZIsWebQueries);
    SetItemVisible(QStringLiteral("NRep_QL_Ext"), ZIsQL_Ext);
    SetItemVisible(QStringLiteral("NReports_H6"), ZIsQL_Ext);
    SetItemVisible(QStringLiteral("NAdmin_GetUsers"), !ZIsFederalLevel);
    SetItemVisible(QStringLiteral("NAdmin_H1"), !ZIsFederalLevel);
    SetItemVisible(QStringLiteral("NObsDoc"), ZIsObsDoc);
    SetItemVisible(QStringLiteral("NAreaClinic"), ZIsAreaClinic);
    SetItemVisible(QStringLiteral("NZLab"), ZIsIGX);
    SetItemVisible(QStringLiteral("NAdmin_Add_Data_To_DList"), false);
    SetItemVisible(QStringLiteral("NAdmin_H2"), false);
    SetItemVisible(QStringLiteral("NRep_F7_2016"), ZIsF7_2016);
    SetItemVisible(QStringLiteral("NReports_H1"), ZIsF7_2016);
    Item(QStringLiteral("NArea"))->setText(QStringLiteral("Районы"));
    Item(QStringLiteral("NData_Renew"))->setText(QStringLiteral("Отправлено"));
}

void TfrmMain::CheckRegion()
{
    if (!ZSysInfo || ZSysInfo->IsRegionCD())
        return;
    if (ZSysInfo->IsBasicLocDB())
        ZShowInfo(QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!") + LineBreak
                  + QStringLiteral("Это должен сделать Администратор"));
    else if (ZSysInfo->BasicLocDB() || ZSysInfo->LocDBCD() != 0)
        throw EZRuntimeError_VmSrTerminate(QStringLiteral("Некорректные данные в таблице SYSINFO!"));
    else
        ZShowInfo(QStringLiteral("Не установлена база данных локального регистра!") + LineBreak
                  + QStringLiteral("База данных должна быть получена из Главной велморы и устанавливается "
                                   "Администратор с помощью специальной утилиты."));
}

void TfrmMain::UpdateStatus()
{
    FStatusUser->setText(ZUserInfo ? QStringLiteral("Пользователь: ") + ZUserInfo->UName : QString());
    const QString host = FGroups ? FGroups->ZServerText() : QString();
    FStatusServer->setText(host.isEmpty() ? QString() : QStringLiteral("Сервер: ") + host);
}

void TfrmMain::ItemClick(const QString &AName)
{
    try {
        RunItem(AName);
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

void TfrmMain::RunItem(const QString &AName)
{
    const TMenuEntry *entry = FindEntry(AName);
    if (!entry || !Item(AName)->isEnabled())
        return;
    switch (entry->Kind) {
    case ikNone: return;
    case ikExit: close(); return;
    case ikLoadCard: FGroups->Load_Patients(); break;
    case ikReleaseCard: FGroups->UnLoad_Patients(); break;
    case ikReport:
        FGroups->UnLoad_Patients();
        PostReport(entry->Message, AName);
        return;
    case ikCommand: break;
    }
    FGroups->ZRunCommand(AName, this);
}

void TfrmMain::PostReport(qint32 AMessage, const QString &AItem)
{
    QMetaObject::invokeMethod(
        this,
        [this, AMessage, AItem] {
            try {
                WndProc(AMessage, AItem);
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        },
        Qt::QueuedConnection);
}

void TfrmMain::WndProc(qint32 AMessage, const QString &AItem)
{
    switch (AMessage) {
    case rmRep_F7:
    case rmRep_F35:
    case rmRep_RT:
    case rmRep_AB:
    case rmRep_Prep_1:
    case rmRep_Prep_2:
    case rmRep_OW:
    case rmRep_F7_2016:
        if (FGroups)
            FGroups->ZRunReport(AMessage, AItem, this);
        return;
    default: return;
    }
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && ZUserInfo
        && ZUserInfo->IsSysUType()) {
        ItemClick(QStringLiteral("NExit"));
        return;
    }
    if (event->modifiers() == Qt::AltModifier && AltMenuKeys().contains(event->key())) {
        ShowMenuOf(AltMenuKeys().value(event->key()));
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::ShowMenuOf(const QString &AName)
{
    QAction *action = Item(AName);
    if (action && action->isEnabled() && action->isVisible())
        menuBar()->setActiveAction(action);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TfrmMain::FormClose()
{
    if (!ZIsLoggedIn)
        return;
    if (FGroups && ZIsFormGroupLoaded(fgPatients)) {
        try {
            FGroups->UnLoad_Patients();
        } catch (const std::exception &) {
            // The recent patients are a convenience; the program ends anyway.
        }
    }
    if (!ZIsApplicationTerminated())
        QCoreApplication::exit(0);
}
