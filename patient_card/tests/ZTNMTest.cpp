/*
 * Tests TZTNM, which loads the date ranges of the TNM editions with one system-data call and then
 * answers which edition covers a given date. A fake server records each call and writes a scripted
 * packet, code and text back into the argument list, so each test decides what Load receives. One
 * test checks the lookup over ranges that arrive unsorted, overlap and have an open end. The other
 * checks that every failed load raises EZRuntimeError, leaves the dataset closed and keeps the
 * editions already loaded.
 */
#include "patient_card/ZTNM.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/IAppServer.h"
#include <QDate>
#include <gtest/gtest.h>

namespace {

// Starts from ZNullSDate and fails the test unless the conversion returns dcResult_Ok.
SDate day(int y, int m, int d)
{
    SDate value = ZNullSDate;
    EXPECT_EQ(ZDateToSDate(QDate(y, m, d), value), dcResult_Ok);
    return value;
}

// Answers the system-data call with a scripted packet, code and text.
class TFakeSysDataServer : public IAppServer
{
public:
    // Logs the call as "dispId(first argument)". It then replaces the whole argument list with
    // that first argument followed by the packet, code and text. Load succeeds with an empty
    // return value, so it reads its answer from args.
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append(QStringLiteral("%1(%2)").arg(dispId).arg(args.value(0).toInt()));
        args = QVariantList{args.value(0), Packet, Code, Text};
        return {};
    }
    QByteArray GetRecords(const QString &, qint32, bool) override { return {}; }

    // These three are handed out by every later Call until they are set again. Calls keeps growing
    // across loads.
    QVariant Packet;
    qint32 Code = 0;
    QString Text;
    QStringList Calls;
};

// A null QVariant in the EndSDate column gives an edition with no end date.
QByteArray editionsPacket(const QList<QVariantList> &rows)
{
    TDataPacket packet;
    packet.Fields = {{QStringLiteral("Edition"), ftSmallint, 0, 0},
                     {QStringLiteral("BegSDate"), ftInteger, 0, 0},
                     {QStringLiteral("EndSDate"), ftInteger, 0, 0}};
    packet.Rows = rows;
    return packet.Encode();
}

} // namespace

TEST(TZTNM, EditionAtADate)
{
    TFakeSysDataServer server;
    // Out of order on purpose; edition 6 overlaps edition 7 and starts later.
    server.Packet = editionsPacket({
        {8, day(2017, 1, 1), QVariant()},
        {7, day(2010, 1, 1), day(2016, 12, 31)},
        {6, day(2012, 1, 1), day(2013, 12, 31)},
    });
    TClientDataSet cds;
    TZTNM tnm;
    tnm.Load(cds, &server);
    // One load makes one server call, and the dataset it used is closed again afterwards.
    EXPECT_EQ(server.Calls, QStringList{QStringLiteral("361(4)")});
    EXPECT_FALSE(cds.Active());
    ASSERT_EQ(tnm.TNMInfos().size(), 3);
    // The open-ended edition 8 is given first but ends up last, so Load reorders the infos.
    EXPECT_EQ(tnm.TNMInfos()[2].EndSDate, ZNullSDate);

    // A null date, and any date before the earliest start, give 0. End dates count as inside their
    // range (2016-12-31 gives 7). The open end carries edition 8 through 2049.
    const struct
    {
        SDate Date;
        qint16 Edition;
    } cases[] = {
        {ZNullSDate, 0},       {day(2009, 12, 31), 0}, {day(2010, 1, 1), 7},
        {day(2012, 6, 1), 7}, // overlap: the earlier start wins
        {day(2016, 6, 15), 7}, {day(2016, 12, 31), 7}, {day(2017, 1, 1), 8},
        {day(2018, 3, 1), 8},  {day(2049, 12, 31), 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tnm.EditionFromSDate(c.Date), c.Edition) << c.Date;
}

TEST(TZTNM, FailedLoadRaisesAndKeepsTheEditions)
{
    TFakeSysDataServer server;
    server.Packet = editionsPacket({{8, day(2017, 1, 1), QVariant()}});
    TClientDataSet cds;
    TZTNM tnm;
    tnm.Load(cds, &server);
    const SDate date = day(2020, 1, 1);

    // The same tnm is reused for every case, so each failed load runs on top of the edition-8 data
    // loaded above.
    const struct
    {
        const char *Name;
        QVariant Packet;
        qint32 Code;
        const char *Text;
        const char *Message; // empty: only the type is checked
    } cases[] = {
        {"server error", QVariant(), 16385, "Нет доступа к системным данным", "Нет доступа к системным данным"},
        {"server error without text", QVariant(), 3, "", "Не удалось загрузить редакции классификации TNM!"},
        {"no packet", QVariant(), 0, "", ""},
        {"damaged packet", QByteArray("ZDP1garbage"), 0, "", ""},
        {"edition out of range", editionsPacket({{9, 40000, QVariant()}}), 0, "", ""},
    };
    for (const auto &c : cases) {
        server.Packet = c.Packet;
        server.Code = c.Code;
        server.Text = QString::fromUtf8(c.Text);
        try {
            tnm.Load(cds, &server);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EZRuntimeError &e) {
            if (*c.Message) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << c.Name;
            }
        }
        EXPECT_FALSE(cds.Active()) << c.Name;
        // 2020-01-01 still gives 8 after each failure, so a failed load does not replace the
        // editions already held.
        EXPECT_EQ(tnm.EditionFromSDate(date), 8) << c.Name;
    }
}
