#pragma once
// What the analytic-table tests against a stand-in share: a registry of demo
// patients, the field codes they choose, the query list's filter of every
// patient, and a client whose user's data the session holds.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "olap/ZOLAP_Const.h"
#include "olap/_DM_OLAP.h"
#include "patient_card/ZPatientsServices.h"
#include "platform/core/TZResult.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/ClientModel.h"
#include "testing/StandinSession.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

constexpr int SexCode = 5;
constexpr int DsYearCode = 28;
constexpr int AgeGroupCode = 32;
constexpr int TopCode = 33;

// Every patient of the registry, as a query list's filter selects them.
inline const QByteArray AllPatients = "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A\r\n"
                                      "JOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)";

inline TZOLAP_FS_SET FieldCodes(std::initializer_list<int> codes)
{
    TZOLAP_FS_SET fs;
    for (int code : codes)
        fs.Include(code);
    return fs;
}

// Whether a table or list was loaded with rows; otherwise what the load came
// to.
inline ::testing::AssertionResult LoadedRows(const TZValueResult<TZOLAP_Rows> &loaded)
{
    if (!loaded.HasValue())
        return ::testing::AssertionFailure()
               << "refused: " << (loaded.Notes.isEmpty() ? std::string() : loaded.Notes.front().Text.toStdString());
    if (loaded.Value() != TZOLAP_Rows::Loaded)
        return ::testing::AssertionFailure() << "nobody selected";
    return ::testing::AssertionSuccess();
}

// A stand-in over a registry of demo patients.
class OLAPStandinBase : public StandinSession
{
protected:
    virtual int DemoPatients() const { return 300; }
    QStringList InitArgs() const override
    {
        return {QStringLiteral("--demo-patients"), QString::number(DemoPatients())};
    }

    void LogInAdmin() { LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")); }

    // The analytic dataset, as the data module binds it, over the server.
    static void BindAnalyticData(TClientDataSet &cds, IAppServer *server)
    {
        cds.SetProviderName(QStringLiteral("DSP_OLAP"));
        cds.SetRemoteServer(server);
    }

    // The year of the diagnosis in the middle of the registry's.
    int MiddleDiagnosisYear()
    {
        return ZSDateToDate(SDate(Stored(QStringLiteral("SELECT DsSDate FROM Ds ORDER BY DsSDate LIMIT 1 OFFSET "
                                                        "(SELECT COUNT(*) / 2 FROM Ds)"))
                                      .toInt()))
            .year();
    }

    // The stored query-list templates become the seed's first and this one
    // (code 2).
    void StoreQueryListTemplate(const QString &name, const QByteArray &body)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery(db.Handle(), QStringLiteral("DELETE FROM QUERIES WHERE CD > 1")).Exec();
        TVmSrQuery insert(db.Handle(), QStringLiteral("INSERT INTO QUERIES VALUES (2, ?, '2', 1, 2, ?)"));
        insert.Bind(1, name).Bind(2, body).Exec();
    }
};

// Logged in as the administrator, whose system data and user the session
// holds as the start-up loader leaves them; the OLAP data module over it.
class OLAPUserStandin : public OLAPStandinBase
{
protected:
    void SetUp() override
    {
        OLAPStandinBase::SetUp();
        LogInAdmin();
        user = std::make_unique<TClientUser>(Session(), Session().AppServer);
        Session().UserInfo = &user->user;
    }
    void TearDown() override
    {
        Session().UserInfo = nullptr;
        StandinSession::TearDown();
    }

    std::unique_ptr<TClientUser> user;
    T_dmOLAP dm{Session()};
    // The client's functions a run calls (the card print); none set.
    TZPatientsServices services;
};
