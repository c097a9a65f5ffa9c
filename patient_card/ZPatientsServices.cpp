#include "patient_card/ZPatientsServices.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

TZPatientsServices &Services()
{
    static TZPatientsServices services;
    return services;
}

} // namespace

void ZSetPatientsServices(const TZPatientsServices &AServices)
{
    Services() = AServices;
}

const TZPatientsServices &ZPatientsServices()
{
    return Services();
}

TZPrintedPatient ZPrintedPatientOfRow(const TClientDataSet *ARows)
{
    const auto value = [ARows](const char *AName) { return ARows->FieldByName(QLatin1String(AName))->AsInteger(); };
    return {value("DBCD"), value("CD"), value("GAccess")};
}
