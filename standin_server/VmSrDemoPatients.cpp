#include "standin_server/VmSrDemoPatients.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrVocIndex.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform.
class TDemoRandom
{
public:
    explicit TDemoRandom(quint64 seed) : FState(seed) {}
    quint64 Next()
    {
        quint64 z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= value < bound
    int Below(int bound) { return int(Next() % quint64(bound)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T, size_t N>
    const T &Pick(const T (&items)[N])
    {
        return items[Below(int(N))];
    }

private:
    quint64 FState;
};

constexpr qint32 NullSDate = -32767;
constexpr qint16 SexMale = 1;
constexpr qint16 SexFemale = 2;
constexpr qint16 DemoUser = 1;

qint16 SDateOf(const QDate &date)
{
    return qint16(date.toJulianDay() - QDate(1960, 4, 15).toJulianDay());
}

QString Digits(TDemoRandom &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + random.Below(10));
    return text;
}

// Family names as (male form, female form).
const std::pair<const char *, const char *> Families[] = {
    {"ИВАНОВ", "ИВАНОВА"},     {"СМИРНОВ", "СМИРНОВА"}, {"КУЗНЕЦОВ", "КУЗНЕЦОВА"}, {"ПОПОВ", "ПОПОВА"},
    {"ВАСИЛЬЕВ", "ВАСИЛЬЕВА"}, {"ПЕТРОВ", "ПЕТРОВА"},   {"СОКОЛОВ", "СОКОЛОВА"},   {"МИХАЙЛОВ", "МИХАЙЛОВА"},
    {"НОВИКОВ", "НОВИКОВА"},   {"ФЕДОРОВ", "ФЕДОРОВА"}, {"МОРОЗОВ", "МОРОЗОВА"},   {"ВОЛКОВ", "ВОЛКОВА"},
    {"АЛЕКСЕЕВ", "АЛЕКСЕЕВА"}, {"ЛЕБЕДЕВ", "ЛЕБЕДЕВА"}, {"СЕМЕНОВ", "СЕМЕНОВА"},   {"ЕГОРОВ", "ЕГОРОВА"},
    {"ПАВЛОВ", "ПАВЛОВА"},     {"КОЗЛОВ", "КОЗЛОВА"},   {"СТЕПАНОВ", "СТЕПАНОВА"}, {"НИКОЛАЕВ", "НИКОЛАЕВА"},
    {"ОРЛОВ", "ОРЛОВА"},       {"АНДРЕЕВ", "АНДРЕЕВА"}, {"МАКАРОВ", "МАКАРОВА"},   {"ЗАХАРОВ", "ЗАХАРОВА"},
    {"БЕЛОВ", "БЕЛОВА"},       {"КОМАРОВ", "КОМАРОВА"}, {"ГРОМОВ", "ГРОМОВА"},     {"ТИТОВ", "ТИТОВА"},
};
const char *const MaleNames[] = {"АЛЕКСАНДР", "СЕРГЕЙ", "ВЛАДИМИР", "НИКОЛАЙ",  "АНДРЕЙ",   "ВИКТОР", "ЮРИЙ",
                                 "МИХАИЛ",    "ИГОРЬ",  "ПАВЕЛ",    "ГЕННАДИЙ", "АНАТОЛИЙ", "ПЕТР",   "ВАСИЛИЙ"};
const char *const FemaleNames[] = {"ЕЛЕНА", "ТАТЬЯНА",   "ОЛЬГА",    "НАТАЛЬЯ", "ГАЛИНА", "ЛЮДМИЛА", "ИРИНА",
                                   "НИНА",  "ВАЛЕНТИНА", "СВЕТЛАНА", "МАРИЯ",   "ЛЮБОВЬ", "АННА",    "ЗОЯ"};
// Patronymics as (male form, female form).
const std::pair<const char *, const char *> Patronymics[] = {
    {"ИВАНОВИЧ", "ИВАНОВНА"},           {"ПЕТРОВИЧ", "ПЕТРОВНА"},     {"СЕРГЕЕВИЧ", "СЕРГЕЕВНА"},
    {"АЛЕКСАНДРОВИЧ", "АЛЕКСАНДРОВНА"}, {"НИКОЛАЕВИЧ", "НИКОЛАЕВНА"}, {"ВЛАДИМИРОВИЧ", "ВЛАДИМИРОВНА"},
    {"МИХАЙЛОВИЧ", "МИХАЙЛОВНА"},       {"ВИКТОРОВИЧ", "ВИКТОРОВНА"}, {"ЮРЬЕВИЧ", "ЮРЬЕВНА"},
    {"АНДРЕЕВИЧ", "АНДРЕЕВНА"},         {"ВАСИЛЬЕВИЧ", "ВАСИЛЬЕВНА"}, {"ПАВЛОВИЧ", "ПАВЛОВНА"},
};

// Tumour sites with their four-character topography codes, the sex they
// occur in (0 both), their relative frequency among men and women, the
// mean age at diagnosis, the usual morphologies (ICD-O, the first the most
// common), the shares of stages I-IV (none for systemic diseases), the
// yearly death hazard relative to the other sites, the usual operation,
// whether the organ is paired and which treatments are usual.
struct TDemoSite
{
    const char *Subsites[4];
    qint16 Sex;
    int Male;
    int Female;
    int MeanAge;
    const char *Morphs[3];
    int Stages[4];
    double Hazard;
    const char *Operation;
    bool Paired;
    bool Hormonal;
    int Radiation; // per cent of the tumours treated by radiation
    int Chemo;     // per cent of the tumours given drugs
};
constexpr qint16 Both = 0;
const TDemoSite Sites[] = {
    {{"C34.1", "C34.3", "C34.0", "C34.9"},
     Both,
     170,
     40,
     65,
     {"8070/3", "8140/3", "8041/3"},
     {20, 15, 30, 35},
     2.0,
     "31",
     true,
     false,
     35,
     55},
    {{"C61", nullptr},
     SexMale,
     150,
     0,
     70,
     {"8140/3", "8140/3", "8000/3"},
     {30, 35, 20, 15},
     0.4,
     "61",
     false,
     true,
     40,
     10},
    {{"C44.3", "C44.5", "C44.6", "C44.7"},
     Both,
     110,
     140,
     70,
     {"8090/3", "8070/3", "8090/3"},
     {85, 12, 2, 1},
     0.05,
     "91",
     false,
     false,
     15,
     2},
    {{"C16.0", "C16.2", "C16.3", "C16.9"},
     Both,
     70,
     45,
     66,
     {"8140/3", "8490/3", "8140/3"},
     {20, 15, 25, 40},
     1.6,
     "13",
     false,
     false,
     5,
     50},
    {{"C18.0", "C18.2", "C18.7", "C18.9"},
     Both,
     60,
     70,
     68,
     {"8140/3", "8480/3", "8140/3"},
     {15, 30, 30, 25},
     0.9,
     "21",
     false,
     false,
     5,
     50},
    {{"C20", nullptr},
     Both,
     50,
     45,
     66,
     {"8140/3", "8480/3", "8140/3"},
     {15, 30, 35, 20},
     0.9,
     "25",
     false,
     false,
     55,
     50},
    {{"C64", nullptr},
     Both,
     50,
     30,
     62,
     {"8312/3", "8312/3", "8260/3"},
     {45, 15, 20, 20},
     0.6,
     "62",
     true,
     false,
     3,
     20},
    {{"C67.0", "C67.2", "C67.4", "C67.9"},
     Both,
     50,
     15,
     70,
     {"8120/3", "8120/3", "8070/3"},
     {55, 20, 15, 10},
     0.6,
     "64",
     false,
     false,
     10,
     30},
    {{"C25.0", "C25.1", "C25.9", nullptr},
     Both,
     35,
     30,
     67,
     {"8140/3", "8500/3", "8140/3"},
     {5, 15, 25, 55},
     3.5,
     "73",
     false,
     false,
     10,
     55},
    {{"C15.4", "C15.5", "C15.9", nullptr},
     Both,
     20,
     5,
     66,
     {"8070/3", "8140/3", "8070/3"},
     {10, 20, 35, 35},
     2.2,
     "11",
     false,
     false,
     50,
     45},
    {{"C32.0", "C32.1", "C32.9", nullptr},
     Both,
     20,
     2,
     62,
     {"8070/3", "8070/3", "8071/3"},
     {25, 25, 30, 20},
     0.9,
     "35",
     false,
     false,
     70,
     30},
    {{"C22.0", "C22.9", nullptr},
     Both,
     15,
     10,
     65,
     {"8170/3", "8160/3", "8170/3"},
     {10, 15, 30, 45},
     3.0,
     "72",
     false,
     false,
     5,
     45},
    {{"C43.5", "C43.6", "C43.7", "C43.3"},
     Both,
     15,
     20,
     60,
     {"8720/3", "8721/3", "8743/3"},
     {45, 25, 15, 15},
     0.6,
     "92",
     false,
     false,
     5,
     25},
    {{"C73", nullptr},
     Both,
     5,
     30,
     50,
     {"8260/3", "8340/3", "8330/3"},
     {65, 15, 15, 5},
     0.15,
     "81",
     false,
     false,
     40,
     2},
    {{"C71.1", "C71.2", "C71.9", nullptr},
     Both,
     15,
     12,
     55,
     {"9440/3", "9400/3", "9440/3"},
     {0, 0, 0, 0},
     2.5,
     "105",
     false,
     false,
     70,
     60},
    {{"C91.1", nullptr},
     Both,
     15,
     12,
     68,
     {"9823/3", "9823/3", "9823/3"},
     {0, 0, 0, 0},
     0.5,
     nullptr,
     false,
     false,
     0,
     100},
    {{"C92.0", nullptr},
     Both,
     10,
     8,
     62,
     {"9861/3", "9861/3", "9861/3"},
     {0, 0, 0, 0},
     2.5,
     nullptr,
     false,
     false,
     0,
     100},
    {{"C83.3", nullptr},
     Both,
     10,
     10,
     60,
     {"9680/3", "9680/3", "9680/3"},
     {25, 25, 25, 25},
     0.7,
     nullptr,
     false,
     false,
     30,
     100},
    {{"C81.9", nullptr},
     Both,
     5,
     5,
     35,
     {"9650/3", "9652/3", "9663/3"},
     {25, 35, 25, 15},
     0.3,
     nullptr,
     false,
     false,
     50,
     100},
    {{"C50.4", "C50.2", "C50.8", "C50.9"},
     SexFemale,
     0,
     210,
     60,
     {"8500/3", "8520/3", "8480/3"},
     {30, 40, 20, 10},
     0.5,
     "42",
     true,
     true,
     60,
     60},
    {{"C54.1", "C54.9", nullptr},
     SexFemale,
     0,
     80,
     63,
     {"8380/3", "8380/3", "8441/3"},
     {70, 10, 12, 8},
     0.4,
     "51",
     false,
     true,
     40,
     15},
    {{"C53.9", "C53.0", "C53.1", nullptr},
     SexFemale,
     0,
     50,
     50,
     {"8070/3", "8070/3", "8140/3"},
     {35, 30, 25, 10},
     0.7,
     "52",
     false,
     false,
     75,
     45},
    {{"C56", nullptr},
     SexFemale,
     0,
     45,
     59,
     {"8441/3", "8441/3", "8380/3"},
     {25, 10, 45, 20},
     1.0,
     "55",
     true,
     false,
     2,
     90},
};
// In-situ carcinomas, where the topography vocabulary has them, with the
// sex they occur in, their usual morphology and operation.
struct TDemoInSituSite
{
    const char *Top;
    qint16 Sex;
    const char *Morph;
    const char *Operation;
};
const TDemoInSituSite InSituSites[] = {
    {"D05.1", SexFemale, "8500/2", "43"}, {"D06.9", SexFemale, "8070/2", "54"}, {"D04.3", Both, "8070/2", "91"}};

const char *const ChemDrugs[] = {"Доксорубицин", "Винкристин", "Паклитаксел", "Оксалиплатин",  "Цисплатин",
                                 "Карбоплатин",  "Фторурацил", "Капецитабин", "Циклофосфамид", "Гемцитабин"};
const char *const HormDrugs[] = {"Тамоксифен", "Летрозол", "Анастрозол", "Бикалутамид", "Гозерелин"};
// Causes of death other than the tumour (blocks of the other classes),
// where the vocabulary has them.
const char *const OtherCauses[] = {"I20-I25", "I30-I52", "I60-I69", "J40-J47", "J09-J18", "E10-E14"};

// Settlements of the seed's reference (code, name) and their streets.
const std::pair<qint16, const char *> Settlements[] = {{1, "г. Велмора"}, {2, "пос. Лесной"}, {3, "с. Заречное"}};
const char *const Streets[] = {"ул. Лесная",    "ул. Садовая", "ул. Мира",      "ул. Школьная",
                               "ул. Советская", "ул. Речная",  "пер. Почтовый", "ул. Молодежная"};

// Codes of the small vocabularies as the program reads them.
namespace svoc {
constexpr qint16 None = -1;
constexpr qint16 TNM_T[] = {1, 2, 3, 4}; // T1..T4
constexpr qint16 TNM_N[] = {0, 1, 2};    // N0..N2
constexpr qint16 TNM_M0 = 0, TNM_M1 = 1, TNM_Tis = 5, TNM_X = 6, TNM_NX = 4, TNM_MX = 2;
constexpr qint16 Stages[] = {1, 5, 9, 13}; // I, II, III, IV
constexpr qint16 StageInSitu = 17, StageNotApplicable = 18;
constexpr qint16 GroupII = 3, GroupIII = 4, GroupIV = 5; // clinical groups Ia, Ib, II, III, IV
constexpr qint16 RadicalComplete = 1, RadicalIncomplete = 2, Palliative = 3;
constexpr qint16 Histology = 1, Cytology = 2, Instrumental = 4, ClinicalOnly = 5;
constexpr qint16 Single = 1, Metachronous = 3;
constexpr qint16 Unpaired = 0;
constexpr qint16 NoDisablement = 1;
constexpr qint16 NoRadioModifier = 0;
constexpr qint16 Performed = 1, NotPerformed = 2;
constexpr qint16 Ambulatory = 1, InHospital = 2;
// Treatment in hospital, bits of the items' codes: surgery, radiation, chemotherapy.
constexpr int HospSurgery = 2, HospRadiation = 7, HospChemo = 8;
} // namespace svoc

// The codes the demo draws from the registry's own vocabularies and
// references.
struct TDemoCodes
{
    struct TSite
    {
        const TDemoSite *Site;
        QList<qint16> Tops;
        QList<qint16> Morphs;
        qint16 Operation;
    };
    QList<TSite> Sites;
    struct TInSitu
    {
        qint16 Top;
        qint16 Sex;
        qint16 Morph;
        qint16 Operation;
    };
    QList<TInSitu> InSitu;
    qint16 Unverified = 0; // "malignant neoplasm" without a confirmed type
    // The topographies of the sites whose diagnoses are monitored at observations.
    QSet<qint16> Monitored;
    QList<qint16> Chem, Horm, AnySiteOperations, Complications, OtherCauses, Ethnic;
    // Social groups that fit an age: children, pupils, working age, pension
    // age (pensioners more often than those still at work).
    QList<qint16> ProfChildren, ProfPupils, ProfWorking, ProfRetired;

    const QList<qint16> &ProfOfAge(int age) const
    {
        return age < 7 ? ProfChildren : age < 18 ? ProfPupils : age < 60 ? ProfWorking : ProfRetired;
    }
};

// A normally distributed whole number, by the sum of twelve uniform draws.
int Normal(TDemoRandom &r, int mean, int sd)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += r.Below(1000);
    return mean + (sum - 6000) * sd / 1000;
}

template <class T>
T PickOf(TDemoRandom &r, const QList<T> &items, T fallback)
{
    return items.isEmpty() ? fallback : items[r.Below(int(items.size()))];
}

// An index drawn by weights; -1 when they are all 0.
int Weighted(TDemoRandom &r, std::initializer_list<int> weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    if (total <= 0)
        return -1;
    int pick = r.Below(total);
    int i = 0;
    for (int w : weights) {
        if (pick < w)
            return i;
        pick -= w;
        ++i;
    }
    return -1;
}

// The treatment bits of a hospital stay for the tumour's treatments.
int HospTreatment(int treat)
{
    int bits = 0;
    if (treat & 1)
        bits |= 1 << svoc::HospSurgery;
    if (treat & 2)
        bits |= 1 << svoc::HospRadiation;
    if (treat & 4)
        bits |= 1 << svoc::HospChemo;
    return bits;
}

// The drug codes of the drug vocabulary and the supplementary drugs whose
// names are listed.
QList<qint16> DrugCodes(TVmSrDatabase &db, const TVmSrVocIndex &voc, const char *const *names, int count)
{
    QList<qint16> codes;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = AnsiFromUnicode(QString::fromUtf8(names[i]));
        if (const qint32 code = voc.CodeOfText(ZVmSrVoc::Prep, name, -1); code >= 0)
            codes << qint16(code);
        TVmSrQuery user(db.Handle(), QStringLiteral("SELECT CD FROM USERPREP WHERE Name = ?"));
        user.Bind(1, QString::fromUtf8(names[i]));
        if (user.Step())
            codes << qint16(user.Value(0).toInt());
    }
    return codes;
}

