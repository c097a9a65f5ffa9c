#pragma once
// The card group of the main form: the patients' data modules and card
// model, whose recent patients are read when the group loads and written
// when it is released, and the registration card over them. While the
// group lives the patients list opens that card and fills itself from the
// cells of the statistical forms and with the patients of whom nothing is
// known.
#include "platform/core/TZResult.h"
#include <memory>

class TZClient;
class TZPatientsModule;
class TZRefUsers;
struct TZRepCodes;
class TZSession;
class TfrmRegMap;
struct TZPatientsEnv;
struct TZPatientsServices;

class TZCardGroup
{
public:
    explicit TZCardGroup(TZClient &AClient);
    ~TZCardGroup();
    TZCardGroup(const TZCardGroup &) = delete;
    TZCardGroup &operator=(const TZCardGroup &) = delete;

    TZPatientsEnv Env();
    TfrmRegMap &RegMap() { return *FRegMap; }
    // Writes the user's recent patients when they changed.
    TZResult SaveRecentPatients();

private:
    void BindDisplaySources(TZClient &AClient);
    void CreateRegMap(TZClient &AClient);
    void SetServices(TZRepCodes &ACodes, const TZRefUsers &ARefUsers);

    TZSession &FSession;
    TZPatientsServices &FServices; // the client's
    std::unique_ptr<TZPatientsModule> FModule;
    std::unique_ptr<TfrmRegMap> FRegMap;
};
