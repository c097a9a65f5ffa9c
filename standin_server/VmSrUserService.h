#pragma once
// The current user's data: the rows the client reads after UserData_Begin
// (user, districts, options), the list of users, and the recent-patients
// history with its save.
#include "standin_server/VmSrSession.h"
#include <atomic>

class TVmSrDispatcher;

// The user whose rows "Provider_User", "Provider_UserArea" and
// "Provider_UserOpt" return: set by UserData_Begin to the session's user;
// none (no rows) before it and after UserData_End.
struct TVmSrUserState : TVmSrSessionState
{
    bool Prepared = false;
    qint16 UserCd = 0;
    // Set by UserArea_Begin: "Provider_UserArea" returns this user's
    // districts until UserArea_End.
    bool AreaPrepared = false;
    qint16 AreaUserCd = 0;
    // Set by the account's deletion: the ended session, which may still save
    // its user's recent patients, writes nothing of the account any more,
    // even when a new account comes to take its code.
    std::atomic<bool> AccountDeleted = false;
};

// Code columns of a user's history row (C001 .. C100).
constexpr int VmSrUserHistCodes = 100;

void ZVmSrRegisterUserService(TVmSrDispatcher &dispatcher);
