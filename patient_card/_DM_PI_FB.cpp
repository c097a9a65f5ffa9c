/*
 * Builds the patient card's datasets, each named and bound to its provider. Each dataset gets its
 * stored fields, calculated display fields and a handler that turns codes, bit sets, dates and
 * doses into text. The texts come from the vocabularies, references and callbacks held in
 * FSources, which are read at every calculation. A missing source therefore gives an empty text or
 * a single space. Shared helpers lay out the patient row used by the working list and the search
 * lists. After construction, DataModuleCreate adds run-time fields in front of the calculated ones
 * and turns on filtering for the per-diagnosis and per-course lists.
 */
#include "patient_card/_DM_PI_FB.h"
#include "foundation/CommDX.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZBits.h"
#include "foundation/ZDataSetFields.h"
#include "session/ZCommProc.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZNumText.h"
#include <cmath>
#include <initializer_list>

// Adds the first AColumnCount of the 18 patient row columns, in order. The count is capped at 18,
// and 17 leaves out InsuranceNum.
void ZAddPatientRowFields(TClientDataSet *ADataSet, int AColumnCount)
{
    struct TColumn
    {
        const char *Name;
        TFieldType Type;
        int Size;
    };
    static const TColumn columns[] = {
        {"DBCD", ftInteger, 0},        {"CD", ftInteger, 0},          {"ID", ftString, 12},
        {"MapNumber", ftString, 12},   {"Family", ftString, 24},      {"Name", ftString, 16},
        {"Patronymic", ftString, 20},  {"BirthSDate", ftSmallint, 0}, {"Sex", ftSmallint, 0},
        {"OldPasSer1", ftSmallint, 0}, {"OldPasSer2", ftString, 2},   {"OldPasNum", ftInteger, 0},
        {"NewPasSer1", ftString, 2},   {"NewPasSer2", ftString, 2},   {"NewPasNum", ftInteger, 0},
        {"GAccess", ftSmallint, 0},    {"RegInfo", ftSmallint, 0},    {"InsuranceNum", ftString, 11}};
    // The loop stops at the smaller of the request and the table's length, so a larger request
    // adds nothing more.
    for (int i = 0; i < qMin<int>(AColumnCount, std::size(columns)); ++i)
        ADataSet->AddField(QLatin1String(columns[i].Name), columns[i].Type, columns[i].Size);
}

void ZAddPatientRowTextFields(TClientDataSet *ADataSet)
{
    // Sizes: 64 for the full name, 10 for the birth date text, 3 for the registration mark.
    ZCreateCalcField(ADataSet, QStringLiteral("Z_FIO"), ftString, 64);
    ZCreateCalcField(ADataSet, QStringLiteral("Z_BirthSDate"), ftString, 10);
    ZCreateCalcField(ADataSet, QStringLiteral("Z_RegInfo"), ftString, 3);
}

// Writes the three display texts of the current row. All three fields must exist, as
// ZAddPatientRowTextFields creates them.
void ZCalcPatientRowTexts(TClientDataSet *DataSet)
{
    const auto text = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name))->AsString(); };
    // Parts are joined with single spaces, so an empty patronymic leaves a trailing space, e.g. "A
    // B ".
    DataSet->FieldByName(QStringLiteral("Z_FIO"))
        ->SetValue(text("Family") + QLatin1Char(' ') + text("Name") + QLatin1Char(' ') + text("Patronymic"));
    DataSet->FieldByName(QStringLiteral("Z_BirthSDate"))
        ->SetValue(ZFieldSDateToStr(ZLongDateFormat, DataSet->FieldByName(QStringLiteral("BirthSDate"))));
    // A null registration value is passed as 0.
    DataSet->FieldByName(QStringLiteral("Z_RegInfo"))
        ->SetValue(ZGetRegInfoMark(ZFieldAsIntegerDef(DataSet->FieldByName(QStringLiteral("RegInfo")), 0)));
}

