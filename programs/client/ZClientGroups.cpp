/*
 * Binds each menu item of the main form to a command and carries out those commands. The
 * constructor fills a table indexed by menu item, refuses to finish when a function item stays
 * unbound, and installs the program's help routine, which the destructor puts back. Most commands
 * build their windows on the stack, show them through the replaceable ShowModal and release them
 * on return. The card group is the exception: Load_Patients builds it, a counter tracks it while
 * the patients list uses it, and UnLoad_Patients releases it. ZFinally guards restore borrowed
 * state, such as a reference editor or the patients services, even when a window throws.
 */
#include "programs/client/ZClientGroups.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZHelp.h"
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
#include "platform/core/ScopeGuard.h"
#include "platform/remote/TSocketConnection.h"
#include "programs/client/ZABGroup.h"
#include "programs/client/ZCardGroup.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientPrints.h"
#include "programs/client/ZQueryLists.h"
#include "queries_reports/Rep_OW.h"
#include "queries_reports/TZQueryListSQL.h"
#include "queries_reports/ZAB.h"
#include "queries_reports/ZShowRep_Cho.h"
#include "session/About.h"
#include "session/Admin_FB.h"
#include "session/Main.h"
#include "session/NewWP.h"
#include "session/Options_FB.h"
#include "session/SysInfo.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/UserState.h"
#include "session/User_FB.h"
#include "session/ZHelpGuide.h"
#include "session/ZHelpWindow.h"
#include "session/ZLoad_Path.h"
#include "session/ZMenuItems.h"
#include "session/ZSVocs.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include "session/_DM_UI_FB.h"
#include <QDialog>
#include <memory>

namespace {

using M = TZMenuItem;
using R = TZRefUserID;

// The reference of each reference item of the menu.
constexpr std::pair<TZMenuItem, TZRefUserID> RefUserItems[] = {
    {M::NArea, R::Districts},
    {M::NSubArea, R::Settlements},
    {M::NPolicyCompany, R::InsuranceCompanies},
    {M::NObserver, R::ObservingInstitutions},
    {M::NMedOrg, R::MedicalInstitutions},
    {M::NSurgDoc, R::Surgeons},
    {M::NSendOrg, R::ReferringOrganisations},
    {M::NSection, R::HospitalDepartments},
    {M::NPrep_Supp, R::DrugsSupplement},
    {M::NZVocQL, R::QueryListTemplates},
    {M::NZVocQueryTest, R::QueryTestTemplates},
    {M::NZLab, R::Laboratories},
    {M::NObsDoc, R::TreatingDoctors},
};

// The tree vocabulary of each vocabulary item of the menu.
constexpr std::pair<TZMenuItem, const char *> VocItems[] = {
    {M::NZVocSick, "ZVocSick"},     {M::NZVocMorph, "ZVocMorph"},   {M::NZVocProf, "ZVocProf"},
    {M::NZVocSurg, "ZVocOper"},     {M::NZVocComp, "ZVocComp"},     {M::NZVocPrep, "ZVocPrep"},
    {M::NZVocEthnic, "ZVocEthnic"}, {M::NZVocRegion, "ZVocRegion"}, {M::NZVocTNM, "ZVocTNM"},
};

// The code and text of every item of a small vocabulary.
TZCodeNames CodeNames(const TZSVoc *svoc)
{
    // A null vocabulary gives an empty list. Codes and captions are paired by index, and value()
    // yields a default for an index past the end of either list.
    TZCodeNames items;
    if (!svoc)
        return items;
    for (int i = 0; i < svoc->Count(); ++i)
        items.append({svoc->Objects().value(i), svoc->Strings().value(i)});
    return items;
}

qint32 CodeOf(const TZCodeNames &items, const QString &text)
{
    // The first item whose caption equals text wins. With items {(5,"a"),(7,"b")}, the text "b"
    // gives 7 and "c" gives -1.
    for (const auto &[code, name] : items)
        if (name == text)
            return code;
    return -1;
}

void FillCombo(const TZSVoc *svoc, TZComboBox *combo)
{
    if (svoc)
        svoc->LoadItemsToComboBoxs({combo});
}

int DefaultShowModal(QDialog *form, QWidget *mainForm, bool hidingMain)
{
    // Hiding the main form is left to ZShowModalHidingParent; otherwise the dialog runs its own
    // exec loop over the visible main form.
    return hidingMain ? ZShowModalHidingParent(mainForm, form) : form->exec();
}

} // namespace

