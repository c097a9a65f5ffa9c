#pragma once
// Small provider rows, a recording server and column readers for the
// dataset tests.
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include <QMap>
#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isNull() ? std::string("null") : v.toString().toStdString());
}

class TFakeAppServer : public IAppServer
{
public:
    QVariant Call(qint32, QVariantList &) override { return {}; }

    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override
    {
        Requests.append({providerName, maxRecords, encrypted});
        TDataPacket p = Packets.value(providerName);
        if (maxRecords == 0) {
            p.Rows.clear();
            p.MetadataOnly = true;
        }
        return Raw.contains(providerName) ? Raw.value(providerName) : p.Encode();
    }

    struct TRequest
    {
        QString Provider;
        qint32 MaxRecords;
        bool Encrypted;
    };
    QMap<QString, TDataPacket> Packets;
    QMap<QString, QByteArray> Raw;
    QList<TRequest> Requests;
};

// Diagnoses of two patients, in arrival order.
inline TDataPacket DiagnosisPacket()
{
    TDataPacket p;
    p.Fields = {{"DBCD", ftInteger, 0, pfaKey},
                {"CD", ftInteger, 0, pfaKey},
                {"DsCD", ftSmallint, 0, 0},
                {"Top", ftString, 8, 0},
                {"DsSDate", ftSmallint, 0, 0}};
    p.Rows = {
        {1, 10, 1, QString("C50.1"), 300},
        {1, 11, 2, QString("C18.0"), 100},
        {2, 12, 1, QString("C34.9"), QVariant()},
        {2, 13, 3, QString("D05.1"), 200},
    };
    return p;
}

// Values of one column over the view, from the first row to the last.
inline QVariantList Column(TClientDataSet &ds, const QString &field)
{
    QVariantList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.append(ds.FieldByName(field)->Value());
    return out;
}

// The message of the dataset error the action raises, empty when none.
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return {};
}
