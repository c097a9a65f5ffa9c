#pragma once
// Opening the program's help from any window. The program installs the
// routine that shows its help; a window asks for it with its help topic.
#include <QtGlobal>
#include <functional>

using TZHelpRoutine = std::function<void(qint32 AHelpContext)>;

// Installs the routine; returns the previous one.
TZHelpRoutine ZSetHelpRoutine(TZHelpRoutine ARoutine);

// Shows the help at the topic; nothing while no routine is installed.
void ZShowHelp(qint32 AHelpContext);
