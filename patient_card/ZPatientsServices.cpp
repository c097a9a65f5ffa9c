#include "patient_card/ZPatientsServices.h"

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
