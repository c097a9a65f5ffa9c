#pragma once
// The print datasets of the titled working-list print, created for one
// print: the address supplements, the registration data and the diagnoses
// of the patients of the current portion. Each takes the program's packet
// cipher with the login's data-encryption flag.
#include <QObject>

class TZClientDataSet;
class TZRc6RApi;

class T_dmPrintWL : public QObject
{
    Q_OBJECT

public:
    T_dmPrintWL(TZRc6RApi *ACipher, bool AIsEncryption, QObject *parent = nullptr);
    ~T_dmPrintWL() override;

    TZClientDataSet *CDS_PrintWL_SuppInfo;
    TZClientDataSet *CDS_PrintWL_Patient;
    TZClientDataSet *CDS_PrintWL_Ds;
};
