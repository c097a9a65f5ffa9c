#pragma once
// The stand-in's services called in process: a fresh registry in a temporary
// folder, every service registered on a dispatcher, and sessions logged in
// as the registry's users without the key exchange. Links with vm_standin
// (vm_testing_standin_service).
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrLimits.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrServices.h"
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <utility>

// Sessions logged in as the registry's users, one per user code, made on
// first use: in-process calls as that user, told of the references changed
// since then as a login leaves them.
class TVmSrTestSessions
{
public:
    explicit TVmSrTestSessions(TVmSrDatabase &db) : FDb(db) {}

    TVmSrSession &As(qint16 user)
    {
        std::unique_ptr<TVmSrSession> &session = FSessions[user];
        if (!session) {
            session = std::make_unique<TVmSrSession>(user, QStringLiteral("test"));
            session->LogIn(user, TVmSrRights::Load(FDb, user));
            ZVmSrNoteRefsAtLogin(*session, FDb);
        }
        return *session;
    }

private:
    TVmSrDatabase &FDb;
    std::map<qint16, std::unique_ptr<TVmSrSession>> FSessions;
};

// A registry made from the seed with the given number of generated demo
// patients, every service registered under the limits.
class TVmSrTestRegistry
{
public:
    explicit TVmSrTestRegistry(int demoPatients = 0, const TVmSrLimits &limits = TVmSrLimits())
    {
        TVmSrDatabase::Create(File(), ZVmSrSeedSql());
        Db.Open(File());
        if (demoPatients > 0)
            ZVmSrAddDemoPatients(Db, demoPatients);
        Dispatcher.SetLimits(limits);
        ZVmSrRegisterServices(Dispatcher);
    }
    explicit TVmSrTestRegistry(const TVmSrLimits &limits) : TVmSrTestRegistry(0, limits) {}
    TVmSrTestRegistry(const TVmSrTestRegistry &) = delete;
    TVmSrTestRegistry &operator=(const TVmSrTestRegistry &) = delete;

    QString File() const { return FDir.filePath(QStringLiteral("registry.sqlite")); }
    TVmSrSession &As(qint16 user) { return Sessions.As(user); }

    // A method call, its arguments filled up to the signature's.
    TZReply Call(TVmSrSession &session, qint32 dispId, QVariantList args)
    {
        TZRequest request;
        request.Op = TZRequestOp::Call;
        request.DispId = dispId;
        request.Args = std::move(args);
        if (const TZDispSignature *sig = ZFindDispSignature(dispId))
            request.Args.resize(sig->Params.size());
        return Dispatcher.Dispatch(session, request);
    }
    TZReply Call(qint16 user, qint32 dispId, QVariantList args) { return Call(As(user), dispId, std::move(args)); }

    // A provider's rows as the server answers them (-1: all).
    TZReply Fetch(TVmSrSession &session, const QString &provider, qint32 maxRecords = -1)
    {
        TZRequest request;
        request.Op = TZRequestOp::GetRecords;
        request.ProviderName = provider;
        request.MaxRecords = maxRecords;
        return Dispatcher.Dispatch(session, request);
    }
    // A provider's rows, which the server must give.
    TDataPacket Read(TVmSrSession &session, const QString &provider)
    {
        const TZReply reply = Fetch(session, provider);
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return TDataPacket::Decode(reply.Packet);
    }

    // The first column of a query straight on the registry.
    QVariantList Column(const QString &sql, const QVariantList &binds = {})
    {
        TVmSrQuery query(Db.Handle(), sql);
        for (int i = 0; i < binds.size(); ++i)
            query.Bind(i + 1, binds.at(i));
        QVariantList values;
        while (query.Step())
            values << query.Value(0);
        return values;
    }
    QVariant Scalar(const QString &sql, const QVariantList &binds = {}) { return Column(sql, binds).value(0); }
    QStringList Texts(const QString &sql)
    {
        QStringList texts;
        for (const QVariant &value : Column(sql))
            texts << value.toString();
        return texts;
    }
    QSet<qint32> Codes(const QString &sql, const QVariantList &binds = {})
    {
        QSet<qint32> codes;
        for (const QVariant &value : Column(sql, binds))
            codes << value.toInt();
        return codes;
    }

    // Runs the step once, as the registry's connection starts the next
    // statement whose text holds the fragment (any statement for none): a
    // call held there while the step does what another thread would do
    // meanwhile. The step must not use the connection.
    void OnStatement(std::function<void()> step, const QString &fragment = QString())
    {
        FStep = std::move(step);
        FStepAt = fragment;
        sqlite3_trace_v2(Db.Handle(), SQLITE_TRACE_STMT, &TVmSrTestRegistry::Traced, this);
    }

private:
    static int Traced(unsigned, void *self, void *, void *sql)
    {
        auto *registry = static_cast<TVmSrTestRegistry *>(self);
        if (!registry->FStep || !QString::fromUtf8(static_cast<const char *>(sql)).contains(registry->FStepAt))
            return 0;
        const std::function<void()> step = std::exchange(registry->FStep, nullptr);
        step();
        return 0;
    }

    QTemporaryDir FDir;
    std::function<void()> FStep;
    QString FStepAt;

public:
    TVmSrDatabase Db;
    TVmSrDispatcher Dispatcher{Db};
    TVmSrTestSessions Sessions{Db};
};

// A test of the stand-in's services over a registry of its own; a fixture
// passes the demo patients it wants to the constructor.
class StandinServiceFixture : public ::testing::Test, public TVmSrTestRegistry
{
protected:
    explicit StandinServiceFixture(int demoPatients = 0) : TVmSrTestRegistry(demoPatients) {}
};
