#include "standin_server/VmSrServices.h"
#include "standin_server/VmSrSessionService.h"

void ZVmSrRegisterServices(TVmSrDispatcher &dispatcher)
{
    ZVmSrRegisterSessionService(dispatcher);
}
