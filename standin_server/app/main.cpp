// vmsr_standin: the stand-in application server over a SQLite registry.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrSearchService.h"
#include "standin_server/VmSrServer.h"
#include "standin_server/VmSrServices.h"
#include "standin_server/VmSrUpdateService.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Prints the message on stderr behind the program's name and returns 1, so each caller can return
// it straight from main as the exit code.
int Fail(const QString &text)
{
    std::fprintf(stderr, "vmsr_standin: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the parser processes its arguments and before
    // exec() runs the event loop the server listens in.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vmsr_standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in application server of the cancer registry client"));
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("Registry database file."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption initOption(QStringLiteral("init"),
                                        QStringLiteral("Create the database from the seed data and exit."));
    const QCommandLineOption demoOption(QStringLiteral("demo-patients"),
                                        QStringLiteral("Generated patients for a new database."), QStringLiteral("N"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                          QStringLiteral("ADDR"), QStringLiteral("0.0.0.0"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("211"));
    const QCommandLineOption updateOption(QStringLiteral("update-file"),
                                          QStringLiteral("Setup program offered to clients as the update."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption maxConnectionsOption(
        QStringLiteral("max-connections"), QStringLiteral("Connections at once (default 200)."), QStringLiteral("N"));
    const QCommandLineOption maxStrangersOption(QStringLiteral("max-strangers"),
                                                QStringLiteral("Connections not yet logged in (default 32)."),
                                                QStringLiteral("N"));
    const QCommandLineOption idleOption(QStringLiteral("idle-seconds"),
                                        QStringLiteral("Idle time of a logged-in connection (default 14400)."),
                                        QStringLiteral("N"));
    const QCommandLineOption lockOption(QStringLiteral("login-lock-seconds"),
                                        QStringLiteral("First lockout after failed logins (default 30)."),
                                        QStringLiteral("N"));
    const QCommandLineOption querySecondsOption(QStringLiteral("query-seconds"),
                                                QStringLiteral("Time limit of client-built SQL (default 20)."),
                                                QStringLiteral("N"));
    // Builds an option that takes a value shown as N. The defaults named in these descriptions are
    // only text: the real starting values come from TVmSrLimits below.
    const auto numberOption = [](const char *name, const char *description) {
        return QCommandLineOption(QLatin1String(name), QString::fromLatin1(description), QStringLiteral("N"));
    };
    const QCommandLineOption peerStrangersOption =
        numberOption("max-strangers-per-peer", "Connections not yet logged in from one address (default 8).");
    const QCommandLineOption peerAcceptsOption =
        numberOption("accepts-per-peer", "Connections one address may open in a second (default 64).");
    const QCommandLineOption loginSecondsOption =
        numberOption("login-seconds", "Time from the connection to the login (default 30).");
    const QCommandLineOption userConnectionsOption =
        numberOption("max-user-connections", "Connections of one account (default 4).");
    const QCommandLineOption userRequestsOption =
        numberOption("max-user-requests", "Requests of one account answered at once (default 2).");
    const QCommandLineOption reportThreadsOption =
        numberOption("report-threads", "Threads for report work (default 16).");
    const QCommandLineOption userMemoryOption = numberOption(
        "max-user-request-mib", "Request memory of one account, MiB (default 64, at most an eighth of all).");
    const QCommandLineOption memoryOption =
        numberOption("max-request-mib", "Request memory of all connections, MiB (default 512).");
    const QCommandLineOption userStoredOption =
        numberOption("max-user-stored-mib", "Vocabularies and templates one account keeps stored, MiB (default 64).");
    const QCommandLineOption resultRowsOption =
        numberOption("max-result-rows", "Rows of one result of client-built SQL (default 200000).");
    const QCommandLineOption tempOption =
        numberOption("max-temp-mib", "Temporary files of one statement of client-built SQL, MiB (default 256).");
    const QCommandLineOption serverTempOption = numberOption(
        "max-server-temp-mib", "Temporary files of all statements of client-built SQL at once, MiB (default 1024).");
    const QCommandLineOption heapOption =
        numberOption("max-sqlite-heap-mib", "SQLite's heap in the whole server, MiB (default 512).");
    parser.addOptions(
        {dbOption,           initOption,           demoOption,         listenOption,       portOption,
         updateOption,       maxConnectionsOption, maxStrangersOption, idleOption,         lockOption,
         querySecondsOption, peerStrangersOption,  peerAcceptsOption,  loginSecondsOption, userConnectionsOption,
         userRequestsOption, reportThreadsOption,  userMemoryOption,   memoryOption,       userStoredOption,
         resultRowsOption,   tempOption,           serverTempOption,   heapOption});
    // Ends the process on --help or on an unknown option, so everything below sees only known
    // options.
    parser.process(app);

    const QString dbFile = parser.value(dbOption);
    // The database file is needed both for --init and for serving, so it is checked before either
    // path.
    if (dbFile.isEmpty())
        return Fail(QStringLiteral("--db FILE is required"));

    try {
        // Init mode creates the database and exits with 0 without listening. --demo-patients is
        // read only here, and the serving options are ignored.
        if (parser.isSet(initOption)) {
            int demoPatients = 0;
            if (parser.isSet(demoOption)) {
                bool countOk = false;
                demoPatients = parser.value(demoOption).toInt(&countOk);
                // A count that is not a number, or is negative, is rejected. Zero is accepted and
                // adds no patients.
                if (!countOk || demoPatients < 0)
                    return Fail(QStringLiteral("bad patient count: %1").arg(parser.value(demoOption)));
            }
            // Creates the database from the seed SQL, then runs the callback on it. Demo patients
            // are added only for a count above zero, while the search indexes are ensured in every
            // case.
            TVmSrDatabase::Create(dbFile, ZVmSrSeedSql(), [demoPatients](TVmSrDatabase &db) {
                if (demoPatients > 0)
                    ZVmSrAddDemoPatients(db, demoPatients);
                ZVmSrEnsureSearchIndexes(db);
            });
            return 0;
        }

        bool portOk = false;
        // toUInt rejects negative and non-numeric text. The bound of 65535 matters because the
        // quint16 cast at Listen would wrap larger values, for example 65536 to 0. Port 0 passes
        // and lets the system choose.
        const uint port = parser.value(portOption).toUInt(&portOk);
        if (!portOk || port > 65535)
            return Fail(QStringLiteral("bad port: %1").arg(parser.value(portOption)));
        QHostAddress address;
        if (!address.setAddress(parser.value(listenOption)))
            return Fail(QStringLiteral("bad listen address: %1").arg(parser.value(listenOption)));

        TVmSrLimits limits;
        // Byte limits become whole MiB so that every option is parsed as a positive int. The shift
        // drops any remainder: 67108864 bytes becomes 64.
        int userMiB = int(limits.MaxRequestBytesPerUser >> 20);
        int allMiB = int(limits.MaxRequestBytes >> 20);
        int storedMiB = int(limits.MaxStoredBytesPerUser >> 20);
        int resultRows = int(limits.MaxResultRows);
        int tempMiB = int(limits.MaxTempBytes >> 20);
        int serverTempMiB = int(limits.MaxServerTempBytes >> 20);
        int heapMiB = int(limits.MaxSqliteHeapBytes >> 20);
        // Binds each option to the int it overwrites through a reference. This is either a limit
        // field directly, or one of the MiB and row locals that are converted back after the loop.
        const struct
        {
            const QCommandLineOption &Option;
            int &Value;
        } numbers[] = {{maxConnectionsOption, limits.MaxConnections},
                       {maxStrangersOption, limits.MaxStrangers},
                       {idleOption, limits.IdleSecondsLoggedIn},
                       {lockOption, limits.LockSeconds},
                       {querySecondsOption, limits.QuerySeconds},
                       {peerStrangersOption, limits.MaxStrangersPerPeer},
                       {peerAcceptsOption, limits.AcceptsPerPeerPerSecond},
                       {loginSecondsOption, limits.IdleSecondsBeforeLogin},
                       {userConnectionsOption, limits.MaxConnectionsPerUser},
                       {userRequestsOption, limits.MaxRequestsPerUser},
                       {reportThreadsOption, limits.ReportThreads},
                       {userMemoryOption, userMiB},
                       {memoryOption, allMiB},
                       {userStoredOption, storedMiB},
                       {resultRowsOption, resultRows},
                       {tempOption, tempMiB},
                       {serverTempOption, serverTempMiB},
                       {heapOption, heapMiB}};
        for (const auto &n : numbers) {
            if (!parser.isSet(n.Option))
                continue;
            bool ok = false;
            // The value is written before it is checked. On failure main returns at once, so a
            // partly filled limits object is never used. Zero and negatives are rejected:
            // "--query-seconds 0" ends with "bad --query-seconds: 0".
            n.Value = parser.value(n.Option).toInt(&ok);
            if (!ok || n.Value < 1)
                return Fail(QStringLiteral("bad --%1: %2").arg(n.Option.names().first(), parser.value(n.Option)));
        }

        // Shifts in qint64, so 4096 MiB gives 4294967296 bytes instead of overflowing an int.
        // Options left unset come back as their defaults truncated to whole MiB.
        limits.MaxRequestBytesPerUser = qint64(userMiB) << 20;
        limits.MaxRequestBytes = qint64(allMiB) << 20;
        limits.MaxStoredBytesPerUser = qint64(storedMiB) << 20;
        limits.MaxResultRows = resultRows;
        limits.MaxTempBytes = qint64(tempMiB) << 20;
        limits.MaxServerTempBytes = qint64(serverTempMiB) << 20;
        limits.MaxSqliteHeapBytes = qint64(heapMiB) << 20;
        // Applies the heap limit before any database below is opened, so it covers the whole
        // serving run.
        ZVmSrLimitSqliteHeap(limits.MaxSqliteHeapBytes);

        // The steps run in a fixed order. The quick check comes first, then the open, then the
        // dispatcher bound to the open database. The limits are applied before any service is
        // registered, and the update service is registered only when a setup file is given.
        TVmSrDatabase::QuickCheck(dbFile);
        TVmSrDatabase db;
        db.Open(dbFile);
        TVmSrDispatcher dispatcher(db);
        dispatcher.SetLimits(limits);
        ZVmSrRegisterServices(dispatcher);
        if (parser.isSet(updateOption))
            ZVmSrRegisterUpdateService(dispatcher, parser.value(updateOption));
        TVmSrServer server(dispatcher);
        // On failure, Fail reports the address, the requested port and the server's own error
        // text, and the exit code is 1.
        if (!server.Listen(address, quint16(port)))
            return Fail(QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(server.ErrorString()));
        // Prints the port actually bound, which differs from the requested one when 0 was given.
        // The flush makes the line reach a reader of a pipe at once instead of waiting in stdout's
        // buffer.
        std::printf("LISTENING %u\n", unsigned(server.Port()));
        std::fflush(stdout);
        // Serves until the event loop quits, and the loop's return value becomes the exit code.
        return app.exec();
    } catch (const Exception &e) {
        // An Exception thrown by any step, in init or in serving, ends the program with its
        // message on stderr and exit code 1.
        return Fail(e.Message());
    }
}
