#pragma once
// Parser of a command line of switches and values. A token that begins with
// "-" is a switch; the token after a switch that does not begin with "-" is
// that switch's value. Callers register the switches they understand with a
// callback; Exec hands each one its value.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

using TZTaskFunc = std::function<void()>;
using TZSetParamFunc = std::function<void(const QString &value)>;

class TZConsoleParams
{
public:
    // params: the command line without the program name.
    explicit TZConsoleParams(const QStringList &params);

    void Clear();
    void AddUserTask(const QString &taskName, TZTaskFunc taskFunc);
    void AddUserVar(const QString &varName, TZSetParamFunc varSetFunc);

    // Reads and classifies the command line; raises EZRuntimeError on a value
    // that no switch precedes.
    void Prepare();
    // Hands the values to their setters and runs the tasks found; True when
    // at least one task ran.
    bool Exec();

    const QStringList &Params() const { return FParams; }
    const QStringList &Tasks() const { return FTasks; }

private:
    static bool IsSwitch(const QString &param);

    QStringList FCommandLine;
    QStringList FParams;
    QStringList FTasks;
    QStringList FVarNames;
    QStringList FVarValues;
    std::vector<std::pair<QString, TZTaskFunc>> FPosTaskNames;
    std::vector<std::pair<QString, TZSetParamFunc>> FPosVarNames;
};
