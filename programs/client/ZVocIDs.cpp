/*
 * Builds the item-data descriptors of the global vocabularies and unbinds them when the object is
 * destroyed. ZIDOf picks a member descriptor from a table of component names. ZIDOfTNM builds the
 * TNM descriptor over small vocabularies taken from the session. Both record the vocabulary only
 * when they return a descriptor, and the destructor clears each recorded vocabulary's descriptor.
 */
#include "programs/client/ZVocIDs.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "patient_card/ZVocTNM.h"
#include "session/TZSession.h"
#include <QHash>

namespace {

const QString NoAgeText;

// Raises EZRuntimeError naming the ID when the session has no such small vocabulary.
TZSVoc *LoadedSVoc(const TZSession &session, const QByteArray &id)
{
    TZSVoc *svoc = session.SVoc(id);
    if (!svoc)
        throw EZRuntimeError(QStringLiteral("Не загружен малый справочник ") + QLatin1String(id));
    return svoc;
}

} // namespace

TZVocIDs::TZVocIDs(const TZSession &ASession, const TZVocLookup &AVocTree)
    : Sick(nullptr, QStringLiteral("У пациента данного пола не может быть такой топографии!"),
           QStringLiteral("У пациента данного возраста такая топография маловероятао!")),
      Morph(nullptr, &AVocTree("ZVocMorph"), &AVocTree("ZVocSick"), nullptr,
            QStringLiteral("Выбранный морфологический тип не соответствует топографии пациента!"),
            QStringLiteral("Внимание! Маловероятное сочетание морфологического типа и топографии!")),
      Oper(nullptr, &AVocTree("ZVocOper"), &AVocTree("ZVocSick"), nullptr,
           QStringLiteral("Выбранная операция не соответствует топографии пациента!"),
           QStringLiteral("Внимание! Маловероятное сочетание операции и топографии!")),
      SVoc(nullptr, &FSVocList),
      Prep(nullptr, QStringLiteral("Данный препарат не применяется при химиотерапии!"),
           QStringLiteral("Данный препарат не применяется при гормоноиммунотерапии!")),
      AB(nullptr, &AVocTree("ZVocF7"), &AVocTree("ZVocSick")),
      SickForAB(nullptr, QStringLiteral("!"), NoAgeText),
      FSession(ASession),
      FVocTree(AVocTree)
{}

TZVocIDs::~TZVocIDs()
{
    // The destructor body runs before the descriptor members are destroyed, so each recorded
    // vocabulary is unbound while its descriptor still exists.
    for (TZVocTree *voc : FBound)
        voc->SetZID(nullptr);
}

TZID *TZVocIDs::ZIDOf(TZVocTree &AVoc, const QString &AName)
{
    // The three form-7 vocabularies share AB, and both tumour ranges share SickForAB. An unlisted
    // name yields nullptr from QHash::value, so that vocabulary is not remembered.
    const QHash<QString, TZID *> byVoc = {
        {"ZVocSick", &Sick},     {"ZVocMorph", &Morph}, {"ZVocOper", &Oper},         {"ZVocPrep", &Prep},
        {"ZVocRegion", &Region}, {"ZVocSVoc", &SVoc},   {"ZVocSTVoc", &STVoc},       {"ZVocF7", &AB},
        {"ZVocF7_2012", &AB},    {"ZVocF7_2016", &AB},  {"ZVocC00_C97", &SickForAB}, {"ZVocD00_D09", &SickForAB},
    };
    TZID *zid = byVoc.value(AName);
    Remember(AVoc, zid);
    return zid;
}

TZID_TNM *TZVocIDs::ZIDOfTNM(TZVocTree &AVoc)
{
    // Each call replaces any earlier FVocs_TNM and FTNM. A throw from LoadedSVoc comes before
    // either pointer is reset, so both keep their old objects.
    FVocs_TNM = std::make_unique<TZVocs_TNM>(&FVocTree("ZVocSick"), &FVocTree("ZVocMorph"), &FVocTree("ZVocSTVoc"),
                                             LoadedSVoc(FSession, "02/10"), LoadedSVoc(FSession, "02/09_T"),
                                             LoadedSVoc(FSession, "02/09_N"), LoadedSVoc(FSession, "02/09_M"));
    FTNM = std::make_unique<TZID_TNM>(nullptr, FVocs_TNM.get());
    Remember(AVoc, FTNM.get());
    return FTNM.get();
}

void TZVocIDs::Remember(TZVocTree &AVoc, const TZID *AZID)
{
    // Each vocabulary is listed once, even when it is looked up again, so the destructor unbinds
    // it once.
    if (AZID && !FBound.contains(&AVoc))
        FBound << &AVoc;
}