namespace {

// Defaults to a smallint of size 0, so a bare name such as {"Sex"} declares a smallint column.
struct TFieldDecl
{
    const char *Name;
    TFieldType Type = ftSmallint;
    int Size = 0;
};

void AddDataFields(TClientDataSet *ADataSet, std::initializer_list<TFieldDecl> AFields)
{
    for (const TFieldDecl &f : AFields)
        ADataSet->AddField(QLatin1String(f.Name), f.Type, f.Size);
}

// Last change date, creation date, last user, creating user.
void AddAuditFields(TClientDataSet *ADataSet)
{
    // All four audit columns are smallints, as the declaration defaults give.
    AddDataFields(ADataSet, {{"SDate"}, {"AddSDate"}, {"UserCD"}, {"AddUserCD"}});
}

void AddCalcFields(TClientDataSet *ADataSet, std::initializer_list<TFieldDecl> AFields)
{
    for (const TFieldDecl &f : AFields)
        ZCreateCalcField(ADataSet, QLatin1String(f.Name), f.Type, f.Size);
}

// Sizes of the display texts.
constexpr int DateText = 8; // "dd.mm.yy"
// Width of vocabulary texts in the display fields.
constexpr int VocText = 255;
// Width of the joined treatment texts.
constexpr int TreatmentText = 255;

// The display fields of an identification or working-list row.
void AddIdCalcFields(TClientDataSet *ADataSet)
{
    // The patient row texts, plus the old and new passport texts that IdCalcFields fills.
    ZAddPatientRowTextFields(ADataSet);
    AddCalcFields(ADataSet, {{"Z_OldPas", ftString, 32}, {"Z_NewPas", ftString, 16}});
}

// Drug-therapy courses: chemotherapy and hormone-immunotherapy share one
// layout under their prefix.
void AddCourseFields(TClientDataSet *ADataSet, const QString &APrefix)
{
    // Prefixed names, e.g. "Chem" and "SDate" give "ChemSDate"; DBCD, PatientCD and DsCD stay
    // unprefixed.
    const auto field = [&](const char *suffix) { return APrefix + QLatin1String(suffix); };
    ADataSet->AddField(QStringLiteral("DBCD"), ftInteger);
    ADataSet->AddField(QStringLiteral("PatientCD"), ftInteger);
    ADataSet->AddField(field("CD"), ftSmallint);
    ADataSet->AddField(QStringLiteral("DsCD"), ftSmallint);
    // Dates, kind, aim, condition, place and complication are all smallint codes.
    for (const char *suffix : {"SDate", "EndSDate", "Kind", "Aim", "Cond", "Where", "Comp"})
        ADataSet->AddField(field(suffix), ftSmallint);
    AddAuditFields(ADataSet);
    // The date display is 8 wide; the other five vocabulary texts are 255 wide.
    for (const char *suffix : {"SDate", "Aim", "Kind", "Cond", "Where", "Comp"})
        ZCreateCalcField(ADataSet, QStringLiteral("Z_") + field(suffix), ftString,
                         QLatin1String(suffix) == QLatin1String("SDate") ? DateText : VocText);
    // Z_ChemNumber or Z_HormNumber holds the row's record number, set by CourseCalcFields.
    ZCreateCalcField(ADataSet, QStringLiteral("Z_") + field("Number"), ftInteger, 0);
}

// A run-time data field placed in front of the first calculated field.
void AddRunTimeField(TClientDataSet *ADataSet, const QString &AName, TFieldType AType)
{
    // Keeps every stored field ahead of the calculated ones when fields are added after the
    // constructor's layout.
    ZCreateDataField(ADataSet, AName, AType, ZFirstCalcFieldIndex(ADataSet), 0);
}

QString IntegerText(const TField *AField)
{
    // A null field gives an empty text rather than "0".
    return AField->IsNull() ? QString() : QString::number(AField->AsInteger());
}

QString FloatText(double AValue)
{
    QString text;
    ZFloatToStr(text, AValue);
    return text;
}

QString DateOf(const TField *AField, const QString &AFormat = ZShortDateFormat)
{
    return ZFieldSDateToStr(AFormat, AField);
}

// The texts of the set bits, in bit order, joined by ", ".
QString BitTexts(quint16 ABits, std::initializer_list<std::pair<int, const char *>> ATexts)
{
    // Bits are tested in list order. For example, DsTreatmentText(9) sets bits 0 and 3 and gives
    // the surgical and chemotherapy texts joined by a comma.
    QString result;
    for (const auto &[bit, text] : ATexts)
        if (ZIsBit16(ABits, bit))
            ZAddText(result, QString::fromUtf8(text), QStringLiteral(", "));
    return result;
}

QString DsTreatmentText(quint16 AIsInfo)
{
    return BitTexts(
        AIsInfo,
        {{0, "хирургическое лечение"}, {1, "лучевое лечение"}, {2, "гормоноиммунотерапия"}, {3, "химиотерапия"}});
}

QString HospTreatmentText(quint16 ATreatment)
{
    // Bits 0 and 1 win outright and return one text, ignoring every other bit. For example, 5
    // gives only the deferred-treatment text.
    if (ZIsBit16(ATreatment, 0))
        return QStringLiteral("обследование, лечение отсрочено");
    if (ZIsBit16(ATreatment, 1))
        return QStringLiteral("обследование, лечение не предусмотрено");
    // Bit 6 and bits above 11 have no text and are never shown. For example, 0x104 (bits 2 and 8)
    // gives the surgery and chemotherapy texts.
    return BitTexts(ATreatment, {{2, "хирургическое лечение"},
                                 {3, "предоперационная лучевая терапия"},
                                 {4, "интраоперационная лучевая терапия"},
                                 {5, "послеоперационная лучевая терапия"},
                                 {7, "лучевое лечение"},
                                 {8, "химиотерапия"},
                                 {9, "гормонотерапия"},
                                 {10, "иммунотерапия"},
                                 {11, "другое"}});
}

// A radiation dose rounded to one decimal place, then one space.
QString DoseText(const TField *AField)
{
    // Rounds through tenths: 12.345 becomes round(123.45) / 10 = 12.3, written by ZFloatToStr,
    // then a trailing space.
    return FloatText(std::round(AField->AsFloat() * 10) / 10) + QLatin1Char(' ');
}

QString RefText(const TZSVoc *ARef, const TField *AField)
{
    // A missing reference or a null code gives a single space; otherwise the text follows one
    // leading space.
    if (!ARef || AField->IsNull())
        return QStringLiteral(" ");
    return QLatin1Char(' ') + ZSVocTextOfCode(ARef, AField->AsInteger());
}

QString CaptionOf(const TZSVoc *AVoc, const TField *AField)
{
    // Empty, with no leading space, when the vocabulary is missing or the code is null.
    return AVoc && !AField->IsNull() ? ZSVocTextOfCode(AVoc, AField->AsInteger()) : QString();
}

void SetText(TClientDataSet *ADataSet, const char *AName, const QString &AText)
{
    ADataSet->FieldByName(QLatin1String(AName))->SetValue(AText);
}

void SetNumber(TClientDataSet *ADataSet, const char *AName)
{
    // The row's record number, so list rows are numbered by their position in the dataset.
    ADataSet->FieldByName(QLatin1String(AName))->SetAsInteger(ADataSet->RecNo());
}

} // namespace

