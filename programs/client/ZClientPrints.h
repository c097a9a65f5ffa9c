#pragma once
// The patient extract, the printed registration card and the titled
// working-list print as the client binds them: the card layout tree of the
// session, the texts' vocabularies, and the hooks of the patients' windows.
#include "patient_card/Patients.h"
#include <memory>

class TZClient;
class TZExtractInfo;
struct TZExtractSources;

// Creates the session's card layout tree (the start-up loader).
void ZLoadVocRK(TZClient &AClient);
// The vocabularies and references the extract's texts read.
TZExtractSources ZExtractSources(const TZClient &AClient);

// While it lives, the patients' windows of the environment offer the
// extract, the card print and the list print; it hands back the hooks it
// found when it goes.
class TZPatientPrints
{
public:
    TZPatientPrints(TZClient &AClient, const TZPatientsEnv &AEnv);
    ~TZPatientPrints();
    TZPatientPrints(const TZPatientPrints &) = delete;
    TZPatientPrints &operator=(const TZPatientPrints &) = delete;

private:
    std::unique_ptr<TZExtractInfo> FZEI;
    TZPatientsServices &FServices; // the client's
    TZPatientsServices FPrevious;
};
