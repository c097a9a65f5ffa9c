#pragma once
// The data-entry report: for a period of days and a set of users, how many
// rows of each card table every user created, read from the audit columns
// that each card save stamps (the creating user and the day of creation).
// A user's rows count under his code in either sign: the basic local
// registry stores its users' codes negated.
// Rep_OW_Calc checks and keeps the period and the users for the session;
// the provider "DSP_OW" then delivers one row per user, ordered by name.
#include "standin_server/VmSrLimits.h"
#include <QList>

class TVmSrDatabase;
class TVmSrDispatcher;
class QByteArray;

void ZVmSrRegisterDataEntryService(TVmSrDispatcher &dispatcher);

// The rows of "DSP_OW": AddUserCd, UFIO, UName, Count_A..Count_K (the card
// tables Id, Patient, Ds, Oper, Ray, Chem, Horm, Prep, Obs, ObsDs, Hosp),
// ZInall.
QByteArray ZVmSrDataEntryRows(TVmSrDatabase &db, qint32 beg, qint32 end, const QList<qint32> &users, qint32 maxRecords,
                              const TVmSrLimits &limits = TVmSrLimits());