T_dmPI::T_dmPI(QObject *parent) : QObject(parent)
{
    // Identification data: the patient row columns plus policy, automatic map number, notes and
    // audit columns. InsuranceNum sits after SDate here, not at position 17.
    CDS_Id = NewDataSet(QStringLiteral("CDS_Id"), QStringLiteral("Provider_Id"));
    AddDataFields(CDS_Id, {{"DBCD", ftInteger},
                           {"CD", ftInteger},
                           {"ID", ftString, 12},
                           {"MapNumber", ftString, 12},
                           {"Family", ftString, 24},
                           {"Name", ftString, 16},
                           {"Patronymic", ftString, 20},
                           {"BirthSDate"},
                           {"Sex"},
                           {"OldPasSer1"},
                           {"OldPasSer2", ftString, 2},
                           {"OldPasNum", ftInteger},
                           {"NewPasSer1", ftString, 2},
                           {"NewPasSer2", ftString, 2},
                           {"NewPasNum", ftInteger},
                           {"GAccess"},
                           {"RegInfo"},
                           {"PolicySDate"},
                           {"PolicyNumber", ftString, 16},
                           {"PolicyCompanyCD"},
                           {"MapNumberAuto", ftInteger},
                           {"SuppInfo", ftBlob},
                           {"Reserve"},
                           {"SDate"},
                           {"InsuranceNum", ftString, 11},
                           {"AddSDate"},
                           {"UserCD"},
                           {"AddUserCD"}});
    AddIdCalcFields(CDS_Id);
    // Encryption is switched on only for the identification dataset.
    CDS_Id->SetIsEncryption(true);
    CDS_Id->OnCalcFields = [this](TClientDataSet *ds) { CDS_IdCalcFields(ds); };

    // Patient data has no calculated fields and no handler.
    CDS_Patient = NewDataSet(QStringLiteral("CDS_Patient"), QStringLiteral("Provider_Patient"));
    AddDataFields(CDS_Patient,
                  {{"DBCD", ftInteger}, {"CD", ftInteger}, {"BirthSDate"},    {"Sex"},          {"EthnicGroupCD"},
                   {"RegionCD"},        {"AreaCD"},        {"SubAreaCD"},     {"AreaTP"},       {"ProfGroupCD"},
                   {"RegSDate"},        {"RegTP"},         {"UnRegSDate"},    {"UnRegTp"},      {"ObserverCD"},
                   {"DsCount"},         {"Disablement"},   {"ClinicalGroup"}, {"NextObsSDate"}, {"DeathSDate"},
                   {"DeathCauseCD"},    {"Autopsy"}});
    AddAuditFields(CDS_Patient);

    CDS_Ds = NewDataSet(QStringLiteral("CDS_Ds"), QStringLiteral("Provider_Ds"));
    AddDataFields(CDS_Ds, {{"DBCD", ftInteger},
                           {"PatientCD", ftInteger},
                           {"DsCD"},
                           {"DsSDate"},
                           {"Main", ftBoolean},
                           {"Top"},
                           {"Morph"},
                           {"Side"},
                           {"DsRegTp"},
                           {"TNM_T"},
                           {"TNM_N"},
                           {"TNM_M"},
                           {"Plural"},
                           {"ResAutopsy"},
                           {"LateComp"},
                           {"IsInfo"},
                           {"Stage"},
                           {"HowDiscover"},
                           {"Method"},
                           {"LocMet"},
                           {"WhyOld"},
                           {"PrimaryTreat"},
                           {"WhyIncomplete"},
                           {"BegSpecTreatSDate"},
                           {"EndSpecTreatSDate"}});
    AddAuditFields(CDS_Ds);
    // RevInfo is added as an integer after the audit columns.
    CDS_Ds->AddField(QStringLiteral("RevInfo"), ftInteger);
    // Z_Main is three wide to hold " ! ".
    AddCalcFields(CDS_Ds, {{"Z_Main", ftString, 3},
                           {"Z_Top", ftString, VocText},
                           {"Z_DsSDate", ftString, DateText},
                           {"Z_Morph", ftString, VocText},
                           {"Z_Stage", ftString, VocText},
                           {"Z_Treatment", ftString, TreatmentText},
                           {"Z_Number", ftInteger}});
    CDS_Ds->OnCalcFields = [this](TClientDataSet *ds) { CDS_DsCalcFields(ds); };

    CDS_Oper = NewDataSet(QStringLiteral("CDS_Oper"), QStringLiteral("Provider_Oper"));
    AddDataFields(CDS_Oper, {{"DBCD", ftInteger},
                             {"PatientCD", ftInteger},
                             {"OperCD"},
                             {"DsCD"},
                             {"Oper"},
                             {"OperSDate"},
                             {"OperCond"},
                             {"OperWhere"},
                             {"OperWho"},
                             {"OperCompIntra"},
                             {"OperCompAfter"}});
    AddAuditFields(CDS_Oper);
    AddCalcFields(CDS_Oper, {{"Z_Oper", ftString, VocText},
                             {"Z_OperSDate", ftString, DateText},
                             {"Z_OperCond", ftString, VocText},
                             {"Z_OperWhere", ftString, VocText},
                             {"Z_OperWho", ftString, VocText},
                             {"Z_OperCompIntra", ftString, VocText},
                             {"Z_OperCompAfter", ftString, VocText},
                             {"Z_OperNumber", ftInteger}});
    CDS_Oper->OnCalcFields = [this](TClientDataSet *ds) { CDS_OperCalcFields(ds); };

    CDS_Ray = NewDataSet(QStringLiteral("CDS_Ray"), QStringLiteral("Provider_Ray"));
    AddDataFields(CDS_Ray, {{"DBCD", ftInteger},
                            {"PatientCD", ftInteger},
                            {"RayCD"},
                            {"DsCD"},
                            {"RaySDate"},
                            {"RayEndSDate"},
                            {"RayAim"},
                            {"RayKind"},
                            {"RayMethod"},
                            {"RayWay"},
                            {"RayRadio"},
                            {"RayDsDose", ftFloat},
                            {"RayMetDose", ftFloat},
                            {"RayCond"},
                            {"RayWhere"},
                            {"RayComp"}});
    AddAuditFields(CDS_Ray);
    AddCalcFields(CDS_Ray, {{"Z_RaySDate", ftString, DateText},
                            {"Z_RayAim", ftString, VocText},
                            {"Z_RayKind", ftString, VocText},
                            {"Z_RayWay", ftString, VocText},
                            {"Z_RayMethod", ftString, VocText},
                            {"Z_RayRadio", ftString, VocText},
                            {"Z_RayComp", ftString, VocText},
                            {"Z_RayDsDose", ftString, 16},
                            {"Z_RayMetDose", ftString, 16},
                            {"Z_RayDsDoseTDF", ftString, 16},
                            {"Z_RayMetDoseTDF", ftString, 16},
                            {"Z_RayNumber", ftInteger}});
    CDS_Ray->OnCalcFields = [this](TClientDataSet *ds) { CDS_RayCalcFields(ds); };

    CDS_Chem = NewDataSet(QStringLiteral("CDS_Chem"), QStringLiteral("Provider_Chem"));
    // Chemotherapy and hormone-immunotherapy get the same layout; only the prefix differs, and
    // their handlers differ in how Kind is read.
    AddCourseFields(CDS_Chem, QStringLiteral("Chem"));
    CDS_Chem->OnCalcFields = [this](TClientDataSet *ds) { CDS_ChemCalcFields(ds); };

    CDS_Horm = NewDataSet(QStringLiteral("CDS_Horm"), QStringLiteral("Provider_Horm"));
    AddCourseFields(CDS_Horm, QStringLiteral("Horm"));
    CDS_Horm->OnCalcFields = [this](TClientDataSet *ds) { CDS_HormCalcFields(ds); };

    CDS_Prep = NewDataSet(QStringLiteral("CDS_Prep"), QStringLiteral("Provider_Prep"));
    AddDataFields(CDS_Prep, {{"DBCD", ftInteger},
                             {"PatientCD", ftInteger},
                             {"CourseTP"},
                             {"CourseCD"},
                             {"CD"},
                             {"PrepCD"},
                             {"PrepDose", ftFloat},
                             {"PrepUnit"}});
    AddAuditFields(CDS_Prep);
    AddCalcFields(CDS_Prep,
                  {{"Z_PrepName", ftString, VocText}, {"Z_PrepDose", ftString, 32}, {"Z_PrepUnit", ftString, VocText}});
    CDS_Prep->OnCalcFields = [this](TClientDataSet *ds) { CDS_PrepCalcFields(ds); };

    CDS_Obs = NewDataSet(QStringLiteral("CDS_Obs"), QStringLiteral("Provider_Obs"));
    AddDataFields(CDS_Obs, {{"DBCD", ftInteger}, {"PatientCD", ftInteger}, {"CD"}, {"ObsSDate"}, {"ObsState"}});
    AddAuditFields(CDS_Obs);
    AddCalcFields(CDS_Obs, {{"Z_ObsSDate", ftString, DateText}, {"Z_ObsState", ftString, VocText}});
    CDS_Obs->OnCalcFields = [this](TClientDataSet *ds) { CDS_ObsCalcFields(ds); };

    CDS_ObsDs = NewDataSet(QStringLiteral("CDS_ObsDs"), QStringLiteral("Provider_ObsDs"));
    AddDataFields(CDS_ObsDs, {{"DBCD", ftInteger}, {"PatientCD", ftInteger}, {"ObsCD"}, {"ObsDsCD"}, {"ObsDsState"}});
    AddAuditFields(CDS_ObsDs);
    AddCalcFields(
        CDS_ObsDs,
        {{"Z_ObsDsNumber", ftInteger}, {"Z_ObsDsTop", ftString, VocText}, {"Z_ObsDsState", ftString, VocText}});
    CDS_ObsDs->OnCalcFields = [this](TClientDataSet *ds) { CDS_ObsDsCalcFields(ds); };

    CDS_Hosp = NewDataSet(QStringLiteral("CDS_Hosp"), QStringLiteral("Provider_Hosp"));
    // "Z_Primary" is a stored column despite its prefix.
    AddDataFields(CDS_Hosp, {{"DBCD", ftInteger},
                             {"PatientCD", ftInteger},
                             {"CD"},
                             {"BegSDate"},
                             {"EndSDate"},
                             {"Z_Primary"},
                             {"Aim"},
                             {"SendOrg"},
                             {"SendOrgDs"},
                             {"Section"},
                             {"Treatment"},
                             {"State"},
                             {"SuppInfo", ftBlob}});
    AddAuditFields(CDS_Hosp);
    // Only Aim, SendOrgDs and Treatment get display texts; Section, State and SendOrg stay as
    // codes.
    AddCalcFields(CDS_Hosp, {{"Z_BegSDate", ftString, DateText},
                             {"Z_EndSDate", ftString, DateText},
                             {"Z_Aim", ftString, VocText},
                             {"Z_SendOrgDs", ftString, VocText},
                             {"Z_Treatment", ftString, TreatmentText}});
    CDS_Hosp->OnCalcFields = [this](TClientDataSet *ds) { CDS_HospCalcFields(ds); };

    // The immunohistochemistry tests and results use providers named DSP_IGX and DSP_IGXRES.
    CDS_IGX = NewDataSet(QStringLiteral("CDS_IGX"), QStringLiteral("DSP_IGX"));
    AddDataFields(CDS_IGX, {{"DBCD", ftInteger},
                            {"PatientCD", ftInteger},
                            {"DsCD"},
                            {"TestCD"},
                            {"TestTp"},
                            {"TestSDate"},
                            {"TestLab"},
                            {"TestId", ftString, 50},
                            {"TestMat"},
                            {"TestObj"},
                            {"TestRes"}});
    AddAuditFields(CDS_IGX);
    CDS_IGX->AddField(QStringLiteral("RevInfo"), ftInteger);
    AddCalcFields(CDS_IGX, {{"Z_TestTp", ftString, VocText},
                            {"Z_TestMat", ftString, VocText},
                            {"Z_TestObj", ftString, VocText},
                            {"Z_TestRes", ftString, VocText},
                            {"Z_TestLab", ftString, VocText},
                            {"Z_TestSDate", ftString, DateText},
                            {"Z_TestNumber", ftInteger}});
    CDS_IGX->OnCalcFields = [this](TClientDataSet *ds) { CDS_IGXsCalcFields(ds); };

    CDS_IGXRES = NewDataSet(QStringLiteral("CDS_IGXRES"), QStringLiteral("DSP_IGXRES"));
    AddDataFields(CDS_IGXRES, {{"DBCD", ftInteger},
                               {"PatientCD", ftInteger},
                               {"DsCD"},
                               {"TestCD"},
                               {"ResCD"},
                               {"ResKind"},
                               {"ResLab"},
                               {"ResBasicTp"},
                               {"ResBasic"},
                               {"ResSign"},
                               {"ResGenTp"},
                               {"ResGenInfo", ftString, 50}});
    AddAuditFields(CDS_IGXRES);
    CDS_IGXRES->AddField(QStringLiteral("RevInfo"), ftInteger);
    AddCalcFields(CDS_IGXRES, {{"Z_ResKind", ftString, VocText},
                               {"Z_ResSign", ftString, VocText},
                               {"Z_ResBasic", ftString, VocText},
                               {"Z_ResNumber", ftInteger}});
    CDS_IGXRES->OnCalcFields = [this](TClientDataSet *ds) { CDS_IGXRESCalcFields(ds); };

    // Stored values only, with no display fields or handler.
    CDS_ZData = NewDataSet(QStringLiteral("CDS_ZData"), QStringLiteral("Provider_ZData"));
    AddDataFields(
        CDS_ZData,
        {{"DBCD", ftInteger}, {"CD", ftInteger}, {"DsCD"}, {"TreatCD"}, {"PrepCD"}, {"RefCD"}, {"ZValue", ftInteger}});

    // The working list: the patient row columns, the passport and row texts, and the registration
    // number text Z_CD.
    CDS_WL = NewDataSet(QStringLiteral("CDS_WL"), QStringLiteral("Provider_WL"));
    ZAddPatientRowFields(CDS_WL);
    AddIdCalcFields(CDS_WL);
    ZCreateCalcField(CDS_WL, QStringLiteral("Z_CD"), ftString, 12);
    CDS_WL->OnCalcFields = [this](TClientDataSet *ds) { CDS_WLCalcFields(ds); };

    // Same provider as the list but bare columns and no handler; Load_WL_Codes fetches each
    // portion here and appends its rows to CDS_WL.
    CDS_WL_Receiver = NewDataSet(QStringLiteral("CDS_WL_Receiver"), QStringLiteral("Provider_WL"));
    ZAddPatientRowFields(CDS_WL_Receiver);

    // No provider name is set for the documents dataset.
    CDS_ZDoc = NewDataSet(QStringLiteral("CDS_ZDoc"), QString());
    AddDataFields(CDS_ZDoc, {{"DocCD"},
                             {"DocSDate"},
                             {"DocTp"},
                             {"MedOrgCD"},
                             {"LoadSDate"},
                             {"DocFormat"},
                             {"DocStorTp"},
                             {"DocName", ftString, 50},
                             {"DocData", ftBlob}});
    AddAuditFields(CDS_ZDoc);
    CDS_ZDoc->AddField(QStringLiteral("RevInfo"), ftInteger);
    AddCalcFields(CDS_ZDoc, {{"Z_DocSDate", ftString, DateText},
                             {"Z_DocTp", ftString, VocText},
                             {"Z_MedOrg", ftString, VocText},
                             {"Z_DocFormat", ftString, VocText},
                             {"Z_LoadSDate", ftString, DateText}});
    CDS_ZDoc->OnCalcFields = [this](TClientDataSet *ds) { CDS_ZDocCalcFields(ds); };

    // Runs after every dataset exists, since it adds fields to several of them.
    DataModuleCreate();
}

