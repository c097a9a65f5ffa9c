/*
 * Owns the dataset of the provider "DSP_OW", created without encryption and bound to the given
 * server connection.
 */
#include "queries_reports/T_dmOW.h"
#include "foundation/ZEncryptComp.h"
#include "session/ZDataProc.h"

T_dmOW::T_dmOW(IAppServer *AConnection, QObject *parent) : QObject(parent), FCDS_OW(std::make_unique<TZClientDataSet>())
{
    FCDS_OW->SetIsEncryption(false);
    ZBindProvider(FCDS_OW.get(), AConnection, QStringLiteral("DSP_OW"));
}

T_dmOW::~T_dmOW() = default;
