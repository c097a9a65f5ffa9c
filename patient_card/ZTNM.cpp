/*
 * Loads the TNM editions from the server's system data into a dataset, reads each row's edition,
 * first day and last day as 16-bit values in order of first day, and keeps them for
 * EditionFromSDate to search.
 */
#include "patient_card/ZTNM.h"
#include "codec/ZSystem.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZGlobProc.h"
#include <limits>

namespace {

constexpr qint32 SysData_TNM = 4;

const QString LoadErrorText = QStringLiteral("Не удалось загрузить редакции классификации TNM!");

QByteArray FetchPacket(IAppServer *server)
{
    const IVmServer6JDDisp disp(server);
    QVariantList args{SysData_TNM};
    disp.Invoke(ZDisp::SysData_Get, args);
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::SysData_Get, args);
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::SysData_Get, args);
    if (code != 0)
        throw EZRuntimeError(ZVmSrErrorText(text, LoadErrorText), code);
    const QByteArray packet = ZDispOut(args, ZArg::SysData_Get::DataPacket).toByteArray();
    if (packet.isEmpty())
        throw EZRuntimeError(LoadErrorText + QStringLiteral("\r\nСервер не передал данные."));
    return packet;
}

// A 16-bit column value; null gives nullValue.
qint16 SmallValue(const TField *field, qint16 nullValue)
{
    if (field->IsNull())
        return nullValue;
    const qint32 value = field->AsInteger();
    // A value such as 40000 does not fit in 16 bits and raises rather than wrapping.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw EZRuntimeError(
            QStringLiteral("Значение %1 поля \"%2\" вне допустимых пределов!").arg(value).arg(field->FieldName()));
    return qint16(value);
}

QList<TZTNMInfo> ReadEditions(TClientDataSet &cds)
{
    // Ordered by first day, so where editions overlap, EditionFromSDate picks the one that began
    // earliest.
    cds.SetIndexFieldNames(QStringLiteral("BegSDate"));
    const TField *edition = cds.FieldByName(QStringLiteral("Edition"));
    const TField *beg = cds.FieldByName(QStringLiteral("BegSDate"));
    const TField *end = cds.FieldByName(QStringLiteral("EndSDate"));
    QList<TZTNMInfo> infos;
    for (cds.First(); !cds.Eof(); cds.Next())
        infos.append(TZTNMInfo{SmallValue(edition, 0), SmallValue(beg, ZNullSDate), SmallValue(end, ZNullSDate)});
    return infos;
}

} // namespace

void TZTNM::Load(TClientDataSet &cds, IAppServer *server)
{
    cds.Close();
    cds.SetProviderName(QString());
    // The fetch sits outside the try, so its errors reach the caller unwrapped; only reading the
    // packet is wrapped with the load error text.
    const QByteArray packet = FetchPacket(server);
    QList<TZTNMInfo> infos;
    try {
        cds.SetData(packet);
        infos = ReadEditions(cds);
    } catch (const std::exception &e) {
        cds.Close();
        EZRuntimeError::ZRaise(e, LoadErrorText);
    }
    cds.Close();
    FTNMInfos = infos;
}

qint16 TZTNM::EditionFromSDate(SDate date) const
{
    if (date == ZNullSDate)
        return 0;
    // With editions from day 100 to 200 and from day 201 with an open end, day 250 gives the
    // second edition and day 50 gives 0.
    for (const TZTNMInfo &info : FTNMInfos)
        if (info.BegSDate <= date && (info.EndSDate == ZNullSDate || info.EndSDate >= date))
            return info.Edition;
    return 0;
}