TZClientDataSet *T_dmPI::NewDataSet(const QString &name, const QString &providerName)
{
    // The module is the parent, so the Qt object tree deletes each dataset with it.
    auto *dataSet = new TZClientDataSet(this);
    dataSet->setObjectName(name);
    dataSet->SetProviderName(providerName);
    return dataSet;
}

QList<TZClientDataSet *> T_dmPI::DataSets() const
{
    // All seventeen datasets, in the order the constructor creates them.
    return {CDS_Id,    CDS_Patient, CDS_Ds,  CDS_Oper,   CDS_Ray,   CDS_Chem, CDS_Horm,        CDS_Prep, CDS_Obs,
            CDS_ObsDs, CDS_Hosp,    CDS_IGX, CDS_IGXRES, CDS_ZData, CDS_WL,   CDS_WL_Receiver, CDS_ZDoc};
}

void T_dmPI::DataModuleCreate()
{
    // Extra TNM categories of a diagnosis, placed before its calculated fields.
    for (const char *name : {"TNM_G", "TNM_L", "TNM_V", "TNM_Pn"})
        AddRunTimeField(CDS_Ds, QLatin1String(name), ftSmallint);
    AddRunTimeField(CDS_ObsDs, QStringLiteral("RECIST"), ftSmallint);
    AddRunTimeField(CDS_Oper, QStringLiteral("TNM_R"), ftSmallint);
    // Each course dataset gets Line, Weight (a float) and Height under its own prefix, chosen by
    // comparing the pointer with CDS_Chem.
    for (TClientDataSet *course : {static_cast<TClientDataSet *>(CDS_Chem), static_cast<TClientDataSet *>(CDS_Horm)}) {
        const QString prefix = course == CDS_Chem ? QStringLiteral("Chem") : QStringLiteral("Horm");
        AddRunTimeField(course, prefix + QLatin1String("Line"), ftSmallint);
        AddRunTimeField(course, prefix + QLatin1String("Weight"), ftFloat);
        AddRunTimeField(course, prefix + QLatin1String("Height"), ftSmallint);
    }
    // The lists of one diagnosis, course, examination or observation show
    // only the rows their filter text lets through; with no text they show
    // all.
    for (TClientDataSet *ds : std::initializer_list<TClientDataSet *>{CDS_Oper, CDS_Ray, CDS_Chem, CDS_Horm, CDS_Prep,
                                                                      CDS_ObsDs, CDS_IGX, CDS_IGXRES})
        ds->SetFiltered(true);
}

