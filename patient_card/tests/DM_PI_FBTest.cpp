// The patient card's datasets: their fields against the server's column
// lists, and the display texts of a few rows.
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/core/AnsiText.h"
#include "testing/VocTestHelpers.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Maps a field's type to the one-letter code of the case table below. String fields carry their
// size, so a 12-character string gives "S12". Any other type gives "?", which no case expects.
QString TypeText(const TField *f)
{
    switch (f->DataType()) {
    case ftSmallint:
        return QStringLiteral("N");
    case ftInteger:
        return QStringLiteral("I");
    case ftBoolean:
        return QStringLiteral("B");
    case ftFloat:
        return QStringLiteral("F");
    case ftString:
        return QStringLiteral("S%1").arg(f->Size());
    case ftBlob:
        return QStringLiteral("X");
    default:
        return QStringLiteral("?");
    }
}

// "Name Type" of each data field and the names of the calculated ones, in
// field order.
QString DataFieldsOf(const TClientDataSet *ds)
{
    QStringList out;
    // Walks fields by index, so the text keeps field order, as the table expects. Calculated and
    // other kinds are skipped.
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->FieldKind() == fkData)
            out << ds->Fields(i)->FieldName() + QLatin1Char(' ') + TypeText(ds->Fields(i));
    // A dataset with no data fields gives an empty string.
    return out.join(QStringLiteral(", "));
}

QString CalcFieldsOf(const TClientDataSet *ds)
{
    QStringList out;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->FieldKind() == fkCalculated)
            out << ds->Fields(i)->FieldName();
    // Empty when there are no calculated fields. CDS_Patient, CDS_ZData and CDS_WL_Receiver expect
    // that.
    return out.join(QStringLiteral(", "));
}

// N Smallint, I Integer, B Boolean, F Float, Sn String(n), X Blob; "A" the
// four audit columns.
QString Expand(const char *text)
{
    // A plain substring replace, so every "A N" in the text is expanded to the four audit columns.
    // For example, "…, AreaCD N, A N" ends with "…, AreaCD N, SDate N, AddSDate N, UserCD N,
    // AddUserCD N".
    return QString::fromUtf8(text).replace(QStringLiteral("A N"),
                                           QStringLiteral("SDate N, AddSDate N, UserCD N, AddUserCD N"));
}

// Shared by CDS_WL and CDS_WL_Receiver. It is the CDS_Id row without the policy, automatic number,
// supplementary, reserve and audit columns, with InsuranceNum last.
const char *const WorkingListRow =
    "DBCD I, CD I, ID S12, MapNumber S12, Family S24, Name S16, Patronymic S20, BirthSDate N, Sex N, "
    "OldPasSer1 N, OldPasSer2 S2, OldPasNum I, NewPasSer1 S2, NewPasSer2 S2, NewPasNum I, GAccess N, RegInfo N, "
    "InsuranceNum S11";

} // namespace

