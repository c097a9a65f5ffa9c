#pragma once
// The preparation reports: the drugs given in treatment with their dose
// totals per unit (report 29) and the patients with the drugs of their
// treatment (report 30), over the patients of one query template. The
// query-list form supplies the template's two join-and-where texts; the
// server prepares the rows, the report objects compose every text and the
// reports library prints them.
#include "platform/core/TZResult.h"
#include "queries_reports/Rep_Cho.h"
#include "queries_reports/ZDLLF.h"
#include "queries_reports/ZPrepProgress.h"
#include "reports_library/TZQROBJ_PREP.h"
#include <QHash>
#include <QMultiHash>
#include <functional>
#include <memory>

class IAppServer;
class TClientDataSet;
class TZClientDataSet;

// The texts the reports take from the program's vocabularies, by code.
struct TZPrepVocs
{
    std::function<QString(qint32 APrepCd)> PrepId;
    std::function<QString(qint32 APrepCd)> PrepText;
    std::function<QString(qint32 AUnit)> UnitCaption;
    std::function<QString(qint32 ATop)> TopId;
};

// What both report objects share: the walk over the main dataset with the
// progress, and the lines of a record, at most 255.
class TZRep_Prep : public TZRep_Custom<ZRepIntf::TZRep_Prep, TZQROBJ_PREP>
{
public:
    static constexpr int cnsMaxLineCount = 255;

    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount) override;

protected:
    TZRep_Prep(const QString &AHeader, qint32 ARepTp, qint32 ALastCol, TClientDataSet *AMain, const TZPrepVocs &AVocs,
               TZPrepProgress AProgress);
    void LoadTitle() override;
    // Reads the detail datasets once per run.
    virtual void LoadDetails() = 0;
    // Fills the column texts of the main dataset's current record; returns
    // its number of lines.
    virtual qint32 FillRecord() = 0;
    // Raises the object's error when a record needs more lines than it may have.
    void CheckLineCount(int ALines, const char *AClassName) const;
    QString UnitText(qint32 AUnit) const;
    static QString DoseText(double AValue);

    QString FHeader;
    qint32 FRepTp;
    qint32 FLastCol;
    TClientDataSet *FMain;
    TZPrepVocs FVocs;
    TZPrepProgress FProgress;
    qint32 FCurrRecNo = 0;
};

class TZRep_Prep_1 : public TZRep_Prep
{
public:
    // The drug list ("DSP_Prep_PL") and the totals per drug and unit
    // ("DSP_Prep_PI") are bound to the server; not owned.
    TZRep_Prep_1(const QString &AHeader, qint32 ARepTp, TClientDataSet *ACDS_PL, TClientDataSet *ACDS_PI,
                 IAppServer *ARemoteServer, const TZPrepVocs &AVocs, TZPrepProgress AProgress = {});
    // After the drug list was opened: each drug's identifier and the first
    // 50 characters of its name, the list ordered by name and identifier.
    void Load_CDS_PL();

protected:
    void LoadDetails() override;
    qint32 FillRecord() override;

private:
    TClientDataSet *FCDS_PI;
    // Unit and total of each totals row, per drug, in unit order.
    QMultiHash<qint32, QPair<qint32, double>> FTotals;
};

class TZRep_Prep_2 : public TZRep_Prep
{
public:
    // Patients ("DSP_Prep_WL"), doses ("DSP_Prep_DP") and course counts
    // ("DSP_Prep_CC"); not owned.
    TZRep_Prep_2(const QString &AHeader, qint32 ARepTp, TClientDataSet *ACDS_WL, TClientDataSet *ACDS_DP,
                 TClientDataSet *ACDS_CC, IAppServer *ARemoteServer, const TZPrepVocs &AVocs,
                 TZPrepProgress AProgress = {});

protected:
    void LoadDetails() override;
    qint32 FillRecord() override;

private:
    struct TDose
    {
        qint32 Top, PrepCd, Unit;
        double Dose;
    };
    TClientDataSet *FCDS_DP;
    TClientDataSet *FCDS_CC;
    QHash<qint32, QList<TDose>> FDoses;
    // Courses by patient, topography, drug and course type.
    QHash<QString, qint32> FCourses;
};

// The datasets of the preparation reports.
class T_dmPREP
{
public:
    T_dmPREP();
    ~T_dmPREP();
    TZClientDataSet *CDS_PL() const { return FCDS[0].get(); }
    TZClientDataSet *CDS_PI() const { return FCDS[1].get(); }
    TZClientDataSet *CDS_WL() const { return FCDS[2].get(); }
    TZClientDataSet *CDS_DP() const { return FCDS[3].get(); }
    TZClientDataSet *CDS_CC() const { return FCDS[4].get(); }
    void CloseAll();

private:
    std::unique_ptr<TZClientDataSet> FCDS[5];
};

// The two join-and-where texts of the chosen query template; false when
// the user gave none (the parameter input was cancelled).
using TZPrepParamsInput = std::function<bool(QString &AJoinWhere1, QString &AJoinWhere2)>;

// Runs one preparation report (29 or 30) titled AHeader: the texts from
// AInput, the server's preparation, the datasets, the report object, the
// library. Refused with the error, or with the information that nothing
// was found; the window that started it shows the result.
TZResult ZRun_Rep_Prep(qint32 ARepTp, const QString &AHeader, const TZPrepParamsInput &AInput, IAppServer *AServer,
                       const TZPrepVocs &AVocs, const TZShowReport &AShowReport, TZPrepProgress AProgress = {});
