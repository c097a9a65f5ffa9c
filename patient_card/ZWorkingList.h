#pragma once
// The patients' working list of the card model: prepared on the server by a
// load kind or by lists of patient codes, fetched through "Provider_WL",
// refreshed in place, and edited locally by copying rows by column position.
#include "platform/core/TZResult.h"
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>
#include <exception>
#include <functional>

class IAppServer;
class TClientDataSet;
class TZCDSInfo;
class TZPatientInfo;
class TZUserInfo;

// Shows a text in the list window's status panel (the loaded row count).
using TZStatusPanel = std::function<void(const QString &)>;

class TZWorkingList
{
public:
    // The number of data columns of a working-list row; sources of row
    // copies carry them in the same order at their first positions.
    static constexpr int DataColumnCount = 18;
    // The most patient codes one server call carries.
    static constexpr int MaxCodesPerCall = 1000;

    TZWorkingList(TZPatientInfo *APatientInfo, TZUserInfo *AUserInfo, IAppServer *ARemoteServer);

    // Load kinds of the server's preparation.
    enum : qint32 {
        ltStart = 0,
        ltRecent = 1,
        ltAll = 2,
        ltOnRecord = 4,
        ltLeft = 5,
        ltNotConfirmed = 6,
        ltBasalioma = 7,
        ltDead = 8
    };

    // A failure is logged on the server and refused with the text to show.
    TZResult Load_WL(qint32 AID_WLLOADTP);
    // Loads a comma-separated list of patient codes in portions of at most
    // MaxCodesPerCall codes. A failed portion stops the loading, leaves the
    // list closed, and is logged and refused as by Load_WL.
    TZResult Load_WL_Codes(const QString &ACodes, const TZStatusPanel &AStatusBar);
    // Loads the patients a query list's SQL selects: the server runs the
    // text and the list is reopened in view order. AZCalcResult is the
    // number of patients loaded; a failure gives AZResult 1 with the
    // error's text and leaves the list closed.
    void Load_QL(const QString &ASQLText, qint32 &AZCalcResult, qint32 &AZResult, QString &AZErrorMessage);
    TZResult RefreshWL(const TZStatusPanel &AStatusBar);
    void UnLoad_WL();
    // Opens the list the server has filled itself, on its first row; False
    // when the server's resource cannot be taken (the list stays closed).
    bool OpenPrepared();

    // True when a row was inserted, False when the present row was updated.
    bool AddToWL(TClientDataSet *ACDS);
    bool AddToWL(TClientDataSet *ACDS, qint32 ADBCD, qint32 ACD);
    void EditToWL(TClientDataSet *ACDS);
    void AddToWL_All(TClientDataSet *ACDS);
    void RemoveFromWL();

    void Load_DBCD_Cd_From_WL();
    // Refused when the user's rights are below the current patient's.
    TZResult IsAccess() const;

    // Cuts "1,2,3,..." into portions of at most AMaxCodes codes each.
    static QStringList CodePortions(const QString &ACodes, int AMaxCodes = MaxCodesPerCall);

private:
    TZCDSInfo *WL() const;
    void OpenSorted();
    void PrepareCodes(const QString &ACodes);
    QVariantList RowValues(TClientDataSet *ACDS) const;
    QString RowCodesText() const;
    // Logs a handled failure on the server; refused with the text to show.
    TZResult LoggedFailure(const std::exception *E, const QString &AText) const;

    TZPatientInfo *FPI;
    TZUserInfo *FUI;
    IAppServer *FRemoteServer;
};