// ---- texts of codes

QString T_dmPI::TreeText(const TZVocTree *AVoc, const TField *AField) const
{
    // Empty when the tree is missing or the code is null.
    return AVoc && !AField->IsNull() ? AVoc->GetNodeTextOfCD_(AField->AsInteger()) : QString();
}

QString T_dmPI::SVocText(const QString &ASVocId, const TField *AField) const
{
    // Looks the simple vocabulary up by its id in FSources.SVocs. The leading space is always
    // there, so a missing vocabulary or a null code gives " ".
    return QLatin1Char(' ') + CaptionOf(FSources.SVocs.value(ASVocId), AField);
}

// ---- handlers

void T_dmPI::IdCalcFields(TClientDataSet *DataSet)
{
    // Shared by the identification and working-list handlers; both datasets carry the fields read
    // here.
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    ZCalcPatientRowTexts(DataSet);

    // The old passport text appears only when its first series part is nonzero, written in Roman
    // numerals. For example, 4, "АБ" and 123456 give "IV-АБ №123456".
    const qint32 oldSer1 = ZFieldAsIntegerDef(field("OldPasSer1"), 0);
    SetText(DataSet, "Z_OldPas",
            oldSer1 == 0 ? QString()
                         : ZIntToRoman(oldSer1) + QLatin1Char('-') + field("OldPasSer2")->AsString()
                               + QStringLiteral(" №") + IntegerText(field("OldPasNum")));

    // The new passport text appears only when its first series part is non-empty. For example,
    // "45", "06" and 123456 give "45-06-123456"; a null number leaves the text ending at the dash.
    const QString newSer1 = field("NewPasSer1")->AsString();
    SetText(DataSet, "Z_NewPas",
            newSer1.isEmpty() ? QString()
                              : newSer1 + QLatin1Char('-') + field("NewPasSer2")->AsString() + QLatin1Char('-')
                                    + IntegerText(field("NewPasNum")));
}