// Cases are matched to dm.DataSets() by position, so their order must follow the data module's
// dataset order.
TEST(T_dmPI, FieldsFollowTheServersColumns)
{
    const struct
    {
        const char *DataSet;
        const char *Provider;
        const char *Data;
        const char *Calc;
    } cases[] = {
        {"CDS_Id", "Provider_Id",
         "DBCD I, CD I, ID S12, MapNumber S12, Family S24, Name S16, Patronymic S20, BirthSDate N, Sex N, "
         "OldPasSer1 N, OldPasSer2 S2, OldPasNum I, NewPasSer1 S2, NewPasSer2 S2, NewPasNum I, GAccess N, "
         "RegInfo N, PolicySDate N, PolicyNumber S16, PolicyCompanyCD N, MapNumberAuto I, SuppInfo X, Reserve N, "
         "SDate N, InsuranceNum S11, AddSDate N, UserCD N, AddUserCD N",
         "Z_FIO, Z_BirthSDate, Z_RegInfo, Z_OldPas, Z_NewPas"},
        {"CDS_Patient", "Provider_Patient",
         "DBCD I, CD I, BirthSDate N, Sex N, EthnicGroupCD N, RegionCD N, AreaCD N, SubAreaCD N, AreaTP N, "
         "ProfGroupCD N, RegSDate N, RegTP N, UnRegSDate N, UnRegTp N, ObserverCD N, DsCount N, Disablement N, "
         "ClinicalGroup N, NextObsSDate N, DeathSDate N, DeathCauseCD N, Autopsy N, A N",
         ""},
        {"CDS_Ds", "Provider_Ds",
         "DBCD I, PatientCD I, DsCD N, DsSDate N, Main B, Top N, Morph N, Side N, DsRegTp N, TNM_T N, TNM_N N, "
         "TNM_M N, Plural N, ResAutopsy N, LateComp N, IsInfo N, Stage N, HowDiscover N, Method N, LocMet N, "
         "WhyOld N, PrimaryTreat N, WhyIncomplete N, BegSpecTreatSDate N, EndSpecTreatSDate N, A N, RevInfo I, "
         "TNM_G N, TNM_L N, TNM_V N, TNM_Pn N",
         "Z_Main, Z_Top, Z_DsSDate, Z_Morph, Z_Stage, Z_Treatment, Z_Number"},
        {"CDS_Oper", "Provider_Oper",
         "DBCD I, PatientCD I, OperCD N, DsCD N, Oper N, OperSDate N, OperCond N, OperWhere N, OperWho N, "
         "OperCompIntra N, OperCompAfter N, A N, TNM_R N",
         "Z_Oper, Z_OperSDate, Z_OperCond, Z_OperWhere, Z_OperWho, Z_OperCompIntra, Z_OperCompAfter, Z_OperNumber"},
        {"CDS_Ray", "Provider_Ray",
         "DBCD I, PatientCD I, RayCD N, DsCD N, RaySDate N, RayEndSDate N, RayAim N, RayKind N, RayMethod N, "
         "RayWay N, RayRadio N, RayDsDose F, RayMetDose F, RayCond N, RayWhere N, RayComp N, A N",
         "Z_RaySDate, Z_RayAim, Z_RayKind, Z_RayWay, Z_RayMethod, Z_RayRadio, Z_RayComp, Z_RayDsDose, "
         "Z_RayMetDose, Z_RayDsDoseTDF, Z_RayMetDoseTDF, Z_RayNumber"},
        {"CDS_Chem", "Provider_Chem",
         "DBCD I, PatientCD I, ChemCD N, DsCD N, ChemSDate N, ChemEndSDate N, ChemKind N, ChemAim N, ChemCond N, "
         "ChemWhere N, ChemComp N, A N, ChemLine N, ChemWeight F, ChemHeight N",
         "Z_ChemSDate, Z_ChemAim, Z_ChemKind, Z_ChemCond, Z_ChemWhere, Z_ChemComp, Z_ChemNumber"},
        {"CDS_Horm", "Provider_Horm",
         "DBCD I, PatientCD I, HormCD N, DsCD N, HormSDate N, HormEndSDate N, HormKind N, HormAim N, HormCond N, "
         "HormWhere N, HormComp N, A N, HormLine N, HormWeight F, HormHeight N",
         "Z_HormSDate, Z_HormAim, Z_HormKind, Z_HormCond, Z_HormWhere, Z_HormComp, Z_HormNumber"},
        {"CDS_Prep", "Provider_Prep",
         "DBCD I, PatientCD I, CourseTP N, CourseCD N, CD N, PrepCD N, PrepDose F, PrepUnit N, A N",
         "Z_PrepName, Z_PrepDose, Z_PrepUnit"},
        {"CDS_Obs", "Provider_Obs", "DBCD I, PatientCD I, CD N, ObsSDate N, ObsState N, A N", "Z_ObsSDate, Z_ObsState"},
        {"CDS_ObsDs", "Provider_ObsDs", "DBCD I, PatientCD I, ObsCD N, ObsDsCD N, ObsDsState N, A N, RECIST N",
         "Z_ObsDsNumber, Z_ObsDsTop, Z_ObsDsState"},
        {"CDS_Hosp", "Provider_Hosp",
         "DBCD I, PatientCD I, CD N, BegSDate N, EndSDate N, Z_Primary N, Aim N, SendOrg N, SendOrgDs N, "
         "Section N, Treatment N, State N, SuppInfo X, A N",
         "Z_BegSDate, Z_EndSDate, Z_Aim, Z_SendOrgDs, Z_Treatment"},
        {"CDS_IGX", "DSP_IGX",
         "DBCD I, PatientCD I, DsCD N, TestCD N, TestTp N, TestSDate N, TestLab N, TestId S50, TestMat N, "
         "TestObj N, TestRes N, A N, RevInfo I",
         "Z_TestTp, Z_TestMat, Z_TestObj, Z_TestRes, Z_TestLab, Z_TestSDate, Z_TestNumber"},
        {"CDS_IGXRES", "DSP_IGXRES",
         "DBCD I, PatientCD I, DsCD N, TestCD N, ResCD N, ResKind N, ResLab N, ResBasicTp N, ResBasic N, "
         "ResSign N, ResGenTp N, ResGenInfo S50, A N, RevInfo I",
         "Z_ResKind, Z_ResSign, Z_ResBasic, Z_ResNumber"},
        {"CDS_ZData", "Provider_ZData", "DBCD I, CD I, DsCD N, TreatCD N, PrepCD N, RefCD N, ZValue I", ""},
        {"CDS_WL", "Provider_WL", WorkingListRow, "Z_FIO, Z_BirthSDate, Z_RegInfo, Z_OldPas, Z_NewPas, Z_CD"},
        {"CDS_WL_Receiver", "Provider_WL", WorkingListRow, ""},
        {"CDS_ZDoc", "",
         "DocCD N, DocSDate N, DocTp N, MedOrgCD N, LoadSDate N, DocFormat N, DocStorTp N, DocName S50, "
         "DocData X, A N, RevInfo I",
         "Z_DocSDate, Z_DocTp, Z_MedOrg, Z_DocFormat, Z_LoadSDate"},
    };
    T_dmPI dm;
    // The count is checked first and stops the test on mismatch, so indexing DataSets() by case
    // index below stays in range.
    ASSERT_EQ(dm.DataSets().size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TZClientDataSet *ds = dm.DataSets()[qsizetype(i)];
        SCOPED_TRACE(cases[i].DataSet);
        EXPECT_EQ(ds->objectName(), QLatin1String(cases[i].DataSet));
        EXPECT_EQ(ds->ProviderName(), QLatin1String(cases[i].Provider));
        EXPECT_EQ(DataFieldsOf(ds), Expand(cases[i].Data));
        EXPECT_EQ(CalcFieldsOf(ds), QLatin1String(cases[i].Calc));
        // Only CDS_Id is expected to have encryption switched on; every other dataset must report
        // false.
        EXPECT_EQ(ds->IsEncryption(), ds == dm.CDS_Id);
    }
}

