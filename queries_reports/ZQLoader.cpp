/*
 * Builds the query criteria for a query template and hands them to it. kCatalogue holds one row
 * per criterion item, from "A.1" to "L.4". TZQLoader::Load walks the rows in order. For each row,
 * TBuilder::Make picks a TZID_QT subclass by the row's kind and fetches its vocabulary or tree
 * through the TZQLoaderSources callbacks, and the template receives the criterion under the row's
 * Id. The loader owns the criteria while the template only points to them, so Clear empties the
 * template before the criteria are freed. The two Load_SpecialNodes functions add the same nodes
 * to a pair of checked vocabulary trees.
 */
#include "queries_reports/ZQLoader.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZCustomVocHT.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryTmp.h"

namespace {

enum TKind {
    kSDate,
    kSDateLong,
    kNumber,
    kPatientCd,
    kMapNumber,
    kString,
    kSVoc,
    kSVocOneLine,
    kSTVoc,
    kVoc,
    kZRef,
    kAge,
    kAge_1,
    kDuration,
    kFloat,
    kBoolean,
};

// Where the codes of a code list come from.
enum TSource { sNone, sSVoc, sRef, sIGX, sTree, sTreeSupp };

// Short alias that keeps the date rows of the catalogue on one line; every date row passes
// ZNullSDate as its null value.
constexpr int N = ZNullSDate;

// One catalogue row: how to build a criterion and which item Id the template files it under;
// fields a kind does not use stay nullptr or 0.
struct TEntry
{
    // Id given to TZQueryTmp::AddItem and matched by EntryOfId; the part before the dot matches
    // the parent Ids used by the special nodes, as "L" for "L.1".
    const char *Id;
    // Text returned by FieldNameOfId; Make never passes it to the criterion.
    const char *Field;
    TKind Kind;
    // Column text given to the criterion; for kAge, kAge_1 and kDuration it goes first and
    // BegColumn last, e.g. "K.03" gives "K.EndSDate" and "K.BegSDate".
    const char *Column;
    // Read only by SVoc for the short-vocabulary kinds and by Make for kVoc, where sTreeSupp
    // selects FormVocSupp.
    TSource Source;
    const char *From; // vocabulary ID, provider, tree name; the unit of a float
    int Digits;       // digit count; the pathomorphology vocabulary's number
    const char *BegColumn;
    // Wrapped in a QVariant as the criterion's null value for every kind except kString.
    int NullValue;
};

// The catalogue in item order.
const TEntry kCatalogue[] = {
    {"A.1", "FZID_QT_Interval_Number_PatientCd", kPatientCd, "A.CD", sNone, nullptr, 10, nullptr, -2147483647},
    {"A.2", "FZID_QT_Interval_MapNumberAuto", kMapNumber, "A.MapNumberAuto", sNone, nullptr, 0, nullptr, 0},
    {"A.3", "FZID_QT_Interval_SDate_Policy", kSDate, "A.PolicySDate", sNone, nullptr, 0, nullptr, N},
    {"A.4", "FZID_QT_ZSVoc_PolicyCompany", kSVoc, "A.PolicyCompanyCD", sRef, "Provider_PolicyCompany", 0, nullptr, -1},
    {"A.5", "FZID_QT_String_BegFamily", kString, "A.Family", sNone, nullptr, 6, nullptr, 0},
    {"A.6", "FZID_QT_Interval_SDate_Birth", kSDateLong, "A.BirthSDate", sNone, nullptr, 0, nullptr, N},
    {"A.7", "FZID_QT_ZSVoc_Sex", kSVoc, "A.Sex", sSVoc, "01/08", 0, nullptr, -1},
    {"B.01", "FZID_QT_ZVocabulary_Region", kVoc, "B.RegionCD", sTree, "ZVocRegion", 0, nullptr, -1},
    {"B.02", "FZID_QT_ZVocabulary_Area", kVoc, "B.AreaCD", sTree, "ZVocArea", 0, nullptr, -1},
    {"B.03", "FZID_QT_ZVocabulary_SubArea", kVoc, "B.SubAreaCD", sTree, "ZVocSubArea", 0, nullptr, 0},
    {"B.04", "FZID_QT_ZVocabulary_Ethnic", kVoc, "B.EthnicGroupCD", sTree, "ZVocEthnic", 0, nullptr, -1},
    {"B.05", "FZID_QT_ZSVoc_AreaTp", kSVoc, "B.AreaTP", sSVoc, "01/13", 0, nullptr, -1},
    {"B.06", "FZID_QT_ZVocabulary_Prof", kVoc, "B.ProfGroupCD", sTree, "ZVocProf", 0, nullptr, -1},
    {"B.07", "FZID_QT_ZSVoc_Disablement", kSVoc, "B.Disablement", sSVoc, "01/23", 0, nullptr, -1},
    {"B.08", "FZID_QT_Interval_Number_DsCount_ZNO", kNumber, "B.DsCount", sNone, nullptr, 2, nullptr, -1},
    {"B.09", "FZID_QT_ZSVoc_ObsOrg", kSVoc, "B.ObserverCD", sRef, "Provider_ObsOrg", 0, nullptr, -1},
    {"B.10", "FZID_QT_Interval_SDate_Reg", kSDate, "B.RegSDate", sNone, nullptr, 0, nullptr, N},
    {"B.11", "FZID_QT_ZSVoc_RegTp", kSVoc, "B.RegTP", sSVoc, "01/19", 0, nullptr, -1},
    {"B.12", "FZID_QT_Interval_SDate_UnReg", kSDate, "B.UnRegSDate", sNone, nullptr, 0, nullptr, N},
    {"B.13", "FZID_QT_ZSVoc_UnRegTp", kSVoc, "B.UnRegTp", sSVoc, "01/20", 0, nullptr, -1},
    {"B.14", "FZID_QT_Interval_SDate_Death", kSDate, "B.DeathSDate", sNone, nullptr, 0, nullptr, N},
    {"B.15", "FZID_QT_Interval_Lifetime", kAge, "B.DeathSDate", sNone, nullptr, 3, "A.BirthSDate", 0},
    {"B.16", "FZID_QT_ZVocabulary_DeathCause", kVoc, "B.DeathCauseCD", sTreeSupp, "ZVocSick", 0, nullptr, 0},
    {"B.17", "FZID_QT_ZSVoc_Autopsy", kSVoc, "B.Autopsy", sSVoc, "01/27", 0, nullptr, -1},
    {"B.18", "FZID_QT_ZSVoc_ClinicalGroup", kSVoc, "B.ClinicalGroup", sSVoc, "07/2", 0, nullptr, -1},
    {"B.19", "FZID_QT_Interval_SDate_ObsNext", kSDate, "B.NextObsSDate", sNone, nullptr, 0, nullptr, N},
    {"B.20", "FZID_QT_ZVoc_RU_ZRef_ObsDoc", kZRef, "Z.ZVALUE", sNone, nullptr, 0, nullptr, -1},
    {"C.01", "FZID_QT_Interval_SDate_Ds", kSDate, "C.DsSDate", sNone, nullptr, 0, nullptr, N},
    {"C.02", "FZID_QT_Interval_Age_Ds", kAge, "C.DsSDate", sNone, nullptr, 3, "A.BirthSDate", 0},
    {"C.03", "FZID_QT_ZVocabulary_ZVocSick", kVoc, "C.Top", sTreeSupp, "ZVocSick", 0, nullptr, 0},
    {"C.04", "FZID_QT_ZVocabulary_ZVocMorph", kVoc, "C.Morph", sTree, "ZVocMorph", 0, nullptr, 0},
    {"C.05", "FZID_QT_ZSVoc_DsRegTp", kSVoc, "C.DsRegTp", sSVoc, "02/04", 0, nullptr, -1},
    {"C.06", "FZID_QT_Boolean_Main", kBoolean, "C.Main", sNone, nullptr, 0, nullptr, -1},
    {"C.07", "FZID_QT_ZSVoc_Side", kSVoc, "C.Side", sSVoc, "02/07", 0, nullptr, -1},
    {"C.08", "FZID_QT_ZSVoc_Plural", kSVoc, "C.Plural", sSVoc, "02/08", 0, nullptr, -1},
    {"C.09", "FZID_QT_ZSVoc_TNM_T", kSVocOneLine, "C.TNM_T", sSVoc, "02/09_T", 0, nullptr, -1},
    {"C.10", "FZID_QT_ZSVoc_TNM_N", kSVocOneLine, "C.TNM_N", sSVoc, "02/09_N", 0, nullptr, -1},
    {"C.11", "FZID_QT_ZSVoc_TNM_M", kSVocOneLine, "C.TNM_M", sSVoc, "02/09_M", 0, nullptr, -1},
    {"C.12", "FZID_QT_ZSVoc_Stage", kSVoc, "C.Stage", sSVoc, "02/10", 0, nullptr, -1},
    {"C.13", "FZID_QT_ZSVoc_HowDiscover", kSVoc, "C.HowDiscover", sSVoc, "02/11", 0, nullptr, -1},
    {"C.14", "FZID_QT_ZSVoc_Method", kSVoc, "C.Method", sSVoc, "02/12", 0, nullptr, -1},
    {"C.15", "FZID_QT_ZSTVoc_LocMet", kSTVoc, "C.LocMet", sSVoc, "02/13", 0, nullptr, 0},
    {"C.16", "FZID_QT_ZSVoc_WhyOld", kSVoc, "C.WhyOld", sSVoc, "02/14", 0, nullptr, -1},
    {"C.17", "FZID_QT_ZSVoc_ResAutopsy", kSVoc, "C.ResAutopsy", sSVoc, "02/18", 0, nullptr, -1},
    {"C.18", "FZID_QT_Interval_SDate_BegSpecTreat", kSDate, "C.BegSpecTreatSDate", sNone, nullptr, 0, nullptr, N},
    {"C.19", "FZID_QT_Interval_SDate_EndSpecTreat", kSDate, "C.EndSpecTreatSDate", sNone, nullptr, 0, nullptr, N},
    {"C.20", "FZID_QT_ZSVoc_PrimaryTreat", kSVoc, "C.PrimaryTreat", sSVoc, "02/15", 0, nullptr, -1},
    {"C.21", "FZID_QT_ZSVoc_WhyIncomplete", kSVoc, "C.WhyIncomplete", sSVoc, "02/16", 0, nullptr, -1},
    {"C.22", "FZID_QT_ZSVoc_LateComp", kSVoc, "C.LateComp", sSVoc, "02/17", 0, nullptr, -1},
    {"C.23", "FZID_QT_Interval_Age_1_Lethality_Ds", kAge_1, "B.DeathSDate", sNone, nullptr, 2, "C.DsSDate", 0},
    {"C.24", "FZID_QT_ZSVoc_DetectedDoc", kSVoc, "C.RevInfo", sSVoc, "02/19", 0, nullptr, -1},
    {"D.1", "FZID_QT_Interval_SDate_Oper", kSDate, "D.OperSDate", sNone, nullptr, 0, nullptr, N},
    {"D.2", "FZID_QT_ZVocabulary_Oper", kVoc, "D.Oper", sTree, "ZVocOper", 0, nullptr, 0},
    {"D.3", "FZID_QT_ZSVoc_OperCond", kSVoc, "D.OperCond", sSVoc, "11/1", 0, nullptr, -1},
    {"D.4", "FZID_QT_ZSVoc_OperWhere", kSVoc, "D.OperWhere", sRef, "Provider_MedOrg", 0, nullptr, -1},
    {"D.5", "FZID_QT_ZSVoc_OperWho", kSVoc, "D.OperWho", sRef, "Provider_SurgDoc", 0, nullptr, -1},
    {"D.6", "FZID_QT_ZVocabulary_CompIntra", kVoc, "D.OperCompIntra", sTree, "ZVocComp", 0, nullptr, 0},
    {"D.7", "FZID_QT_ZVocabulary_CompAfter", kVoc, "D.OperCompAfter", sTree, "ZVocComp", 0, nullptr, 0},
    {"E.01", "FZID_QT_Interval_SDate_Ray", kSDate, "E.RaySDate", sNone, nullptr, 0, nullptr, N},
    {"E.02", "FZID_QT_Interval_SDate_RayEnd", kSDate, "E.RayEndSDate", sNone, nullptr, 0, nullptr, N},
    {"E.03", "FZID_QT_ZSVoc_RayWay", kSVoc, "E.RayWay", sSVoc, "03/3", 0, nullptr, -1},
    {"E.04", "FZID_QT_ZSVoc_RayKind", kSVoc, "E.RayKind", sSVoc, "03/4", 0, nullptr, -1},
    {"E.05", "FZID_QT_ZSVoc_RayMethod", kSVoc, "E.RayMethod", sSVoc, "03/5", 0, nullptr, -1},
    {"E.06", "FZID_QT_ZSVoc_RayRadio", kSVoc, "E.RayRadio", sSVoc, "03/6", 0, nullptr, -1},
    {"E.07", "FZID_QT_ZSVoc_RayAim", kSVoc, "E.RayAim", sSVoc, "11/2", 0, nullptr, -1},
    {"E.08", "FZID_QT_Interval_Float_RayDsDose", kFloat, "E.RayDsDose", sNone, "Гр", 2, nullptr, 0},
    {"E.09", "FZID_QT_Interval_Float_RayMetDose", kFloat, "E.RayMetDose", sNone, "Гр", 2, nullptr, 0},
    {"E.10", "FZID_QT_ZSVoc_RayCond", kSVoc, "E.RayCond", sSVoc, "11/1", 0, nullptr, -1},
    {"E.11", "FZID_QT_ZSVoc_RayWhere", kSVoc, "E.RayWhere", sRef, "Provider_MedOrg", 0, nullptr, -1},
    {"E.12", "FZID_QT_ZVocabulary_RayComp", kVoc, "E.RayComp", sTree, "ZVocComp", 0, nullptr, 0},
    {"F.1", "FZID_QT_Interval_SDate_Chem", kSDate, "F.ChemSDate", sNone, nullptr, 0, nullptr, N},
    {"F.2", "FZID_QT_Interval_SDate_ChemEnd", kSDate, "F.ChemEndSDate", sNone, nullptr, 0, nullptr, N},
    {"F.3", "FZID_QT_ZSVoc_ChemKind", kSVoc, "F.ChemKind", sSVoc, "05/3", 0, nullptr, -1},
    {"F.4", "FZID_QT_ZSVoc_ChemAim", kSVoc, "F.ChemAim", sSVoc, "11/2", 0, nullptr, -1},
    {"F.5", "FZID_QT_ZSVoc_ChemCond", kSVoc, "F.ChemCond", sSVoc, "11/1", 0, nullptr, -1},
    {"F.6", "FZID_QT_ZSVoc_ChemWhere", kSVoc, "F.ChemWhere", sRef, "Provider_MedOrg", 0, nullptr, -1},
    {"F.7", "FZID_QT_ZVocabulary_ChemComp", kVoc, "F.ChemComp", sTree, "ZVocComp", 0, nullptr, 0},
    {"G.1", "FZID_QT_Interval_SDate_Horm", kSDate, "G.HormSDate", sNone, nullptr, 0, nullptr, N},
    {"G.2", "FZID_QT_Interval_SDate_HormEnd", kSDate, "G.HormEndSDate", sNone, nullptr, 0, nullptr, N},
    {"G.3", "FZID_QT_ZSTVoc_HormKind", kSTVoc, "G.HormKind", sSVoc, "04/3", 0, nullptr, 0},
    {"G.4", "FZID_QT_ZSVoc_HormAim", kSVoc, "G.HormAim", sSVoc, "11/2", 0, nullptr, -1},
    {"G.5", "FZID_QT_ZSVoc_HormCond", kSVoc, "G.HormCond", sSVoc, "11/1", 0, nullptr, -1},
    {"G.6", "FZID_QT_ZSVoc_HormWhere", kSVoc, "G.HormWhere", sRef, "Provider_MedOrg", 0, nullptr, -1},
    {"G.7", "FZID_QT_ZVocabulary_HormComp", kVoc, "G.HormComp", sTree, "ZVocComp", 0, nullptr, 0},
    {"H.1", "FZID_QT_ZVocabulary_Prep", kVoc, "H.PrepCD", sTree, "ZVocPrep", 0, nullptr, 0},
    {"I.1", "FZID_QT_Interval_SDate_Obs", kSDate, "I.ObsSDate", sNone, nullptr, 0, nullptr, N},
    {"I.2", "FZID_QT_ZSVoc_ObsState", kSVoc, "I.ObsState", sSVoc, "07/1", 0, nullptr, -1},
    {"J.1", "FZID_QT_ZSVoc_ObsDsState", kSVoc, "J.ObsDsState", sSVoc, "08/3", 0, nullptr, -1},
    {"K.01", "FZID_QT_Interval_SDate_HospBeg", kSDate, "K.BegSDate", sNone, nullptr, 0, nullptr, N},
    {"K.02", "FZID_QT_Interval_SDate_HospEnd", kSDate, "K.EndSDate", sNone, nullptr, 0, nullptr, N},
    {"K.03", "FZID_QT_Interval_HospDuration", kDuration, "K.EndSDate", sNone, nullptr, 3, "K.BegSDate", 0},
    {"K.04", "FZID_QT_ZSVoc_HospPrimary", kSVoc, "K.Z_Primary", sSVoc, "09/3", 0, nullptr, -1},
    {"K.05", "FZID_QT_ZSVoc_HospAim", kSVoc, "K.Aim", sSVoc, "09/4", 0, nullptr, -1},
    {"K.06", "FZID_QT_ZSVoc_HospSendOrg", kSVoc, "K.SendOrg", sRef, "Provider_SendOrg", 0, nullptr, -1},
    {"K.07", "FZID_QT_ZVocabulary_HospDs", kVoc, "K.SendOrgDs", sTreeSupp, "ZVocSick", 0, nullptr, 0},
    {"K.08", "FZID_QT_ZSVoc_HospSection", kSVoc, "K.Section", sRef, "Provider_Section", 0, nullptr, -1},
    {"K.09", "FZID_QT_ZSTVoc_HospTreatment", kSTVoc, "K.Treatment", sSVoc, "09/8", 0, nullptr, 0},
    {"K.10", "FZID_QT_ZSVoc_HospState", kSVoc, "K.State", sSVoc, "09/9", 0, nullptr, -1},
    {"L.1", "FZID_QT_Interval_SDate_IGX_TestSDate", kSDate, "L.TestSDate", sNone, nullptr, 0, nullptr, N},
    {"L.2", "FZID_QT_ZSVoc_IGX_TestMat", kSVoc, "L.TestMat", sIGX, nullptr, 2, nullptr, -1},
    {"L.3", "FZID_QT_ZSVoc_IGX_TestObj", kSVoc, "L.TestObj", sIGX, nullptr, 3, nullptr, -1},
    {"L.4", "FZID_QT_ZSVoc_IGX_TestRes", kSVoc, "L.Testres", sIGX, nullptr, 4, nullptr, -1},
};

// One node for a checked vocabulary tree; Parent is the Id of the node it goes under, and the RPG
// list gives "" for its own group "L".
struct TSpecialNode
{
    const char *Parent;
    const char *Text;
    quint16 Code;
    const char *Id;
};

// Adds the nodes in list order to main, then the same list to copy, so both trees receive
// identical sequences of AddSpecialNode calls; Text is read as UTF-8 because it is Cyrillic.
void AddSpecialNodes(TZCheckedVocTree &main, TZCheckedVocTree &copy, std::initializer_list<TSpecialNode> nodes)
{
    for (TZCheckedVocTree *tree : {&main, &copy})
        for (const TSpecialNode &node : nodes)
            tree->AddSpecialNode(node.Parent, QString::fromUtf8(node.Text), node.Id, node.Code);
}

// Every failed lookup ends here; the message names the vocabulary, provider or tree that is
// absent, or the row Id when the row has no code source. Being noreturn lets SVoc end its switch
// without a return.
[[noreturn]] void RaiseMissing(const QString &what)
{
    throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZQLoader.Load: не загружен справочник \"%1\"!").arg(what));
}