void T_dmPI::CDS_IdCalcFields(TClientDataSet *DataSet)
{
    IdCalcFields(DataSet);
}

void T_dmPI::CDS_WLCalcFields(TClientDataSet *DataSet)
{
    // The passport and row texts, then Z_CD from CD as ZRegNumberToStr writes it; a null CD is
    // taken as 0.
    IdCalcFields(DataSet);
    QString regNumber;
    ZRegNumberToStr(ZFieldAsIntegerDef(DataSet->FieldByName(QStringLiteral("CD")), 0), regNumber);
    SetText(DataSet, "Z_CD", regNumber);
}

void T_dmPI::CDS_DsCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    // Marks the main diagnosis with " ! " and leaves the others empty.
    SetText(DataSet, "Z_Main", field("Main")->AsBoolean() ? QStringLiteral(" ! ") : QString());
    SetText(DataSet, "Z_Top", TreeText(FSources.ZVocSick, field("Top")));
    SetText(DataSet, "Z_DsSDate", DateOf(field("DsSDate")));
    SetText(DataSet, "Z_Morph", TreeText(FSources.ZVocMorph, field("Morph")));
    SetText(DataSet, "Z_Stage", SVocText(QStringLiteral("02/10"), field("Stage")));
    // A null IsInfo counts as 0, which gives an empty treatment text.
    SetText(DataSet, "Z_Treatment", DsTreatmentText(quint16(ZFieldAsIntegerDef(field("IsInfo"), 0))));
    SetNumber(DataSet, "Z_Number");
}

