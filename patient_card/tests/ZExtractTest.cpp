// The line routines, the card layout tree, and the extract and
// registration-card texts of three fixture cards compared with their golden
// files (set VM_UPDATE_GOLDEN=1 to write them anew after a reviewed change).
#include "patient_card/ZExtract.h"
#include "codec/ZSystem.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "patient_card/Extract.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZSysInfo.h"
#include "testing/VocTestHelpers.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <list>

namespace {

// Turns a day written as text into an SDate for the fixture rows; the value starts as ZNullSDate
// before ZTextToSDate fills it in.
SDate Day(const char *text)
{
    SDate value = ZNullSDate;
    ZTextToSDate(QString::fromLatin1(text), value);
    return value;
}

// One line of a document: its fragments, each marked r (explicitly
// regular), b (explicitly bold) or d (the document's default, bold here),
// with the colour when it is not the default.
QString LineOf(const QTextBlock &block)
{
    // Each fragment adds one bracketed mark followed by its text, with no separator, so a bold red
    // 12-point "ПАЦИЕНТ" comes out as "[b12 #ff0000]ПАЦИЕНТ".
    QString out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        // Only an explicitly set weight gives b or r, and anything lighter than QFont::Bold, such
        // as DemiBold, counts as r; a fragment that inherits its weight gets d.
        QString mark = format.hasProperty(QTextFormat::FontWeight)
                           ? (format.fontWeight() >= QFont::Bold ? QStringLiteral("b") : QStringLiteral("r"))
                           : QStringLiteral("d");
        // The size is appended only when the fragment sets it itself; QString::number prints 10.5
        // as "10.5" and 12.0 as "12".
        if (format.hasProperty(QTextFormat::FontPointSize))
            mark += QString::number(format.fontPointSize());
        // The colour is written in the "#rrggbb" form of QColor::name(), after a space.
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            mark += QLatin1Char(' ') + format.foreground().color().name();
        out += QLatin1Char('[') + mark + QLatin1Char(']') + fragment.text();
    }
    return out;
}

QStringList LinesOf(const QTextDocument &doc)
{
    // One golden line per block; Qt's block walk also visits the blocks inside table cells, so a
    // table shows up as one line per cell.
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        lines << LineOf(block);
    return lines;
}

// The tree in depth-first order: indented by level, "label = value
// (part/type)".
QStringList TreeOf(const TZVocRK &tree)
{
    QStringList lines;
    // The indent is two spaces per level, so a node at level 2 starts with four spaces; the label
    // is converted from ANSI and the value is used as it is.
    for (const TZVocNode *node : tree.Nodes()) {
        const TZID_RK_Item *item = TZVocRK::GetItemInfo(node);
        lines << QString(node->Level() * 2, QLatin1Char(' ')) + UnicodeFromAnsi(item->ZLabel()) + QStringLiteral(" = ")
                     + item->ZValue() + QStringLiteral(" (%1/%2)").arg(item->ZPart()).arg(item->ZItemTp());
    }
    return lines;
}

