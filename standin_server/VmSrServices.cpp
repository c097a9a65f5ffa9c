#include "standin_server/VmSrServices.h"
#include "standin_server/VmSrABService.h"
#include "standin_server/VmSrCardService.h"
#include "standin_server/VmSrDataEntryService.h"
#include "standin_server/VmSrDeleteMode.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrEditBrackets.h"
#include "standin_server/VmSrLoginService.h"
#include "standin_server/VmSrOlapService.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrPopService.h"
#include "standin_server/VmSrPrepService.h"
#include "standin_server/VmSrQueryListService.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrReportService.h"
#include "standin_server/VmSrSearchService.h"
#include "standin_server/VmSrSessionService.h"
#include "standin_server/VmSrSysService.h"
#include "standin_server/VmSrSysSettingsService.h"
#include "standin_server/VmSrUpdateService.h"
#include "standin_server/VmSrUserAdminService.h"
#include "standin_server/VmSrUserService.h"
#include "standin_server/VmSrVocService.h"
#include "standin_server/VmSrWorkListService.h"
#include <memory>

void ZVmSrRegisterServices(TVmSrDispatcher &dispatcher)
{
    ZVmSrRegisterSessionService(dispatcher);
    ZVmSrRegisterSysService(dispatcher);
    ZVmSrRegisterSysSettingsService(dispatcher);
    ZVmSrRegisterLoginService(dispatcher);
    ZVmSrRegisterUserService(dispatcher);
    ZVmSrRegisterUserAdminService(dispatcher);
    // The references' delete mode keeps the cards' edits out while it
    // stands, and ends with the edit bracket it was taken under.
    const auto deleteMode = std::make_shared<TVmSrDeleteMode>();
    // The brackets are built over the same delete mode that the reference and card services get,
    // so all of them see one state.
    const auto brackets = std::make_shared<TVmSrEditBrackets>(deleteMode);
    // On release the session's bracket ends first and the delete mode after, because the delete
    // mode ends with the bracket it was taken under. The lambda holds shared pointers, so both
    // objects outlive this function.
    dispatcher.RegisterSessionRelease([deleteMode, brackets](TVmSrSession &session) {
        brackets->EndSession(session);
        deleteMode->EndSession(session);
    });
    ZVmSrRegisterRefService(dispatcher, deleteMode, brackets);
    ZVmSrRegisterPatientService(dispatcher);
    ZVmSrRegisterCardService(dispatcher, deleteMode);
    ZVmSrRegisterPopService(dispatcher);
    ZVmSrRegisterUpdateService(dispatcher, QString());
    ZVmSrRegisterVocService(dispatcher, brackets);
    ZVmSrRegisterWorkListService(dispatcher);
    ZVmSrRegisterReportService(dispatcher);
    ZVmSrRegisterDataEntryService(dispatcher);
    ZVmSrRegisterPrepService(dispatcher);
    ZVmSrRegisterABService(dispatcher);
    ZVmSrRegisterSearchService(dispatcher);
    ZVmSrRegisterQueryListService(dispatcher);
    ZVmSrRegisterOlapService(dispatcher);
}