void T_dmPI::CDS_ObsCalcFields(TClientDataSet *DataSet)
{
    SetText(DataSet, "Z_ObsSDate", DateOf(DataSet->FieldByName(QStringLiteral("ObsSDate"))));
    SetText(DataSet, "Z_ObsState", SVocText(QStringLiteral("07/1"), DataSet->FieldByName(QStringLiteral("ObsState"))));
}

void T_dmPI::CDS_ObsDsCalcFields(TClientDataSet *DataSet)
{
    const TField *dsCD = DataSet->FieldByName(QStringLiteral("ObsDsCD"));
    // A missing callback, a null code or a number of 0 or less leaves this row's three display
    // fields unset.
    const qint32 number = FSources.GetDsNumber && !dsCD->IsNull() ? FSources.GetDsNumber(dsCD->AsInteger()) : 0;
    if (number <= 0)
        return;
    DataSet->FieldByName(QStringLiteral("Z_ObsDsNumber"))->SetAsInteger(number);
    // The topography comes from the diagnosis number; with no callback, code 0 is looked up.
    const qint32 top = FSources.DsTopOfNumber ? FSources.DsTopOfNumber(number) : 0;
    SetText(DataSet, "Z_ObsDsTop", FSources.ZVocSick ? FSources.ZVocSick->GetNodeTextOfCD_(top) : QString());
    SetText(DataSet, "Z_ObsDsState",
            SVocText(QStringLiteral("08/3"), DataSet->FieldByName(QStringLiteral("ObsDsState"))));
}

void T_dmPI::CDS_HospCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_BegSDate", DateOf(field("BegSDate")));
    SetText(DataSet, "Z_EndSDate", DateOf(field("EndSDate")));
    SetText(DataSet, "Z_Aim", SVocText(QStringLiteral("09/4"), field("Aim")));
    // This tree text alone gets a leading space added, matching the vocabulary texts beside it.
    SetText(DataSet, "Z_SendOrgDs", QLatin1Char(' ') + TreeText(FSources.ZVocSick, field("SendOrgDs")));
    SetText(DataSet, "Z_Treatment", HospTreatmentText(quint16(ZFieldAsIntegerDef(field("Treatment"), 0))));
}

void T_dmPI::CDS_OperCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_Oper", TreeText(FSources.ZVocOper, field("Oper")));
    SetText(DataSet, "Z_OperSDate", DateOf(field("OperSDate")));
    SetText(DataSet, "Z_OperCond", SVocText(QStringLiteral("11/1"), field("OperCond")));
    // The place and the surgeon come from references, each with a leading space.
    SetText(DataSet, "Z_OperWhere", RefText(FSources.RefMedOrg, field("OperWhere")));
    SetText(DataSet, "Z_OperWho", RefText(FSources.RefSurgDoc, field("OperWho")));
    SetText(DataSet, "Z_OperCompIntra", TreeText(FSources.ZVocComp, field("OperCompIntra")));
    SetText(DataSet, "Z_OperCompAfter", TreeText(FSources.ZVocComp, field("OperCompAfter")));
    SetNumber(DataSet, "Z_OperNumber");
}

