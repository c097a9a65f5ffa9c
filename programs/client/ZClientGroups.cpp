#include "programs/client/ZClientGroups.h"
#include "foundation/ZHelp.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZRc6RApi.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include "olap/Pop.h"
#include "olap/PopData.h"
#include "olap/PopGroup.h"
#include "olap/PopInall.h"
#include "olap/PopLay.h"
#include "olap/Year.h"
#include "olap/_DM_POP_FB.h"
#include "patient_card/ID_RU.h"
#include "patient_card/LocDB.h"
#include "patient_card/Patients.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/VocSupp.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZPatientsServices.h"
#include "patient_card/ZRefUserGlobals.h"
#include "platform/core/ScopeGuard.h"
#include "platform/remote/TSocketConnection.h"
#include "queries_reports/Rep_OW.h"
#include "queries_reports/ZAB.h"
#include "queries_reports/TZQueryListSQL.h"
#include "queries_reports/ZShowRep_Cho.h"
#include "programs/client/ZABGroup.h"
#include "programs/client/ZCardGroup.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientPrints.h"
#include "programs/client/ZQueryLists.h"
#include "session/About.h"
#include "session/Admin_FB.h"
#include "session/Globals.h"
#include "session/ZHelpGuide.h"
#include "session/NewWP.h"
#include "session/Options_FB.h"
#include "session/SysInfo.h"
#include "session/T_dmCON.h"
#include "session/UserState.h"
#include "session/User_FB.h"
#include "session/ZLoad_Path.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include "session/_DM_UI_FB.h"

#include <QDialog>
#include <memory>

namespace {

// The reference of each reference item of the menu.
const QHash<QString, qint32> &RefUserItems()
{
    static const QHash<QString, qint32> items = {
        {"NArea", 2},     {"NSubArea", 3}, {"NPolicyCompany", 1}, {"NObserver", 4},  {"NMedOrg", 5},
        {"NSurgDoc", 6},  {"NSendOrg", 7}, {"NSection", 8},       {"NPrep_Supp", 9}, {"NZVocQL", 11},
        {"NZVocQueryTest", 13}, {"NZLab", 20}, {"NObsDoc", ZRefKey_Doctors},
    };
    return items;
}

// The tree vocabulary of each vocabulary item of the menu.
const QHash<QString, const char *> &VocItems()
{
    static const QHash<QString, const char *> items = {
        {"NZVocSick", "ZVocSick"},   {"NZVocMorph", "ZVocMorph"},   {"NZVocProf", "ZVocProf"},
        {"NZVocSurg", "ZVocOper"},   {"NZVocComp", "ZVocComp"},     {"NZVocPrep", "ZVocPrep"},
        {"NZVocEthnic", "ZVocEthnic"}, {"NZVocRegion", "ZVocRegion"},
    };
    return items;
}

// The code and text of every item of a small vocabulary.
TZCodeNames CodeNames(const TZSVoc *svoc)
{
    TZCodeNames items;
    if (!svoc)
        return items;
    for (int i = 0; i < svoc->Count(); ++i)
        items.append({svoc->Objects().value(i), svoc->Strings().value(i)});
    return items;
}

qint32 CodeOf(const TZCodeNames &items, const QString &text)
{
    for (const auto &[code, name] : items)
        if (name == text)
            return code;
    return -1;
}

void FillCombo(const QByteArray &svocID, TZComboBox *combo)
{
    if (const TZSVoc *svoc = ZSVoc(svocID))
        svoc->LoadItemsToComboBoxs({combo});
}

int DefaultShowModal(QDialog *form, QWidget *mainForm, bool hidingMain)
{
    return hidingMain ? ZShowModalHidingParent(mainForm, form) : form->exec();
}

} // namespace

TZClientGroups::TZClientGroups(TZClient &AClient) : ShowModal(DefaultShowModal), C(AClient)
{
    AddCommands();
    // The help buttons of the program's windows open the program's help.
    FPreviousHelp = ZSetHelpRoutine([](qint32 topic) { ZOpenHelpPage(topic); });
}

TZClientGroups::~TZClientGroups()
{
    ZSetHelpRoutine(std::move(FPreviousHelp));
}

