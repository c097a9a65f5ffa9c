#include "standin_server/VmSrDemoPatients.h"
#include "foundation/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include "standin_server/VmSrDatabase.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <iterator>
#include <memory>
#include <map>
#include <utility>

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
    const T &Pick(const T (&items)[N]) { return items[Below(int(N))]; }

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
    {"ИВАНОВ", "ИВАНОВА"},     {"СМИРНОВ", "СМИРНОВА"},   {"КУЗНЕЦОВ", "КУЗНЕЦОВА"}, {"ПОПОВ", "ПОПОВА"},
    {"ВАСИЛЬЕВ", "ВАСИЛЬЕВА"}, {"ПЕТРОВ", "ПЕТРОВА"},     {"СОКОЛОВ", "СОКОЛОВА"},   {"МИХАЙЛОВ", "МИХАЙЛОВА"},
    {"НОВИКОВ", "НОВИКОВА"},   {"ФЕДОРОВ", "ФЕДОРОВА"},   {"МОРОЗОВ", "МОРОЗОВА"},   {"ВОЛКОВ", "ВОЛКОВА"},
    {"АЛЕКСЕЕВ", "АЛЕКСЕЕВА"}, {"ЛЕБЕДЕВ", "ЛЕБЕДЕВА"},   {"СЕМЕНОВ", "СЕМЕНОВА"},   {"ЕГОРОВ", "ЕГОРОВА"},
    {"ПАВЛОВ", "ПАВЛОВА"},     {"КОЗЛОВ", "КОЗЛОВА"},     {"СТЕПАНОВ", "СТЕПАНОВА"}, {"НИКОЛАЕВ", "НИКОЛАЕВА"},
    {"ОРЛОВ", "ОРЛОВА"},       {"АНДРЕЕВ", "АНДРЕЕВА"},   {"МАКАРОВ", "МАКАРОВА"},   {"ЗАХАРОВ", "ЗАХАРОВА"},
    {"БЕЛОВ", "БЕЛОВА"},       {"КОМАРОВ", "КОМАРОВА"},   {"ГРОМОВ", "ГРОМОВА"},     {"ТИТОВ", "ТИТОВА"},
};
const char *const MaleNames[] = {"АЛЕКСАНДР", "СЕРГЕЙ", "ВЛАДИМИР", "НИКОЛАЙ", "АНДРЕЙ", "ВИКТОР", "ЮРИЙ",
                                 "МИХАИЛ",    "ИГОРЬ",  "ПАВЕЛ",    "ГЕННАДИЙ", "АНАТОЛИЙ", "ПЕТР", "ВАСИЛИЙ"};
const char *const FemaleNames[] = {"ЕЛЕНА", "ТАТЬЯНА",  "ОЛЬГА",    "НАТАЛЬЯ", "ГАЛИНА", "ЛЮДМИЛА", "ИРИНА",
                                   "НИНА",  "ВАЛЕНТИНА", "СВЕТЛАНА", "МАРИЯ",   "ЛЮБОВЬ", "АННА",    "ЗОЯ"};
// Patronymics as (male form, female form).
const std::pair<const char *, const char *> Patronymics[] = {
    {"ИВАНОВИЧ", "ИВАНОВНА"},         {"ПЕТРОВИЧ", "ПЕТРОВНА"},   {"СЕРГЕЕВИЧ", "СЕРГЕЕВНА"},
    {"АЛЕКСАНДРОВИЧ", "АЛЕКСАНДРОВНА"}, {"НИКОЛАЕВИЧ", "НИКОЛАЕВНА"}, {"ВЛАДИМИРОВИЧ", "ВЛАДИМИРОВНА"},
    {"МИХАЙЛОВИЧ", "МИХАЙЛОВНА"},     {"ВИКТОРОВИЧ", "ВИКТОРОВНА"}, {"ЮРЬЕВИЧ", "ЮРЬЕВНА"},
    {"АНДРЕЕВИЧ", "АНДРЕЕВНА"},       {"ВАСИЛЬЕВИЧ", "ВАСИЛЬЕВНА"}, {"ПАВЛОВИЧ", "ПАВЛОВНА"},
};