void T_dmPI::CDS_RayCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_RaySDate", DateOf(field("RaySDate")));
    SetText(DataSet, "Z_RayAim", SVocText(QStringLiteral("11/2"), field("RayAim")));
    SetText(DataSet, "Z_RayKind", SVocText(QStringLiteral("03/4"), field("RayKind")));
    SetText(DataSet, "Z_RayWay", SVocText(QStringLiteral("03/3"), field("RayWay")));
    SetText(DataSet, "Z_RayMethod", SVocText(QStringLiteral("03/5"), field("RayMethod")));
    SetText(DataSet, "Z_RayRadio", SVocText(QStringLiteral("03/6"), field("RayRadio")));
    SetText(DataSet, "Z_RayComp", TreeText(FSources.ZVocComp, field("RayComp")));
    SetText(DataSet, "Z_RayDsDose", DoseText(field("RayDsDose")));
    SetText(DataSet, "Z_RayMetDose", DoseText(field("RayMetDose")));
    // The TDF texts are always written empty.
    SetText(DataSet, "Z_RayDsDoseTDF", QString());
    SetText(DataSet, "Z_RayMetDoseTDF", QString());
    SetNumber(DataSet, "Z_RayNumber");
}

void T_dmPI::CourseCalcFields(TClientDataSet *DataSet, const QString &APrefix, bool AIsKindSet)
{
    // Fields are named by prefix, e.g. "Horm" and "Aim" read HormAim and write Z_HormAim.
    const auto field = [&](const char *suffix) { return DataSet->FieldByName(APrefix + QLatin1String(suffix)); };
    const auto set = [&](const char *suffix, const QString &text) {
        DataSet->FieldByName(QStringLiteral("Z_") + APrefix + QLatin1String(suffix))->SetValue(text);
    };
    set("SDate", DateOf(field("SDate")));
    set("Aim", SVocText(QStringLiteral("11/2"), field("Aim")));
    // Hormone-immunotherapy stores its kinds as a bit set, shown through vocabulary 04/3.
    // Chemotherapy stores one kind code, shown through vocabulary 05/3. A missing bit-set
    // vocabulary leaves only the leading space.
    if (AIsKindSet) {
        const TZSVoc *kinds = FSources.SVocs.value(QStringLiteral("04/3"));
        const quint16 bits = quint16(ZFieldAsIntegerDef(field("Kind"), 0));
        set("Kind", QLatin1Char(' ') + (kinds ? kinds->GetTextOfWValue(bits, tvNone, true, false) : QString()));
    } else {
        set("Kind", SVocText(QStringLiteral("05/3"), field("Kind")));
    }
    set("Cond", SVocText(QStringLiteral("11/1"), field("Cond")));
    set("Where", RefText(FSources.RefMedOrg, field("Where")));
    set("Comp", TreeText(FSources.ZVocComp, field("Comp")));
    // The course number is the row's record number, as for the other lists.
    DataSet->FieldByName(QStringLiteral("Z_") + APrefix + QLatin1String("Number"))->SetAsInteger(DataSet->RecNo());
}

void T_dmPI::CDS_ChemCalcFields(TClientDataSet *DataSet)
{
    CourseCalcFields(DataSet, QStringLiteral("Chem"), false);
}

void T_dmPI::CDS_HormCalcFields(TClientDataSet *DataSet)
{
    CourseCalcFields(DataSet, QStringLiteral("Horm"), true);
}

void T_dmPI::CDS_PrepCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_PrepName", TreeText(FSources.ZVocPrep, field("PrepCD")));
    // The dose is written unrounded, unlike radiation doses, followed by one space.
    SetText(DataSet, "Z_PrepDose", FloatText(field("PrepDose")->AsFloat()) + QLatin1Char(' '));
    SetText(DataSet, "Z_PrepUnit", SVocText(QStringLiteral("06/3"), field("PrepUnit")));
}

void T_dmPI::CDS_IGXsCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_TestTp", CaptionOf(FSources.IGX_TestTp, field("TestTp")));
    SetText(DataSet, "Z_TestMat", CaptionOf(FSources.IGX_TestMat, field("TestMat")));
    SetText(DataSet, "Z_TestObj", CaptionOf(FSources.IGX_TestObj, field("TestObj")));
    SetText(DataSet, "Z_TestRes", CaptionOf(FSources.IGX_TestRes, field("TestRes")));
    SetText(DataSet, "Z_TestLab", RefText(FSources.RefZLab, field("TestLab")));
    SetText(DataSet, "Z_TestSDate", DateOf(field("TestSDate")));
    SetNumber(DataSet, "Z_TestNumber");
}

void T_dmPI::CDS_IGXRESCalcFields(TClientDataSet *DataSet)
{
    const auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
    SetText(DataSet, "Z_ResKind", CaptionOf(FSources.IGX_ResKind, field("ResKind")));
    SetText(DataSet, "Z_ResSign", CaptionOf(FSources.IGX_ResSign, field("ResSign")));
    const TField *basic = field("ResBasic");
    // The basic result needs its type too; a null type is passed as 0, and a null result or a
    // missing callback gives an empty text.
    SetText(DataSet, "Z_ResBasic",
            FSources.ResBasicText && !basic->IsNull()
                ? FSources.ResBasicText(ZFieldAsIntegerDef(field("ResBasicTp"), 0), basic->AsInteger())
                : QString());
    SetNumber(DataSet, "Z_ResNumber");
}

// Sets none of the five document display fields.
void T_dmPI::CDS_ZDocCalcFields(TClientDataSet *) {}