// Passes a non-null pointer through and raises otherwise, so each lookup in Make stays a single
// expression.
template <class T>
T *Required(T *source, const QString &what)
{
    if (!source)
        RaiseMissing(what);
    return source;
}

// Keeps a reference to the sources, so it must not outlive the TZQLoaderSources given to it, as in
// Load, where it is a local.
class TBuilder
{
public:
    TBuilder(TZQueryTmp *qt, const TZQLoaderSources &sources) : FQT(qt), FSources(sources) {}

    // Returns a new criterion owned by the caller. Lookups run only for kinds that need them, so a
    // missing source raises only when a row using it is reached; with a null ZVocSTVoc, Load stops
    // no later than "A.4", the first kSVoc row.
    std::unique_ptr<TZID_QT> Make(const TEntry &e) const
    {
        const QString column = QString::fromLatin1(e.Column);
        const QVariant null(e.NullValue);
        IZID_QT_Editor *editor = FSources.FormID_QT;
        switch (e.Kind) {
        case kSDate:
            return std::make_unique<TZID_QT_Interval_SDate>(FQT, column, editor, null);
        case kSDateLong:
            return std::make_unique<TZID_QT_Interval_SDate_Long>(FQT, column, editor, null);
        case kNumber:
            return std::make_unique<TZID_QT_Interval_Number>(FQT, column, editor, null, e.Digits);
        case kPatientCd:
            // With extended patient codes the class that ignores the first byte is built instead;
            // both get the same arguments, Digits being 10 for "A.1".
            if (FSources.IsExtCD)
                return std::make_unique<TZID_QT_Interval_Number_Ignore_First_Byte>(FQT, column, editor, null, e.Digits);
            return std::make_unique<TZID_QT_Interval_Number>(FQT, column, editor, null, e.Digits);
        case kMapNumber:
            return std::make_unique<TZID_QT_Interval_MapNumberAuto>(FQT, column, editor, null);
        case kString:
            // kString rows pass an empty QString instead of NullValue.
            return std::make_unique<TZID_QT_String>(FQT, column, editor, QString(), e.Digits, true, false);
        case kAge:
            return std::make_unique<TZID_QT_Interval_Age>(FQT, column, editor, null, e.Digits,
                                                          QString::fromLatin1(e.BegColumn));
        case kAge_1:
            return std::make_unique<TZID_QT_Interval_Age_1>(FQT, column, editor, null, e.Digits,
                                                            QString::fromLatin1(e.BegColumn));
        case kDuration:
            return std::make_unique<TZID_QT_Interval_Duration>(FQT, column, editor, null, e.Digits,
                                                               QString::fromLatin1(e.BegColumn));
        case kFloat:
            // From holds the unit here and is read as UTF-8 because "E.08" and "E.09" use Cyrillic
            // text, while columns and Ids go through fromLatin1.
            return std::make_unique<TZID_QT_Interval_Float>(FQT, column, editor, null, e.Digits, 1,
                                                            QString::fromUtf8(e.From));
        case kBoolean:
            return std::make_unique<TZID_QT_Boolean>(FQT, column, editor, null);
        case kSVoc:
        case kSVocOneLine:
            // One class serves both kinds; only the flag after ZVocSTVoc differs, true for kSVoc
            // and false for kSVocOneLine ("C.09" to "C.11"). The order in which SVoc(e) and the
            // ZVocSTVoc check run is unspecified, so either one may be the one that raises.
            return std::make_unique<TZID_QT_TZSVoc>(FQT, column, FSources.FormVoc, SVoc(e), null,
                                                    Required(FSources.ZVocSTVoc, QStringLiteral("ZVocSTVoc")),
                                                    e.Kind == kSVoc, false, vmFullChoiceNoChildren, zstID);
        case kSTVoc:
            return std::make_unique<TZID_QT_TZSTVoc>(FQT, column, FSources.FormVoc, SVoc(e), null,
                                                     Required(FSources.ZVocSTVoc, QStringLiteral("ZVocSTVoc")), true,
                                                     false, vmFullChoiceNoChildren, zstID);
        case kVoc:
            // Rows with source sTreeSupp ("B.16", "C.03", "K.07") get the supplementary form;
            // every other tree row uses FormVoc.
            return std::make_unique<TZID_QT_TZVocabulary>(
                FQT, column, e.Source == sTreeSupp ? FSources.FormVocSupp : FSources.FormVoc, Tree(e), null, false,
                vmFullChoiceNoChildren, zstID);
        case kZRef:
            // Only "B.20" has this kind, the same Id that Load_SpecialNodes_ZDoc adds as a tree
            // node.
            return std::make_unique<TZID_QT_TZVoc_RU_ZRef>(FQT, column, FSources.FormVoc,
                                                           Required(FSources.ZVocObsDoc, QStringLiteral("ZVocObsDoc")),
                                                           null, false, vmFullChoiceNoChildren, zstID);
        }
        // Reached only for a Kind value outside the enumerators handled above.
        return nullptr;
    }

private:
    // Resolves a row's short vocabulary by its Source; an unset callback counts as a missing
    // vocabulary and raises with the same message.
    TZSVoc *SVoc(const TEntry &e) const
    {
        switch (e.Source) {
        case sSVoc:
            // sSVoc passes the raw From text, e.g. "01/08" for "A.7"; sRef hands the provider name
            // over as a QString.
            return Required(FSources.SVoc ? FSources.SVoc(e.From) : nullptr, QString::fromLatin1(e.From));
        case sRef:
            return Required(FSources.RefUser ? FSources.RefUser(QString::fromLatin1(e.From)) : nullptr,
                            QString::fromLatin1(e.From));
        // sIGX rows carry the vocabulary number in Digits (2, 3 and 4 for "L.2" to "L.4"), and the
        // error message includes that number.
        case sIGX:
            return Required(FSources.IGXVoc ? FSources.IGXVoc(e.Digits) : nullptr,
                            QStringLiteral("Патоморфология %1").arg(e.Digits));
        // Refuses a short-vocabulary row with no code source by naming its Id; every such
        // catalogue row has sSVoc, sRef or sIGX, so none reaches here.
        default:
            RaiseMissing(QString::fromLatin1(e.Id));
        }
    }
    // Looks up a checked tree by the name in From, as "ZVocSick"; an unset callback or a null
    // result raises with that name.
    TZCheckedVocTree *Tree(const TEntry &e) const
    {
        const QString name = QString::fromLatin1(e.From);
        return Required(FSources.Tree ? FSources.Tree(name) : nullptr, name);
    }