TZClientGroups::TZClientGroups(TZClient &AClient) : ShowModal(DefaultShowModal), C(AClient)
{
    AddCommands();
    // A missing binding is caught at construction rather than when the user picks the item; the
    // exception lists the name of every unbound item, separated by spaces.
    if (const QStringList unbound = UnboundCommands(); !unbound.isEmpty())
        throw std::logic_error("menu items without a command: " + unbound.join(QLatin1Char(' ')).toStdString());
    // The help buttons of the program's windows open the program's help.
    FPreviousHelp = ZSetHelpRoutine([](qint32 topic) { ZOpenHelpPage(topic); });
}

TZClientGroups::~TZClientGroups()
{
    ZSetHelpRoutine(std::move(FPreviousHelp));
}

void TZClientGroups::Bind(TZMenuItem AItem, TCommand ACommand)
{
    // The item's value indexes FCommands directly, so it must be below ZMenuItemCount. A later
    // Bind for the same item replaces the earlier command.
    FCommands[static_cast<std::size_t>(AItem)] = std::move(ACommand);
}

void TZClientGroups::AddCommands()
{
    for (const auto &[item, key] : RefUserItems)
        Bind(item, [this, key](QWidget *main) { ShowRefUser(key, main); });
    for (const auto &[item, name] : VocItems)
        Bind(item, [this, name](QWidget *) { ShowVoc(name); });
    Bind(M::NLocDB, [this](QWidget *main) { Load_LocDB(main); });
    Bind(M::NPop, [this](QWidget *main) { Load_Pop(main); });
    Bind(M::NAdmin_Admin, [this](QWidget *main) { Load_Admin(main); });
    Bind(M::NAdmin_GetUsers, [this](QWidget *main) { Load_UserState(main); });
    Bind(M::NOptUser, [this](QWidget *main) { Load_Options(main); });
    Bind(M::NOptSys, [this](QWidget *main) { Load_SysInfo(main); });
    Bind(M::NAbout, [this](QWidget *main) { Load_About(main); });
    Bind(M::NContent, [](QWidget *) { ZOpenHelpPage(htContents); });
    Bind(M::NPatients, [this](QWidget *main) { ShowPatients(main); });
    for (const auto &[item, kind] :
         {std::pair{M::NRep_F7, rcF7}, {M::NRep_F35, rcF35}, {M::NRep_RT, rcRT}, {M::NRep_F7_2016, rcF7_2016}})
        Bind(item, [this, kind](QWidget *) {
            // The form-group scope lasts for the whole run of the report dialog.
            const TZFormGroupScope scope(C.Session, fgRep);
            ZShowRep_Cho(C.Session, *C.RepCodes, kind);
        });
    // The drug reports, the analytic tables and the query list with field
    // choice start from the query-list form of their kind, once the main
    // form has released the card group as their menu items say.
    struct TQueryKind
    {
        TZMenuItem Item;
        qint32 Kind;
        qint32 Group;
    };
    for (const TQueryKind &q : {TQueryKind{M::NRep_Prep_1, qtRepPrep1, fgPrep},
                                {M::NRep_Prep_2, qtRepPrep2, fgPrep},
                                {M::NRep_Olap, qtOLAP, fgOLAP},
                                {M::NRep_QL_Ext, qtQueryListExt, fgOLAP}})
        Bind(q.Item, [this, q](QWidget *) {
            const TZFormGroupScope scope(C.Session, q.Group);
            // The client's services are copied before OfferCardPrint replaces PrintRK. Restore
            // puts the copy back when the query form returns, even if it throws, so the print
            // override lasts only for this form.
            const TZPatientsServices previous = C.PatientsServices;
            if (q.Kind == qtQueryListExt)
                OfferCardPrint();
            const auto restore = ZFinally([this, previous] { C.PatientsServices = previous; });
            // Without query lists, which the loader builds, the command does nothing.
            if (C.QueryLists)
                C.QueryLists->ShowQueryForm(q.Kind);
        });
    Bind(M::NRep_OW, [this](QWidget *) {
        const TZFormGroupScope scope(C.Session, fgOW);
        ZShowRep_OW(C.Session);
    });
    for (const TZMenuItemInfo &info : ZMenuItems())
        if (info.ABType != 0)
            Bind(info.Item, [this, item = info.Item](QWidget *main) {
                ZShowRep_AB(C, item, main, [this, main](TfrmAB &form) { ShowModal(&form, main, true); });
            });
}