void ExpectGolden(const QString &name, const QStringList &lines)
{
    // VM_EXTRACT_GOLDEN is a string literal macro, so the directory is fixed when the test is
    // compiled and the file name is the card name plus ".txt".
    const QString path = QStringLiteral(VM_EXTRACT_GOLDEN "/") + name + QStringLiteral(".txt");
    // Lines are joined with '\n' and one more '\n' closes the file, so an empty list still writes
    // a file holding a single newline.
    const QByteArray actual = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    // With the variable set, the file is overwritten (WriteOnly truncates it) and nothing is
    // compared, so such a run passes as long as the file can be opened.
    if (qEnvironmentVariableIsSet("VM_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual);
        return;
    }
    QFile in(path);
    // ASSERT_TRUE leaves only this helper, so a missing golden file fails the test with its path,
    // while the next ExpectGolden call in ExpectTexts still runs.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    // Both sides are compared as QString, so a mismatch prints readable text and the failure is
    // labelled with the golden name.
    EXPECT_EQ(QString::fromUtf8(in.readAll()), QString::fromUtf8(actual)) << name.toStdString();
}

// The small vocabularies, registered in the test's session, and the trees
// the texts read.
class TVocs
{
public:
    // Each Add registers one small vocabulary in the session under its ID, as code and text pairs;
    // the trees below are built once and handed to the extract through Sources.
    explicit TVocs(TZSession &ASession) : FSession(ASession)
    {
        using P = std::pair<quint16, const char *>;
        Add("01/08", {P{1, "мужской"}, P{2, "женский"}});
        Add("01/13", {P{1, "города"}, P{2, "села"}});
        Add("01/19", {P{1, "при жизни, впервые"}, P{2, "при жизни, повторно"}});
        Add("01/20", {P{1, "выехал"}, P{4, "умер от причин, связанных с основным заболеванием"}});
        Add("01/23", {P{0, "нет"}, P{2, "II группа"}});
        Add("01/27", {P{1, "да"}, P{2, "нет"}});
        Add("02/04", {P{1, "впервые"}});
        Add("02/07", {P{1, "правая"}, P{2, "левая"}});
        Add("02/08", {P{0, "нет"}, P{2, "синхронная"}});
        // T with its letter in the caption, as registries keep it; N and M
        // without.
        Add("02/09_T", {P{1, "T1"}, P{2, "T2"}});
        Add("02/09_N", {P{0, "0"}, P{1, "1"}});
        Add("02/09_M", {P{0, "0"}});
        Add("02/10", {P{2, "II"}, P{3, "III"}});
        Add("02/11", {P{1, "при профосмотре"}});
        Add("02/12", {P{1, "морфологический"}});
        Add("02/13", {P{0, "легкие"}, P{1, "печень"}, P{2, "кости"}});
        Add("02/14", {P{1, "несвоевременное обращение"}});
        Add("02/15", {P{1, "радикальное"}, P{2, "радикальное неполное"}});
        Add("02/16", {P{1, "отказ больного"}});
        Add("02/17", {P{1, "лимфостаз"}});
        Add("02/18", {P{1, "подтвержден"}});
        Add("02/19", {P{0, "нет"}, P{1, "онколог"}});
        Add("03/3", {P{1, "дистанционная"}});
        Add("03/4", {P{1, "самостоятельная"}});
        Add("03/5", {P{1, "статическая"}});
        Add("03/6", {P{0, "нет"}});
        Add("04/3", {P{0, "гормонотерапия"}, P{1, "иммунотерапия"}});
        Add("05/3", {P{1, "полихимиотерапия"}});
        Add("06/3", {P{1, "мг"}, P{2, "г"}});
        Add("07/1", {P{1, "удовлетворительное"}, P{2, "тяжелое"}});
        Add("07/2", {P{3, "III"}});
        Add("08/3", {P{1, "без рецидива"}, P{3, "метастазы"}});
        Add("09/3", {P{1, "первичная"}, P{2, "повторная"}});
        Add("09/4", {P{2, "лечение"}});
        Add("09/9", {P{1, "улучшение"}});
        Add("11/1", {P{1, "стационар"}, P{2, "амбулаторно"}});
        Add("11/2", {P{1, "предоперационное"}, P{2, "послеоперационное"}});

        // A one-byte VL with the FNum_C00_C96 bit set marks the two C-coded diagnoses; D05 is
        // added without it, which the outside-C00–C96 test relies on.
        const QByteArray c00(1, char(1 << TZID_Sick::FNum_C00_C96));
        Node(Sick, 5004, "Молочная железа", "C50.4", c00);
        Node(Sick, 1807, "Сигмовидная кишка", "C18.7", c00);
        Node(Sick, 645, "Карцинома in situ молочной железы", "D05");
        Node(Morph, 850, "Инфильтрирующий протоковый рак", "8500/3");
        Node(Oper, 12, "Мастэктомия", "12");
        Node(Comp, 3, "Кровотечение", "3");
        Node(Prep, 101, "Доксорубицин", "L01DB01");
        Node(Prep, 102, "Циклофосфамид", "L01AA01");
        Node(Prep, 201, "Тамоксифен", "L02BA01");
        Node(Region, 50, "Московская область", "50");
        Node(Ethnic, 1, "русские", "01");
        Node(Prof, 4, "служащие", "04");
        // Sources holds pointers into this object, so TVocs must outlive the extract that takes
        // them; the fixture declares Vocs before ZEI for that reason.
        Sources.ZVocSick = &Sick;
        Sources.ZVocMorph = &Morph;
        Sources.ZVocOper = &Oper;
        Sources.ZVocComp = &Comp;
        Sources.ZVocPrep = &Prep;
        Sources.ZVocRegion = &Region;
        Sources.ZVocEthnic = &Ethnic;
        Sources.ZVocProf = &Prof;
        // The reference text names the reference and the code it was asked for, so the golden
        // files show each lookup.
        Sources.RefText = [](qint32 ref, qint32 code) {
            return QStringLiteral("справочник %1: %2").arg(ref).arg(code);
        };
        // A fixed clock keeps any date or time the texts print the same on every run.
        Sources.Now = [] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); };
    }
    TZExtractSources Sources;
    TZVocTree Sick, Morph, Oper, Comp, Prep, Region, Ethnic, Prof;

