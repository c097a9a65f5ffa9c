#include "olap/ZOLAP_FieldTree.h"

#include "foundation/TZCheckedVocTree.h"
#include "platform/core/AnsiText.h"

namespace {

// What a row of the tree table says about its node.
enum TNodeFlag : quint8 {
    nfSection = 0x01,   // not a field
    nfKeepSel = 0x02,   // a date section: its fields are added below it, the section stays current
    nfFieldList = 0x04, // only for the query list with field choice
    nfTable = 0x08,     // only for the analytic tables
    nfIdRights = 0x10,  // only for a user who may see the patients' identification
    nfTreatment = 0x20, // only with the patient counts
    nfSurvival = 0x40,  // only with survival, and belongs to it
};

struct TTreeRow
{
    quint8 Depth;
    quint16 CD;
    const char *Text;
    quint8 Flags;
};

constexpr quint8 S = nfSection;
constexpr quint8 SK = nfSection | nfKeepSel;
constexpr quint8 F8 = nfFieldList;
constexpr quint8 Tr = nfTreatment;
constexpr quint8 Tr8 = nfTreatment | nfFieldList;

// The tree in order; a row's parent is the nearest row above it one level up.
constexpr TTreeRow Rows[] = {
    {0, 2, "Регион", 0},
    {0, 1, "Пациент", S},
    {1, 69, "Фамилия, имя, отчество", nfIdRights},
    {1, 70, "Регистрационный номер", 0},
    {1, 71, "Номер карты", 0},
    {1, 72, "Дата рождения", nfIdRights},
    {1, 3, "Год рождения", 0},
    {1, 5, "Пол", 0},
    {1, 73, "Район", 0},
    {1, 61, "Дата взятия на учет", SK},
    {2, 124, "Дата взятия на учет", F8},
    {2, 8, "Год взятия на учет", 0},
    {2, 9, "Квартал взятия на учет", 0},
    {2, 10, "Месяц взятия на учет", 0},
    {2, 11, "Возраст взятия на учет", 0},
    {1, 6, "Этническая группа", 0},
    {1, 7, "Соц. проф. группа", 0},
    {1, 121, "Наблюдающие мед. учреждение", 0},
    {1, 12, "Взят на учет в ООД", 0},
    {1, 125, "Дата снятия с учета", SK},
    {2, 126, "Дата снятия с учета", F8},
    {2, 13, "Год снятия с учета", 0},
    {2, 14, "Квартал снятия с учета", 0},
    {2, 15, "Месяц снятия с учета", 0},
    {2, 16, "Возраст снятия с учета", 0},
    {1, 17, "Причина снятия с учета", 0},
    {1, 18, "Инвалидность", 0},
    {1, 62, "Дата смерти", SK},
    {2, 128, "Дата смерти", F8},
    {2, 19, "Год смерти", 0},
    {2, 20, "Квартал смерти", 0},
    {2, 21, "Месяц смерти", 0},
    {2, 23, "Возрастная группа (на дату смерти)", 0},
    {2, 22, "Возраст смерти", 0},
    {1, 24, "Причина смерти", 0},
    {1, 25, "Аутопсия", 0},
    {1, 26, "Клиническая группа", 0},
    {1, 127, "Дата следующего наблюдения", F8},
    {1, 60, "Пациент живой", 0},
    {1, 122, "Статус пациента", nfTable | nfSurvival},
    {1, 123, "Количество дней между первым и последним контактом", nfTable | nfSurvival},
    {0, 27, "Диагноз", S},
    {1, 63, "Дата установления диагноза", SK},
    {2, 129, "Дата установления диагноза", F8},
    {2, 28, "Год установления диагноза", 0},
    {2, 29, "Квартал установления диагноза", 0},
    {2, 30, "Месяц установления диагноза", 0},
    {2, 120, "Пятилетний период установления диагноза", 0},
    {2, 32, "Возрастная группа", 0},
    {2, 31, "Возраст установления диагноза", 0},
    {1, 33, "Топография", 0},
    {1, 34, "Морфологический тип", 0},
    {1, 35, "Диагноз регистрируется", 0},
    {1, 36, "Признак основной опухоли", 0},
    {1, 37, "Сторона поражения", 0},
    {1, 38, "Первично-множественная опухоль", 0},
    {1, 39, "TNM", S},
    {2, 39, "TNM-T", 0},
    {2, 40, "TNM-N", 0},
    {2, 41, "TNM-M", 0},
    {1, 42, "Стадия опухолевого процесса", 0},
    {1, 43, "Обстоятельства выявления", 0},
    {1, 44, "Метод подтверждения диагноза", 0},
    {1, 45, "Локализация отдаленных метастазов", 0},
    {1, 46, "Причина поздней диагностики", 0},
    {1, 47, "Результат аутопсии", 0},
    {1, 64, "Специальное лечение", S},
    {2, 48, "Год начала специального лечения", 0},
    {2, 49, "Квартал начала специального лечения", 0},
    {2, 50, "Месяц начала специального лечения", 0},
    {2, 51, "Год окончания специального лечения", 0},
    {2, 52, "Квартал окончания специального лечения", 0},
    {2, 53, "Месяц окончания специального лечения", 0},
    {2, 153, "Количество дней специального лечения", 0},
    {2, 54, "Проведенное лечение первичной опухоли", 0},
    {2, 55, "Причина незавершенности радикального лечения", 0},
    {2, 56, "Позднее осложнение лечения", 0},
    {1, 57, "Количество лет жизни после установления диагноза", 0},
    {1, 59, "Причина смерти совпадает с дигнозом", 0},
    {1, 117, "Число дней до начала специального лечения после установки диагноза", 0},
    {1, 118, "Число недель до начала специального лечения после установки диагноза", 0},
    {0, 74, "Хирургическое лечение", S},
    {1, 75, "Дата проведения операции", SK},
    {2, 130, "Дата проведения операции", F8},
    {2, 76, "Год проведения операции", Tr},
    {2, 77, "Квартал проведения операции", Tr},
    {2, 78, "Месяц проведения операции", Tr},
    {1, 79, "Название операции", Tr},
    {1, 80, "Условия проведения операции", Tr},
    {1, 149, "Место проведения операции", Tr},
    {0, 81, "Лучевое лечение", S},
    {1, 82, "Дата начала лучевого лечения", SK},
    {2, 131, "Дата начала лучевого лечения", F8},
    {2, 83, "Год начала лучевого лечения", Tr},
    {2, 84, "Квартал начала лучевого лечения", Tr},
    {2, 85, "Месяц начала лучевого лечения", Tr},
    {1, 86, "Дата окончания лучевого лечения", SK},
    {2, 132, "Дата окончания лучевого лечения", F8},
    {2, 87, "Год окончания лучевого лечения", Tr},
    {2, 88, "Квартал  окончания лучевого лечения", Tr},
    {2, 89, "Месяц окончания лучевого лечения", Tr},
    {1, 90, "Вид лучевого лечения", Tr},
    {1, 91, "Метод лучевого лечения", Tr},
    {1, 92, "Способ лучевого лечения", Tr},
    {1, 119, "Применение на этапах лечения (лучевое лечение)", Tr},
    {1, 93, "Условия проведения лучевого лечения", Tr},
    {1, 150, "Место проведения лучевого лечения", Tr},
    {0, 94, "Химиотерапия", S},
    {1, 95, "Дата начала химиотерапии", SK},
    {2, 133, "Дата начала химиотерапии", F8},
    {2, 96, "Год начала химиотерапии", Tr},
    {2, 97, "Квартал  начала химиотерапии", Tr},
    {2, 98, "Месяц начала химиотерапии", Tr},
    {1, 99, "Дата окончания химиотерапии", SK},
    {2, 134, "Дата окончания химиотерапии", F8},
    {2, 100, "Год окончания химиотерапии", Tr},
    {2, 101, "Квартал окончания химиотерапии", Tr},
    {2, 102, "Месяц окончания химиотерапии", Tr},
    {1, 103, "Вид химиотерапии", Tr},
    {1, 104, "Условия проведения химиотерапии", Tr},
    {1, 151, "Место проведения химиотерапии", Tr},
    {0, 105, "Гормоноиммунотерапия", S},
    {1, 106, "Дата начала гормоноиммунотерапии", SK},
    {2, 135, "Дата начала гормоноиммунотерапии", Tr},
    {2, 107, "Год начала гормоноиммунотерапии", Tr},
    {2, 108, "Квартал  начала гормоноиммунотерапии", Tr},
    {2, 109, "Месяц начала гормоноиммунотерапии", Tr},
    {1, 110, "Дата окончания гормоноиммунотерапии", SK},
    {2, 136, "Дата окончания гормоноиммунотерапии", F8},
    {2, 111, "Год окончания гормоноиммунотерапии", Tr},
    {2, 112, "Квартал окончания гормоноиммунотерапии", Tr},
    {2, 113, "Месяц окончания гормоноиммунотерапии", Tr},
    {1, 114, "Вид гормоноиммунотерапии", Tr},
    {1, 115, "Условия проведения гормоноиммунотерапии", Tr},
    {1, 152, "Место проведения гормоноиммунотерапии", Tr},
    {0, 137, "Сроки лечения", S},
    {1, 138, "Кол-во дней между датой установления диагноза и операцией", Tr},
    {1, 139, "Кол-во дней между датой установления диагноза и датой начала спец. лечения", Tr},
    {1, 148, "Кол-во дней между датой установления диагноза и датой появления метастазов", Tr},
};

bool Offered(const TTreeRow &row, quint8 qtType, bool isPatientsId)
{
    if ((row.Flags & nfFieldList) && qtType != ZOLAP_QT_FieldList)
        return false;
    if ((row.Flags & nfTable) && qtType != ZOLAP_QT_Table)
        return false;
    return isPatientsId || !(row.Flags & nfIdRights);
}

TZItemDataInfo_OLAP *InfoOf(const TTreeRow &row)
{
    TZRateEnumSet only;
    TZRateEnumSet belongs;
    if (row.Flags & nfTreatment)
        only.Include(rtPatientCount).Include(rtPatientCount_DsCount);
    if (row.Flags & nfSurvival) {
        only.Include(rtVPK);
        belongs.Include(rtVPK);
    }
    return new TZItemDataInfo_OLAP(only, belongs);
}

} // namespace

