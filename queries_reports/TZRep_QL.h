#pragma once
// The report object of the titled working-list print (report type 6): one
// record per working-list patient in thirteen columns. The patients'
// registration, diagnoses and address come from three print datasets that
// the server fills for portions of at most 1000 patients (PrintWL_Prepare),
// loaded while the library prints; the window that started the print hears
// the record counter (1430) and the end (1431).
#include "queries_reports/ZDLLF.h"
#include <QList>
#include <QString>
#include <functional>

class IAppServer;
class TClientDataSet;
class TField;
class TZSVoc;
class TZSession;
class TZVocTree;

class TZRep_QL : public TZRep_Custom<ZRepIntf::TZRep_QL, TZQROBJ_QL>
{
public:
    static constexpr int MaxPortion = 1000;
    static constexpr quint32 WM_Progress = 1430;
    static constexpr quint32 WM_ProgressEnd = 1431;
    using THandleForInfo = std::function<void(quint32 AMsg, qintptr ALParam)>;

    // ASession: its small vocabularies name the codes; AZVocSick:
    // topographies; AZVocSubArea: settlements; AZSVocArea: districts (any
    // may be nullptr, which leaves their texts empty).
    TZRep_QL(const TZSession &ASession, const QString &AZHeader, TClientDataSet *AZCDS_WL,
             TClientDataSet *AZCDS_PrintWL_SuppInfo, TClientDataSet *AZCDS_PrintWL_Patient,
             TClientDataSet *AZCDS_PrintWL_Ds, IAppServer *ARemoteServer, THandleForInfo AHandleForInfo,
             const TZVocTree *AZVocSick = nullptr, const TZVocTree *AZVocSubArea = nullptr,
             const TZSVoc *AZSVocArea = nullptr);

    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount) override;

protected:
    void LoadTitle() override;

private:
    void LoadPortion();
    void ClosePrintDataSets();
    void FillRecord(qint32 &ALineCount);
    QString DiagnosisTexts(qint32 ADBCD, qint32 ACD, qint32 &ACount) const;

    const TZSession &FSession;
    QString FZHeader;
    TClientDataSet *FZCDS_WL;
    TClientDataSet *FZCDS_PrintWL_SuppInfo;
    TClientDataSet *FZCDS_PrintWL_Patient;
    TClientDataSet *FZCDS_PrintWL_Ds;
    IAppServer *FRemoteServer;
    THandleForInfo FHandleForInfo;
    const TZVocTree *FZVocSick;
    const TZVocTree *FZVocSubArea;
    const TZSVoc *FZSVocArea;
    qint32 FWLCodesCount = 0;
    qint32 FWLCodesIndex = 0;
    qint32 FCurrRecNo = 0;
    // Codes of the registration and deregistration types the print names.
    QList<qint32> FRegTps;
    QList<qint32> FUnRegTps;
};
