/*
 * Holds every menu item in one compile-time table. Each row comes from Top or In and is refined by
 * chained calls such as Does, Needs and ShownIf. The static_assert proves that row i holds item i,
 * so lookups by item index the table directly. ZMenuItems exposes the whole table, ZMenuItemInfo
 * one row, and ZMenuItemName the enumerator's text.
 */
#include "session/ZMenuItems.h"
#include "foundation/ZWinUtils.h"
#include "session/ZUserInfo.h"
#include <array>

namespace {

using M = TZMenuItem;

// The enumerator and its text written once.
#define VM_MENU_ITEM(name) TZMenuItem::name, #name

// A top-level entry has no parent. The fields are set in the order item, name, parent, caption.
constexpr TZMenuItemInfo Top(TZMenuItem AItem, const char *AName, const char *ACaption)
{
    return {AItem, AName, std::nullopt, ACaption};
}

// An entry under AParent. The parent may itself be an entry made with In: NRep_AB_1 sits under
// NReports and is the parent of NRep_AB_1_1 to NRep_AB_1_6.
constexpr TZMenuItemInfo In(TZMenuItem AParent, TZMenuItem AItem, const char *AName, const char *ACaption)
{
    return {AItem, AName, AParent, ACaption};
}

// Each row takes its enumerator and that enumerator's text from VM_MENU_ITEM, so the stored name
// always matches the item. The rows must follow the enumeration's order. Adding an item therefore
// means adding the enumerator and its row at the same place, and rows given ShownIf(false) must
// keep their slots. Because the table is constexpr, every argument, including flags such as
// ZIsF7_2016 and !ZIsFederalLevel, must be a constant expression. A caption of "-" makes a
// separator, and "&" marks the menu's keyboard mnemonic.
constexpr auto MenuTable = std::to_array<TZMenuItemInfo>({
    Top(VM_MENU_ITEM(NVelmora), "&Регистр").Needs(TZMenuRight::Region),
    In(M::NVelmora, VM_MENU_ITEM(NPatients), "Пациенты").Does(TZMenuKind::LoadCard).Needs(&TZUserInfo::UPatients),
    In(M::NVelmora, VM_MENU_ITEM(NVelmora_H1), "-"),
    In(M::NVelmora, VM_MENU_ITEM(NExit), "Выход").Does(TZMenuKind::Exit),

    Top(VM_MENU_ITEM(NReports), "&Отчеты").Needs(TZMenuRight::Region),
    In(M::NReports, VM_MENU_ITEM(NRep_F7_2016), "Форма №7, утвержденная в 2016 году")
        .Reports()
        .Needs(&TZUserInfo::URep_F7)
        .ShownIf(ZIsF7_2016),
    In(M::NReports, VM_MENU_ITEM(NReports_H1), "-").ShownIf(ZIsF7_2016),
    In(M::NReports, VM_MENU_ITEM(NRep_F7), "Форма №7").Reports().Needs(&TZUserInfo::URep_F7),
    In(M::NReports, VM_MENU_ITEM(NRep_F35), "Форма №35").Reports().Needs(&TZUserInfo::URep_F35),
    In(M::NReports, VM_MENU_ITEM(NRep_RT), "\"Грубые\" и стандартизованные показатели")
        .Reports()
        .Needs(&TZUserInfo::URep_RT),
    In(M::NReports, VM_MENU_ITEM(NReports_H2), "-").ShownIf(false),
    In(M::NReports, VM_MENU_ITEM(NRTmp), "Шаблоны").ShownIf(false),
    In(M::NReports, VM_MENU_ITEM(NReports_H3), "-").ShownIf(false),
    In(M::NReports, VM_MENU_ITEM(NRep_AB_1), "Показатели службы").Needs(&TZUserInfo::URep_AB_1),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_1), "Показатели диагностики ЗНО").AB(rtAB_1_1),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_2), "Профилактическая работа").AB(rtAB_1_2),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_3), "Морфологическое подтверждение диагноза").AB(rtAB_1_3),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_4), "Методы подтверждения диагноза").AB(rtAB_1_4),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_5), "Позднее выявление ЗНО").AB(rtAB_1_5),
    In(M::NRep_AB_1, VM_MENU_ITEM(NRep_AB_1_6), "Одногодичная летальность").AB(rtAB_1_6),
    // The contingents' group stays hidden: the reports library has no report for it.
    In(M::NReports, VM_MENU_ITEM(NRep_AB_2), "Контингенты").Needs(&TZUserInfo::URep_AB_2).ShownIf(false),
    In(M::NRep_AB_2, VM_MENU_ITEM(NRep_AB_2_1), "Контингенты 2.1").AB(rtAB_2_1),
    In(M::NReports, VM_MENU_ITEM(NRep_AB_3), "Лечение").Needs(&TZUserInfo::URep_AB_3),
    In(M::NRep_AB_3, VM_MENU_ITEM(NRep_AB_3_1), "Сведения о первичном специальном лечении ЗНО").AB(rtAB_3_1),
    In(M::NRep_AB_3, VM_MENU_ITEM(NRep_AB_3_2), "Распределение радикального лечения ЗНО по методам").AB(rtAB_3_2),
    In(M::NRep_AB_3, VM_MENU_ITEM(NRep_AB_3_3), "Причины незавершенности радикального лечения ЗНО").AB(rtAB_3_3),
    In(M::NReports, VM_MENU_ITEM(NRep_AB_5), "Заболеваемость").Needs(&TZUserInfo::URep_AB_5),
    In(M::NRep_AB_5, VM_MENU_ITEM(NRep_AB_5_1), "Заболеваемость ЗНО различных возрастно-половых групп населения")
        .AB(rtAB_5_1),
    In(M::NRep_AB_5, VM_MENU_ITEM(NRep_AB_5_2), "Заболеваемость ЗНО (без пола)").AB(rtAB_5_2),
    In(M::NRep_AB_5, VM_MENU_ITEM(NRep_AB_5_3), "Стандартизованные показатели заболеваемости ЗНО").AB(rtAB_5_3),
    In(M::NReports, VM_MENU_ITEM(NRep_AB_6), "Смертность").Needs(&TZUserInfo::URep_AB_6),
    In(M::NRep_AB_6, VM_MENU_ITEM(NRep_AB_6_1), "Смертность от ЗНО различных возрастно-половых групп населения")
        .AB(rtAB_6_1),
    In(M::NRep_AB_6, VM_MENU_ITEM(NRep_AB_6_2), "Смертность от ЗНО (без пола)").AB(rtAB_6_2),
    In(M::NRep_AB_6, VM_MENU_ITEM(NRep_AB_6_3), "Стандартизованные показатели смертности от ЗНО").AB(rtAB_6_3),
    In(M::NReports, VM_MENU_ITEM(NReports_H4), "-"),
    In(M::NReports, VM_MENU_ITEM(NRep_Prep), "Препараты").Needs(&TZUserInfo::URep_Prep),
    In(M::NRep_Prep, VM_MENU_ITEM(NRep_Prep_1), "Препараты, использованные при лечении").Reports(),
    In(M::NRep_Prep, VM_MENU_ITEM(NRep_Prep_2), "Список пациентов и использованных при их лечении препаратов")
        .Reports(),
    In(M::NReports, VM_MENU_ITEM(NReports_H5), "-"),
    In(M::NReports, VM_MENU_ITEM(NRep_Olap), "Аналитические таблицы и диаграммы")
        .Does(TZMenuKind::ReleaseCard)
        .Needs(&TZUserInfo::URep_OLAP),
    In(M::NReports, VM_MENU_ITEM(NRep_QL_Ext), "Запросы-списки (с выбором полей)")
        .Does(TZMenuKind::ReleaseCard)
        .Needs(&TZUserInfo::URep_QL_Ext)
        .ShownIf(ZIsQL_Ext),
    In(M::NReports, VM_MENU_ITEM(NReports_H6), "-").ShownIf(ZIsQL_Ext),
    In(M::NReports, VM_MENU_ITEM(NRep_OW), "Ввод данных").Reports().Needs(&TZUserInfo::URep_OW),

    Top(VM_MENU_ITEM(NSysData), "&Справочники").Needs(TZMenuRight::Region),
    In(M::NSysData, VM_MENU_ITEM(NArea), "Районы").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NSubArea), "Населенные пункты").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NAreaClinic), "Районные поликлиники").ShownIf(ZIsAreaClinic),
    In(M::NSysData, VM_MENU_ITEM(NPolicyCompany), "Страховые компании").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NObserver), "Наблюдающие медицинские учреждения").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NMedOrg), "Лечебные учреждения").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NSurgDoc), "Хирурги").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NObsDoc), "Лечащие врачи").Does(TZMenuKind::Command).ShownIf(ZIsObsDoc),
    In(M::NSysData, VM_MENU_ITEM(NSendOrg), "Направляющие организации").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NSection), "Отделения стационара").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NZLab), "Лаборатории").Does(TZMenuKind::Command).ShownIf(ZIsIGX),
    In(M::NSysData, VM_MENU_ITEM(NPrep_Supp), "Препараты (дополнение)").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NSysData_H4), "-").ShownIf(ZIsLocDBMenu).OnlyWithLocDB(),
    In(M::NSysData, VM_MENU_ITEM(NLocDB), "Локальные велморы")
        .Does(TZMenuKind::Command)
        .ShownIf(ZIsLocDBMenu)
        .OnlyWithLocDB(),
    In(M::NSysData, VM_MENU_ITEM(NSysData_H5), "-").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocRefCB), "Шаблоны справочников").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NSysData_H6), "-").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocQL), "Шаблоны запросов-списков").Does(TZMenuKind::LoadCard),
    In(M::NSysData, VM_MENU_ITEM(NZVocQueryTest), "Шаблоны запросов-тестов")
        .Does(TZMenuKind::LoadCard)
        .ShownIf(ZIsExpert),
    In(M::NSysData, VM_MENU_ITEM(NZVocQueryWEB), "Шаблоны WEB-запросов").ShownIf(ZIsWebQueries),
    In(M::NSysData, VM_MENU_ITEM(NZVocMainQLT), "Главный шаблон запросов-списков").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocMainAB), "Шаблон для параметров отчета").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocF7), "Шаблон формы №7").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocF7_2012), "Шаблон формы №7 (с 2012 года)").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocF7_2016), "Шаблон формы №7 (с 2016 года)").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocF7_C97_D09), "Локализации C00-C97").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocF7_D00_D09), "Локализации D00-D09").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NZVocRefCB_Supp), "Шаблоны справочников (дополнение)").ShownIf(false),
    In(M::NSysData, VM_MENU_ITEM(NSysData_H7), "-"),
    In(M::NSysData, VM_MENU_ITEM(NPop), "Население").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NSysData_H8), "-"),
    In(M::NSysData, VM_MENU_ITEM(NZVocSick), "Заболевания и причины смерти").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocMorph), "Морфология новообразований").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocProf), "Социально-профессиональные группы").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocSurg), "Хирургические вмешательства").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocComp), "Осложнения лечения").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocPrep), "Препараты").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocEthnic), "Этнические группы").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocRegion), "Административные территории России").Does(TZMenuKind::Command),
    In(M::NSysData, VM_MENU_ITEM(NZVocTNM), "Классификация TNM").Does(TZMenuKind::Command),

    Top(VM_MENU_ITEM(NAdmin), "&Администратор").Needs(TZMenuRight::AdminType),
    In(M::NAdmin, VM_MENU_ITEM(NAdmin_Admin), "Пользователи").Does(TZMenuKind::Command),
    In(M::NAdmin, VM_MENU_ITEM(NAdmin_H1), "-").ShownIf(!ZIsFederalLevel),
    In(M::NAdmin, VM_MENU_ITEM(NAdmin_GetUsers), "Список активных пользователей")
        .Does(TZMenuKind::Command)
        .ShownIf(!ZIsFederalLevel),
    In(M::NAdmin, VM_MENU_ITEM(NAdmin_H2), "-").ShownIf(false),
    In(M::NAdmin, VM_MENU_ITEM(NAdmin_Add_Data_To_DList), "Добавить данные из списка умерших (полученный из ЗАГС)")
        .ShownIf(false),

    Top(VM_MENU_ITEM(NOptions), "&Настройки"),
    In(M::NOptions, VM_MENU_ITEM(NOptUser), "Пользователь").Does(TZMenuKind::ReleaseCard),
    In(M::NOptions, VM_MENU_ITEM(NOptSys), "Система").Does(TZMenuKind::LoadCard).Needs(TZMenuRight::AdminLogin),

    Top(VM_MENU_ITEM(NData), "Данные").ShownIf(false),
    In(M::NData, VM_MENU_ITEM(NData_Backup), "Резервная копия"),
    In(M::NData, VM_MENU_ITEM(NData_Restore), "Восстановление"),
    In(M::NData, VM_MENU_ITEM(NData_Archive), "Архив"),
    In(M::NData, VM_MENU_ITEM(NData_Renew), "Отправлено"),
    In(M::NData, VM_MENU_ITEM(NData_Users), "Список пользователей"),

    Top(VM_MENU_ITEM(NExpert), "Эксперт").ShownIf(ZIsExpert),
    In(M::NExpert, VM_MENU_ITEM(NExpert_TNM_Opt), "Настройки TNM"),
    In(M::NExpert, VM_MENU_ITEM(NExpert_TNM), "Классификация TNM"),
    In(M::NExpert, VM_MENU_ITEM(NExpert_SysDB), "Копии системной базы данных"),

    Top(VM_MENU_ITEM(NHelp), "&Помощь"),
    In(M::NHelp, VM_MENU_ITEM(NContent), "Содержание").Does(TZMenuKind::Command),
    In(M::NHelp, VM_MENU_ITEM(NAbout), "О программе").Does(TZMenuKind::Command),
});

