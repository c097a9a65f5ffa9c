#pragma once
// The working list of one client of a real stand-in: its system data,
// user, card model and list, and the rows the list holds.
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/T_dmCON.h"
#include "session/ZUserHist_FB.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <gtest/gtest.h>
#include <memory>

struct TKey
{
    qint32 DBCD;
    qint32 CD;
    friend bool operator==(const TKey &, const TKey &) = default;
};

struct TWLClient
{
    explicit TWLClient(IAppServer *server)
        : sysInfo(&sysCds, server, QStringLiteral("Provider_SysInfo")),
          user(&users, "Provider_Users", &userOne, "Provider_User", &userArea, "Provider_UserArea", &userOpt,
               "Provider_UserOpt", server)
    {
        sysInfo.Load();
        EXPECT_TRUE(user.Load(qint16(ZWorkUserCD), ZIsUserArea, ZIsAdminLogin));
        pi = std::make_unique<TZPatientInfo>(&sysInfo, &user, nullptr, nullptr, &uhCds, server,
                                             QStringLiteral("Provider_UserHist"));
        pi->Load_DataSets(&dm, server);
        wl = std::make_unique<TZWorkingList>(pi.get(), &user, server);
    }

    // The keys of the list's rows in the view's order.
    QList<TKey> Keys() const
    {
        QList<TKey> keys;
        TClientDataSet *cds = dm.CDS_WL;
        for (int row = 1; row <= cds->RecordCount(); ++row)
            keys.append({cds->RecordValue(row, cds->FieldByName(QStringLiteral("DBCD"))).toInt(),
                         cds->RecordValue(row, cds->FieldByName(QStringLiteral("CD"))).toInt()});
        return keys;
    }
    TKey Current() const
    {
        return {dm.CDS_WL->FieldByName(QStringLiteral("DBCD"))->AsInteger(),
                dm.CDS_WL->FieldByName(QStringLiteral("CD"))->AsInteger()};
    }

    TClientDataSet sysCds, users, userOne, userArea, userOpt;
    TZClientDataSet uhCds;
    TZSysInfo sysInfo;
    TZUserInfo user;
    T_dmPI dm;
    std::unique_ptr<TZPatientInfo> pi;
    std::unique_ptr<TZWorkingList> wl;
};