void TZFSParams::Clear()
{
    *this = TZFSParams();
}

void TZFSParams::Load(TZCheckedVocTree *AZVoc, TZVocNode **APTreeNode, TZVocNode **APAddTreeNode, TZLocAdd AZLocAdd)
{
    ZVoc = AZVoc;
    PTreeNode = APTreeNode;
    PAddTreeNode = APAddTreeNode;
    ZLocAdd = AZLocAdd;
}

TZVocNode *ZFS_AddNode(const TZFSParams &AParams, quint16 ACD, const QString &AText, bool AMI,
                       TZItemDataInfo_OLAP *AInfo)
{
    TZVocNode *current = AParams.PTreeNode ? *AParams.PTreeNode : nullptr;
    TZVocNode *parent = nullptr;
    switch (AParams.ZLocAdd) {
    case laNone:
        delete AInfo;
        return nullptr;
    case laNext:
        parent = current ? current->Parent() : nullptr;
        break;
    case laChild:
    case laChild_No_Change_Sel:
        parent = current;
        break;
    }
    TZVocNode *node = AParams.ZVoc->AddItem(parent, ACD, AnsiFromUnicode(AText), QByteArray(), AMI);
    node->Data()->SetInfo(AInfo);
    if (AParams.PAddTreeNode)
        *AParams.PAddTreeNode = node;
    if (AParams.PTreeNode && AParams.ZLocAdd != laChild_No_Change_Sel)
        *AParams.PTreeNode = node;
    return node;
}

