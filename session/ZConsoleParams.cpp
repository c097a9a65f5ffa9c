/*
 * Splits a command line into switches and switch values, then feeds the values to registered
 * setters and runs registered tasks. The expected order is AddUserVar and AddUserTask, then
 * Prepare, then Exec; Clear empties the parsed lists and the registrations but keeps the command
 * line.
 */
#include "session/ZConsoleParams.h"
#include "codec/ZSystem.h"

TZConsoleParams::TZConsoleParams(const QStringList &params) : FCommandLine(params) {}

void TZConsoleParams::Clear()
{
    FParams.clear();
    FTasks.clear();
    FVarNames.clear();
    FVarValues.clear();
    FPosTaskNames.clear();
    FPosVarNames.clear();
}

void TZConsoleParams::AddUserTask(const QString &taskName, TZTaskFunc taskFunc)
{
    FPosTaskNames.emplace_back(taskName, std::move(taskFunc));
}

void TZConsoleParams::AddUserVar(const QString &varName, TZSetParamFunc varSetFunc)
{
    FPosVarNames.emplace_back(varName, std::move(varSetFunc));
}

// An empty token (an empty pair of quotes) counts as a value.
bool TZConsoleParams::IsSwitch(const QString &param)
{
    return param.startsWith(QLatin1Char('-'));
}

void TZConsoleParams::Prepare()
{
    // Appends rather than replaces, so calling Prepare twice without Clear doubles every token.
    FParams.append(FCommandLine);
    for (qsizetype j = 0; j < FParams.size(); ++j) {
        const QString &param = FParams.at(j);
        if (IsSwitch(param)) {
            FTasks.append(param);
            continue;
        }
        // A switch with a value lands in both lists: "-user bob -run" gives the tasks -user and
        // -run plus the pair -user=bob. Two values in a row raise.
        if (j == 0 || !IsSwitch(FParams.at(j - 1)))
            throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZConsoleParams.Prepare"));
        FVarNames.append(FParams.at(j - 1));
        FVarValues.append(param);
    }
}

bool TZConsoleParams::Exec()
{
    // Registered names are matched against the stored token, dash included, ignoring case, and a
    // repeated switch gives its first value. All setters run before any task.
    for (const auto &[name, setter] : FPosVarNames) {
        for (qsizetype k = 0; k < FVarNames.size(); ++k) {
            if (FVarNames.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                setter(FVarValues.at(k));
                break;
            }
        }
    }
    bool result = false;
    for (const auto &[name, task] : FPosTaskNames) {
        if (FTasks.contains(name, Qt::CaseInsensitive)) {
            task();
            result = true;
        }
    }
    return result;
}