// A topography code where the vocabulary has none: category times 100 and
// the subcategory (C61 6100, C16.0 1600).
qint16 TopographyOfId(const QByteArray &id)
{
    const QList<QByteArray> parts = id.mid(1).split('.');
    return qint16(parts[0].toInt() * 100 + (parts.size() > 1 ? parts[1].toInt() : 0));
}

TDemoCodes LoadCodes(TVmSrDatabase &db)
{
    const TVmSrVocIndex voc(db);
    TDemoCodes codes;
    const qint32 unverified = voc.CodeOf(ZVmSrVoc::Morph, "8000/3", 8000);
    codes.Unverified = qint16(unverified);
    for (const TDemoSite &site : Sites) {
        TDemoCodes::TSite s{&site, {}, {}, 0};
        for (const char *sub : site.Subsites)
            if (sub)
                s.Tops << qint16(voc.CodeOf(ZVmSrVoc::Sick, sub, TopographyOfId(sub)));
        for (const char *morph : site.Morphs)
            s.Morphs << qint16(voc.CodeOf(ZVmSrVoc::Morph, morph, unverified));
        s.Operation = qint16(site.Operation ? voc.CodeOf(ZVmSrVoc::Oper, site.Operation, 0) : 0);
        codes.Sites << s;
        for (const qint16 top : std::as_const(s.Tops))
            if (voc.IsMonitored(top))
                codes.Monitored << top;
    }
    for (const TDemoInSituSite &site : InSituSites)
        if (const qint32 code = voc.CodeOf(ZVmSrVoc::Sick, site.Top, -1); code >= 0) {
            codes.InSitu << TDemoCodes::TInSitu{qint16(code), site.Sex,
                                                qint16(voc.CodeOf(ZVmSrVoc::Morph, site.Morph, unverified)),
                                                qint16(voc.CodeOf(ZVmSrVoc::Oper, site.Operation, 0))};
            if (voc.IsMonitored(code))
                codes.Monitored << qint16(code);
        }
    for (const char *id : OtherCauses)
        if (const qint32 code = voc.CodeOf(ZVmSrVoc::Sick, id, -1); code >= 0)
            codes.OtherCauses << qint16(code);
    codes.Chem = DrugCodes(db, voc, ChemDrugs, int(std::size(ChemDrugs)));
    codes.Horm = DrugCodes(db, voc, HormDrugs, int(std::size(HormDrugs)));
    // A tumour whose site has no operation of its own (a lymphoma) has one
    // that goes with any site: a lymph node removal or a palliative one.
    for (const char *id : {"101", "104"})
        if (const qint32 code = voc.CodeOf(ZVmSrVoc::Oper, id, 0); code > 0)
            codes.AnySiteOperations << qint16(code);
    codes.Complications = voc.LeafCodes(ZVmSrVoc::Comp);
    const auto prof = [&](std::initializer_list<const char *> names) {
        QList<qint16> found;
        for (const char *name : names)
            if (const qint32 code = voc.CodeOfText(ZVmSrVoc::Prof, AnsiFromUnicode(QString::fromUtf8(name)), -1);
                code >= 0)
                found << qint16(code);
        return found;
    };
    codes.ProfChildren = prof({"Дети дошкольного возраста"});
    codes.ProfPupils = prof({"Учащиеся"});
    codes.ProfWorking = prof({"Рабочие", "Служащие", "Работники сельского хозяйства", "Предприниматели",
                              "Военнослужащие", "Неработающие", "Прочие"});
    codes.ProfRetired = prof({"Пенсионеры", "Пенсионеры", "Пенсионеры", "Рабочие", "Служащие"});
    codes.Ethnic = voc.LeafCodes(ZVmSrVoc::Ethnic);
    if (codes.Chem.isEmpty())
        codes.Chem = voc.LeafCodes(ZVmSrVoc::Prep);
    if (codes.Horm.isEmpty())
        codes.Horm = codes.Chem;
    return codes;
}

