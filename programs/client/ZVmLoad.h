#pragma once
// The start-up loader: after the login it gives every server-bound dataset
// the session cipher, builds the session's global objects (current user,
// system data, vocabularies with their item-data descriptors, patient card
// model, user references, small vocabularies and their fixed codes, the
// expressions of the measure texts, TNM editions and vocabulary), applies
// the user's menu rights and starts the server-state timer, under a
// progress window. A failing step ends the loading with the loading error,
// which the program's start block shows before the program ends; the steps
// after it do not run.
#include "platform/core/TZResult.h"
#include <QString>
#include <QStringList>
#include <functional>

class TZClient;

// Called with the name of each step before it runs (tests); what it raises
// counts as a failure of that step.
using TZVmLoadHook = std::function<void(const QString &AStep)>;

// Runs the loader; never raises. Refused when a step failed, with the
// loading error for the error box.
[[nodiscard]] TZResult ZVmLoad(TZClient &AClient, const TZVmLoadHook &AHook = {});

// The names of the loader's steps, in their order.
QStringList ZVmLoadStepNames();

// The small vocabularies the loader creates, by the ID of their node in the
// system vocabulary, in their order.
const QStringList &ZVmLoadSVocIDs();