    TZQueryTmp *FQT;
    const TZQLoaderSources &FSources;
};

// Linear scan that compares the QByteArray with each Id; the first match wins and an unknown Id
// gives nullptr. Needs no Load.
const TEntry *EntryOfId(const QByteArray &id)
{
    for (const TEntry &e : kCatalogue)
        if (id == e.Id)
            return &e;
    return nullptr;
}

} // namespace

// Gives both trees a node under "B" whose Id matches the catalogue row "B.20".
void Load_SpecialNodes_ZDoc(TZCheckedVocTree &main, TZCheckedVocTree &copy)
{
    AddSpecialNodes(main, copy, {{"B", "Лечащий врач", 112, "B.20"}});
}

// Adds group "L" first and then its four children, keeping the parent ahead of the children that
// name it; the child Ids are the catalogue rows "L.1" to "L.4".
void Load_SpecialNodes_RPG(TZCheckedVocTree &main, TZCheckedVocTree &copy)
{
    AddSpecialNodes(main, copy,
                    {{"", "Патоморфология", 118, "L"},
                     {"L", "Дата исследования", 119, "L.1"},
                     {"L", "Материал исследования", 120, "L.2"},
                     {"L", "Забор материала из", 121, "L.3"},
                     {"L", "Биологический тип опухоли ", 122, "L.4"}});
}