// A row to insert: column names with their values.
using TRow = QList<std::pair<const char *, QVariant>>;

// A tumour as drawn: what the treatment, the follow-up and the death depend
// on, and its Ds row, written once the patient's count of tumours is known.
struct TDemoTumour
{
    qint16 DsCD = 0;
    QDate Day;
    qint16 Top = 0;
    int Stage = 0; // 0 in situ or not staged, 1..4
    bool Staged = true;
    double Hazard = 0; // deaths per year
    int Treat = 0;     // 1 surgery, 2 radiation, 4 drugs
    qint16 Primary = svoc::None;
    QDate LastDay; // of its treatment and examinations
    TRow Row;
};

// A name and a birth date given to a later patient too, for the duplicate check.
struct TDemoPerson
{
    bool Male = false;
    QString Family, Name, Patronymic;
    QDate Birth;
};

class TDemoWriter
{
public:
    TDemoWriter(TVmSrDatabase &db, quint64 seed) : FDb(db), FRandom(seed) {}

    void Prepare()
    {
        TVmSrQuery sys(FDb.Handle(), QStringLiteral("SELECT DBCD, RegionCD FROM SYSINFO"));
        if (sys.Step()) {
            FDBCD = sys.Value(0).toInt();
            FRegion = sys.Value(1).toInt();
        }
        TVmSrQuery areas(FDb.Handle(), QStringLiteral("SELECT CD FROM AREA ORDER BY CD"));
        while (areas.Step())
            FAreas << areas.Value(0).toInt();
        if (FAreas.isEmpty())
            FAreas << 0;
        TVmSrQuery last(FDb.Handle(), QStringLiteral("SELECT MAX(CD & 16777215) FROM Id"));
        FLastNumber = last.Step() ? last.Value(0).toInt() : 0;
        TVmSrQuery maps(FDb.Handle(), QStringLiteral("SELECT MapNumberAuto FROM Id WHERE MapNumberAuto > 0"));
        while (maps.Step()) {
            const qint32 value = maps.Value(0).toInt();
            FMapNumbers[value >> 24] = qMax(FMapNumbers[value >> 24], value & 0xFFFFFF);
        }
        FCodes = LoadCodes(FDb);
        for (const TDemoCodes::TSite &site : FCodes.Sites) {
            FMaleWeight += site.Site->Male;
            FFemaleWeight += site.Site->Female;
        }
    }

