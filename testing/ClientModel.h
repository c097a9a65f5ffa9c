#pragma once
// One client logged in to a server (the session's login has run): its
// system data and user, and the card model over them, which the card's
// tests build their windows and lists on.
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/_DM_PI_FB.h"
#include "session/TZSession.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <gtest/gtest.h>
#include <memory>

// The system data and the session's logged-in user, read from the server.
struct TClientUser
{
    TClientUser(const TZSession &session, IAppServer *server)
        : sysInfo(&sysCds, server, QStringLiteral("Provider_SysInfo")),
          user(&users, "Provider_Users", &userOne, "Provider_User", &userArea, "Provider_UserArea", &userOpt,
               "Provider_UserOpt", server)
    {
        sysInfo.Load();
        EXPECT_TRUE(user.Load(qint16(session.WorkUserCD), session.IsUserArea, session.IsAdminLogin));
    }

    TClientDataSet sysCds, users, userOne, userArea, userOpt;
    TZSysInfo sysInfo;
    TZUserInfo user;
};

// The user's card model with its datasets bound to the server, over
// references of its own.
struct TClientModel : TClientUser
{
    TClientModel(TZSession &session, IAppServer *server) : TClientUser(session, server)
    {
        pi = std::make_unique<TZPatientInfo>(session, refUsers, &sysInfo, &user, nullptr, nullptr, &uhCds, server,
                                             QStringLiteral("Provider_UserHist"));
        pi->Load_DataSets(&dm, server, &session.Cipher, session.IsDataEncryption);
    }

    TZRefUsers refUsers;
    TZClientDataSet uhCds;
    T_dmPI dm;
    std::unique_ptr<TZPatientInfo> pi;
};
