/*
 * Tests the command-line parsing of TZRunParams and the TZConsoleParams parser it rests on. Each
 * test builds a parameter object, hands it a token list with SetCommandLine, then calls
 * Load_Params and reads back the host, user, password and the bit set of switches that were given.
 * Malformed lines must raise EZRuntimeError and leave ZExitCode at 2, so the tests reset that
 * shared exit code themselves. A password can also come from the environment through
 * TZPasswordHandOver, and Load_Params must remove that variable whether parsing succeeds or
 * throws.
 */
#include "session/ZRunParams.h"
#include "codec/ZSystem.h"
#include "session/ZConsoleParams.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct ParseCase
{
    const char *name;
    QStringList line;
    QString host, user, password;
    quint8 bits;
    bool isRunParams;
};

// Each case runs once under the name in its name field, which the last argument of
// INSTANTIATE_TEST_SUITE_P turns into the test name.
class RunParamsParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(RunParamsParse, SetsFieldsAndBits)
{
    const ParseCase &c = GetParam();
    TZRunParams params;
    params.SetCommandLine(c.line);
    params.Load_Params();
    EXPECT_EQ(params.HostName(), c.host);
    EXPECT_EQ(params.UserName(), c.user);
    EXPECT_EQ(params.Password(), c.password);
    // Bit 8 is checked too and must always be false. The cases show bit 1 for -h, bit 2 for -l and
    // bit 3 for -p: "-H srv" gives 0x02 and "-p" with an empty value gives 0x08.
    for (int bit = 0; bit <= 8; ++bit)
        EXPECT_EQ(params.IsRunParam(bit), bit <= 7 && (c.bits & (1u << bit)) != 0) << "bit " << bit;
    EXPECT_EQ(params.IsRunParams(), c.isRunParams);
    // A line that parses must leave the exit code at 0.
    EXPECT_EQ(ZExitCode(), 0);
}