    void AddPatient();
    void AddPopulation();

    static constexpr int FollowUpYears = 11;

private:
    void Insert(const char *table, const TRow &row)
    {
        QStringList names;
        QStringList marks;
        for (const auto &[name, value] : row) {
            names << QLatin1String(name);
            marks << QStringLiteral("?");
        }
        // One prepared statement per table and column list: a million
        // patients are millions of rows.
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        std::unique_ptr<TVmSrQuery> &query = FInserts[sql];
        if (!query)
            query = std::make_unique<TVmSrQuery>(FDb.Handle(), sql);
        for (int i = 0; i < row.size(); ++i)
            query->Bind(i + 1, row[i].second);
        query->Exec();
        query->Reset();
    }
    TRow Audit(qint16 day) const
    {
        return {{"SDate", day}, {"AddSDate", day}, {"UserCD", DemoUser}, {"AddUserCD", DemoUser}};
    }
    // The next key of a card table: odd keys, as the basic local registry
    // allocates them.
    static qint16 NextKey(qint16 &last) { return last = qint16(last + 2); }
    // A day up to maxDays after from, never after the patient's last day.
    QDate DayAfter(const QDate &from, int maxDays)
    {
        const QDate day = from.addDays(FRandom.Between(1, maxDays));
        return qMin(day, FLastDay);
    }

    const TDemoCodes::TSite &PickSite(qint16 sex)
    {
        int pick = FRandom.Below(sex == SexMale ? FMaleWeight : FFemaleWeight);
        for (const TDemoCodes::TSite &site : FCodes.Sites) {
            const int w = sex == SexMale ? site.Site->Male : site.Site->Female;
            if (pick < w)
                return site;
            pick -= w;
        }
        return FCodes.Sites.first();
    }
    TDemoPerson NewPerson(const QDate &firstDs, int meanAge);
    // An in-situ site of the sex; none when the vocabulary has none.
    const TDemoCodes::TInSitu *InSituOf(qint16 sex)
    {
        QList<const TDemoCodes::TInSitu *> sites;
        for (const TDemoCodes::TInSitu &site : FCodes.InSitu)
            if (site.Sex == Both || site.Sex == sex)
                sites << &site;
        return PickOf(FRandom, sites, static_cast<const TDemoCodes::TInSitu *>(nullptr));
    }
    TDemoTumour AddTumour(qint32 cd, qint16 sex, const QDate &day, bool first, const TDemoCodes::TSite &site,
                          const TDemoCodes::TInSitu *inSitu);
    int AddTreatment(qint32 cd, const TDemoTumour &t, const TDemoCodes::TSite &site, qint16 operation, QDate &begin,
                     QDate &end, int &isInfo);
    bool AddCourse(const char *table, qint32 cd, qint16 dsCD, const QDate &dsDate, qint16 courseTp, qint16 kind,
                   const QList<qint16> &drugs, QDate &begin, QDate &end);

    TVmSrDatabase &FDb;
    TDemoRandom FRandom;
    const QDate FToday{2026, 6, 30};
    QDate FLastDay; // of the patient being written: today, or the death or removal once drawn
    qint32 FDBCD = 0;
    qint32 FRegion = 0;
    QList<qint32> FAreas;
    qint32 FLastNumber = 0;
    QHash<int, qint32> FMapNumbers; // last automatic card number per short year
    std::map<QString, std::unique_ptr<TVmSrQuery>> FInserts;
    TDemoCodes FCodes;
    int FMaleWeight = 0;
    int FFemaleWeight = 0;
    QList<TDemoPerson> FRecent; // the last few people, for duplicates
    qint16 FKeys[12] = {};      // the last key of each card table of the patient
};

TDemoPerson TDemoWriter::NewPerson(const QDate &firstDs, int meanAge)
{
    TDemoRandom &r = FRandom;
    // About one patient in two hundred shares name and birth date with a
    // recent one: the duplicate check has something to find.
    if (!FRecent.isEmpty() && r.Chance(1) && r.Chance(50)) {
        const TDemoPerson &twin = FRecent[r.Below(int(FRecent.size()))];
        if (twin.Birth < firstDs.addYears(-18))
            return twin;
    }
    TDemoPerson p;
    p.Male = r.Chance(48);
    const auto family = r.Pick(Families);
    const auto patronymic = r.Pick(Patronymics);
    p.Family = QString::fromUtf8(p.Male ? family.first : family.second);
    p.Name = QString::fromUtf8(p.Male ? r.Pick(MaleNames) : r.Pick(FemaleNames));
    p.Patronymic = QString::fromUtf8(p.Male ? patronymic.first : patronymic.second);
    const int age = std::clamp(Normal(r, meanAge, 11), 18, 95);
    p.Birth = firstDs.addYears(-age).addDays(-r.Below(365));
    if (FRecent.size() >= 64)
        FRecent.removeFirst();
    FRecent << p;
    return p;
}

// Returns whether the course was ambulatory.
bool TDemoWriter::AddCourse(const char *table, qint32 cd, qint16 dsCD, const QDate &dsDate, qint16 courseTp,
                            qint16 kind, const QList<qint16> &drugs, QDate &begin, QDate &end)
{
    TDemoRandom &r = FRandom;
    const QByteArray p(table);
    begin = DayAfter(dsDate, 60);
    end = DayAfter(begin, 150);
    const qint16 courseCD = NextKey(FKeys[courseTp == 3 ? 3 : 4]);
    const qint16 dsDay = SDateOf(dsDate);
    const qint16 cond = r.Chance(70) ? svoc::Ambulatory : svoc::InHospital;
    Insert(table, TRow{{"DBCD", FDBCD},
                       {"PatientCD", cd},
                       {(p + "CD").constData(), courseCD},
                       {"DsCD", dsCD},
                       {(p + "SDate").constData(), SDateOf(begin)},
                       {(p + "EndSDate").constData(), SDateOf(end)},
                       {(p + "Kind").constData(), kind},
                       {(p + "Aim").constData(), 1},
                       {(p + "Cond").constData(), cond},
                       {(p + "Where").constData(), r.Between(1, 3)},
                       {(p + "Comp").constData(), 0}}
                      + Audit(dsDay)
                      + TRow{{(p + "Line").constData(), 1},
                             {(p + "Weight").constData(), double(r.Between(50, 110))},
                             {(p + "Height").constData(), r.Between(150, 190)}});
    const int used = drugs.isEmpty() ? 0 : r.Between(1, 2);
    for (int i = 0; i < used; ++i)
        Insert("Prep", TRow{{"DBCD", FDBCD},
                            {"PatientCD", cd},
                            {"CourseTP", courseTp},
                            {"CourseCD", courseCD},
                            {"CD", NextKey(FKeys[5])},
                            {"PrepCD", drugs[(i + r.Below(int(drugs.size()))) % drugs.size()]},
                            {"PrepDose", 50.0 * r.Between(1, 40)},
                            {"PrepUnit", 1}}
                           + Audit(dsDay));
    return cond == svoc::Ambulatory;
}