namespace {

// A fixture with small vocabularies standing in for the global ones.
class T_dmPITexts : public ::testing::Test
{
protected:
    // Builds small vocabularies and hands them to dm through display sources before any test adds
    // rows. The calculated texts are read from these sources.
    T_dmPITexts()
    {
        // Codes 5004 and 6100 are also the Top values the rows use and what DsTopOfNumber returns.
        AddNode(sick, 5004, "Молочная железа", "C50.4");
        AddNode(sick, 6100, "Предстательная железа", "C61");
        AddNode(morph, 850, "Инфильтрирующий протоковый рак", "8500/3");
        AddNode(comp, 3, "Кровотечение", "3");
        AddNode(oper, 12, "Мастэктомия", "12");
        AddNode(prep, 101, "Доксорубицин", "L01DB01");
        // Code/text pairs. The expected texts show stage for Z_Stage, aim for the aim columns,
        // cond for the condition columns, hormKinds for Z_HormKind and obsDsState for
        // Z_ObsDsState.
        loadSVoc(stage, {{2, "II стадия"}, {3, "III стадия"}});
        loadSVoc(aim, {{1, "радикальное"}});
        loadSVoc(cond, {{1, "амбулаторно"}, {2, "в стационаре"}});
        loadSVoc(hormKinds, {{1, "гормонотерапия"}, {2, "иммунотерапия"}, {3, "таргетная"}});
        loadSVoc(obsDsState, {{1, "без признаков"}});
        loadSVoc(medOrg, {{1, "Областной онкологический диспансер"}});

        TZPIDisplaySources sources;
        sources.ZVocSick = &sick;
        sources.ZVocMorph = &morph;
        sources.ZVocComp = &comp;
        sources.ZVocOper = &oper;
        sources.ZVocPrep = &prep;
        sources.SVocs = {
            {"02/10", &stage}, {"11/2", &aim}, {"11/1", &cond}, {"04/3", &hormKinds}, {"08/3", &obsDsState}};
        // Gives the texts of the "where" columns: code 1 shows the dispensary name in Z_OperWhere
        // and Z_HormWhere.
        sources.RefMedOrg = &medOrg;
        // The card's diagnosis list: diagnosis 3 first (breast), 5 second (prostate).
        sources.GetDsNumber = [](qint32 dsCD) { return dsCD == 3 ? 1 : dsCD == 5 ? 2 : 0; };
        // Any number other than 1 gives the prostate site. Z_ObsDsTop only asks for numbers
        // GetDsNumber produced, as the observation test shows.
        sources.DsTopOfNumber = [](qint32 number) { return number == 1 ? 5004 : 6100; };
        // Must run before Texts adds rows, since the calculated fields read these sources.
        dm.SetDisplaySources(sources);
    }

