#pragma once
// Generated patients for demonstrations and load tests: Russian names,
// plausible dates, diagnoses with treatment, observations and stays in
// hospital, spread over the registry's districts. The same count and seed
// always give the same patients.
#include <QtGlobal>

class TVmSrDatabase;

constexpr quint64 ZVmSrDemoSeed = 20260415;

// Adds count patients after the highest patient number in use, in one
// transaction.
void ZVmSrAddDemoPatients(TVmSrDatabase &db, int count, quint64 seed = ZVmSrDemoSeed);
