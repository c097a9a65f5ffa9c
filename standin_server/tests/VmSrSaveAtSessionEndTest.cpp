// A save under way when its session ends, by the administrator's close or
// by a login of the same user with restart, stores nothing and is answered
// with the end's words; the reference the ended session was editing stays
// out of the new session's edit until that save has ended.
#include "StandinLoginClient.h"
#include "codec/TZRc6RApi.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "testing/StandinServiceFixture.h"
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr qint16 Admin = 1;
constexpr qint32 CodeEditedByAnother = 7;
constexpr qint32 SendingOrgs = 7; // the reference the save adds rows to

// A call on the calling thread's own connection, as the server's threads
// make them.
TZReply OnOwnConnection(TVmSrTestRegistry &registry, TVmSrSession &session, qint32 dispId, QVariantList args)
{
    TZRequest request;
    request.Op = TZRequestOp::Call;
    request.DispId = dispId;
    request.Args = std::move(args);
    request.Args.resize(ZFindDispSignature(dispId)->Params.size());
    return registry.Dispatcher.Dispatch(session, request, TVmSrDatabase::ForThisThread(registry.File()));
}

// A call's code and text as "code text", its code alone for a method
// without a text.
std::string Answer(qint32 dispId, const TZReply &reply)
{
    if (reply.Status != TZReplyStatus::Ok)
        return "fault " + reply.ErrorText.toStdString();
    const std::string code = std::to_string(ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt());
    if (ZFindDispSignature(dispId)->IndexOf(ZArgAny::Text) < 0)
        return code;
    return code + " " + ZDispOut(dispId, reply.Args, ZArgAny::Text).toString().toStdString();
}

std::string Answer(TVmSrTestRegistry &registry, TVmSrSession &session, qint32 dispId, const QVariantList &args)
{
    return Answer(dispId, OnOwnConnection(registry, session, dispId, args));
}

// IVANOV logged in as his program does, on a session of its own that the
// login service knows, so that a restart ends it; his packets travel in
// clear here, as the cipher is not what is tested. The login's code.
qint32 LogInIvanov(TVmSrTestRegistry &registry, TVmSrSession &session, int restart)
{
    registry.Db.ExecScript(QStringLiteral("UPDATE USERINFO SET USysOpt = USysOpt & ~4 WHERE UName = 'IVANOV'"));
    TZRc6RApi sessionKey;
    sessionKey.GenKey();
    const QVariantList secrets = AccountSecrets(OnOwnConnection(registry, session, ZDisp::GetLoginKeys, {}).Args,
                                                {QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"),
                                                 sessionKey.KeyAsStr(), QStringLiteral("00-11-22-33-44-55")});
    const TZReply reply =
        OnOwnConnection(registry, session, ZDisp::Login,
                        secrets + QVariantList{restart, QVariantList{"6.0.0.1", false, false, true, 4}});
    EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
    return ZDispOut(ZDisp::Login, reply.Args, ZArgAny::Code).toInt();
}

// Three new rows of the sending organisations, as the reference window
// sends them.
QVariantList ReferenceSave(TVmSrTestRegistry &registry, TVmSrSession &clerk)
{
    const TDataPacket read = registry.Read(clerk, QStringLiteral("Provider_SendOrg"));
    TDeltaPacket rows{read.Fields, {}};
    for (qint32 cd = 901; cd <= 903; ++cd) {
        QVariantList row(read.Fields.size());
        row[PacketFieldIndex(read.Fields, QStringLiteral("CD"))] = cd;
        row[PacketFieldIndex(read.Fields, QStringLiteral("Name"))] = QStringLiteral("Новая организация %1").arg(cd);
        rows.Changes << TDeltaChange{dkInsert, {}, QList<bool>(read.Fields.size(), true), row};
    }
    return {SendingOrgs, rows.Encode()};
}

