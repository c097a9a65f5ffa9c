/*
 * Holds the built-in item lists as constant tables of code, text and optional identifier, and
 * builds the result-kind dictionary once by numbering a fixed list of kinds. ZSuppListRecords
 * turns either source into vocabulary records. ZSuppSVoc makes a small vocabulary of a list on its
 * first request and keeps it. ZResBasicText turns a stored result value into display text through
 * the vocabulary of its value type. The result-kind list is the only list taken from the
 * dictionary rather than from a table.
 */
#include "patient_card/ZSuppSVoc.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocItemData.h"
#include <array>
#include <memory>

namespace {

struct TItem
{
    quint16 CD;
    const char *Text;
    // A null identifier becomes a null string in the record.
    const char *Id; // null for an item without an identifier
};

using TItems = std::initializer_list<TItem>;

// Shared by slChemLine and slHormLine; the item with code 0 comes last, so the list's order is not
// code order.
const TItems LineItems{{1, "1-ая линия", nullptr}, {2, "2-ая линия", nullptr}, {3, "3-ая линия", nullptr},
                       {4, "4-ая линия", nullptr}, {5, "5-ая линия", nullptr}, {6, "6-ая и более линия", nullptr},
                       {0, "неизвестно", "0"}};

TItems ItemsOf(TZSuppList AList)
{
    // Each table is static, so its array lives for the program and the initializer_list returned
    // below still refers to it.
    static const TItems TestTp{{0, "неизвестно", "0"}};
    static const TItems TestMat{
        {0, "неизвестно", "0"}, {1, "биопсийный", "1"}, {2, "операционный", "2"}, {3, "кровь", "3"}};
    static const TItems TestObj{{0, "неизвестно", "0"},
                                {1, "основная опухоль", "1"},
                                {2, "прогрессирование (рецидив)", "2"},
                                {3, "прогрессирование (метастаз)", "3"}};
    static const TItems TestRes{{0, "неизвестно", "0"},
                                {1, "triple negative", "1"},
                                {2, "гормонопозитивный, HER2-, БДУ", "2"},
                                {3, "люминальный А", "3"},
                                {4, "люминальный В, HER2-", "4"},
                                {5, "гормонопозитивный, HER2+", "5"},
                                {6, "гормоноотрицательный, HER2+", "6"},
                                {7, "другой", "7"}};
    static const TItems RECIST{{0, "неизвестно", "0"},
                               {1, "полный ответ", "1"},
                               {2, "частичный ответ", "2"},
                               {3, "стабилизация заболевания", "3"},
                               {4, "прогрессирование заболевания", "4"}};
    static const TItems Mut{{0, "нет", "0"}, {1, "есть", "1"}};
    // Score items carry no identifiers, only codes 0 to 9 with the digit as text.
    static const TItems Score{{0, "0", nullptr}, {1, "1", nullptr}, {2, "2", nullptr}, {3, "3", nullptr},
                              {4, "4", nullptr}, {5, "5", nullptr}, {6, "6", nullptr}, {7, "7", nullptr},
                              {8, "8", nullptr}, {9, "9", nullptr}};
    static const TItems Scale{{0, "-", nullptr}, {1, "+", nullptr}, {2, "++", nullptr}, {3, "+++", nullptr}};
    static const TItems RCB{{0, "RCB-0", "0"}, {1, "RCB-I", "1"}, {2, "RCB-II", "2"}, {3, "RCB-III", "3"}};
    // Here the identifier is the code plus one: code 0 has identifier "1" and code 3 has "4". MP
    // is built the same way, while RCB keeps the identifier equal to the code.
    static const TItems LAV{
        {0, "I степень", "1"}, {1, "II степень", "2"}, {2, "III степень", "3"}, {3, "IV степень", "4"}};
    static const TItems MP{{0, "I (слабый)", "1"},
                           {1, "II (умеренный)", "2"},
                           {2, "III (выраженный)", "3"},
                           {3, "IV (резко выраженный, полный)", "4"}};
    static const TItems Sign{{0, "- (отрицательный)", nullptr}, {1, "+ (положительный)", nullptr}};
    static const TItems GenTp{
        {0, "нет мутации", "0"}, {1, "тип мутации 01", "1"}, {2, "тип мутации 02", "2"}, {3, "тип мутации 03", "3"}};
    static const TItems G{
        {0, "GX", nullptr}, {1, "G1", nullptr}, {2, "G2", nullptr}, {3, "G3", nullptr}, {4, "G4", nullptr}};
    static const TItems L{{0, "LX", nullptr}, {1, "L0", nullptr}, {2, "L1", nullptr}};
    static const TItems V{{0, "VX", nullptr}, {1, "V0", nullptr}, {2, "V1", nullptr}, {3, "V2", nullptr}};
    static const TItems Pn{{0, "PnX", nullptr}, {1, "Pn0", nullptr}, {2, "Pn1", nullptr}};
    static const TItems R{{0, "RX", nullptr}, {1, "R0", nullptr}, {2, "R1", nullptr}, {3, "R2", nullptr}};
    // slResKind has no table and falls through to the empty list; ZSuppListRecords takes it from
    // the dictionary before it gets here. A value outside the enum also gives the empty list.
    switch (AList) {
    case slTestTp:
        return TestTp;
    case slTestMat:
        return TestMat;
    case slTestObj:
        return TestObj;
    case slTestRes:
        return TestRes;
    case slRECIST:
        return RECIST;
    case slMut:
        return Mut;
    case slScore:
        return Score;
    case slScale:
        return Scale;
    case slScaleRCB:
        return RCB;
    case slScaleLAV:
        return LAV;
    case slScaleMP:
        return MP;
    case slResSign:
        return Sign;
    case slResGenTp:
        return GenTp;
    case slTNM_G:
        return G;
    case slTNM_L:
        return L;
    case slTNM_V:
        return V;
    case slTNM_Pn:
        return Pn;
    case slTNM_R:
        return R;
    case slChemLine:
    case slHormLine:
        return LineItems;
    case slResKind:
        break;
    }
    return {};
}

TZDict_ResKind MakeDict()
{
    TZDict_ResKind dict;
    static const char *const Mutations[] = {"ALK",  "BRAF", "BRCA1", "BRCA2",  "CHEK2", "EGFR", "ERBB2 (HER2-neu)",
                                            "HRAS", "HRD",  "IDH1",  "IDH2",   "KIT",   "KRAS", "MGMT",
                                            "MSI",  "MYCN", "NRAS",  "PDGFRA", "PD-L1", "PTEN", "RET",
                                            "ROS",  "SMO",  "TSC1"};
    // Keys run on across both loops: the 24 mutations get 1 to 24 and the 16 other kinds get 25 to
    // 40. A kind's key therefore follows from its place, and inserting a name shifts the keys of
    // every kind after it.
    quint16 cd = 1;
    // Every mutation is given the list value type.
    for (const char *name : Mutations)
        dict.ZAdd(cd++, rkpMut, QString::fromUtf8(name), rktList);
    const struct
    {
        TZResKindPart Part;
        TZResKindTp Tp;
        const char *Name;
    } others[] = {{rkpIGX, rktPercent, "Ki-67"},
                  {rkpIGX, rktScale, "HER2-neu ИГХ"},
                  {rkpIGX, rktScale, "HER2-neu ISH (FISH/CISH/…)"},
                  {rkpIGX, rktScale, "PD-L1"},
                  {rkpIGX, rktScale, "PTEN"},
                  {rkpIGX, rktScale, "Серотонин"},
                  {rkpIGX, rktScale, "Хромогранин А"},
                  {rkpRec, rktScale, "Рецепторы андрогена, наличие"},
                  {rkpRec, rktScore, "Рецепторы андрогенов"},
                  {rkpRec, rktScore, "Рецепторы фолата (FR-alfa)"},
                  {rkpRec, rktScore, "Рецепторы прогестерона"},
                  {rkpRec, rktScore, "Рецепторы эстрогена"},
                  {rkpRec, rktScale, "Слайс-варианты рецептора андрогенов"},
                  {rkpRep, rktScale_RCB, "Ответ опухоли по шкале RCB"},
                  {rkpRep, rktScale_LAV, "Ответ опухоли по шкале Лавниковой"},
                  {rkpRep, rktScale_MP, "Ответ опухоли по шкале Миллер-Пейн"}};
    for (const auto &kind : others)
        dict.ZAdd(cd++, kind.Part, QString::fromUtf8(kind.Name), kind.Tp);
    return dict;
}

} // namespace