// The courses of a tumour: surgery for the operable stages, radiation and
// drugs as usual for the site, hormones for hormone-dependent tumours.
// Returns the treatment bits (1 surgery, 2 radiation, 4 drugs) and the span;
// isInfo gets the diagnosis's IsInfo as the card writes it.
int TDemoWriter::AddTreatment(qint32 cd, const TDemoTumour &t, const TDemoCodes::TSite &site, qint16 operation,
                              QDate &begin, QDate &end, int &isInfo)
{
    TDemoRandom &r = FRandom;
    const TDemoSite &s = *site.Site;
    const qint16 dsDay = SDateOf(t.Day);
    int treat = 0;
    // Every course ambulatory so far: an operation is always done in hospital.
    bool ambulant = true;
    isInfo = 0;
    begin = end = QDate();
    const auto span = [&](const QDate &from, const QDate &to) {
        begin = begin.isValid() ? qMin(begin, from) : from;
        end = end.isValid() ? qMax(end, to) : to;
    };
    const bool solid = t.Staged;
    if (solid && t.Stage <= 3 && (t.Stage == 0 || r.Chance(85))) {
        treat |= 1;
        ambulant = false;
        const QDate day = DayAfter(t.Day, 40);
        const qint16 oper = operation ? operation : PickOf(r, FCodes.AnySiteOperations, qint16(0));
        const qint16 compAfter = r.Chance(5) ? PickOf(r, FCodes.Complications, qint16(0)) : qint16(0);
        Insert("Oper", TRow{{"DBCD", FDBCD},
                            {"PatientCD", cd},
                            {"OperCD", NextKey(FKeys[1])},
                            {"DsCD", t.DsCD},
                            {"Oper", oper},
                            {"OperSDate", SDateOf(day)},
                            {"OperCond", svoc::InHospital},
                            {"OperWhere", r.Between(1, 3)},
                            {"OperWho", r.Between(1, 3)},
                            {"OperCompIntra", 0},
                            {"OperCompAfter", compAfter}}
                           + Audit(dsDay) + TRow{{"TNM_R", r.Chance(90) ? 0 : 1}});
        span(day, day);
    }
    if (t.Stage > 0 && r.Chance(s.Radiation)) {
        treat |= 2;
        qint16 cond = svoc::InHospital;
        const QDate from = DayAfter(t.Day, 90);
        const QDate to = DayAfter(from, 45);
        Insert("Ray", TRow{{"DBCD", FDBCD},
                           {"PatientCD", cd},
                           {"RayCD", NextKey(FKeys[2])},
                           {"DsCD", t.DsCD},
                           {"RaySDate", SDateOf(from)},
                           {"RayEndSDate", SDateOf(to)},
                           {"RayAim", 1},
                           {"RayKind", r.Between(1, 2)},
                           {"RayMethod", r.Between(1, 2)},
                           {"RayWay", r.Between(1, 2)},
                           {"RayRadio", svoc::NoRadioModifier},
                           {"RayDsDose", 2.0 * r.Between(20, 35)},
                           {"RayMetDose", t.Stage == 4 ? 30.0 : 0.0},
                           {"RayCond", cond = r.Chance(60) ? svoc::Ambulatory : svoc::InHospital},
                           {"RayWhere", 1},
                           {"RayComp", 0}}
                          + Audit(dsDay));
        ambulant = ambulant && cond == svoc::Ambulatory;
        span(from, to);
    }
    QDate from, to;
    if (t.Stage > 0 && r.Chance(t.Stage >= 3 ? std::max(s.Chemo, 60) : s.Chemo / 2 + (s.Chemo == 100 ? 50 : 0))) {
        treat |= 4;
        isInfo |= 8;
        ambulant = AddCourse("Chem", cd, t.DsCD, t.Day, 3, qint16(r.Between(1, 3)), FCodes.Chem, from, to) && ambulant;
        span(from, to);
    }
    if (s.Hormonal && t.Stage > 0 && r.Chance(60)) {
        treat |= 4;
        isInfo |= 4;
        ambulant =
            AddCourse("Horm", cd, t.DsCD, t.Day, 4, qint16(1 << r.Between(1, 3)), FCodes.Horm, from, to) && ambulant;
        span(from, to);
    }
    isInfo |= (treat & 3) | (ambulant ? 16 : 0);
    return treat;
}