TZQLoader::TZQLoader() = default;

// Clear dereferences FQT when items exist, so a loaded template has to outlive the loader.
TZQLoader::~TZQLoader()
{
    Clear();
}

// A second Load first clears the previous template while FQT still points to it, and only then
// takes qt.
void TZQLoader::Load(TZQueryTmp *qt, const TZQLoaderSources &sources)
{
    Clear();
    FQT = qt;
    const TBuilder builder(qt, sources);
    // Clear is handed to the failure guard so that a row failing partway does not leave the
    // template holding criteria that FItems is about to free.
    const auto clear = ZOnFailure([this] { Clear(); });
    for (const TEntry &e : kCatalogue) {
        // Until push_back the unique_ptr owns the criterion, so a throw from AddItem still frees
        // it; the template is given only a raw pointer.
        std::unique_ptr<TZID_QT> criterion = builder.Make(e);
        qt->AddItem(e.Id, criterion.get());
        FItems.push_back(std::move(criterion));
        // FIds grows in step with FItems, so an index in one names the same row in the other.
        FIds.append(e.Id);
    }
}

// A second call finds FItems empty and leaves the template alone; FQT stays set for the next Load.
void TZQLoader::Clear()
{
    // No item keeps a criterion that is about to be freed.
    if (FQT && !FItems.empty())
        FQT->Clear();
    FItems.clear();
    FIds.clear();
}

// Finds only rows built by the last Load; before Load, after Clear or for an unknown Id it gives
// nullptr.
TZID_QT *TZQLoader::ItemOfId(const QByteArray &id) const
{
    const qsizetype index = FIds.indexOf(id);
    return index < 0 ? nullptr : FItems[size_t(index)].get();
}

// Reads the catalogue, not the loaded items, so it answers without Load; an unknown Id gives an
// empty string.
QString TZQLoader::FieldNameOfId(const QByteArray &id)
{
    const TEntry *e = EntryOfId(id);
    return e ? QString::fromLatin1(e->Field) : QString();
}

// Every catalogue Id in catalogue order, whether or not Load has run; after a load these are
// exactly the Ids ItemOfId finds.
QList<QByteArray> TZQLoader::ItemIds()
{
    QList<QByteArray> ids;
    for (const TEntry &e : kCatalogue)
        ids.append(e.Id);
    return ids;
}
