#pragma once
// The main menu's items, each described once: name, caption, place, what a
// click does, the right that enables it and the build switch that shows it.
// The menu, its rights, its visibility and the program's commands are all
// made from these descriptors; an item is named by TZMenuItem, so a
// misspelt item does not build.
#include "platform/remote/ReportTypes.h"
#include "session/ZFormGroups.h"
#include <QString>
#include <cstddef>
#include <optional>
#include <span>

class TZUserInfo;

enum class TZMenuItem : int {
    NVelmora,
    NPatients,
    NVelmora_H1,
    NExit,
    NReports,
    NRep_F7_2016,
    NReports_H1,
    NRep_F7,
    NRep_F35,
    NRep_RT,
    NReports_H2,
    NRTmp,
    NReports_H3,
    NRep_AB_1,
    NRep_AB_1_1,
    NRep_AB_1_2,
    NRep_AB_1_3,
    NRep_AB_1_4,
    NRep_AB_1_5,
    NRep_AB_1_6,
    NRep_AB_2,
    NRep_AB_2_1,
    NRep_AB_3,
    NRep_AB_3_1,
    NRep_AB_3_2,
    NRep_AB_3_3,
    NRep_AB_5,
    NRep_AB_5_1,
    NRep_AB_5_2,
    NRep_AB_5_3,
    NRep_AB_6,
    NRep_AB_6_1,
    NRep_AB_6_2,
    NRep_AB_6_3,
    NReports_H4,
    NRep_Prep,
    NRep_Prep_1,
    NRep_Prep_2,
    NReports_H5,
    NRep_Olap,
    NRep_QL_Ext,
    NReports_H6,
    NRep_OW,
    NSysData,
    NArea,
    NSubArea,
    NAreaClinic,
    NPolicyCompany,
    NObserver,
    NMedOrg,
    NSurgDoc,
    NObsDoc,
    NSendOrg,
    NSection,
    NZLab,
    NPrep_Supp,
    NSysData_H4,
    NLocDB,
    NSysData_H5,
    NZVocRefCB,
    NSysData_H6,
    NZVocQL,
    NZVocQueryTest,
    NZVocQueryWEB,
    NZVocMainQLT,
    NZVocMainAB,
    NZVocF7,
    NZVocF7_2012,
    NZVocF7_2016,
    NZVocF7_C97_D09,
    NZVocF7_D00_D09,
    NZVocRefCB_Supp,
    NSysData_H7,
    NPop,
    NSysData_H8,
    NZVocSick,
    NZVocMorph,
    NZVocProf,
    NZVocSurg,
    NZVocComp,
    NZVocPrep,
    NZVocEthnic,
    NZVocRegion,
    NZVocTNM,
    NAdmin,
    NAdmin_Admin,
    NAdmin_H1,
    NAdmin_GetUsers,
    NAdmin_H2,
    NAdmin_Add_Data_To_DList,
    NOptions,
    NOptUser,
    NOptSys,
    NData,
    NData_Backup,
    NData_Restore,
    NData_Archive,
    NData_Renew,
    NData_Users,
    NExpert,
    NExpert_TNM_Opt,
    NExpert_TNM,
    NExpert_SysDB,
    NHelp,
    NContent,
    NAbout, // NAbout stays the last
};
inline constexpr std::size_t ZMenuItemCount = static_cast<std::size_t>(TZMenuItem::NAbout) + 1;

// What a click on an item does before its function runs.
enum class TZMenuKind {
    None,        // nothing (a submenu, a separator or an item without function)
    Command,     // the function alone
    LoadCard,    // the card group is loaded first
    ReleaseCard, // the card group is released first
    Report,      // the card group is released, the report dialog opened once the click is over
    Exit,
};

// Where the right that enables an item comes from.
enum class TZMenuRight {
    None,
    User,       // a right of the user (TZMenuItemInfo::UserRight)
    AdminType,  // a user of an administrator's type
    AdminLogin, // logged in as the administrator
    Region,     // the registry's region is set
};

struct TZMenuItemInfo
{
    TZMenuItem Item;
    const char *Name; // the object name of the item's action
    std::optional<TZMenuItem> Parent;
    const char *Caption; // "-" for a separator
    TZMenuKind Kind = TZMenuKind::None;
    qint32 ABType = 0; // the report type of an analytic-block item (TZRepTp)
    TZMenuRight Right = TZMenuRight::None;
    bool (TZUserInfo::*UserRight)() const = nullptr;
    bool Shown = true;       // the build switch that shows the item
    bool NeedsLocDB = false; // shown only where district registries are kept

    // The descriptor with one field set; the named steps below read as the
    // table's sentences.
    template <typename T>
    constexpr TZMenuItemInfo With(T TZMenuItemInfo::*AField, T AValue) const
    {
        TZMenuItemInfo info = *this;
        info.*AField = AValue;
        return info;
    }
    constexpr TZMenuItemInfo Does(TZMenuKind AKind) const { return With(&TZMenuItemInfo::Kind, AKind); }
    constexpr TZMenuItemInfo Reports() const { return Does(TZMenuKind::Report); }
    constexpr TZMenuItemInfo AB(TZRepTp AType) const
    {
        return Reports().With(&TZMenuItemInfo::ABType, static_cast<qint32>(AType));
    }
    constexpr TZMenuItemInfo Needs(TZMenuRight ARight) const { return With(&TZMenuItemInfo::Right, ARight); }
    constexpr TZMenuItemInfo Needs(bool (TZUserInfo::*AUserRight)() const) const
    {
        return Needs(TZMenuRight::User).With(&TZMenuItemInfo::UserRight, AUserRight);
    }
    constexpr TZMenuItemInfo ShownIf(bool ASwitch) const { return With(&TZMenuItemInfo::Shown, ASwitch); }
    constexpr TZMenuItemInfo OnlyWithLocDB() const { return With(&TZMenuItemInfo::NeedsLocDB, true); }
    bool IsSeparator() const;
    // A click runs a function that the program must provide.
    bool HasCommand() const { return Kind != TZMenuKind::None && Kind != TZMenuKind::Exit; }
};

// Every item in menu order (a parent before its children).
std::span<const TZMenuItemInfo> ZMenuItems();
const TZMenuItemInfo &ZMenuItemInfo(TZMenuItem AItem);
QString ZMenuItemName(TZMenuItem AItem);