TDemoTumour TDemoWriter::AddTumour(qint32 cd, qint16 sex, const QDate &day, bool first, const TDemoCodes::TSite &site,
                                   const TDemoCodes::TInSitu *inSitu)
{
    TDemoRandom &r = FRandom;
    const TDemoSite &s = *site.Site;
    TDemoTumour t;
    t.DsCD = NextKey(FKeys[0]);
    t.Day = day;
    t.Staged = inSitu || s.Stages[0] + s.Stages[1] + s.Stages[2] + s.Stages[3] > 0;
    t.Stage = inSitu ? 0 : 1 + std::max(0, Weighted(r, {s.Stages[0], s.Stages[1], s.Stages[2], s.Stages[3]}));
    t.Top = inSitu ? inSitu->Top : site.Tops[r.Below(int(site.Tops.size()))];
    static constexpr double StageHazard[] = {0.005, 0.02, 0.06, 0.18, 0.7};
    t.Hazard = (t.Staged ? StageHazard[t.Stage] : 0.15) * s.Hazard;

    // Confirmation: most tumours histologically, the rest by cytology, by
    // laboratory and instrumental means, or clinically only; an unconfirmed
    // tumour has no type.
    const qint16 method = qint16(r.Chance(78)   ? svoc::Histology
                                 : r.Chance(45) ? svoc::Cytology
                                 : r.Chance(60) ? svoc::Instrumental
                                                : svoc::ClinicalOnly);
    const bool confirmed = method == svoc::Histology || method == svoc::Cytology;
    const int morph = Weighted(r, {70, 20, 10});
    const qint16 morphCode = inSitu ? inSitu->Morph : confirmed ? site.Morphs[morph] : FCodes.Unverified;

    // TNM that gives the stage by the seed's TNM vocabulary: I T1-T2 N0,
    // II T3-T4 N0 or T1-T2 N1, III T3-T4 N1 or any T with N2, IV M1; in
    // situ Tis N0 M0; Tx Nx Mx where the site is not staged.
    qint16 T = inSitu ? svoc::TNM_Tis : svoc::TNM_X;
    qint16 N = inSitu ? svoc::TNM_N[0] : svoc::TNM_NX;
    qint16 M = inSitu ? svoc::TNM_M0 : svoc::TNM_MX;
    if (t.Staged && !inSitu) {
        switch (t.Stage) {
        case 1:
            T = svoc::TNM_T[r.Chance(80) ? 0 : 1];
            N = svoc::TNM_N[0];
            break;
        case 2: {
            // T3-T4 without nodes, or T1-T2 with N1.
            const int larger = r.Between(0, 1);
            N = svoc::TNM_N[r.Chance(60) ? 0 : 1];
            T = svoc::TNM_T[(N == svoc::TNM_N[0] ? 2 : 0) + larger];
            break;
        }
        case 3:
            T = svoc::TNM_T[r.Between(2, 3)];
            N = svoc::TNM_N[r.Between(1, 2)];
            break;
        default:
            T = svoc::TNM_T[r.Below(4)];
            N = svoc::TNM_N[r.Below(3)];
            break;
        }
        M = t.Stage == 4 ? svoc::TNM_M1 : svoc::TNM_M0;
    }
    QDate begin, end;
    // The lists of courses and whether all were ambulatory (1 operations,
    // 2 radiation, 4 hormones, 8 chemotherapy, 16 ambulatory only), as the
    // diagnosis editor writes them; no course at all counts as ambulatory.
    int isInfo = 16;
    // A tumour found on the patient's last day (at the death) is not treated.
    if (day < FLastDay)
        t.Treat = AddTreatment(cd, t, site, inSitu ? inSitu->Operation : site.Operation, begin, end, isInfo);
    t.LastDay = end.isValid() ? end : day;
    if (t.Treat != 0)
        t.Primary = t.Stage == 4 ? svoc::Palliative : r.Chance(94) ? svoc::RadicalComplete : svoc::RadicalIncomplete;
    if (t.Treat != 0 && t.Primary != svoc::Palliative)
        t.Hazard *= 0.7;
    const bool late = t.Stage == 4 || (t.Stage == 3 && r.Chance(50));

    if (!inSitu && s.Hormonal && sex == SexFemale && r.Chance(60)) {
        // Receptor status of a breast or uterine tumour: oestrogen and
        // progesterone receptors, scored 0 to 9.
        const qint16 testCD = NextKey(FKeys[6]);
        const qint16 dsDay = SDateOf(day);
        const QDate tested = DayAfter(day, 20);
        t.LastDay = qMax(t.LastDay, tested);
        Insert("ZIGX", TRow{{"DBCD", FDBCD},
                            {"PatientCD", cd},
                            {"DsCD", t.DsCD},
                            {"TestCD", testCD},
                            {"TestTp", 0},
                            {"TestSDate", SDateOf(tested)},
                            {"TestLab", 1},
                            {"TestId", QStringLiteral("%1-%2").arg(day.year()).arg(r.Between(100, 9999))},
                            {"TestMat", 1},
                            {"TestObj", 1},
                            {"TestRes", r.Between(0, 7)}}
                           + Audit(dsDay) + TRow{{"RevInfo", 0}});
        for (const qint16 kind : {qint16(36), qint16(35)})
            Insert("ZIGXRES", TRow{{"DBCD", FDBCD},
                                   {"PatientCD", cd},
                                   {"DsCD", t.DsCD},
                                   {"TestCD", testCD},
                                   {"ResCD", NextKey(FKeys[7])},
                                   {"ResKind", kind},
                                   {"ResLab", 1},
                                   {"ResBasicTp", 3},
                                   {"ResBasic", r.Between(0, 9)},
                                   {"ResSign", r.Between(0, 1)},
                                   {"ResGenTp", 0},
                                   {"ResGenInfo", QString()}}
                                  + Audit(dsDay) + TRow{{"RevInfo", 0}});
    }

    const qint16 dsDay = SDateOf(day);
    t.Row = TRow{{"DBCD", FDBCD},
                 {"PatientCD", cd},
                 {"DsCD", t.DsCD},
                 {"DsSDate", dsDay},
                 {"Main", first},
                 {"Top", t.Top},
                 {"Morph", morphCode},
                 {"Side", s.Paired && !inSitu ? qint16(r.Between(1, 2)) : svoc::Unpaired},
                 {"DsRegTp", r.Chance(96) ? 1 : 2},
                 {"TNM_T", T},
                 {"TNM_N", N},
                 {"TNM_M", M},
                 {"ResAutopsy", svoc::None},
                 {"LateComp", svoc::None},
                 {"IsInfo", isInfo},
                 {"Stage", inSitu     ? svoc::StageInSitu
                           : t.Staged ? svoc::Stages[t.Stage - 1]
                                      : svoc::StageNotApplicable},
                 {"HowDiscover", qint16(r.Chance(20)  ? 1
                                        : r.Chance(6) ? 3
                                                      : 2)},
                 {"Method", method},
                 {"LocMet", t.Stage == 4 ? 1 << r.Between(1, 4) : 0},
                 {"WhyOld", late ? qint16(r.Between(1, 4)) : svoc::None},
                 {"PrimaryTreat", t.Primary},
                 {"WhyIncomplete", t.Primary == svoc::RadicalIncomplete ? qint16(r.Between(1, 3)) : svoc::None},
                 {"BegSpecTreatSDate", begin.isValid() ? SDateOf(begin) : NullSDate},
                 {"EndSpecTreatSDate", end.isValid() && t.Primary == svoc::RadicalComplete ? SDateOf(end) : NullSDate}}
            + Audit(dsDay)
            + TRow{{"RevInfo", 0},
                   {"TNM_G", t.Staged && !inSitu ? r.Between(1, 3) : 0},
                   {"TNM_L", 0},
                   {"TNM_V", 0},
                   {"TNM_Pn", 0}};
    return t;
}