void TZClientGroups::AddCommands()
{
    for (auto it = RefUserItems().cbegin(); it != RefUserItems().cend(); ++it) {
        const qint32 key = it.value();
        FCommands.insert(it.key(), [this, key](QWidget *main) { ShowRefUser(key, main); });
    }
    for (auto it = VocItems().cbegin(); it != VocItems().cend(); ++it) {
        const char *name = it.value();
        FCommands.insert(it.key(), [this, name](QWidget *) { ShowVoc(name); });
    }
    FCommands.insert("NLocDB", [this](QWidget *main) { Load_LocDB(main); });
    FCommands.insert("NPop", [this](QWidget *main) { Load_Pop(main); });
    FCommands.insert("NAdmin_Admin", [this](QWidget *main) { Load_Admin(main); });
    FCommands.insert("NAdmin_GetUsers", [this](QWidget *main) { Load_UserState(main); });
    FCommands.insert("NOptUser", [this](QWidget *main) { Load_Options(main); });
    FCommands.insert("NOptSys", [this](QWidget *main) { Load_SysInfo(main); });
    FCommands.insert("NAbout", [this](QWidget *main) { Load_About(main); });
    FCommands.insert("NContent", [](QWidget *) { ZOpenHelpPage(htContents); });
    FCommands.insert("NPatients", [this](QWidget *main) { ShowPatients(main); });
    // Report items run when the main form's posted message arrives.
    for (const auto &[item, kind] : {std::pair{"NRep_F7", 1}, {"NRep_F35", 2}, {"NRep_RT", 3}, {"NRep_F7_2016", 35}})
        FCommands.insert(QString::fromLatin1(item), [kind](QWidget *) {
            const TZFormGroupScope scope(fgRep);
            ZShowRep_Cho(T_dmCON::Session(), kind);
        });
    // The drug reports, the analytic tables and the query list with field
    // choice start from the query-list form of their kind.
    struct TQueryKind
    {
        const char *Item;
        qint32 Kind;
        qint32 Group;
    };
    for (const TQueryKind &q : {TQueryKind{"NRep_Prep_1", qtRepPrep1, fgPrep}, {"NRep_Prep_2", qtRepPrep2, fgPrep},
                                {"NRep_Olap", qtOLAP, fgOLAP}, {"NRep_QL_Ext", qtQueryListExt, fgOLAP}})
        FCommands.insert(QString::fromLatin1(q.Item), [this, q](QWidget *) {
            UnLoad_Patients();
            const TZFormGroupScope scope(q.Group);
            const TZPatientsServices previous = ZPatientsServices();
            if (q.Kind == qtQueryListExt)
                OfferCardPrint();
            const auto restore = ZFinally([previous] { ZSetPatientsServices(previous); });
            if (C.QueryLists)
                C.QueryLists->ShowQueryForm(q.Kind);
        });
    FCommands.insert("NRep_OW", [](QWidget *) {
        const TZFormGroupScope scope(fgOW);
        ZShowRep_OW(T_dmCON::Session());
    });
    for (const char *item : {"NRep_AB_1_1", "NRep_AB_1_2", "NRep_AB_1_3", "NRep_AB_1_4", "NRep_AB_1_5", "NRep_AB_1_6",
                             "NRep_AB_3_1", "NRep_AB_3_2", "NRep_AB_3_3", "NRep_AB_5_1", "NRep_AB_5_2", "NRep_AB_5_3",
                             "NRep_AB_6_1", "NRep_AB_6_2", "NRep_AB_6_3"})
        FCommands.insert(QString::fromLatin1(item), [this, item](QWidget *main) {
            ZShowRep_AB(C, QString::fromLatin1(item), main, [this, main](TfrmAB &form) { ShowModal(&form, main, true); });
        });
}

bool TZClientGroups::ZHasCommand(const QString &AItem) const
{
    return FCommands.contains(AItem);
}

void TZClientGroups::ZRunCommand(const QString &AItem, QWidget *AMainForm)
{
    const auto command = FCommands.constFind(AItem);
    if (command != FCommands.constEnd())
        (*command)(AMainForm);
}

void TZClientGroups::ZRunReport(qint32, const QString &AItem, QWidget *AMainForm)
{
    ZRunCommand(AItem, AMainForm);
}

void TZClientGroups::ShowPatients(QWidget *AMainForm)
{
    Load_Patients();
    if (!FCardGroup)
        return;
    const TZPatientPrints prints(C, FCardGroup->Env());
    ZShowPatients(FCardGroup->Env(), AMainForm);
}