// Every territory's men of the year's population, each one more, as the
// population editor sends them.
QVariantList PopulationSave(TVmSrTestRegistry &registry, TVmSrSession &clerk)
{
    OnOwnConnection(registry, clerk, ZDisp::PopYear_Select, {2025});
    const TDataPacket read = registry.Read(clerk, QStringLiteral("Provider_PopData"));
    const int count = PacketFieldIndex(read.Fields, QStringLiteral("G_85"));
    TDeltaPacket rows{read.Fields, {}};
    for (const QVariantList &row : read.Rows) {
        TDeltaChange change{dkModify, row, QList<bool>(read.Fields.size(), false), row};
        change.Cur[count] = row.at(count).toInt() + 1;
        change.Changed[count] = true;
        rows.Changes << change;
    }
    return {QVariant(), rows.Encode()};
}

struct TSaveCase
{
    const char *Name;
    qint32 DispId;
    std::function<QVariantList(TVmSrTestRegistry &, TVmSrSession &)> Args;
    const char *Table;
    const char *Writes; // the statement at which it meets the end
};

const TSaveCase Saves[] = {
    {"a references save", ZDisp::RefUser_Apply, ReferenceSave, "SENDORG", "INSERT INTO SENDORG"},
    {"a population save", ZDisp::PopData_Save, PopulationSave, "POPDATA", "UPDATE POPDATA"},
};

// What the end does while the clerk's save runs, on a thread of its own as
// the server's threads do: the end's words.
struct TEndCase
{
    const char *Name;
    std::function<QString(TVmSrTestRegistry &, TVmSrSession &clerk, TVmSrSession &again)> End;
    // The clerk's program, logged in again, opens the reference's edit.
    bool Restarted;
};

const TEndCase Ends[] = {
    {"the administrator's close",
     [](TVmSrTestRegistry &registry, TVmSrSession &clerk, TVmSrSession &) {
         EXPECT_EQ(Answer(registry, registry.As(Admin), ZDisp::User_Close, {clerk.UserIndex(), "обновление"}), "0 ");
         return QStringLiteral("Сеанс закрыт администратором: обновление");
     },
     false},
    {"a login with restart",
     [](TVmSrTestRegistry &registry, TVmSrSession &, TVmSrSession &again) {
         EXPECT_EQ(LogInIvanov(registry, again, 1), ZVmSr_Ok);
         return QStringLiteral("Пользователь с логином IVANOV был перезапущен!");
     },
     true},
};

TEST(SaveAtSessionEnd, StoresNothingAfterTheEndAndIsAnsweredWithIt)
{
    for (const TSaveCase &save : Saves)
        for (const TEndCase &end : Ends) {
            SCOPED_TRACE(std::string(save.Name) + " met by " + end.Name);
            TVmSrTestRegistry registry;
            registry.As(Admin); // logged in beforehand, as the end uses no other connection
            TVmSrSession clerk(11, QStringLiteral("test")), again(12, QStringLiteral("test"));
            ASSERT_EQ(LogInIvanov(registry, clerk, 0), ZVmSr_Ok);
            ASSERT_EQ(Answer(registry, clerk, ZDisp::RefUser_BeginEdit, {SendingOrgs}), "0");
            const QVariantList args = save.Args(registry, clerk);
            const QString rows = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(save.Table));
            const QStringList before = registry.Texts(rows);

            QString words;
            std::string editAtEnd;
            registry.OnStatement(
                [&] {
                    std::async(std::launch::async, [&] {
                        words = end.End(registry, clerk, again);
                        if (end.Restarted)
                            editAtEnd = Answer(registry, again, ZDisp::RefUser_BeginEdit, {SendingOrgs});
                    }).get();
                },
                QLatin1String(save.Writes));
            // On the registry's connection, where the end meets it.
            const std::string answer = Answer(save.DispId, registry.Call(clerk, save.DispId, args));
            EXPECT_EQ(answer, "8 " + words.toStdString());
            EXPECT_EQ(registry.Texts(rows), before);
            if (end.Restarted) {
                EXPECT_EQ(editAtEnd, std::to_string(CodeEditedByAnother));
                EXPECT_EQ(Answer(registry, again, ZDisp::RefUser_BeginEdit, {SendingOrgs}), "0");
            }
        }
}

} // namespace