TZRecResKind TZRecResKind::Create(quint16 ACD, TZResKindPart APart, const QString &AName, const QString &AId,
                                  TZResKindTp ATp)
{
    return TZRecResKind{ACD, APart, AName, AId, ATp};
}

TZDict_ResKind::TZDict_ResKind()
{
    // Reserved ahead; the dictionary built here holds 40 kinds.
    FItems.reserve(100);
}

void TZDict_ResKind::ZAdd(quint16 ACD, TZResKindPart APart, const QString &AName, TZResKindTp ATp)
{
    // The identifier is the key padded to two digits: key 7 gives "07" and key 25 gives "25",
    // while a key of 100 or more would give three digits.
    FItems.append(TZRecResKind::Create(ACD, APart, AName, QStringLiteral("%1").arg(ACD, 2, 10, QLatin1Char('0')), ATp));
}

const TZRecResKind *TZDict_ResKind::Find(qint32 ACD) const
{
    // Searches linearly. The pointer returned points into FItems and stays valid while the list is
    // not changed, which for the static dictionary means the program's life.
    for (const TZRecResKind &kind : FItems)
        if (kind.CD == ACD)
            return &kind;
    return nullptr;
}

const TZDict_ResKind &ZDict_ResKind()
{
    // Built on the first call and never changed after.
    static const TZDict_ResKind dict = MakeDict();
    return dict;
}