private:
    static void Node(TZVocTree &voc, quint16 cd, const char *text, const char *id, const QByteArray &vl = {})
    {
        // Each node is added at the root with its label in ANSI and its ID, then gets the given
        // VL, which is empty unless a value is passed.
        TZVocNode *node = voc.AddItem(nullptr, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, true);
        node->Data()->VL = vl;
        voc.MakeQuickItems();
    }
    void Add(const char *AID, std::initializer_list<std::pair<quint16, const char *>> AItems)
    {
        // The session keeps a pointer to each vocabulary; std::list never moves its elements, so
        // the pointers stay valid as more are added.
        TZSVoc &voc = FOwned.emplace_back(false, siSpace, false, zstNone, false);
        loadSVoc(voc, AItems);
        FSession.SetSVoc(AID, &voc);
    }

    TZSession &FSession;
    std::list<TZSVoc> FOwned;
};

using TValues = std::initializer_list<std::pair<const char *, QVariant>>;

void Row(TClientDataSet *ds, TValues values)
{
    // The dataset is created on its first row; fixture tables are already active, so for them this
    // check does nothing.
    if (!ds->Active())
        ds->CreateDataSet();
    // One Append, then the named fields, then Post: each call adds exactly one committed row.
    ds->Append();
    for (const auto &[name, value] : values)
        ds->FieldByName(QLatin1String(name))->SetValue(value);
    ds->Post();
}

