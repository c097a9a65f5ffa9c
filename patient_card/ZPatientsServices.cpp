/*
 * Reads the row's DBCD, CD and GAccess columns as integers, so GAccess is always set here.
 */
#include "patient_card/ZPatientsServices.h"
#include "platform/dataset/ClientDataSet.h"

TZPrintedPatient ZPrintedPatientOfRow(const TClientDataSet *ARows)
{
    const auto value = [ARows](const char *AName) { return ARows->FieldByName(QLatin1String(AName))->AsInteger(); };
    return {value("DBCD"), value("CD"), value("GAccess")};
}
