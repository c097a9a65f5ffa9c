#pragma once
// Records of connected users as the server lists them (Users_GetState): the
// login, and in the extended record the user's code, the connection's index
// and times and whether it was restarted or closed.
#include "foundation/ZDataList.h"
#include <QDateTime>

// A date-time of the server (days since 30.12.1899) as local time; 0 gives
// the same moment, so that empty values compare equal.
QDateTime ZOleToDateTime(TDateTime value);

class TZData_User : public TZData
{
public:
    QString UserName() const { return FUserName; }

    void Load(const QString &AUserName);
    void Clear() override;
    void LoadFromStream(TZTypedReader &reader) override;
    void SaveToStream(TZTypedWriter &writer) const override;
    QString GetDataAsText() const override;
    // The state code of the connection; 0 here.
    virtual qint16 GetUserState() const { return 0; }

protected:
    QString FUserName;
};

// States of a connection (GetUserState).
enum : qint16 {
    usNoData = 0,
    usActive = 1,
    usRestarted = 2,
    usClosed = 3,
    usNoConnection = 4,
};

class TZData_User_Ext : public TZData_User
{
public:
    // A connection not heard from for longer than this has no connection.
    static constexpr qint64 LostAfterMs = 375000;

    void Load(const QString &AUserName, qint16 AUserCd, qint32 AUserIndex, TDateTime AServerTime, TDateTime AStartTime,
              TDateTime ATimerTime, bool AIsUsing, bool AIsClose, const QString &ACloseMsg);
    void Clear() override;
    void LoadFromStream(TZTypedReader &reader) override;
    void SaveToStream(TZTypedWriter &writer) const override;
    QString GetDataAsText() const override;
    qint16 GetUserState() const override;

    qint16 UserCd() const { return FUserCd; }
    qint32 UserIndex() const { return FUserIndex; }
    TDateTime ServerTime() const { return FServerTime; }
    TDateTime StartTime() const { return FStartTime; }
    TDateTime TimerTime() const { return FTimerTime; }
    bool IsUsing() const { return FIsUsing; }
    bool IsClose() const { return FIsClose; }
    QString CloseMsg() const { return FCloseMsg; }

private:
    qint16 FUserCd = 0;
    qint32 FUserIndex = 0;
    TDateTime FServerTime = 0;
    TDateTime FStartTime = 0;
    TDateTime FTimerTime = 0;
    bool FIsUsing = true;
    bool FIsClose = false;
    QString FCloseMsg;
};

// The text shown for a state code.
QString ZUserStateText(qint16 state);