QStringList TZClientGroups::UnboundCommands() const
{
    QStringList names;
    // Only items whose HasCommand is true are checked, so plain menu entries need no binding.
    for (const TZMenuItemInfo &info : ZMenuItems())
        if (info.HasCommand() && !ZHasCommand(info.Item))
            names.append(ZMenuItemName(info.Item));
    return names;
}

bool TZClientGroups::ZHasCommand(TZMenuItem AItem) const
{
    return bool(FCommands[static_cast<std::size_t>(AItem)]);
}

void TZClientGroups::ZRunCommand(TZMenuItem AItem, QWidget *AMainForm)
{
    // An unbound item is ignored.
    if (const TCommand &command = FCommands[static_cast<std::size_t>(AItem)])
        command(AMainForm);
}

void TZClientGroups::ShowPatients(QWidget *AMainForm)
{
    // Load_Patients builds no group without an application server, system info and user info; in
    // that case the list is not shown.
    Load_Patients();
    if (!FCardGroup)
        return;
    // The prints object and the user count last for the list's whole run. While FCardGroupUsers is
    // above zero, UnLoad_Patients keeps the group, and ZFinally lowers the count even when the
    // list throws.
    const TZPatientPrints prints(C, FCardGroup->Env());
    ++FCardGroupUsers;
    const auto done = ZFinally([this] { --FCardGroupUsers; });
    ZShowPatients(FCardGroup->Env(), AMainForm);
}

// The query list with field choice prints the card of its current row while
// the card group is released: the group is built for the print and released
// after it.
void TZClientGroups::OfferCardPrint()
{
    C.PatientsServices.PrintRK = [this](TZRK_Format &AFormat, const TZPrintedPatient &APatient) {
        // Each print loads the card group if needed and calls UnLoad_Patients on return, even when
        // the print throws.
        Load_Patients();
        // A print saves no card, so the release has no recent patients to save.
        const auto release = ZFinally([this] { (void)UnLoad_Patients(); });
        if (!FCardGroup)
            return;
        const TZPatientPrints prints(C, FCardGroup->Env());
        // PrintRK is read only after the prints object exists and is held in a local copy for the
        // call; an empty function prints nothing.
        const auto print = C.PatientsServices.PrintRK;
        if (print)
            print(AFormat, APatient);
    };
}

void TZClientGroups::SetCardVocModes()
{
    // Before any card uses them, the six card trees are set to vmRadioChoice, the drug tree to
    // vmFullChoice and the three others to vmView.
    for (const char *name : {"ZVocSick", "ZVocMorph", "ZVocProf", "ZVocOper", "ZVocComp", "ZVocEthnic"})
        C.VocTree(name).SetZVocMode(vmRadioChoice);
    C.VocTree("ZVocPrep").SetZVocMode(vmFullChoice);
    for (const char *name : {"ZVocRegion", "ZVocSVoc", "ZVocArea"})
        C.VocTree(name).SetZVocMode(vmView);
}

void TZClientGroups::Load_Patients()
{
    // The session's fgPatients flag makes loading idempotent. The flag is set even when no group
    // could be built, so later calls return early until UnLoad_Patients clears it.
    if (ZIsFormGroupLoaded(C.Session, fgPatients))
        return;
    SetCardVocModes();
    if (C.Session.AppServer && C.Session.SysInfo && C.Session.UserInfo)
        FCardGroup = std::make_unique<TZCardGroup>(C);
    ZSetFormGroupLoaded(C.Session, fgPatients, true);
}

// While the patients list is open its windows work on the group: the
// recent patients are saved, but the group stays loaded for the list.
TZResult TZClientGroups::UnLoad_Patients()
{
    if (!ZIsFormGroupLoaded(C.Session, fgPatients))
        return {};
    // While windows still use the group, it stays loaded and only its recent patients are saved.
    if (FCardGroupUsers > 0)
        return FCardGroup ? FCardGroup->SaveRecentPatients() : TZResult();
    ZSetFormGroupLoaded(C.Session, fgPatients, false);
    // FCardGroup is emptied before the save, so the group is no longer reachable while it is
    // written. The local releases it on return, after the save result has been taken.
    const std::unique_ptr<TZCardGroup> group = std::move(FCardGroup);
    return group ? group->SaveRecentPatients() : TZResult();
}

QString TZClientGroups::ZLocDBText(qint32 ALocDBCD) const
{
    return C.RefUserRegistry.ItemCaption(TZRefUserID::DistrictRegistries, ALocDBCD);
}

