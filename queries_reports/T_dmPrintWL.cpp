/*
 * Creates three datasets as children of the module, so they are deleted with it, and sets each one
 * up with the same cipher and encryption flag.
 */
#include "queries_reports/T_dmPrintWL.h"
#include "foundation/ZEncryptComp.h"

T_dmPrintWL::T_dmPrintWL(TZRc6RApi *ACipher, bool AIsEncryption, QObject *parent)
    : QObject(parent),
      CDS_PrintWL_SuppInfo(new TZClientDataSet(this)),
      CDS_PrintWL_Patient(new TZClientDataSet(this)),
      CDS_PrintWL_Ds(new TZClientDataSet(this))
{
    for (TZClientDataSet *cds : {CDS_PrintWL_SuppInfo, CDS_PrintWL_Patient, CDS_PrintWL_Ds})
        cds->Load_ZEncrypt(ACipher, AIsEncryption);
}

T_dmPrintWL::~T_dmPrintWL() = default;
