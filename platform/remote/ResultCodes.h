#pragma once
// The result codes common to the server's custom methods, as their "Code"
// out-argument carries them; client and server name them from here. Codes 1
// to 7 mean different things per method and are named by the method's
// callers.
#include <QtGlobal>

enum TZResultCode : qint32 {
    ZVmSr_Ok = 0,
    ZVmSr_Terminate = 8,         // the server has ended this session
    ZVmSr_Error = 16385,         // an error; the server's text is shown
    ZVmSr_Message = 16387,       // a message for the user
    ZVmSr_AlreadyExists = 16388, // the item is there already
};