QString TZClientGroups::ZServerText() const
{
    const TSocketConnection &socket = C.dmCON->SocketConnection();
    // An empty host gives an empty text; otherwise the text is host and port, for example
    // "srv:211" for host srv and port 211.
    return socket.Host().isEmpty() ? QString() : socket.Host() + QLatin1Char(':') + QString::number(socket.Port());
}

void TZClientGroups::ShowRefUser(TZRefUserID AID, QWidget *AMainForm)
{
    TZRefUser *ref = C.RefUserRegistry.RefUser(AID);
    if (!ref || !C.Session.UserInfo)
        return;
    // Districts open in view mode when the user info's IsUserArea is true; every other case uses
    // the user's reference mode.
    const TZMode mode =
        AID == R::Districts && C.Session.UserInfo->IsUserArea() ? mdVIEW : C.Session.UserInfo->GetModeRU();
    C.RefUserRegistry.Show(C.Session, *ref, mode, AMainForm);
}

void TZClientGroups::ShowVoc(const char *AVocName)
{
    TZVocTree &voc = C.VocTree(AVocName);
    // The tree opens on its first node. Editing needs a system user type, the ZIsSysVocEdit switch
    // and an administrator login together.
    voc.SetSelected(voc.FirstNode());
    const bool edit = C.Session.UserInfo && C.Session.UserInfo->IsSysUType() && ZIsSysVocEdit && C.Session.IsAdminLogin;
    voc.DoActivate(edit ? vmEdit : vmView);
}

void TZClientGroups::Load_LocDB(QWidget *AMainForm)
{
    TZRefUser *registries = C.RefUserRegistry.RefUser(TZRefUserID::DistrictRegistries);
    if (!registries)
        return;
    // The registries are shown in a local window, and the registry's editor is swapped to it.
    // Restore puts frmRefUser back; it is declared after window and so runs before window is
    // destroyed, also when showing throws.
    TfrmLocDB window(C.Session, C.RefUserRegistry);
    if (C.Session.UserInfo)
        window.ItemEditor()->SetZRoot_Controls_Visible(C.Session.UserInfo->URootControlsVisible());
    C.RefUserRegistry.SetEditor(registries, &window);
    const auto restore = ZFinally([this, registries] { C.RefUserRegistry.SetEditor(registries, C.frmRefUser.get()); });
    ShowRefUser(R::DistrictRegistries, AMainForm);
}

void TZClientGroups::Load_Pop(QWidget *AMainForm)
{
    T_dmPop dm;
    // The four datasets are set up for the session's encryption before the providers are bound to
    // the application server.
    for (TZClientDataSet *ds : {dm.CDS_PopInfo, dm.CDS_PopData, dm.CDS_PopTmp_Region, dm.CDS_PopTmp_Area})
        ds->Load_ZEncrypt(&C.Session.Cipher, C.Session.IsDataEncryption);
    dm.ZBindProviders(C.Session.AppServer, &C.Session.Cipher, C.Session.IsDataEncryption);
    TfrmPopData popData(C.Session, &dm);
    // The group, total and layout dialogs share popData; pop itself receives the module, popData
    // and the year dialog.
    TfrmPopGroup group(&popData);
    TfrmPopInall inall(&popData);
    TfrmPopLayout layout(&popData);
    TfrmYear year(&dm);
    TfrmPop pop(&dm, &popData, &year);
    const TZCodeNames sexes = CodeNames(C.Session.SVoc("11/3"));
    // The male and female codes are found by caption in vocabulary 11/3; a caption absent from it
    // gives -1.
    popData.ZLoad_Sexes(sexes, CodeOf(sexes, QStringLiteral("мужской")), CodeOf(sexes, QStringLiteral("женский")));
    popData.ZLoad_Areas(CodeNames(C.RefUserRegistry.RefUser(TZRefUserID::Districts)));
    popData.ZLoad_Dialogs(&group, &inall, &layout);
    layout.ZLoad_Items(CodeNames(C.Session.SVoc("16/1")), CodeNames(C.Session.SVoc("16/2")));

    // Without user info the population window opens in view mode.
    const TZMode mode = C.Session.UserInfo ? C.Session.UserInfo->GetModeRU() : mdVIEW;
    pop.ZRun(C.Session, mode, [&] { ShowModal(&pop, AMainForm, true); });
}

