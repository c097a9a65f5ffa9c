/*
 * Holds records of connected users: a plain record with only the login, and an extended one with
 * code, index, times and restart/close flags. Each record writes and reads its fields in one fixed
 * order and loads through Load, so the caption follows the login. The extended record derives a
 * connection state from its flags and the gap between server and timer times.
 */
#include "session/ZData_User.h"
#include "foundation/CommDX.h"
#include <cmath>

QDateTime ZOleToDateTime(TDateTime value)
{
    // Adds the day count as rounded milliseconds to midnight of 30.12.1899: 1.5 gives 31.12.1899
    // 12:00.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(qint64(std::llround(value * 86400000.0)));
}

void TZData_User::Load(const QString &AUserName)
{
    // The caption shown for the record is the login itself.
    FCaption = AUserName;
    FUserName = AUserName;
}

void TZData_User::Clear()
{
    TZData::Clear();
    FUserName.clear();
}

void TZData_User::LoadFromStream(TZTypedReader &reader)
{
    Load(reader.ReadString());
}

void TZData_User::SaveToStream(TZTypedWriter &writer) const
{
    writer.WriteString(FUserName);
}

QString TZData_User::GetDataAsText() const
{
    return FUserName;
}

void TZData_User_Ext::Load(const QString &AUserName, qint16 AUserCd, qint32 AUserIndex, TDateTime AServerTime,
                           TDateTime AStartTime, TDateTime ATimerTime, bool AIsUsing, bool AIsClose,
                           const QString &ACloseMsg)
{
    TZData_User::Load(AUserName);
    FUserCd = AUserCd;
    FUserIndex = AUserIndex;
    FServerTime = AServerTime;
    FStartTime = AStartTime;
    FTimerTime = ATimerTime;
    FIsUsing = AIsUsing;
    FIsClose = AIsClose;
    FCloseMsg = ACloseMsg;
}

void TZData_User_Ext::Clear()
{
    TZData_User::Clear();
    FUserCd = 0;
    FUserIndex = 0;
    FServerTime = 0;
    FStartTime = 0;
    FTimerTime = 0;
    // Resets to the same values the fields start with, so a cleared record counts as in use and
    // not closed.
    FIsUsing = true;
    FIsClose = false;
    FCloseMsg.clear();
}

void TZData_User_Ext::LoadFromStream(TZTypedReader &reader)
{
    // Fields are read in the order SaveToStream writes them. The code travels as a 32-bit integer
    // and is narrowed back to qint16.
    const QString userName = reader.ReadString();
    const qint32 userCd = reader.ReadInteger();
    const qint32 userIndex = reader.ReadInteger();
    const TDateTime serverTime = reader.ReadDate();
    const TDateTime startTime = reader.ReadDate();
    const TDateTime timerTime = reader.ReadDate();
    const bool isUsing = reader.ReadBoolean();
    const bool isClose = reader.ReadBoolean();
    const QString closeMsg = reader.ReadString();
    Load(userName, qint16(userCd), userIndex, serverTime, startTime, timerTime, isUsing, isClose, closeMsg);
}

void TZData_User_Ext::SaveToStream(TZTypedWriter &writer) const
{
    writer.WriteString(FUserName);
    writer.WriteInteger(FUserCd);
    writer.WriteInteger(FUserIndex);
    writer.WriteDate(FServerTime);
    writer.WriteDate(FStartTime);
    writer.WriteDate(FTimerTime);
    writer.WriteBoolean(FIsUsing);
    writer.WriteBoolean(FIsClose);
    writer.WriteString(FCloseMsg);
}

qint16 TZData_User_Ext::GetUserState() const
{
    // Checks go in priority order: no code, then restart, then close. A connection that is both
    // restarted and closed therefore reports restarted.
    if (FUserCd == 0)
        return usNoData;
    if (!FIsUsing)
        return usRestarted;
    if (FIsClose)
        return usClosed;
    // Takes the server-timer gap in milliseconds with the sign dropped. A gap of 0.001 day is
    // 86400 ms and stays active; 0.1 day is 8640000 ms, which exceeds 375000.
    const qint64 ms = std::llabs(std::llround((FServerTime - FTimerTime) * 86400000.0));
    return ms > LostAfterMs ? usNoConnection : usActive;
}

QString TZData_User_Ext::GetDataAsText() const
{
    // The moment of 0 is passed as the empty value for the start and timer texts. Elapsed time
    // runs from start to server time.
    const QDateTime empty = ZOleToDateTime(0);
    const QDateTime start = ZOleToDateTime(FStartTime);
    QString text =
        FUserName + QStringLiteral(" (") + QStringLiteral(" код: ") + QString::number(FUserCd) + QStringLiteral(" | ")
        + QStringLiteral(" индекс: ") + QString::number(FUserIndex) + QStringLiteral(" | ") + QStringLiteral(" старт: ")
        + ZDateTimeToText(false, start, empty) + QStringLiteral(" | ") + QStringLiteral(" прошло: ")
        + ZDurationToText(start, ZOleToDateTime(FServerTime)) + QStringLiteral(" | ") + QStringLiteral(" таймер: ")
        + ZDateTimeToText(false, ZOleToDateTime(FTimerTime), empty) + QStringLiteral(" )");
    if (!FIsUsing)
        text += QStringLiteral(" (перезапущен!)");
    if (FIsClose)
        text += QStringLiteral(" (закрыт!)");
    return text;
}

QString ZUserStateText(qint16 state)
{
    switch (state) {
    case usActive:
        return QStringLiteral("активный");
    case usRestarted:
        return QStringLiteral("перезапущен");
    case usClosed:
        return QStringLiteral("закрыт");
    case usNoConnection:
        return QStringLiteral("нет связи");
    default:
        // Codes without a case, usNoData among them, get the no-data text.
        return QStringLiteral("нет данных");
    }
}