const TZItemDataInfo_OLAP *ZOLAP_NodeInfo(const TZVocNode *ANode)
{
    return ANode ? dynamic_cast<const TZItemDataInfo_OLAP *>(ANode->Data()->Info()) : nullptr;
}

bool ZOLAP_NodeAllowsRate(const TZVocNode *ANode, TZOLAP_RateTp ARateTp)
{
    const TZItemDataInfo_OLAP *info = ZOLAP_NodeInfo(ANode);
    return !info || info->OnlyRateEnumSet().IsEmpty() || info->OnlyRateEnumSet().Contains(ARateTp);
}

void Load_OLAP_FieldTree(TZCheckedVocTree &AZVoc, quint8 AQT_Type, bool AIsPatientsId)
{
    AZVoc.BeginUpdate();
    AZVoc.Clear();
    AZVoc.ZTag = AQT_Type;
    TZVocNode *current = nullptr;
    TZVocNode *added = nullptr;
    const TZVocNode *keepSection = nullptr;
    TZFSParams params;
    for (const TTreeRow &row : Rows) {
        if (!Offered(row, AQT_Type, AIsPatientsId))
            continue;
        // Back up to the row's level: the row follows its parent's last child.
        int depth = current ? current->Level() : 0;
        while (current && depth > row.Depth) {
            current = current->Parent();
            --depth;
        }
        TZLocAdd loc = laNext;
        if (current && row.Depth == depth + 1)
            loc = current == keepSection ? laChild_No_Change_Sel : laChild;
        params.Load(&AZVoc, &current, &added, loc);
        ZFS_AddNode(params, row.CD, QString::fromUtf8(row.Text), !(row.Flags & nfSection), InfoOf(row));
        if (row.Flags & nfKeepSel)
            keepSection = added;
    }
    AZVoc.EndUpdate();
    Prepare_OLAP_ChosenTree(AZVoc);
}

void Prepare_OLAP_ChosenTree(TZCheckedVocTree &AZVoc)
{
    AZVoc.SetZTypeVisibleId(tvNone);
    AZVoc.MakeQuickItems();
    AZVoc.SetZVocMode(vmChoice);
}