// A card held by an offline card model, written by an extract over it.
class TExtractCard : public ::testing::Test
{
protected:
    // The order is needed: the card model takes DM's datasets, every table is created so that
    // empty ones can be read, the extract gets the sources, and only then is the card's key set.
    TExtractCard()
        : SysInfo(&SysCDS, nullptr, QString()),
          PI(Session, RefUsers, &SysInfo, nullptr, nullptr, nullptr, &UserHist, nullptr, QString())
    {
        PI.Load_DataSets(&DM, nullptr, nullptr, false);
        PI.SetVocs(nullptr, nullptr);
        for (TZClientDataSet *ds : DM.DataSets())
            ds->CreateDataSet();
        ZEI.SetSources(Vocs.Sources);
        // The key is the same one written into the Id and Patient rows: (7 << 24) | 4711 is
        // 117440512 + 4711 = 117445223, while diagnosis rows carry only 4711 as PatientCD.
        PI.Load_DBCD_And_PatientCD(1 << 24, (7 << 24) | 4711);
        // Address and phone are stored as one serialized string in the SuppInfo field, with the
        // address in ANSI.
        TZPatientSuppInfo supp;
        supp.Address = AnsiFromUnicode(QStringLiteral("г. Заречный, ул. Мира, 1-5"));
        supp.Phone = "555-12-34";
        Row(DM.CDS_Id, {{"DBCD", 1 << 24},
                        {"CD", (7 << 24) | 4711},
                        {"ID", "1234567"},
                        {"MapNumber", "17/26"},
                        {"Family", "ИВАНОВА"},
                        {"Name", "МАРИЯ"},
                        {"Patronymic", "ПЕТРОВНА"},
                        {"BirthSDate", Day("02.03.1950")},
                        {"Sex", 2},
                        {"NewPasSer1", "45"},
                        {"NewPasSer2", "12"},
                        {"NewPasNum", 654321},
                        {"PolicyNumber", "7700123"},
                        {"PolicySDate", Day("01.02.2020")},
                        {"PolicyCompanyCD", 3},
                        {"SuppInfo", supp.GetDataAsString()},
                        {"InsuranceNum", "12345678901"}});
        Row(DM.CDS_Patient, {{"DBCD", 1 << 24},
                             {"CD", (7 << 24) | 4711},
                             {"RegionCD", 50},
                             {"AreaCD", 2},
                             {"EthnicGroupCD", 1},
                             {"SubAreaCD", 9},
                             {"AreaTP", 1},
                             {"ProfGroupCD", 4},
                             {"Disablement", 2},
                             {"ObserverCD", 1},
                             {"RegSDate", Day("10.01.2024")},
                             {"RegTP", 1},
                             {"ClinicalGroup", 3},
                             {"NextObsSDate", Day("10.07.2026")}});
    }

    // Appends the diagnosis with its keys and topography, then reopens the same row to set the
    // extra fields; with no extra fields it still does an Edit and a Post.
    void Ds(qint32 dsCD, qint32 top, TValues more = {})
    {
        Row(DM.CDS_Ds, {{"DBCD", 1 << 24}, {"PatientCD", 4711}, {"DsCD", dsCD}, {"Top", top}});
        DM.CDS_Ds->Edit();
        for (const auto &[name, value] : more)
            DM.CDS_Ds->FieldByName(QLatin1String(name))->SetValue(value);
        DM.CDS_Ds->Post();
    }

    // The extract, the card as text, and the card as table with its tree.
    void ExpectTexts(const QString &card)
    {
        // Load reads the card once; all three renderings then reuse the same document, each one
        // replacing what the last one wrote.
        ZEI.Load();
        QTextDocument doc;
        ZEI.LoadToRichEdit(&doc);
        ExpectGolden(card + QStringLiteral("_extract"), LinesOf(doc));
        ZEI.LoadToRichEdit_RK(&doc, foTextDoc);
        ExpectGolden(card + QStringLiteral("_rk_text"), LinesOf(doc));
        // Tree is the one passed to ZEI at construction, so clearing it here means the golden file
        // lists only what the table rendering put in it.
        Tree.Clear();
        ZEI.LoadToRichEdit_RK(&doc, foTable);
        ExpectGolden(card + QStringLiteral("_rk_table"),
                     LinesOf(doc) + QStringList{QStringLiteral("----")} + TreeOf(Tree));
    }

    // Declaration order is construction order, and it matters: Session before Vocs, which
    // registers into it; SysCDS before SysInfo; the datasets and Tree before PI and ZEI, which
    // take their addresses.
    TZSession Session;
    TZRefUsers RefUsers;
    TVocs Vocs{Session};
    TClientDataSet SysCDS;
    TZSysInfo SysInfo;
    TZClientDataSet UserHist;
    T_dmPI DM;
    TZPatientInfo PI;
    TZVocRK Tree;
    TZExtractInfo ZEI{&PI, nullptr, &Tree};
};

} // namespace

TEST_F(TExtractCard, CardWithoutDiagnoses)
{
    // Only the Id and Patient rows exist, so every diagnosis and course section renders empty.
    ExpectTexts(QStringLiteral("no_diagnoses"));
}

