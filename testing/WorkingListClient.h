#pragma once
// The working list of one client of a real stand-in: its system data,
// user, card model and list, and the rows the list holds.
#include "patient_card/ZWorkingList.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/ClientModel.h"
#include <memory>

struct TKey
{
    qint32 DBCD;
    qint32 CD;
    friend bool operator==(const TKey &, const TKey &) = default;
};

// The card model of one logged-in client and its working list.
struct TWLClient : TClientModel
{
    TWLClient(TZSession &session, IAppServer *server) : TClientModel(session, server)
    {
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

    std::unique_ptr<TZWorkingList> wl;
};