QList<TZVocItemDataAsRec> ZSuppListRecords(TZSuppList AList)
{
    QList<TZVocItemDataAsRec> records;
    auto add = [&records](quint16 ACD, const QString &AText, const QString &AId) {
        TZVocItemDataAsRec rec;
        rec.Load(ACD, AText, AId);
        records.append(rec);
    };
    if (AList == slResKind) {
        for (const TZRecResKind &kind : ZDict_ResKind().Items())
            add(kind.CD, kind.Name, kind.Id);
        return records;
    }
    for (const TItem &item : ItemsOf(AList))
        add(item.CD, QString::fromUtf8(item.Text), item.Id ? QString::fromUtf8(item.Id) : QString());
    return records;
}

const TZSVoc *ZSuppSVoc(TZSuppList AList)
{
    // One slot per list value, indexed by the value itself; slot 0 is never used because the lists
    // start at 1.
    static std::array<std::unique_ptr<TZSVoc>, slCount + 1> lists;
    // A value before slTestTp or after slCount gets null rather than an index outside the array.
    if (AList < slTestTp || AList > slCount)
        return nullptr;
    std::unique_ptr<TZSVoc> &list = lists[size_t(AList)];
    if (!list) {
        // Made only on the first request for this list; later calls return the same vocabulary.
        list = std::make_unique<TZSVoc>(false, siSpace, false, zstNone, false);
        list->LoadFromArrOfVocItemDataAsRec(ZSuppListRecords(AList));
        list->LoadItems(tvNone);
    }
    return list.get();
}

const TZSVoc *ZSuppSVocOfTp(qint32 ATp)
{
    // rktPercent has no list because its value is shown as a number; rktNone and unknown types
    // also give null.
    switch (ATp) {
    case rktList:
        return ZSuppSVoc(slMut);
    case rktScore:
        return ZSuppSVoc(slScore);
    case rktScale:
        return ZSuppSVoc(slScale);
    case rktScale_RCB:
        return ZSuppSVoc(slScaleRCB);
    case rktScale_LAV:
        return ZSuppSVoc(slScaleLAV);
    case rktScale_MP:
        return ZSuppSVoc(slScaleMP);
    default:
        return nullptr;
    }
}

QString ZResBasicText(qint32 ATp, qint32 AValue)
{
    // -1 gives empty text for every type, before the type is looked at.
    if (AValue == -1)
        return QString();
    // A percentage prints the value itself: 45 gives "45%".
    if (ATp == rktPercent)
        return QString::number(AValue) + QLatin1Char('%');
    const TZSVoc *list = ZSuppSVocOfTp(ATp);
    const QString text = list ? list->GetItemCaption_(AValue) : QString();
    // A score's caption, such as "7" for code 7, gets "б" appended to give "7б"; an empty caption
    // stays empty without the suffix.
    if (ATp == rktScore && !text.isEmpty())
        return text + QStringLiteral("б");
    return text;
}