// Tumour sites: the code of the topography (ICD-10 in the comment), the
// sex it can occur in (0 both) and the code of a usual morphology.
struct TDemoSite
{
    qint16 Top;
    qint16 Sex;
    qint16 Morph;
    bool Hormonal; // hormone therapy is usual
};
const TDemoSite Sites[] = {
    {1609, 0, 814, false},  // C16.9 желудок
    {1807, 0, 814, false},  // C18.7 сигмовидная кишка
    {2000, 0, 814, false},  // C20 прямая кишка
    {3401, 0, 807, false},  // C34.1 верхняя доля легкого
    {4403, 0, 809, false},  // C44.3 кожа лица
    {5004, SexFemale, 850, true}, // C50.4 молочная железа
    {5309, SexFemale, 807, false}, // C53.9 шейка матки
    {5401, SexFemale, 838, true},  // C54.1 эндометрий
    {6100, SexMale, 814, true},    // C61 предстательная железа
    {6400, 0, 831, false},  // C64 почка
    {6709, 0, 812, false},  // C67.9 мочевой пузырь
    {7300, 0, 826, false},  // C73 щитовидная железа
};
// Settlements of the seed's reference (code, name) and their streets.
const std::pair<qint16, const char *> Settlements[] = {{1, "г. Велмора"}, {2, "пос. Лесной"}, {3, "с. Заречное"}};
const char *const Streets[] = {"ул. Лесная", "ул. Садовая", "ул. Мира", "ул. Школьная", "ул. Советская",
                               "ул. Речная", "пер. Почтовый", "ул. Молодежная"};

const qint16 Operations[] = {11, 12, 21, 22, 31, 41};
const qint16 ChemDrugs[] = {101, 102, 103, 104, 105};
const qint16 HormDrugs[] = {201, 202, 203};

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
    }

    void AddPatient();

private:
    using TRow = QList<std::pair<const char *, QVariant>>;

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
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(table), names.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")));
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
    QDate DayAfter(const QDate &from, int maxDays)
    {
        const QDate day = from.addDays(FRandom.Between(1, maxDays));
        return qMin(day, FToday);
    }

    TVmSrDatabase &FDb;
    TDemoRandom FRandom;
    const QDate FToday{2026, 6, 30};
    qint32 FDBCD = 0;
    qint32 FRegion = 0;
    QList<qint32> FAreas;
    qint32 FLastNumber = 0;
    QHash<int, qint32> FMapNumbers; // last automatic card number per short year
    std::map<QString, std::unique_ptr<TVmSrQuery>> FInserts;
};

