// standin_flood: strangers flooding a running stand-in's login lane from a
// process of their own, as an attacker runs them (README, Strangers). They
// log in wrongly at a client's pace, each step sent once the answer before
// it came: so many connections a second, each from a fresh loopback
// address, with one wrong login each, shared among so many threads; or so
// many connections, each on an address of its own, logging in wrongly again
// and again. Every tenth of a
// second it prints what it did so far; it stops by itself after the
// seconds given.
//   standin_flood --port N (--per-second N [--threads N] | --connections N) [--seconds N]
#include "standin_server/tests/StandinFloods.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What the flood did so far, as one line of names and counts.
using TTally = std::function<QString()>;

// The fresh connections a second shared among so many threads, each
// looking at its own connections in turn, on addresses of its own.
std::shared_ptr<void> StartFloods(quint16 port, int perSecond, int threads, TTally &tally)
{
    auto floods = std::make_shared<std::vector<std::unique_ptr<TFlood>>>();
    for (int k = 0; k < threads; ++k)
        floods->push_back(std::make_unique<TFlood>(
            port, perSecond * (k + 1) / threads - perSecond * k / threads,
            [k, threads](int number) { return FloodFreshAddress(number * threads + k); },
            TFlood::TOpening::WrongLoginAtAClientsPace));
    tally = [floods = floods.get()] {
        int opened = 0, answered = 0, slowest = 0;
        for (const std::unique_ptr<TFlood> &flood : *floods) {
            opened += flood->Opened();
            answered += flood->WrongLoginsAnswered();
            slowest = std::max(slowest, flood->SlowestTurnMs());
        }
        return QStringLiteral("opened %1 answered %2 slowest-step-ms %3").arg(opened).arg(answered).arg(slowest);
    };
    return floods;
}

std::shared_ptr<void> StartRepeating(quint16 port, int connections, TTally &tally)
{
    auto flood = std::make_shared<TWrongLogins>(port, connections, AddressOfItsOwn, TWrongLogins::TUntil::NoEnd, true);
    tally = [flood = flood.get()] { return QStringLiteral("answered %1").arg(flood->Answered()); };
    return flood;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The stand-in's port on 127.0.0.1."),
                                  QStringLiteral("N"));
    const QCommandLineOption perSecond(QStringLiteral("per-second"),
                                       QStringLiteral("Fresh connections a second, one wrong login each."),
                                       QStringLiteral("N"));
    const QCommandLineOption connections(QStringLiteral("connections"),
                                         QStringLiteral("Connections logging in wrongly again and again."),
                                         QStringLiteral("N"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Threads sharing the fresh connections (1)."), QStringLiteral("N"),
                                     QStringLiteral("1"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long it floods (300)."),
                                     QStringLiteral("N"), QStringLiteral("300"));
    parser.addOptions({port, perSecond, connections, threads, seconds});
    parser.process(app);
    const int rate = parser.value(perSecond).toInt();
    const int count = parser.value(connections).toInt();
    const int serverPort = parser.value(port).toInt();
    const int threadCount = parser.value(threads).toInt();
    if (serverPort <= 0 || serverPort > 65535 || (rate > 0) == (count > 0) || rate < 0 || count < 0 || threadCount < 1
        || (rate > 0 && threadCount > rate)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    TTally tally;
    const std::shared_ptr<void> flood = rate > 0 ? StartFloods(quint16(serverPort), rate, threadCount, tally)
                                                 : StartRepeating(quint16(serverPort), count, tally);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(parser.value(seconds).toInt());
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::printf("%s\n", qPrintable(tally()));
        std::fflush(stdout);
    }
    return 0;
}