// AllFive adds -a and -u, which set bits 4 and 5 (0x3E), and IsRunParams is true only in that
// case. "-p -secret" treats "-secret" as a switch, so no password is stored. A bare "-h" at the
// end stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, RunParamsParse,
    ::testing::Values(ParseCase{"LoginOnly",
                                {"-h", "srv:3000", "-l", "IVANOV", "-p", "secret"},
                                "srv:3000",
                                "IVANOV",
                                "secret",
                                0x0E,
                                false},
                      ParseCase{"AllFive",
                                {"-h", "srv", "-l", "U", "-p", "P", "-a", "/opt/v/Velmora6JD", "-u", "/tmp/u.exe"},
                                "srv",
                                "U",
                                "P",
                                0x3E,
                                true},
                      ParseCase{"UpperCaseSwitch", {"-H", "srv"}, "srv", "", "", 0x02, false},
                      ParseCase{"FirstValueWins", {"-h", "one", "-h", "two"}, "one", "", "", 0x02, false},
                      ParseCase{"UnknownSwitchIgnored", {"-x", "1", "-debug", "-l", "U"}, "", "U", "", 0x04, false},
                      ParseCase{"DashPasswordIsASwitch", {"-l", "U", "-p", "-secret"}, "", "U", "", 0x04, false},
                      ParseCase{"EmptyTokenIsAValue", {"-p", ""}, "", "", "", 0x08, false},
                      ParseCase{"SwitchWithoutValue", {"-h"}, "", "", "", 0x00, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RunParams, MalformedLinesRaiseAndSetExitCode2)
{
    // The three lines are a value with no switch before it, a second value after a switch's value,
    // and a lone empty token. An empty token is only a value when it follows a switch.
    for (const QStringList &line : {QStringList{"value"}, QStringList{"-h", "a", "b"}, QStringList{""}}) {
        TZRunParams params;
        params.SetCommandLine(line);
        // Reset before each parse so the check of 2 below proves this parse set it.
        ZExitCode() = 0;
        try {
            params.Load_Params();
            ADD_FAILURE() << line.join(' ').toStdString();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в процедуре TZConsoleParams.Prepare"));
        }
        EXPECT_EQ(ZExitCode(), 2);
    }
    // The exit code is shared, so it is reset for the tests that follow.
    ZExitCode() = 0;
}

// A started program gets the password through its environment; "-p" typed
// on the command line still counts, and first.
TEST(RunParams, PasswordHandedOverInTheEnvironment)
{
    const struct
    {
        const char *name;
        QStringList line;
        const char *env; // nullptr: not set
        const char *password;
        bool given;
    } cases[] = {
        {"environment only", {"-h", "srv", "-l", "U"}, "s3cret пароль", "s3cret пароль", true},
        {"typed wins", {"-l", "U", "-p", "typed"}, "other", "typed", true},
        {"empty variable", {"-l", "U"}, "", "", false},
        {"neither", {"-l", "U"}, nullptr, "", false},
    };
    for (const auto &c : cases) {
        // The hand-over exists only for cases with a variable, and it is destroyed at the end of
        // each pass.
        std::optional<TZPasswordHandOver> handOver;
        if (c.env)
            handOver.emplace(QString::fromUtf8(c.env));
        // Constructing TZPasswordHandOver sets the variable. In the empty-variable case it is set
        // but holds nothing, so no password counts as given.
        EXPECT_EQ(qEnvironmentVariableIsSet(ZPasswordEnvName), c.env != nullptr) << c.name;
        TZRunParams params;
        params.SetCommandLine(c.line);
        params.Load_Params();
        EXPECT_EQ(params.Password(), QString::fromUtf8(c.password)) << c.name;
        // A password taken from the environment sets the rpPassword bit just as a typed -p does.
        EXPECT_EQ(params.IsRunParam(rpPassword), c.given) << c.name;
        // Nothing started later inherits it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(ZPasswordEnvName)) << c.name;
    }

    // This hand-over lives to the end of the test, so the check below shows that a failing
    // Load_Params still removes the variable.
    const TZPasswordHandOver handOver(QStringLiteral("secret"));
    TZRunParams params;
    params.SetCommandLine({"value"});
    EXPECT_THROW(params.Load_Params(), EZRuntimeError);
    EXPECT_FALSE(qEnvironmentVariableIsSet(ZPasswordEnvName));
    ZExitCode() = 0;

    params.Load_ConnectionParams("srv", "U", "secret");
    // Connection strings start with a space and leave out -p when built without the password.
    EXPECT_EQ(params.ConnectionParams_NoPassword(), QStringLiteral(" -h srv -l U"));
}

TEST(RunParams, ConnectionParamsAndCheck)
{
    TZRunParams params;
    // Check needs host, user and password all non-empty: "host:1", "U" and "" still fails.
    EXPECT_FALSE(params.Check());
    params.Load_ConnectionParams("host:1", "U", "");
    EXPECT_FALSE(params.Check());
    params.Load_ConnectionParams("host:1", "U", "P");
    EXPECT_TRUE(params.Check());
    EXPECT_EQ(params.ConnectionParams(), QStringLiteral(" -h host:1 -l U -p P"));
    EXPECT_EQ(params.IsRunParam(1), false); // storing does not touch the set
}

TEST(RunParams, LoadDerivesUpdaterAndDownloadPaths)
{
    TZRunParams params;
    // With an empty update name there is no updater path, and the update file is just ".exe" in
    // the download folder, which Load creates.
    params.Load("VmUpdater", "");
    const QFileInfo program(QCoreApplication::applicationFilePath());
    EXPECT_EQ(params.AppName(), program.completeBaseName());
    EXPECT_EQ(params.FullAppName(), program.absoluteFilePath());
    EXPECT_TRUE(params.FullUpdaterName().isEmpty());
    const QString dir = ZUpdateDownloadDir(params.AppName());
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(params.FullUpdateName(), QDir(dir).filePath(".exe"));

    // Given a name, the updater sits beside this program and its file name begins with the first
    // argument.
    params.Load("VmUpdater", "Update_Velmora6JD_6_0_1_1_rn");
    EXPECT_EQ(QFileInfo(params.FullUpdaterName()).absolutePath(), program.absolutePath());
    EXPECT_TRUE(QFileInfo(params.FullUpdaterName()).fileName().startsWith("VmUpdater"));
    EXPECT_EQ(params.FullUpdateName(), QDir(dir).filePath("Update_Velmora6JD_6_0_1_1_rn.exe"));
}

TEST(ConsoleParams, TasksRunAndValuesGoToSetters)
{
    TZConsoleParams parser({"-go", "-v", "x"});
    int runs = 0;
    QString value;
    // Switch names match case-insensitively, so "-GO" runs for "-go", while a task whose switch is
    // absent never runs.
    parser.AddUserTask("-GO", [&] { ++runs; });
    parser.AddUserTask("-absent", [&] { runs += 100; });
    parser.AddUserVar("-v", [&](const QString &v) { value = v; });
    parser.Prepare();
    // Tasks lists the switches in command-line order, spelled as on the line, and the value "x"
    // goes to the setter registered for "-v".
    EXPECT_EQ(parser.Tasks(), (QStringList{"-go", "-v"}));
    EXPECT_TRUE(parser.Exec());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(value, "x");
}

} // namespace
