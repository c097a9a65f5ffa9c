#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"

void ZPassSessionEnd()
{
    try {
        throw;
    } catch (const EZRuntimeError_VmSrTerminate &) {
        throw;
    } catch (...) {
        // Not the end: the caller's catch goes on with it.
    }
}
