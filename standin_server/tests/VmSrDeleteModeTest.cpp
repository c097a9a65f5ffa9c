// The references' delete mode ends with what took it: the end of the edit
// bracket it was taken under, or the end of its session however the session
// ends; an ended session's card locks go at its end too. Until then no
// other session edits a patient.
#include "StandinRawClient.h"
#include "StandinTestSupport.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinServiceFixture.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint32 DBCD = 838860800;
constexpr qint32 Patient = 50331653;
constexpr qint32 DistrictRegistries = 12;
constexpr qint32 Districts = 2;
constexpr qint16 Admin = 1, Ivanov = 2, Petrov = 3;
constexpr qint32 Taken = 0, ViewOnly = 4, OthersEdit = 6, HeldByAnother = 7;

void AddPatient(TVmSrDatabase &db)
{
    db.ExecScript(QStringLiteral("INSERT INTO Id (DBCD, CD, Family) VALUES (838860800, 50331653, 'Первая')"));
}

// In-process calls of the registry's users, answered with their result code.
struct TUsers
{
    TUsers() { AddPatient(Registry.Db); }

    qint32 Code(qint16 user, qint32 dispId, const QVariantList &args = {})
    {
        const TZReply reply = Registry.Call(user, dispId, args);
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt();
    }
    qint32 OpenToEdit(qint16 user) { return Code(user, ZDisp::Patient_Open, {DBCD, Patient, true}); }

    TVmSrTestRegistry Registry;
};

// The district registries' window turns the mode on and closes without
// turning it off: the end of its edit bracket ends the mode. An earlier
// bracket the session holds is not the one the mode was taken under.
TEST(VmSrDeleteMode, EndsWithTheEditBracketItWasTakenUnder)
{
    TUsers users;
    ASSERT_EQ(users.Code(Admin, ZDisp::RefUser_BeginEdit, {Districts}), Taken);
    ASSERT_EQ(users.Code(Admin, ZDisp::RefUser_BeginEdit, {DistrictRegistries}), Taken);
    ASSERT_EQ(users.Code(Admin, ZDisp::DeleteMode_On), Taken);
    EXPECT_EQ(users.OpenToEdit(Petrov), ViewOnly);
    EXPECT_EQ(users.Code(Ivanov, ZDisp::DeleteMode_On), HeldByAnother);

    EXPECT_EQ(users.Code(Admin, ZDisp::RefUser_EndEdit, {Districts}), Taken);
    EXPECT_EQ(users.OpenToEdit(Petrov), ViewOnly);
    EXPECT_EQ(users.Code(Admin, ZDisp::RefUser_EndEdit, {DistrictRegistries}), Taken);
    EXPECT_EQ(users.OpenToEdit(Petrov), Taken);
    users.Code(Petrov, ZDisp::Patient_Close, {DBCD, Patient, true});
    EXPECT_EQ(users.Code(Ivanov, ZDisp::DeleteMode_On), Taken);
}

// IVANOV's session, holding the delete mode or a card's edit lock, is closed
// by the administrator: at once another user edits the card and takes the
// mode.
TEST(VmSrDeleteMode, GoesWithItsCardLocksWhenTheAdministratorClosesTheSession)
{
    struct TCase
    {
        const char *Holds;
        std::function<void(TUsers &)> Take;
    };
    const TCase cases[] = {
        {"the delete mode",
         [](TUsers &users) {
             ASSERT_EQ(users.Code(Ivanov, ZDisp::RefUser_BeginEdit, {DistrictRegistries}), Taken);
             ASSERT_EQ(users.Code(Ivanov, ZDisp::DeleteMode_On), Taken);
             ASSERT_EQ(users.OpenToEdit(Petrov), ViewOnly);
         }},
        {"a card's edit lock",
         [](TUsers &users) {
             ASSERT_EQ(users.OpenToEdit(Ivanov), Taken);
             ASSERT_EQ(users.Code(Admin, ZDisp::DeleteMode_On), OthersEdit);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Holds);
        TUsers users;
        c.Take(users);
        ASSERT_EQ(users.Code(Admin, ZDisp::User_Close, {Ivanov, QStringLiteral("обслуживание")}), Taken);

        EXPECT_EQ(users.Code(Admin, ZDisp::DeleteMode_On), Taken);
        users.Code(Admin, ZDisp::DeleteMode_Off);
        EXPECT_EQ(users.OpenToEdit(Petrov), Taken);
        EXPECT_EQ(users.Code(Ivanov, ZDisp::DeleteMode_Off), ZVmSr_Terminate);
    }
}

// IVANOV's program hung with the mode on; he logs in again with restart
// from another place: at once another user edits a card, and his new
// session takes the mode.
TEST(VmSrDeleteMode, GoesWhenTheSameLoginRestartsElsewhere)
{
    TStandinThread standin;
    {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        AddPatient(db);
    }
    const auto code = [](TRawClient &client, qint32 dispId, const QVariantList &args = {}) {
        return ZDispOut(dispId, client.Call(dispId, args), ZArgAny::Code).toInt();
    };
    TRawClient hung(standin.Port()), admin(standin.Port());
    ASSERT_EQ(hung.Login(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")), 0);
    ASSERT_EQ(admin.Login(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")), 0);
    ASSERT_EQ(code(hung, ZDisp::RefUser_BeginEdit, {DistrictRegistries}), Taken);
    ASSERT_EQ(code(hung, ZDisp::DeleteMode_On), Taken);
    ASSERT_EQ(code(admin, ZDisp::Patient_Open, {DBCD, Patient, true}), ViewOnly);

    TRawClient restarted(standin.Port());
    ASSERT_EQ(restarted.Login(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"), 1), 0);
    EXPECT_EQ(code(admin, ZDisp::Patient_Open, {DBCD, Patient, true}), Taken);
    code(admin, ZDisp::Patient_Close, {DBCD, Patient, true});
    EXPECT_EQ(code(restarted, ZDisp::DeleteMode_On), Taken);
}

} // namespace