void TDemoWriter::AddPatient()
{
    TDemoRandom &r = FRandom;
    std::fill(std::begin(FKeys), std::end(FKeys), qint16(-1));
    FLastDay = FToday;
    // Diagnoses spread over the years of follow-up, so that five-year
    // figures exist.
    const QDate firstDs = FToday.addDays(-r.Below(FollowUpYears * 365));
    const qint16 sexOfSite = r.Chance(48) ? SexMale : SexFemale;
    const TDemoCodes::TSite &site = PickSite(sexOfSite);
    TDemoPerson person = NewPerson(firstDs, site.Site->MeanAge);
    const qint16 sex = person.Male ? SexMale : SexFemale;
    const TDemoCodes::TSite &mainSite = site.Site->Sex == 0 || site.Site->Sex == sex ? site : PickSite(sex);
    const QDate &birth = person.Birth;
    const qint16 regDay = SDateOf(firstDs);
    const qint32 area = FAreas[r.Below(int(FAreas.size()))];
    const qint32 cd = (area << 24) | ++FLastNumber;
    const int year = firstDs.year() % 100;
    const qint32 mapNumber = ++FMapNumbers[year];
    const bool oldPassport = birth.year() < 1955 && r.Chance(30);
    const auto settlement = r.Pick(Settlements);
    QString address = QString::fromUtf8(settlement.second) + QStringLiteral(", ") + QString::fromUtf8(r.Pick(Streets))
                      + QStringLiteral(", д. %1").arg(r.Between(1, 60));
    if (settlement.first == 1)
        address += QStringLiteral(", кв. %1").arg(r.Between(1, 120));
    const QString phone = QStringLiteral("8-9%1-%2-%3-%4").arg(Digits(r, 2), Digits(r, 3), Digits(r, 2), Digits(r, 2));
    const QByteArray suppInfo = StringToZString(AnsiFromUnicode(address)) + StringToZString(AnsiFromUnicode(phone));
    // Access groups 10, 20 and 30 (administrators only) for a few patients
    // at fixed places, the rest open to everyone.
    const qint32 number = FLastNumber;
    const qint16 access = qint16(number % 100 == 50 ? 30 : number % 50 == 25 ? 20 : number % 20 == 10 ? 10 : 0);

    // The first tumour at registration; survival from its hazard, a few
    // registered only after death.
    const int drawnTumours = r.Chance(90) ? 1 : r.Chance(80) ? 2 : 3;
    const TDemoCodes::TInSitu *inSitu = r.Chance(2) ? InSituOf(sex) : nullptr;
    const bool posthumous = r.Chance(1);
    if (posthumous)
        FLastDay = firstDs;
    const TDemoTumour main = AddTumour(cd, sex, firstDs, true, mainSite, inSitu);
    const double yearsToDeath = -std::log(1.0 - r.Below(1000000) / 1000000.0) / std::max(main.Hazard, 1e-6);
    QDate deathDate = posthumous ? firstDs : firstDs.addDays(qint64(std::min(yearsToDeath, 100.0) * 365.25) + 1);
    // Elderly patients also die of other causes.
    const int ageAtDs = int(birth.daysTo(firstDs) / 365);
    bool otherCause = false;
    if (!posthumous && ageAtDs >= 60 && r.Chance(ageAtDs - 50)) {
        const QDate other = firstDs.addDays(r.Between(1, FollowUpYears * 365));
        if (other < deathDate) {
            deathDate = other;
            otherCause = !FCodes.OtherCauses.isEmpty();
        }
    }
    // Nobody dies before the treatment and examinations of the first
    // tumour are over: they happened.
    if (!posthumous && deathDate <= main.LastDay)
        deathDate = main.LastDay.addDays(r.Between(1, 30));
    const bool dead = deathDate <= FToday;
    const bool unregistered = !dead && r.Chance(4);
    const QDate unregDate = unregistered ? DayAfter(firstDs, 2500) : QDate();
    const QDate lastSeen = dead ? deathDate : unregistered ? unregDate : FToday;
    FLastDay = qMax(lastSeen, firstDs);
    // Later tumours are found inside the follow-up: one that would fall on
    // or after its last day (the death, the removal or today) is never found.
    QList<TDemoTumour> tumours{main};
    for (int d = 1; d < drawnTumours; ++d) {
        const QDate day = firstDs.addDays(r.Between(1, 1500));
        if (day < lastSeen)
            tumours << AddTumour(cd, sex, day, false, PickSite(sex), nullptr);
    }
    const int dsCount = int(tumours.size());
    for (const TDemoTumour &t : std::as_const(tumours))
        Insert("Ds", t.Row + TRow{{"Plural", dsCount > 1 ? svoc::Metachronous : svoc::Single}});

    Insert("Id", TRow{{"DBCD", FDBCD},
                      {"CD", cd},
                      {"ID", QString()},
                      {"MapNumber", QStringLiteral("%1/%2").arg(mapNumber).arg(year, 2, 10, QLatin1Char('0'))},
                      {"Family", person.Family},
                      {"Name", person.Name},
                      {"Patronymic", person.Patronymic},
                      {"BirthSDate", SDateOf(birth)},
                      {"Sex", sex},
                      {"OldPasSer1", oldPassport ? r.Between(1, 30) : 0},
                      {"OldPasSer2", oldPassport ? QStringLiteral("МЮ") : QString()},
                      {"OldPasNum", oldPassport ? r.Between(100000, 999999) : 0},
                      {"NewPasSer1", oldPassport ? QString() : Digits(r, 2)},
                      {"NewPasSer2", oldPassport ? QString() : Digits(r, 2)},
                      {"NewPasNum", oldPassport ? 0 : r.Between(100000, 999999)},
                      {"GAccess", access},
                      {"RegInfo", dead           ? 1
                                  : unregistered ? 2
                                                 : 0},
                      {"PolicySDate", SDateOf(firstDs.addYears(-r.Between(1, 10)))},
                      {"PolicyNumber", Digits(r, 16)},
                      {"PolicyCompanyCD", r.Between(1, 3)},
                      {"MapNumberAuto", (year << 24) | mapNumber},
                      {"SuppInfo", suppInfo},
                      {"Reserve", regDay},
                      {"InsuranceNum", Digits(r, 11)}}
                     + Audit(regDay));

    // Follow-up: every three to six months in the first two years, then
    // yearly, up to death, removal or today.
    QDate obsDate = firstDs;
    int obsCount = 0;
    while (!posthumous) {
        obsDate = obsDate.addDays(obsCount < 5 ? r.Between(90, 180) : r.Between(300, 400));
        if (obsDate >= lastSeen || obsCount >= 14)
            break;
        ++obsCount;
        const qint16 obsCD = NextKey(FKeys[8]);
        const qint16 obsDay = SDateOf(obsDate);
        const bool progressing = main.Stage == 4 || r.Chance(5);
        Insert("Obs", TRow{{"DBCD", FDBCD},
                           {"PatientCD", cd},
                           {"CD", obsCD},
                           {"ObsSDate", obsDay},
                           {"ObsState", progressing ? r.Between(2, 3) : 1}}
                          + Audit(obsDay));
        // One state per monitored tumour found by the observation's day,
        // as the card keeps them.
        for (const TDemoTumour &t : std::as_const(tumours)) {
            if (obsDate < t.Day || !FCodes.Monitored.contains(t.Top))
                continue;
            Insert("ObsDs", TRow{{"DBCD", FDBCD},
                                 {"PatientCD", cd},
                                 {"ObsCD", obsCD},
                                 {"ObsDsCD", t.DsCD},
                                 {"ObsDsState", !main.Staged  ? 2
                                                : progressing ? 3
                                                              : 1}}
                                + Audit(obsDay) + TRow{{"RECIST", 0}});
        }
    }
    const int stays = main.Treat == 0 ? 0 : r.Between(1, 2);
    for (int h = 0; h < stays; ++h) {
        const QDate begin = DayAfter(firstDs, h == 0 ? 30 : 400);
        const qint16 day = SDateOf(begin);
        Insert("Hosp", TRow{{"DBCD", FDBCD},
                            {"PatientCD", cd},
                            {"CD", NextKey(FKeys[9])},
                            {"BegSDate", day},
                            {"EndSDate", SDateOf(DayAfter(begin, 21))},
                            {"Z_Primary", h == 0 ? 1 : 2},
                            {"Aim", r.Between(1, 2)},
                            {"SendOrg", r.Between(1, 3)},
                            {"SendOrgDs", main.Top},
                            {"Section", r.Between(1, 3)},
                            {"Treatment", HospTreatment(main.Treat)},
                            {"State", r.Between(1, 3)},
                            {"SuppInfo", QVariant()}}
                           + Audit(day));
    }

    // The clinical group of a living patient: IV with a spread or only
    // palliative care, II while radical treatment goes on, else III.
    qint16 group = svoc::None;
    if (!dead && !unregistered)
        group = main.Stage == 4 || main.Primary == svoc::Palliative ? svoc::GroupIV
                : firstDs.daysTo(FToday) < 365 && main.Treat != 0   ? svoc::GroupII
                                                                    : svoc::GroupIII;
    const QDate next = obsDate.isValid() ? qMax(obsDate, FToday.addDays(30)) : FToday.addDays(30);
    Insert("Patient",
           TRow{{"DBCD", FDBCD},
                {"CD", cd},
                {"BirthSDate", SDateOf(birth)},
                {"Sex", sex},
                {"EthnicGroupCD", PickOf(r, FCodes.Ethnic, svoc::None)},
                {"RegionCD", FRegion},
                {"AreaCD", area},
                {"SubAreaCD", settlement.first},
                {"AreaTP", settlement.first == 1 ? 1 : 2},
                {"ProfGroupCD", PickOf(r, FCodes.ProfOfAge(ageAtDs), svoc::None)},
                {"RegSDate", posthumous ? SDateOf(deathDate) : regDay},
                {"RegTP", posthumous     ? 3
                          : r.Chance(97) ? 1
                                         : 2},
                {"UnRegSDate", unregistered ? SDateOf(unregDate) : NullSDate},
                {"UnRegTp", unregistered ? qint16(r.Chance(70) ? 1 : 2) : svoc::None},
                {"ObserverCD", r.Between(1, 3)},
                {"DsCount", dsCount},
                {"Disablement", r.Chance(10) ? qint16(r.Between(2, 4)) : svoc::NoDisablement},
                {"ClinicalGroup", group},
                {"NextObsSDate", dead || unregistered ? NullSDate : SDateOf(qMin(next, FToday.addYears(1)))},
                {"DeathSDate", dead ? SDateOf(deathDate) : NullSDate},
                {"DeathCauseCD", dead ? (otherCause ? PickOf(r, FCodes.OtherCauses, main.Top) : main.Top) : 0},
                {"Autopsy", dead ? qint16(r.Chance(30) ? svoc::Performed : svoc::NotPerformed) : svoc::None}}
               + Audit(regDay));
    if (r.Chance(70))
        Insert("ZData", TRow{{"DBCD", FDBCD},
                             {"CD", cd},
                             {"DsCD", 0},
                             {"TreatCD", 0},
                             {"PrepCD", 0},
                             {"RefCD", 1},
                             {"ZValue", r.Between(1, 3)}});
}