void TDemoWriter::AddPatient()
{
    TDemoRandom &r = FRandom;
    const bool male = r.Chance(48);
    const qint16 sex = male ? SexMale : SexFemale;
    const QDate birth(r.Between(1932, 1992), r.Between(1, 12), r.Between(1, 28));
    const QDate regDate = qMin(QDate(r.Between(qMax(birth.year() + 30, 2000), FToday.year()), r.Between(1, 12),
                                     r.Between(1, 28)),
                               FToday.addDays(-r.Below(60)));
    const qint16 regDay = SDateOf(regDate);
    const qint32 area = FAreas[r.Below(int(FAreas.size()))];
    const qint32 cd = (area << 24) | ++FLastNumber;
    const int year = regDate.year() % 100;
    const qint32 mapNumber = ++FMapNumbers[year];

    const bool dead = r.Chance(15);
    const bool unregistered = !dead && r.Chance(5);
    const QDate deathDate = dead ? DayAfter(regDate, 1500) : QDate();
    const QDate unregDate = unregistered ? DayAfter(regDate, 2000) : QDate();
    const auto family = r.Pick(Families);
    const auto patronymic = r.Pick(Patronymics);
    const bool oldPassport = birth.year() < 1955 && r.Chance(30);
    // Address and telephone, packed as the card keeps them.
    const auto settlement = r.Pick(Settlements);
    QString address = QString::fromUtf8(settlement.second) + QStringLiteral(", ") + QString::fromUtf8(r.Pick(Streets))
        + QStringLiteral(", д. %1").arg(r.Between(1, 60));
    if (settlement.first == 1)
        address += QStringLiteral(", кв. %1").arg(r.Between(1, 120));
    const QString phone = QStringLiteral("8-9%1-%2-%3-%4").arg(Digits(r, 2), Digits(r, 3), Digits(r, 2), Digits(r, 2));
    const QByteArray suppInfo = StringToZString(AnsiFromUnicode(address)) + StringToZString(AnsiFromUnicode(phone));

    Insert("Id", TRow{{"DBCD", FDBCD},
                      {"CD", cd},
                      {"ID", QString()},
                      {"MapNumber", QStringLiteral("%1/%2").arg(mapNumber).arg(year, 2, 10, QLatin1Char('0'))},
                      {"Family", QString::fromUtf8(male ? family.first : family.second)},
                      {"Name", QString::fromUtf8(male ? r.Pick(MaleNames) : r.Pick(FemaleNames))},
                      {"Patronymic", QString::fromUtf8(male ? patronymic.first : patronymic.second)},
                      {"BirthSDate", SDateOf(birth)},
                      {"Sex", sex},
                      {"OldPasSer1", oldPassport ? r.Between(1, 30) : 0},
                      {"OldPasSer2", oldPassport ? QStringLiteral("МЮ") : QString()},
                      {"OldPasNum", oldPassport ? r.Between(100000, 999999) : 0},
                      {"NewPasSer1", oldPassport ? QString() : Digits(r, 2)},
                      {"NewPasSer2", oldPassport ? QString() : Digits(r, 2)},
                      {"NewPasNum", oldPassport ? 0 : r.Between(100000, 999999)},
                      {"GAccess", 0},
                      {"RegInfo", dead ? 1 : unregistered ? 2 : 0},
                      {"PolicySDate", SDateOf(regDate.addYears(-r.Between(1, 10)))},
                      {"PolicyNumber", Digits(r, 16)},
                      {"PolicyCompanyCD", r.Between(1, 3)},
                      {"MapNumberAuto", (year << 24) | mapNumber},
                      {"SuppInfo", suppInfo},
                      {"Reserve", regDay},
                      {"InsuranceNum", Digits(r, 11)}}
                     + Audit(regDay));

    qint16 dsKey = -1, operKey = -1, rayKey = -1, chemKey = -1, hormKey = -1, prepKey = -1, obsKey = -1,
           hospKey = -1, testKey = -1, resKey = -1;
    const int dsCount = r.Chance(85) ? 1 : r.Chance(70) ? 2 : 3;
    QList<qint16> dsKeys;
    qint16 firstTop = 0;
    for (int d = 0; d < dsCount; ++d) {
        TDemoSite site = r.Pick(Sites);
        while (site.Sex != 0 && site.Sex != sex)
            site = r.Pick(Sites);
        const QDate dsDate = d == 0 ? regDate : DayAfter(regDate, 1200);
        const qint16 dsCD = NextKey(dsKey);
        const qint16 dsDay = SDateOf(dsDate);
        dsKeys << dsCD;
        if (d == 0)
            firstTop = site.Top;
        quint16 isInfo = 0;

        if (r.Chance(60)) {
            isInfo |= 1;
            Insert("Oper", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"OperCD", NextKey(operKey)}, {"DsCD", dsCD},
                                {"Oper", r.Pick(Operations)}, {"OperSDate", SDateOf(DayAfter(dsDate, 40))},
                                {"OperCond", 2}, {"OperWhere", r.Between(1, 3)}, {"OperWho", r.Between(1, 3)},
                                {"OperCompIntra", 0}, {"OperCompAfter", 0}}
                               + Audit(dsDay) + TRow{{"TNM_R", r.Between(0, 3)}});
        }
        if (r.Chance(30)) {
            isInfo |= 2;
            const QDate begin = DayAfter(dsDate, 90);
            Insert("Ray", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"RayCD", NextKey(rayKey)}, {"DsCD", dsCD},
                               {"RaySDate", SDateOf(begin)}, {"RayEndSDate", SDateOf(DayAfter(begin, 45))},
                               {"RayAim", r.Between(1, 3)}, {"RayKind", r.Between(1, 3)}, {"RayMethod", r.Between(1, 3)},
                               {"RayWay", r.Between(1, 3)}, {"RayRadio", 0},
                               {"RayDsDose", 2.0 * r.Between(10, 35)}, {"RayMetDose", r.Chance(50) ? 44.0 : 0.0},
                               {"RayCond", r.Between(1, 2)}, {"RayWhere", 1}, {"RayComp", 0}}
                              + Audit(dsDay));
        }
        const auto addCourse = [&](const char *table, const char *prefix, qint16 &key, qint16 courseTp,
                                   qint16 kind, const qint16 *drugs, int drugCount) {
            const QByteArray p(prefix);
            const QDate begin = DayAfter(dsDate, 120);
            const qint16 courseCD = NextKey(key);
            Insert(table, TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {(p + "CD").constData(), courseCD}, {"DsCD", dsCD},
                               {(p + "SDate").constData(), SDateOf(begin)},
                               {(p + "EndSDate").constData(), SDateOf(DayAfter(begin, 150))},
                               {(p + "Kind").constData(), kind}, {(p + "Aim").constData(), r.Between(1, 3)},
                               {(p + "Cond").constData(), r.Between(1, 2)}, {(p + "Where").constData(), 1},
                               {(p + "Comp").constData(), 0}}
                                  + Audit(dsDay)
                                  + TRow{{(p + "Line").constData(), 1},
                                         {(p + "Weight").constData(), double(r.Between(50, 110))},
                                         {(p + "Height").constData(), r.Between(150, 190)}});
            const int used = r.Between(1, 2);
            for (int i = 0; i < used; ++i)
                Insert("Prep", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"CourseTP", courseTp}, {"CourseCD", courseCD},
                                    {"CD", NextKey(prepKey)}, {"PrepCD", drugs[(i + r.Below(drugCount)) % drugCount]},
                                    {"PrepDose", 50.0 * r.Between(1, 40)}, {"PrepUnit", 1}}
                                   + Audit(dsDay));
        };
        if (r.Chance(35)) {
            isInfo |= 8;
            addCourse("Chem", "Chem", chemKey, 3, qint16(r.Between(1, 3)), ChemDrugs, int(std::size(ChemDrugs)));
        }
        if (site.Hormonal && r.Chance(50)) {
            isInfo |= 4;
            addCourse("Horm", "Horm", hormKey, 4, qint16(1 << r.Between(1, 3)), HormDrugs, int(std::size(HormDrugs)));
        }
        if (site.Top == 5004 && r.Chance(50)) {
            // Receptor status of a breast tumour: oestrogen and progesterone
            // receptors, scored 0 to 9.
            const qint16 testCD = NextKey(testKey);
            Insert("ZIGX", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"DsCD", dsCD}, {"TestCD", testCD}, {"TestTp", 0},
                                {"TestSDate", SDateOf(DayAfter(dsDate, 20))}, {"TestLab", 1},
                                {"TestId", QStringLiteral("%1-%2").arg(regDate.year()).arg(r.Between(100, 9999))},
                                {"TestMat", 1}, {"TestObj", 1}, {"TestRes", r.Between(0, 7)}}
                               + Audit(dsDay) + TRow{{"RevInfo", 0}});
            for (const qint16 kind : {qint16(36), qint16(35)})
                Insert("ZIGXRES", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"DsCD", dsCD}, {"TestCD", testCD},
                                       {"ResCD", NextKey(resKey)}, {"ResKind", kind}, {"ResLab", 1}, {"ResBasicTp", 3},
                                       {"ResBasic", r.Between(0, 9)}, {"ResSign", r.Between(0, 1)}, {"ResGenTp", 0},
                                       {"ResGenInfo", QString()}}
                                      + Audit(dsDay) + TRow{{"RevInfo", 0}});
        }

        Insert("Ds", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"DsCD", dsCD}, {"DsSDate", dsDay}, {"Main", d == 0},
                          {"Top", site.Top}, {"Morph", site.Morph}, {"Side", 0}, {"DsRegTp", 1},
                          {"TNM_T", r.Between(1, 4)}, {"TNM_N", r.Between(0, 2)}, {"TNM_M", r.Chance(85) ? 0 : 1},
                          {"Plural", dsCount > 1 ? 1 : 0}, {"ResAutopsy", -1}, {"LateComp", -1}, {"IsInfo", isInfo},
                          {"Stage", r.Between(1, 4)}, {"HowDiscover", r.Between(1, 2)}, {"Method", r.Between(1, 3)},
                          {"LocMet", 0}, {"WhyOld", -1}, {"PrimaryTreat", isInfo ? 1 : -1}, {"WhyIncomplete", -1},
                          {"BegSpecTreatSDate", NullSDate}, {"EndSpecTreatSDate", NullSDate}}
                             + Audit(dsDay)
                             + TRow{{"RevInfo", 0}, {"TNM_G", r.Between(0, 4)}, {"TNM_L", 0}, {"TNM_V", 0},
                                    {"TNM_Pn", 0}});
    }

    const int observations = dead ? 0 : r.Between(0, 3);
    QDate obsDate = regDate;
    for (int o = 0; o < observations; ++o) {
        obsDate = DayAfter(obsDate, 400);
        const qint16 obsCD = NextKey(obsKey);
        const qint16 obsDay = SDateOf(obsDate);
        Insert("Obs", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"CD", obsCD}, {"ObsSDate", obsDay},
                           {"ObsState", r.Between(1, 3)}}
                          + Audit(obsDay));
        for (const qint16 dsCD : dsKeys)
            Insert("ObsDs", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"ObsCD", obsCD}, {"ObsDsCD", dsCD},
                                 {"ObsDsState", r.Between(1, 4)}}
                                + Audit(obsDay) + TRow{{"RECIST", r.Between(0, 4)}});
    }
    const int stays = r.Between(0, 2);
    for (int h = 0; h < stays; ++h) {
        const QDate begin = DayAfter(regDate, 300);
        const qint16 day = SDateOf(begin);
        Insert("Hosp", TRow{{"DBCD", FDBCD}, {"PatientCD", cd}, {"CD", NextKey(hospKey)}, {"BegSDate", day},
                            {"EndSDate", SDateOf(DayAfter(begin, 21))}, {"Z_Primary", h == 0 ? 1 : 2},
                            {"Aim", r.Between(1, 3)}, {"SendOrg", r.Between(1, 3)}, {"SendOrgDs", firstTop},
                            {"Section", r.Between(1, 3)}, {"Treatment", 1 << r.Between(2, 8)},
                            {"State", r.Between(1, 3)}, {"SuppInfo", QVariant()}}
                           + Audit(day));
    }

    const QDate next = regDate.addMonths(6 * (observations + 1));
    Insert("Patient", TRow{{"DBCD", FDBCD},
                           {"CD", cd},
                           {"BirthSDate", SDateOf(birth)},
                           {"Sex", sex},
                           {"EthnicGroupCD", -1},
                           {"RegionCD", FRegion},
                           {"AreaCD", area},
                           {"SubAreaCD", settlement.first},
                           {"AreaTP", settlement.first == 1 ? 1 : 2},
                           {"ProfGroupCD", -1},
                           {"RegSDate", regDay},
                           {"RegTP", 1},
                           {"UnRegSDate", unregistered ? SDateOf(unregDate) : NullSDate},
                           {"UnRegTp", unregistered ? 1 + FLastNumber % 3 : -1},
                           {"ObserverCD", r.Between(1, 3)},
                           {"DsCount", dsCount},
                           {"Disablement", -1},
                           {"ClinicalGroup", dead ? -1 : r.Between(1, 4)},
                           {"NextObsSDate", dead || unregistered ? NullSDate : SDateOf(qMin(next, FToday.addYears(1)))},
                           {"DeathSDate", dead ? SDateOf(deathDate) : NullSDate},
                           {"DeathCauseCD", dead ? firstTop : 0},
                           {"Autopsy", dead ? r.Between(1, 2) : -1}}
                              + Audit(regDay));
    if (r.Chance(70))
        Insert("ZData", TRow{{"DBCD", FDBCD}, {"CD", cd}, {"DsCD", 0}, {"TreatCD", 0}, {"PrepCD", 0}, {"RefCD", 1},
                             {"ZValue", r.Between(1, 2)}});
}

} // namespace

void ZVmSrAddDemoPatients(TVmSrDatabase &db, int count, quint64 seed)
{
    TVmSrTransaction transaction(db);
    TDemoWriter writer(db, seed);
    writer.Prepare();
    for (int i = 0; i < count; ++i)
        writer.AddPatient();
    transaction.Commit();
}