TEST_F(TExtractCard, DiagnosisOutsideC00C96WithAnOperation)
{
    // Code 645 is the D05 node, which has no C00–C96 mark; the operation points to it through DsCD
    // 1.
    Ds(1, 645, {{"DsSDate", Day("12.05.2025")}, {"Main", true}, {"TNM_T", 2}, {"Stage", 2}});
    Row(DM.CDS_Oper, {{"OperCD", 1},
                      {"DsCD", 1},
                      {"Oper", 12},
                      {"OperSDate", Day("20.05.2025")},
                      {"OperCond", 1},
                      {"OperWhere", 2},
                      {"OperCompIntra", 0},
                      {"OperCompAfter", 3}});
    ExpectTexts(QStringLiteral("one_diagnosis"));
}

TEST_F(TExtractCard, FullCard)
{
    Ds(1, 5004,
       {{"DsSDate", Day("12.05.2025")},
        {"Main", true},
        {"Morph", 850},
        {"Side", 2},
        {"DsRegTp", 1},
        {"TNM_T", 2},
        {"TNM_N", 1},
        {"TNM_M", 0},
        {"Plural", 0},
        {"Stage", 3},
        {"HowDiscover", 1},
        {"Method", 1},
        {"LocMet", 0b101},
        {"WhyOld", 1},
        {"PrimaryTreat", 2},
        {"WhyIncomplete", 1},
        {"BegSpecTreatSDate", Day("20.05.2025")},
        {"EndSpecTreatSDate", Day("30.09.2025")},
        {"LateComp", 1},
        {"ResAutopsy", 1}});
    // The second diagnosis is the C18.7 node and is not the main one, so the texts show a main and
    // a secondary diagnosis.
    Ds(2, 1807, {{"DsSDate", Day("01.12.2025")}, {"Main", false}, {"TNM_T", 0}, {"Stage", 2}, {"PrimaryTreat", 1}});
    // An operation and a radiation course on one date, a chemotherapy course
    // with two drugs, a hormone course and one course without a date.
    Row(DM.CDS_Oper, {{"OperCD", 1},
                      {"DsCD", 1},
                      {"Oper", 12},
                      {"OperSDate", Day("20.05.2025")},
                      {"OperCond", 1},
                      {"OperWhere", 2},
                      {"OperCompIntra", 3},
                      {"OperCompAfter", 0}});
    // An operation with no date, which the course order check below expects to come first.
    Row(DM.CDS_Oper, {{"OperCD", 2}, {"DsCD", 2}, {"Oper", 12}, {"OperCond", 1}});
    Row(DM.CDS_Ray, {{"RayCD", 1},
                     {"DsCD", 1},
                     {"RaySDate", Day("20.05.2025")},
                     {"RayEndSDate", Day("15.06.2025")},
                     {"RayAim", 2},
                     {"RayKind", 1},
                     {"RayMethod", 1},
                     {"RayWay", 1},
                     {"RayRadio", 0},
                     {"RayDsDose", 45.0},
                     {"RayMetDose", 1.5},
                     {"RayCond", 1},
                     {"RayWhere", 2},
                     {"RayComp", 3}});
    // A radiation course with a start date only and zero doses.
    Row(DM.CDS_Ray, {{"RayCD", 2},
                     {"DsCD", 2},
                     {"RaySDate", Day("10.12.2025")},
                     {"RayDsDose", 0.0},
                     {"RayMetDose", 0.0},
                     {"RayComp", 0}});
    Row(DM.CDS_Chem, {{"ChemCD", 1},
                      {"DsCD", 1},
                      {"ChemSDate", Day("01.07.2025")},
                      {"ChemEndSDate", Day("01.09.2025")},
                      {"ChemKind", 1},
                      {"ChemAim", 2},
                      {"ChemCond", 2},
                      {"ChemWhere", 2},
                      {"ChemComp", 0}});
    Row(DM.CDS_Horm, {{"HormCD", 1},
                      {"DsCD", 1},
                      {"HormSDate", Day("01.10.2025")},
                      {"HormKind", 0b11},
                      {"HormAim", 2},
                      {"HormCond", 2},
                      {"HormWhere", 2},
                      {"HormComp", 3}});
    // Drugs attach to a course through CourseTP and CourseCD; CourseTP 3 and 4 match the FTP
    // values that the chemotherapy and hormone courses carry in the order check below.
    Row(DM.CDS_Prep,
        {{"CourseTP", 3}, {"CourseCD", 1}, {"CD", 1}, {"PrepCD", 101}, {"PrepDose", 60.0}, {"PrepUnit", 1}});
    Row(DM.CDS_Prep,
        {{"CourseTP", 3}, {"CourseCD", 1}, {"CD", 2}, {"PrepCD", 102}, {"PrepDose", 0.6}, {"PrepUnit", 2}});
    Row(DM.CDS_Prep,
        {{"CourseTP", 4}, {"CourseCD", 1}, {"CD", 3}, {"PrepCD", 201}, {"PrepDose", 20.0}, {"PrepUnit", 1}});
    // Two observations; the first diagnosis is monitored at both, the
    // second at the later one only; an undated observation is no monitoring.
    Row(DM.CDS_Obs, {{"CD", 1}, {"ObsSDate", Day("10.01.2026")}, {"ObsState", 1}});
    Row(DM.CDS_Obs, {{"CD", 2}, {"ObsSDate", Day("10.02.2026")}, {"ObsState", 2}});
    // The third observation has no date, so its link to the second diagnosis must not count as
    // monitoring.
    Row(DM.CDS_Obs, {{"CD", 3}, {"ObsState", 1}});
    Row(DM.CDS_ObsDs, {{"ObsCD", 1}, {"ObsDsCD", 1}, {"ObsDsState", 1}});
    Row(DM.CDS_ObsDs, {{"ObsCD", 2}, {"ObsDsCD", 1}, {"ObsDsState", 3}});
    Row(DM.CDS_ObsDs, {{"ObsCD", 2}, {"ObsDsCD", 2}, {"ObsDsState", 1}});
    Row(DM.CDS_ObsDs, {{"ObsCD", 3}, {"ObsDsCD", 2}, {"ObsDsState", 3}});
    // A pathomorphology examination of the first diagnosis with a receptor
    // and a mutation result, one without results of the second.
    Row(DM.CDS_IGX, {{"DsCD", 1},
                     {"TestCD", 1},
                     {"TestSDate", Day("25.05.2025")},
                     {"TestLab", 2},
                     {"TestId", "2025-417"},
                     {"TestMat", 2},
                     {"TestObj", 1},
                     {"TestRes", 3}});
    // The second diagnosis gets an examination with no IGXRES rows; results are tied to a test by
    // DsCD and TestCD together.
    Row(DM.CDS_IGX, {{"DsCD", 2}, {"TestCD", 2}, {"TestSDate", Day("05.12.2025")}, {"TestId", "2025-902"}});
    Row(DM.CDS_IGXRES, {{"DsCD", 1},
                        {"TestCD", 1},
                        {"ResCD", 1},
                        {"ResKind", 36},
                        {"ResBasicTp", 3},
                        {"ResBasic", 7},
                        {"ResSign", 1}});
    Row(DM.CDS_IGXRES, {{"DsCD", 1},
                        {"TestCD", 1},
                        {"ResCD", 2},
                        {"ResKind", 2},
                        {"ResBasicTp", 1},
                        {"ResBasic", 1},
                        {"ResSign", 1},
                        {"ResGenTp", 1},
                        {"ResGenInfo", "V600E"}});
    // The hospital stay's extra note is serialized into the SuppInfo field like the patient's.
    TZHospSuppInfo singularity;
    singularity.Singularity = QStringLiteral("повторное кровотечение");
    Row(DM.CDS_Hosp, {{"CD", 1},
                      {"BegSDate", Day("18.05.2025")},
                      {"EndSDate", Day("30.05.2025")},
                      {"Z_Primary", 1},
                      {"Aim", 2},
                      {"SendOrg", 4},
                      {"SendOrgDs", 5004},
                      {"Section", 1},
                      {"Treatment", 0b100100},
                      {"State", 1},
                      {"SuppInfo", singularity.GetDataAsString()}});
    // A second, open stay with only a start date and one treatment bit.
    Row(DM.CDS_Hosp, {{"CD", 2}, {"BegSDate", Day("01.12.2025")}, {"Z_Primary", 2}, {"Treatment", 1 << 6}});
    ExpectTexts(QStringLiteral("full_card"));

    // Courses of one date keep the order of their tables, undated first.
    QList<qint16> order;
    // Traced from the fixture: the undated operation (1), then the operation (1) and the radiation
    // (2) of 20.05.2025, chemotherapy of 01.07 (3), hormones of 01.10 (4), and radiation of 10.12
    // (2).
    for (const auto &course : ZEI.Courses())
        order << course->FTP;
    EXPECT_EQ(order, (QList<qint16>{1, 1, 2, 3, 4, 2}));
}