// The query list with field choice prints the card of its current row while
// the card group is released: the group is built for the print and released
// after it.
void TZClientGroups::OfferCardPrint()
{
    TZPatientsServices services = ZPatientsServices();
    services.PrintRK = [this](TZRK_Format &AFormat, const TZPrintedPatient &APatient) {
        Load_Patients();
        struct TRelease
        {
            TZClientGroups &Groups;
            ~TRelease() { Groups.UnLoad_Patients(); }
        } release{*this};
        if (!FCardGroup)
            return;
        const TZPatientPrints prints(C, FCardGroup->Env());
        const auto print = ZPatientsServices().PrintRK;
        if (print)
            print(AFormat, APatient);
    };
    ZSetPatientsServices(services);
}

void TZClientGroups::SetCardVocModes()
{
    for (const char *name : {"ZVocSick", "ZVocMorph", "ZVocProf", "ZVocOper", "ZVocComp", "ZVocEthnic"})
        C.VocTree(name).SetZVocMode(vmRadioChoice);
    C.VocTree("ZVocPrep").SetZVocMode(vmFullChoice);
    for (const char *name : {"ZVocRegion", "ZVocSVoc", "ZVocArea"})
        C.VocTree(name).SetZVocMode(vmView);
}

void TZClientGroups::Load_Patients()
{
    if (ZIsFormGroupLoaded(fgPatients))
        return;
    SetCardVocModes();
    if (ZAppServer && ZSysInfo && ZUserInfo)
        FCardGroup = std::make_unique<TZCardGroup>(C);
    ZSetFormGroupLoaded(fgPatients, true);
}

void TZClientGroups::UnLoad_Patients()
{
    if (!ZIsFormGroupLoaded(fgPatients))
        return;
    ZSetFormGroupLoaded(fgPatients, false);
    const std::unique_ptr<TZCardGroup> group = std::move(FCardGroup);
    if (group)
        group->SaveRecentPatients();
}

QString TZClientGroups::ZLocDBText(qint32 ALocDBCD) const
{
    const TZRefUser *registries = ZRefUser(12);
    return registries ? registries->GetItemCaption_(ALocDBCD) : QString();
}

QString TZClientGroups::ZServerText() const
{
    const TSocketConnection &socket = C.dmCON->SocketConnection();
    return socket.Host().isEmpty() ? QString() : socket.Host() + QLatin1Char(':') + QString::number(socket.Port());
}

void TZClientGroups::ShowRefUser(qint32 AKey, QWidget *AMainForm)
{
    TZRefUser *ref = ZRefUser(AKey);
    if (!ref || !ZUserInfo)
        return;
    const TZMode mode = AKey == 2 && ZUserInfo->IsUserArea() ? mdVIEW : ZUserInfo->GetModeRU();
    ZShowRefUser(T_dmCON::Session(), ref, mode, AMainForm);
}

void TZClientGroups::ShowVoc(const char *AVocName)
{
    TZVocTree &voc = C.VocTree(AVocName);
    voc.SetSelected(voc.FirstNode());
    const bool edit = ZUserInfo && ZUserInfo->IsSysUType() && ZIsSysVocEdit && ZIsAdminLogin;
    voc.DoActivate(edit ? vmEdit : vmView);
}

void TZClientGroups::Load_LocDB(QWidget *AMainForm)
{
    TZRefUser *registries = ZRefUser(12);
    if (!registries)
        return;
    TfrmLocDB window(T_dmCON::Session());
    if (ZUserInfo)
        window.ItemEditor()->SetZRoot_Controls_Visible(ZUserInfo->URootControlsVisible());
    ZSetRefUserEditor(registries, &window);
    const auto restore = ZFinally([this, registries] { ZSetRefUserEditor(registries, C.frmRefUser.get()); });
    ShowRefUser(12, AMainForm);
}

void TZClientGroups::Load_Pop(QWidget *AMainForm)
{
    T_dmPop dm;
    for (TZClientDataSet *ds : {dm.CDS_PopInfo, dm.CDS_PopData, dm.CDS_PopTmp_Region, dm.CDS_PopTmp_Area})
        ds->Load_ZEncrypt(&ZRc6RApi, ZIsDataEncryption);
    dm.ZBindProviders(ZAppServer, &ZRc6RApi, ZIsDataEncryption);
    TfrmPopData popData(T_dmCON::Session(), &dm);
    TfrmPopGroup group(&popData);
    TfrmPopInall inall(&popData);
    TfrmPopLayout layout(&popData);
    TfrmYear year(dm.CDS_PopInfo);
    TfrmPop pop(&dm, &popData, &year);
    const TZCodeNames sexes = CodeNames(ZSVoc("11/3"));
    popData.ZLoad_Sexes(sexes, CodeOf(sexes, QStringLiteral("мужской")), CodeOf(sexes, QStringLiteral("женский")));
    popData.ZLoad_Areas(CodeNames(ZRefUser(2)));
    popData.ZLoad_Dialogs(&group, &inall, &layout);
    layout.ZLoad_Items(CodeNames(ZSVoc("16/1")), CodeNames(ZSVoc("16/2")));

    TZMode mode = ZUserInfo ? ZUserInfo->GetModeRU() : mdVIEW;
    const bool editing = mode == mdEDIT && ZPopBeginEdit();
    if (!editing)
        mode = mdVIEW;
    struct TEndEdit
    {
        bool Editing;
        ~TEndEdit()
        {
            if (Editing)
                ZPopEndEdit();
        }
    } endEdit{editing};
    pop.Load(mode);
    if (pop.ZIsLoad())
        ShowModal(&pop, AMainForm, true);
}