// The population of one sex at one age per 100 000 of the territory: a
// plain pyramid, with more women among the old.
double PopulationShare(qint16 sex, int age)
{
    const double base = age < 60 ? 1.0 - 0.002 * age : std::max(0.02, 0.88 - 0.028 * (age - 60));
    const double women = sex == SexFemale && age >= 50 ? 1.0 + 0.012 * (age - 50) : 1.0;
    return 1300.0 * base * women / 100000.0;
}

// A territory's population by single years of age (100 the ages from 100
// on) in the bySlot of a layout: single years or five-year groups, the last
// group open (the population editors' layouts).
std::vector<qint64> InLayout(const std::vector<qint64> &ages, bool singleYears, int lastGroup)
{
    std::vector<qint64> bySlot(101, 0);
    for (int a = 0; a <= 100; ++a) {
        const int group = std::min(a / 5, lastGroup);
        const int slot = group == lastGroup ? 5 * lastGroup : singleYears ? a : 5 * group;
        bySlot[size_t(slot)] += ages[size_t(a)];
    }
    return bySlot;
}

// Every year of the follow-up, the region and every district, both sexes by
// single years of age, the region the sum of its districts; the same sums
// as the system population of the region. A year the registry already
// holds keeps its layouts (single years or five-year groups, the last
// group) and takes the demo's figures in them, so that its region too is
// the sum of its districts and its figures follow the years around it.
void TDemoWriter::AddPopulation()
{
    struct TLayout
    {
        bool SingleYears = true;
        int LastGroup = 20;
    };
    struct TKept
    {
        TLayout Region, Areas;
    };
    QHash<int, TKept> kept;
    TVmSrQuery years(FDb.Handle(), QStringLiteral("SELECT Year_, IsFullInfo_Region, LastGroup_Region, "
                                                  "IsFullInfo_Area, LastGroup_Area FROM POPINFO"));
    while (years.Step())
        kept.insert(years.Value(0).toInt(), {{years.Value(1).toInt() != 0, years.Value(2).toInt()},
                                             {years.Value(3).toInt() != 0, years.Value(4).toInt()}});
    QStringList columns;
    QStringList marks;
    for (int a = 0; a <= 100; ++a) {
        columns << QStringLiteral("G_%1").arg(a);
        marks << QStringLiteral("?");
    }
    const QString columnList = columns.join(QLatin1Char(','));
    const QString markList = marks.join(QLatin1Char(','));
    TVmSrQuery info(FDb.Handle(), QStringLiteral("INSERT OR REPLACE INTO POPINFO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                 "?, 1, 1)"));
    TVmSrQuery clear(FDb.Handle(), QStringLiteral("DELETE FROM POPDATA WHERE Year_ = ?"));
    TVmSrQuery data(FDb.Handle(), QStringLiteral("INSERT INTO POPDATA (%1, Sex, AreaCd, Year_, DBCD, SDate, AddSDate, "
                                                 "UserCd, AddUserCd) VALUES (%2, ?, ?, ?, ?, ?, ?, 1, 1)")
                                      .arg(columnList, markList));
    TVmSrQuery system(FDb.Handle(),
                      QStringLiteral("INSERT OR REPLACE INTO SYSPOPDATA (%1, Sex, Year_) VALUES (%2, ?, ?)")
                          .arg(columnList, markList));
    const auto store = [&](TVmSrQuery &query, const std::vector<qint64> &bySlot) {
        for (int a = 0; a <= 100; ++a)
            query.Bind(a + 1, bySlot[size_t(a)]);
    };
    const auto row = [&](const std::vector<qint64> &ages, const TLayout &layout, qint16 sex, qint32 area, int year,
                         qint16 day) {
        store(data, InLayout(ages, layout.SingleYears, layout.LastGroup));
        data.Bind(102, sex).Bind(103, area).Bind(104, year).Bind(105, FDBCD).Bind(106, day).Bind(107, day);
        data.Exec();
        data.Reset();
    };
    const int first = FToday.year() - FollowUpYears;
    for (int year = first; year <= FToday.year(); ++year) {
        const qint16 day = SDateOf(QDate(year, 1, 15));
        const TKept layouts = kept.value(year);
        clear.Bind(1, year);
        clear.Exec();
        clear.Reset();
        qint64 totals[3] = {};
        for (const qint16 sex : {SexMale, SexFemale}) {
            std::vector<qint64> region(101, 0);
            for (const qint32 area : std::as_const(FAreas)) {
                // Districts of 120 to 400 thousand, growing slowly with the years.
                const double size = (120000.0 + 70000.0 * ((area * 7) % 5)) * (1.0 + 0.002 * (year - first));
                std::vector<qint64> ages(101, 0);
                for (int a = 0; a <= 100; ++a) {
                    ages[size_t(a)] = qint64(size * PopulationShare(sex, a));
                    region[size_t(a)] += ages[size_t(a)];
                }
                row(ages, layouts.Areas, sex, area, year, day);
            }
            for (const qint64 people : region)
                totals[sex] += people;
            store(system, region);
            system.Bind(102, sex).Bind(103, year);
            system.Exec();
            system.Reset();
            row(region, layouts.Region, sex, 0, year, day);
        }
        info.Bind(1, FDBCD).Bind(2, year).Bind(3, int(layouts.Region.SingleYears)).Bind(4, layouts.Region.LastGroup);
        info.Bind(5, int(layouts.Areas.SingleYears)).Bind(6, layouts.Areas.LastGroup);
        info.Bind(7, totals[SexMale]).Bind(8, totals[SexFemale]).Bind(9, day).Bind(10, day);
        info.Exec();
        info.Reset();
    }
}

} // namespace

void ZVmSrAddDemoPatients(TVmSrDatabase &db, int count, quint64 seed)
{
    TVmSrTransaction transaction(db);
    TDemoWriter writer(db, seed);
    writer.Prepare();
    for (int i = 0; i < count; ++i)
        writer.AddPatient();
    if (count > 0)
        writer.AddPopulation();
    transaction.Commit();
}
