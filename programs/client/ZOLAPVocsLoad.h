#pragma once
// Hands the analytic tables the registry's vocabularies once the start-up
// loader has loaded them.
class TZClient;

void ZLoad_OLAP_Vocs(TZClient &AClient);