    static void AddNode(TZVocTree &voc, quint16 cd, const char *text, const char *id)
    {
        // Adds a top-level item, since the parent is null, with its text converted from UTF-8 to
        // ANSI.
        voc.AddItem(nullptr, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, true);
        voc.SetZTypeVisibleId(tvNone);
        // Quick items are rebuilt after every add so that lookups find the new code.
        voc.MakeQuickItems();
    }

    // Adds rows (values in data-field order) and returns the named display
    // texts of each row, "|"-joined.
    static QStringList Texts(TClientDataSet *ds, const QList<QVariantList> &rows, const QStringList &fields)
    {
        // Recreates the in-memory dataset, so each call starts from zero rows.
        ds->CreateDataSet();
        for (const QVariantList &row : rows) {
            ds->Append();
            // Values fill data fields in order, skipping calculated ones. A short row leaves the
            // trailing data fields unset, and extra values are ignored. The diagnosis rows give 17
            // values, ending at Stage.
            for (int i = 0, column = 0; i < ds->FieldCount() && column < row.size(); ++i)
                if (ds->Fields(i)->FieldKind() == fkData)
                    ds->Fields(i)->SetValue(row[column++]);
            ds->Post();
        }
        QStringList out;
        // Records are numbered from 1, so n runs up to RecordCount inclusive.
        for (int n = 1; n <= ds->RecordCount(); ++n) {
            QStringList cells;
            for (const QString &name : fields)
                cells << ds->RecordValue(n, ds->FieldByName(name)).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    TZVocTree sick, morph, comp, oper, prep;
    TZSVoc stage{false, siSpace, false, zstNone, false};
    TZSVoc aim{false, siSpace, false, zstNone, false};
    TZSVoc cond{false, siSpace, false, zstNone, false};
    TZSVoc hormKinds{false, siSpace, false, zstNone, false};
    TZSVoc obsDsState{false, siSpace, false, zstNone, false};
    TZSVoc medOrg{false, siSpace, false, zstNone, false};
    // Declared last, so it is destroyed before the vocabularies its display sources point to.
    T_dmPI dm;
};

// The stored value the rows use for "no date"; the expected texts show it as an empty cell.
constexpr qint32 NoDate = -32767;
// A default QVariant, used where a column should stay null.
const QVariant Null;

} // namespace

TEST_F(T_dmPITexts, IdentificationAndWorkingList)
{
    // DBCD, CD, ID, MapNumber, Family, Name, Patronymic, BirthSDate, Sex, OldPasSer1, OldPasSer2, OldPasNum,
    // NewPasSer1, NewPasSer2, NewPasNum, GAccess, RegInfo, InsuranceNum
    const QList<QVariantList> rows = {
        {50 << 24, (7 << 24) | 123, "", "1/26", "ИВАНОВА", "МАРИЯ", "ПЕТРОВНА", 0, 2, 14, "МЮ", 123456, "45", "12",
         654321, 0, 1, ""},
        {50 << 24, 42, "", "", "ПЕТРОВ", "ИВАН", "ИЛЬИЧ", NoDate, 1, 0, "МЮ", 123456, "", "12", 654321, 0, 2, ""},
        {50 << 24, 43, "", "", "СИДОРОВ", "ОЛЕГ", "", Null, 1, Null, "", Null, Null, "", Null, 0, 0, ""},
    };
    // CD (7<<24)|123 shows "07-123": the high byte has two digits, then the low 24 bits. Plain 42
    // gives "00-42". Birth date 0 is 15.04.1960. RegInfo 1, 2 and 0 give "#", "-" and nothing. Old
    // series 14 shows as "XIV"; old series 0 or an empty new first series blanks the whole
    // passport text.
    EXPECT_EQ(Texts(dm.CDS_WL, rows, {"Z_FIO", "Z_BirthSDate", "Z_RegInfo", "Z_OldPas", "Z_NewPas", "Z_CD"}),
              (QStringList{"ИВАНОВА МАРИЯ ПЕТРОВНА|15.04.1960|#|XIV-МЮ №123456|45-12-654321|07-123",
                           "ПЕТРОВ ИВАН ИЛЬИЧ||-|||00-42", "СИДОРОВ ОЛЕГ |||||00-43"}));
}

TEST_F(T_dmPITexts, DiagnosesAndHospitalisations)
{
    // DBCD, PatientCD, DsCD, DsSDate, Main, Top, Morph, Side, DsRegTp, TNM_T, TNM_N, TNM_M, Plural,
    // ResAutopsy, LateComp, IsInfo, Stage
    const auto ds = [](qint32 dsCD, QVariant date, bool main, qint32 top, qint32 morph, qint32 isInfo, qint32 stage) {
        // Fixes every diagnosis column between Side and LateComp at 0, so only the passed values
        // vary.
        return QVariantList{1, 1, dsCD, date, main, top, morph, 0, 0, 0, 0, 0, 0, 0, 0, isInfo, stage};
    };
    // Z_Number follows row order here, 1 to 3, not GetDsNumber. Date 366 is 16.04.61, since 1960
    // is a leap year. Codes 999 and morph 0 are not in a vocabulary and show nothing; stage 9
    // shows a lone space. IsInfo bits 0 to 3 give surgery, radiation, hormone-immune therapy and
    // chemotherapy, so 0b1010 gives radiation and chemotherapy.
    EXPECT_EQ(Texts(dm.CDS_Ds,
                    {ds(1, 0, true, 5004, 850, 0b1010, 2), ds(3, NoDate, false, 999, 999, 0, 9),
                     ds(5, 366, false, 6100, 0, 0b1111, 3)},
                    {"Z_Number", "Z_Main", "Z_DsSDate", "Z_Top", "Z_Morph", "Z_Stage", "Z_Treatment"}),
              (QStringList{"1| ! |15.04.60|Молочная железа|Инфильтрирующий протоковый рак| II стадия|лучевое "
                           "лечение, химиотерапия",
                           "2||||| |",
                           "3||16.04.61|Предстательная железа|| III стадия|хирургическое лечение, лучевое "
                           "лечение, гормоноиммунотерапия, химиотерапия"}));

    // DBCD, PatientCD, CD, BegSDate, EndSDate, Z_Primary, Aim, SendOrg, SendOrgDs, Section, Treatment
    const auto hosp = [](qint32 treatment, qint32 sendOrgDs) {
        // Start date 0 and end NoDate for every row, so only SendOrgDs and the Treatment bits
        // vary. SendOrgDs 0 shows a single space.
        return QVariantList{1, 1, 1, 0, NoDate, 1, 0, 0, sendOrgDs, 0, treatment};
    };
    EXPECT_EQ(Texts(dm.CDS_Hosp,
                    {hosp(0b101, 5004), hosp(0b110, 0), hosp(0b11000000, 0), hosp(0b1100000100, 0), hosp(0, 0)},
                    {"Z_BegSDate", "Z_EndSDate", "Z_SendOrgDs", "Z_Treatment"}),
              (QStringList{"15.04.60|| Молочная железа|обследование, лечение отсрочено",
                           "15.04.60|| |обследование, лечение не предусмотрено", "15.04.60|| |лучевое лечение",
                           "15.04.60|| |хирургическое лечение, химиотерапия, гормонотерапия", "15.04.60|| |"}));
}

TEST_F(T_dmPITexts, TreatmentCoursesAndDrugs)
{
    // DBCD, PatientCD, OperCD, DsCD, Oper, OperSDate, OperCond, OperWhere, OperWho, OperCompIntra, OperCompAfter
    EXPECT_EQ(Texts(dm.CDS_Oper, {{1, 1, 1, 1, 12, 10, 2, 1, 7, 3, 0}, {1, 1, 3, 1, 77, NoDate, -1, Null, Null, 0, 3}},
                    {"Z_OperNumber", "Z_Oper", "Z_OperSDate", "Z_OperCond", "Z_OperWhere", "Z_OperWho",
                     "Z_OperCompIntra", "Z_OperCompAfter"}),
              (QStringList{"1|Мастэктомия|25.04.60| в стационаре| Областной онкологический диспансер| "
                           "|Кровотечение|",
                           "2||| | | ||Кровотечение"}));

    // DBCD, PatientCD, RayCD, DsCD, RaySDate, RayEndSDate, RayAim, RayKind, RayMethod, RayWay, RayRadio,
    // RayDsDose, RayMetDose
    EXPECT_EQ(Texts(dm.CDS_Ray,
                    {{1, 1, 1, 1, 0, 30, 1, 0, 0, 0, 0, 45.25, 0.0}, {1, 1, 3, 1, 0, 30, 5, 0, 0, 0, 0, 60.04, 2.0}},
                    {"Z_RayNumber", "Z_RayAim", "Z_RayDsDose", "Z_RayMetDose", "Z_RayDsDoseTDF"}),
              (QStringList{"1| радикальное|45,3 | |", "2| |60 |2 |"}));

    // DBCD, PatientCD, HormCD, DsCD, HormSDate, HormEndSDate, HormKind, HormAim, HormCond, HormWhere, HormComp
    EXPECT_EQ(
        Texts(dm.CDS_Horm, {{1, 1, 1, 1, 0, 10, 0b1010, 1, 1, 1, 3}, {1, 1, 3, 1, NoDate, 10, 0, 7, 7, 7, 0}},
              {"Z_HormNumber", "Z_HormSDate", "Z_HormKind", "Z_HormAim", "Z_HormCond", "Z_HormWhere", "Z_HormComp"}),
        (QStringList{"1|15.04.60| гормонотерапия, таргетная| радикальное| амбулаторно| Областной "
                     "онкологический диспансер|Кровотечение",
                     "2|| | | | |"}));

    // DBCD, PatientCD, CourseTP, CourseCD, CD, PrepCD, PrepDose, PrepUnit
    EXPECT_EQ(Texts(dm.CDS_Prep, {{1, 1, 3, 1, 1, 101, 1250.25, 1}, {1, 1, 3, 1, 3, 999, 0.0, 1}},
                    {"Z_PrepName", "Z_PrepDose", "Z_PrepUnit"}),
              (QStringList{"Доксорубицин|1250,25 | ", "| | "}));
}

TEST_F(T_dmPITexts, ObservedDiagnosisOutsideTheCardsListShowsNothing)
{
    // DBCD, PatientCD, ObsCD, ObsDsCD, ObsDsState
    EXPECT_EQ(Texts(dm.CDS_ObsDs, {{1, 1, 1, 5, 1}, {1, 1, 1, 7, 1}, {1, 1, 1, 3, 4}},
                    {"Z_ObsDsNumber", "Z_ObsDsTop", "Z_ObsDsState"}),
              (QStringList{"2|Предстательная железа| без признаков", "||", "1|Молочная железа| "}));
}