void TZClientGroups::Load_Admin(QWidget *AMainForm)
{
    TfrmNewPW newPW;
    TClientDataSet *users = C.dmUI->CDS_Users();
    // The region is 0 when no system info is loaded.
    const qint32 region = C.Session.SysInfo ? C.Session.SysInfo->RegionCD() : 0;
    TZCheckedVocTree &terr = C.VocTree("ZVocTerr");
    // The territory tree gets the districts under an added root for all districts; clearTerr
    // empties it again when the function leaves, even by an exception.
    if (const TZRefUser *areas = C.RefUserRegistry.RefUser(TZRefUserID::Districts))
        areas->LoadToZVocAndAddRoot(terr, tvNone, {}, QStringLiteral("все районы"), QString());
    terr.SetZVocMode(vmFullChoiceNoChildren);
    const auto clearTerr = ZFinally([&terr] { terr.Clear(); });
    TfrmUser user(C.Session, users, C.dmUI->CDS_UserArea(), &terr, C.Session.UserInfo, region, &newPW);
    const TZSVoc *types = C.Session.SVoc("10/1");
    TfrmAdmin admin(C.Session, users, C.Session.UserInfo, region, &user,
                    [types](qint32 uType) { return types ? types->GetItemCaption_(uType) : QString(); });
    FillCombo(types, user.ZComboBox_UType);
    FillCombo(C.Session.SVoc("10/2"), user.ZComboBox_UType_Short);
    FillCombo(types, user.ZComboBox_UType_Curr);
    // The administrator's own rights changed: the menus follow at once.
    user.OnOwnAccountSaved = [this] { C.frmMain->Load_UserRights(); };
    // The user editor opens over the visible main form, while the administration window hides it.
    // Admin is shown only when its load succeeded.
    admin.ShowEditor = [this, AMainForm](TfrmUser *editor) { ShowModal(editor, AMainForm, false); };
    admin.Load(mdEDIT);
    if (admin.ZIsLoad())
        ShowModal(&admin, AMainForm, true);
}

void TZClientGroups::Load_UserState(QWidget *AMainForm)
{
    TfrmUserState window(C.Session);
    window.Load();
    ShowModal(&window, AMainForm, true);
}

void TZClientGroups::Load_Options(QWidget *AMainForm)
{
    TfrmNewPW newPW;
    TfrmOptions options(C.Session.UserInfo, C.Session, &newPW);
    if (C.Session.SVocRegion)
        C.Session.SVocRegion->LoadItemsToComboBoxs({options.ZComboBox_URegion});
    // A change to the visible codes reloads the session's small vocabularies. When user info is
    // present, it also reloads each listed reference that exists, using the user's visible type
    // id.
    options.OnVisibleCodesChanged = [this] {
        ZReloadSVocItems(C.Session);
        if (C.Session.UserInfo)
            for (const TZRefUserID id :
                 {R::InsuranceCompanies, R::Districts, R::Settlements, R::ObservingInstitutions, R::MedicalInstitutions,
                  R::Surgeons, R::ReferringOrganisations, R::HospitalDepartments, R::DrugsSupplement,
                  R::QueryListTemplates, R::Laboratories, R::DistrictRegistries, R::TreatingDoctors})
                if (TZRefUser *ref = C.RefUserRegistry.RefUser(id))
                    C.RefUserRegistry.Reload(*ref, C.Session.UserInfo->GetTypeVisibleId());
    };
    options.OnRootControlsVisibleChanged = [this](bool AVisible) {
        // The root controls of the resident reference editor follow the option at once.
        C.frmRefUser->ItemEditor()->SetZRoot_Controls_Visible(AVisible);
    };
    options.Load();
    ShowModal(&options, AMainForm, false);
}

void TZClientGroups::Load_SysInfo(QWidget *AMainForm)
{
    TfrmSysInfo window(C.Session, C.Session.SysInfo, C.Session.UserInfo);
    if (C.Session.SVocRegion)
        C.Session.SVocRegion->LoadItemsToComboBoxs({window.ZComboBox_Region});
    FillCombo(C.Session.SVoc("14/3"), window.ZComboBox_MapNumberTP);
    if (const TZRefUser *registries = C.RefUserRegistry.RefUser(TZRefUserID::DistrictRegistries))
        registries->LoadItemsToComboBoxs({window.ZComboBox_LocDB});
    // The combos are filled before Load in edit mode, and the window opens over the visible main
    // form.
    window.Load(mdEDIT);
    ShowModal(&window, AMainForm, false);
}

void TZClientGroups::Load_About(QWidget *AMainForm)
{
    TfrmAbout about(C.Session);
    ShowModal(&about, AMainForm, false);
}
