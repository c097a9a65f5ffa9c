#pragma once
// The in-memory tables of the one patient whose registration card is open,
// and the patients' working list. The module declares each dataset's fields
// in the server's column order, adds the few columns the server's tables
// gained later, and turns the stored codes and dates of each row into the
// display texts (the calculated "Z_" fields) that the card's grids and memos
// show. Opening, filtering and saving belong to the card model.
#include "foundation/ZEncryptComp.h"
#include "patient_card/ZSuppSVoc.h"
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class TClientDataSet;
class TZSVoc;
class TZVocTree;

// Where the display texts come from: the global vocabularies and user
// references, and the diagnosis list of the open card. The start-up loader
// fills it; whatever is left unset gives empty texts, but for the
// pathomorphology lists, which are the program's own.
struct TZPIDisplaySources
{
    const TZVocTree *ZVocSick = nullptr;  // diagnoses and topographies
    const TZVocTree *ZVocMorph = nullptr; // morphology
    const TZVocTree *ZVocOper = nullptr;  // operations
    const TZVocTree *ZVocComp = nullptr;  // complications
    const TZVocTree *ZVocPrep = nullptr;  // drugs
    // Small vocabularies by the ID of their node ("02/10", "11/1", ...).
    QHash<QString, const TZSVoc *> SVocs;
    const TZSVoc *RefMedOrg = nullptr;  // treating institutions
    const TZSVoc *RefSurgDoc = nullptr; // surgeons
    const TZSVoc *RefZLab = nullptr;    // laboratories
    // The pathomorphology lists.
    const TZSVoc *IGX_TestTp = ZSuppSVoc(slTestTp);
    const TZSVoc *IGX_TestMat = ZSuppSVoc(slTestMat);
    const TZSVoc *IGX_TestObj = ZSuppSVoc(slTestObj);
    const TZSVoc *IGX_TestRes = ZSuppSVoc(slTestRes);
    const TZSVoc *IGX_ResKind = ZSuppSVoc(slResKind);
    const TZSVoc *IGX_ResSign = ZSuppSVoc(slResSign);
    // The text of a result value of a value type.
    std::function<QString(qint32 ABasicTp, qint32 ABasic)> ResBasicText = ZResBasicText;
    // The 1-based position of a diagnosis in the card's diagnosis list (0
    // when absent) and the topography of the diagnosis at a position.
    std::function<qint32(qint32 ADsCD)> GetDsNumber;
    std::function<qint32(qint32 ANumber)> DsTopOfNumber;
};

class T_dmPI : public QObject
{
    Q_OBJECT

public:
    explicit T_dmPI(QObject *parent = nullptr);

    TZClientDataSet *CDS_Id;
    TZClientDataSet *CDS_Patient;
    TZClientDataSet *CDS_Ds;
    TZClientDataSet *CDS_Oper;
    TZClientDataSet *CDS_Ray;
    TZClientDataSet *CDS_Chem;
    TZClientDataSet *CDS_Horm;
    TZClientDataSet *CDS_Prep;
    TZClientDataSet *CDS_Obs;
    TZClientDataSet *CDS_ObsDs;
    TZClientDataSet *CDS_Hosp;
    TZClientDataSet *CDS_IGX;
    TZClientDataSet *CDS_IGXRES;
    TZClientDataSet *CDS_ZData;
    TZClientDataSet *CDS_WL;
    TZClientDataSet *CDS_WL_Receiver;
    TZClientDataSet *CDS_ZDoc; // documents page, hidden in this edition

    // Every dataset above, in declaration order.
    QList<TZClientDataSet *> DataSets() const;

    void SetDisplaySources(const TZPIDisplaySources &sources) { FSources = sources; }

    // The calculation handler of each dataset.
    void CDS_IdCalcFields(TClientDataSet *DataSet);
    void CDS_WLCalcFields(TClientDataSet *DataSet);
    void CDS_DsCalcFields(TClientDataSet *DataSet);
    void CDS_ObsCalcFields(TClientDataSet *DataSet);
    void CDS_ObsDsCalcFields(TClientDataSet *DataSet);
    void CDS_HospCalcFields(TClientDataSet *DataSet);
    void CDS_OperCalcFields(TClientDataSet *DataSet);
    void CDS_RayCalcFields(TClientDataSet *DataSet);
    void CDS_ChemCalcFields(TClientDataSet *DataSet);
    void CDS_HormCalcFields(TClientDataSet *DataSet);
    void CDS_PrepCalcFields(TClientDataSet *DataSet);
    void CDS_IGXsCalcFields(TClientDataSet *DataSet);
    void CDS_IGXRESCalcFields(TClientDataSet *DataSet);
    void CDS_ZDocCalcFields(TClientDataSet *DataSet);

private:
    TZClientDataSet *NewDataSet(const QString &name, const QString &providerName);
    // The columns the server's tables carry beyond the declared fields.
    void DataModuleCreate();
    void IdCalcFields(TClientDataSet *DataSet);
    void CourseCalcFields(TClientDataSet *DataSet, const QString &APrefix, bool AIsKindSet);

    QString TreeText(const TZVocTree *AVoc, const TField *AField) const;
    QString SVocText(const QString &ASVocId, const TField *AField) const;

    TZPIDisplaySources FSources;
};

// The data columns of a patients' list row (working list, search, duplicate
// list) in the working list's order: all eighteen, or the first ones.
void ZAddPatientRowFields(TClientDataSet *ADataSet, int AColumnCount = 18);
// The display texts every patients' list shows: "Z_FIO", "Z_BirthSDate",
// "Z_RegInfo"; the calculation handler fills them with ZCalcPatientRowTexts.
void ZAddPatientRowTextFields(TClientDataSet *ADataSet);
void ZCalcPatientRowTexts(TClientDataSet *DataSet);