void TZClientGroups::Load_Admin(QWidget *AMainForm)
{
    TfrmNewPW newPW;
    TClientDataSet *users = C.dmUI->CDS_Users();
    const qint32 region = ZSysInfo ? ZSysInfo->RegionCD() : 0;
    TfrmUser user(ZAppServer, users, C.dmUI->CDS_UserArea(), ZUserInfo, region, &newPW);
    const TZSVoc *types = ZSVoc("10/1");
    TfrmAdmin admin(ZAppServer, users, ZUserInfo, region, &user,
                    [types](qint32 uType) { return types ? types->GetItemCaption_(uType) : QString(); });
    FillCombo("10/1", user.ZComboBox_UType);
    FillCombo("10/2", user.ZComboBox_UType_Short);
    FillCombo("10/1", user.ZComboBox_UType_Curr);
    TZCheckedVocTree &terr = C.VocTree("ZVocTerr");
    if (const TZRefUser *areas = ZRefUser(2))
        areas->LoadToZVocAndAddRoot(terr, tvNone, {}, QStringLiteral("все районы"), QString());
    terr.SetZVocMode(vmFullChoiceNoChildren);
    struct TClearTerr
    {
        TZCheckedVocTree &Terr;
        ~TClearTerr() { Terr.Clear(); }
    } clearTerr{terr};
    user.AreaName = [](qint32 area) {
        const TZRefUser *areas = ZRefUser(2);
        return areas ? areas->GetItemCaption_(area) : QString::number(area);
    };
    admin.ShowEditor = [this, AMainForm](TfrmUser *editor) { ShowModal(editor, AMainForm, false); };
    admin.Load(mdEDIT);
    if (admin.ZIsLoad())
        ShowModal(&admin, AMainForm, true);
}

void TZClientGroups::Load_UserState(QWidget *AMainForm)
{
    TfrmUserState window(ZAppServer);
    window.Load();
    ShowModal(&window, AMainForm, true);
}

void TZClientGroups::Load_Options(QWidget *AMainForm)
{
    TfrmNewPW newPW;
    TfrmOptions options(ZUserInfo, ZAppServer, &newPW);
    if (ZSVocRegion)
        ZSVocRegion->LoadItemsToComboBoxs({options.ZComboBox_URegion});
    options.OnVisibleCodesChanged = [] {
        ZReloadSVocItems();
        if (ZUserInfo)
            for (const qint32 key : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20, 12, ZRefKey_Doctors})
                if (TZRefUser *ref = ZRefUser(key))
                    ZReloadRefUser(ref, ZUserInfo->GetTypeVisibleId());
    };
    options.OnRootControlsVisibleChanged = [this](bool AVisible) {
        C.frmRefUser->ItemEditor()->SetZRoot_Controls_Visible(AVisible);
    };
    options.Load();
    ShowModal(&options, AMainForm, false);
}

void TZClientGroups::Load_SysInfo(QWidget *AMainForm)
{
    TfrmSysInfo window(ZSysInfo, ZUserInfo);
    if (ZSVocRegion)
        ZSVocRegion->LoadItemsToComboBoxs({window.ZComboBox_Region});
    FillCombo("14/3", window.ZComboBox_MapNumberTP);
    if (const TZRefUser *registries = ZRefUser(12))
        registries->LoadItemsToComboBoxs({window.ZComboBox_LocDB});
    window.Load(mdEDIT);
    ShowModal(&window, AMainForm, false);
}

void TZClientGroups::Load_About(QWidget *AMainForm)
{
    TfrmAbout about;
    ShowModal(&about, AMainForm, false);
}