#undef VM_MENU_ITEM

// The table holds every item once, in the enumeration's order, so an item
// is found by its value.
constexpr bool InEnumOrder()
{
    // Row i must hold item i. Swapping two rows fails at the first of them.
    for (std::size_t i = 0; i < MenuTable.size(); ++i)
        if (static_cast<std::size_t>(MenuTable[i].Item) != i)
            return false;
    // The count check catches rows missing at the end, which the loop alone would let pass.
    return MenuTable.size() == ZMenuItemCount;
}
// A misordered or incomplete table stops the build, which keeps the direct indexing in
// ZMenuItemInfo in range for every enumerator.
static_assert(InEnumOrder(), "the menu table must list every item in the order of TZMenuItem");

} // namespace

bool TZMenuItemInfo::IsSeparator() const
{
    // Only equality with "-" matters, so Cyrillic captions compared byte by byte as Latin-1 never
    // match.
    return QLatin1String(Caption) == QLatin1String("-");
}

std::span<const TZMenuItemInfo> ZMenuItems()
{
    // The span views the static array itself, so it stays valid for the whole run.
    return MenuTable;
}

const TZMenuItemInfo &ZMenuItemInfo(TZMenuItem AItem)
{
    // Direct indexing, which is correct only because of the static_assert above. A value outside
    // the enumeration is not checked.
    return MenuTable[static_cast<std::size_t>(AItem)];
}

QString ZMenuItemName(TZMenuItem AItem)
{
    // The name is the enumerator's own text, for example "NPatients".
    return QLatin1String(ZMenuItemInfo(AItem).Name);
}