TEST_F(TExtractCard, ExtractWindowEditsAndSurvivesAFailingPrint)
{
    // The form reads an extract that is already loaded, so Load must come before form.Load.
    ZEI.Load();
    TfrmExtract form;
    form.Load(mdEDIT, &ZEI, TZExtractTP::etRK);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА (редактирование)"));
    EXPECT_EQ(form.Patient_FIO(), QStringLiteral("ИВАНОВА МАРИЯ ПЕТРОВНА"));
    EXPECT_TRUE(form.RichEdit_EI->toPlainText().contains(QStringLiteral("ПАЦИЕНТ")));
    // Right after loading, nothing is selected and nothing has been edited, so copy, cut and undo
    // all start disabled.
    EXPECT_FALSE(form.CopyButton->isEnabled());
    EXPECT_FALSE(form.CutButton->isEnabled());
    EXPECT_FALSE(form.UndoButton->isEnabled());
    // A typed insertion is what makes undo available; selecting all then enables copy and cut.
    form.RichEdit_EI->textCursor().insertText(QStringLiteral("дополнение"));
    EXPECT_TRUE(form.UndoButton->isEnabled());
    form.RichEdit_EI->selectAll();
    EXPECT_TRUE(form.CopyButton->isEnabled());
    EXPECT_TRUE(form.CutButton->isEnabled());

    // A print that fails shows the error and gives the window back.
    TZRecordingMessageSink sink;
    QString printed, document;
    // The print hook records the name and document it was given, checks that the window is
    // disabled while printing, then throws to make the print fail.
    ZSetExtractPrint([&](QTextEdit *edit, const QString &fio, const QString &name) {
        printed = fio;
        document = name;
        EXPECT_FALSE(edit->window()->isEnabled());
        throw EZRuntimeError(QStringLiteral("Не найден шаблон отчета!"));
    });
    // Just after the click the form is still disabled; it is enabled again only once pending
    // events run.
    form.SpeedButton_Print->click();
    EXPECT_FALSE(form.isEnabled());
    QApplication::processEvents();
    // The hook is set through a free function, so it is reset here before the checks and later
    // tests do not print through it.
    ZSetExtractPrint({});
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(printed, QStringLiteral("ИВАНОВА МАРИЯ ПЕТРОВНА"));
    EXPECT_EQ(document, QStringLiteral("Регистрационная карта ИВАНОВА МАРИЯ ПЕТРОВНА"));
    ASSERT_EQ(sink.Shown().size(), 1);
    // The shown text is the fixed report error, a newline, and the exception's own message.
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Ошибка при формировании отчета!\nНе найден шаблон отчета!"));

    // Reloading in view mode as an extract clears the name field, yet the document name is still
    // built from the patient's name.
    form.Load(mdVIEW, &ZEI, TZExtractTP::etExtract);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ВЫПИСКА (просмотр)"));
    EXPECT_TRUE(form.Patient_FIO().isEmpty());
    EXPECT_EQ(form.DocumentName(), QStringLiteral("Выписка ИВАНОВА МАРИЯ ПЕТРОВНА"));
}
