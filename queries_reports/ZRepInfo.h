#pragma once
// The parameters a report dialog collects for a statistical report (forms
// No. 7 and No. 35, the rates) or an analytic-block report, carried to the
// report objects, which take their title texts from them; and the list of
// report templates by kind.
#include "foundation/CommDX.h"
#include "foundation/IZLVocHost.h"
#include "foundation/TZVocItemData.h"
#include "foundation/ZDataSetFields.h"
#include "reports_library/ZRepIntf.h"
#include <QFlags>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QClipboard;
class TZCheckedVocTree;
class TZID_QT_List;
class TZRTmp;
class TZSVoc;
class TZSysInfo;

// Kinds of report templates.
enum : qint32 { rtForm7 = 1, rtForm35 = 2, rtRates = 3 };

// The kind of a report template by its code.
using TZFunction_GetRTmpTp = std::function<qint32(qint32 rtmpCD)>;

// The codes the report dialog looks up once and keeps for the session; the
// program's client holds them.
struct TZRepCodes
{
    // Territory choice "отдельные районы".
    qint32 TerrCd_Areas = -1;
    // Territory choice "регион".
    qint32 TerrCd_Region = -1;
    // Report templates by the name of their kind ("по форме N7", ...).
    QHash<QString, qint32> RTmpCd_Kinds;
};

// The report templates by kind. The kind of each is taken when the list is
// made: clearing a template resets its own type, and the list must still
// find it for the next report.
class TZRTmps
{
public:
    explicit TZRTmps(const QList<TZRTmp *> &rtmps);

    // The first template of the kind, or none.
    TZRTmp *TpToZRTmp(qint32 rtmpTp) const;
    int Count() const { return int(FItems.size()); }

private:
    QList<QPair<qint32, TZRTmp *>> FItems;
};

class TZCustomRepInfo
{
public:
    // The codes, the system data and both vocabularies are not owned; the
    // districts chosen are the checked items of the districts vocabulary.
    TZCustomRepInfo(const TZRepCodes &codes, const TZSysInfo *zsysInfo, const TZSVoc *zsvocRegion,
                    const TZCheckedVocTree *zvocArea);
    virtual ~TZCustomRepInfo() = default;
    TZCustomRepInfo(const TZCustomRepInfo &) = delete;
    TZCustomRepInfo &operator=(const TZCustomRepInfo &) = delete;

    void Load(qint16 year, qint16 terr, const QString &medStat_TerrCdAsStr);
    void Clear();

    // Empty for year 0.
    QString GetStr_Year() const;
    // The name of the registry's region.
    QString GetStr_Region() const;
    // For the territory "отдельные районы" only, else empty: the district
    // names, their codes in ascending order, their identifiers in the
    // order they were checked.
    QString GetStr_Areas() const;
    QString GetStr_AreaCodes() const;
    QString GetStr_AreaIDs() const;
    // Checked districts, whatever the territory.
    int Get_AreaCount() const;

    qint16 Year() const { return FYear; }
    qint16 Terr() const { return FTerr; }
    QString MedStat_TerrCdAsStr() const { return FMedStat_TerrCdAsStr; }

protected:
    bool IsAreas() const;

    const TZRepCodes &FCodes;
    const TZSysInfo *FZSysInfo;
    qint16 FYear = 0;
    qint16 FTerr = -1;
    QString FMedStat_TerrCdAsStr;
    const TZSVoc *FZSVoc_Region;
    const TZCheckedVocTree *FZVocArea;
};

class TZRepInfo : public TZCustomRepInfo
{
public:
    // With both a template list and the kind callback the parameters load
    // report templates; without them they never do. The MedStat code is the
    // session's, the one the reports print.
    TZRepInfo(const TZRepCodes &codes, const QString &sessionMedStat_TerrCdAsStr, const TZSysInfo *zsysInfo,
              const TZSVoc *zsvocRegion, const TZCheckedVocTree *zvocArea, TZFunction_GetRTmpTp function_GetRTmpTp = {},
              TZRTmps *zrtmps = nullptr);
    ~TZRepInfo() override;

    // The template of the code's kind, with its lines. A code of no kind
    // leaves no template; a template that cannot be read raises and
    // leaves none.
    void Load_RTmp(qint32 rtmpCD, TZGetAlgId zgetAlgId, IZLVocHost *formOwner, IZLVocHost *formNd, IZLVocHost *formFind,
                   QClipboard *clipboard, TZLVocMode zlvocMode);
    // Binds the template of the code's kind for viewing, without its lines.
    void Load_RTmp_Prepare(qint32 rtmpCD, IZLVocHost *formOwner);
    // Reloads the lines of the template of the kind (1 form No. 7, 2 form
    // No. 35) as bound before; the kinds share their line lists, so only
    // one template holds its lines at a time.
    void Load_RTmp_From_Prepare(qint32 rtmpTp);
    void UnLoad_RTmp();

    // The organisations chosen are the vocabulary's checked items.
    void Load_ObsOrg(const TZCheckedVocTree *zvocObsOrg);
    int Get_ObsOrgCount() const;
    QString GetStr_ObsOrg() const;

    void Clear_Period();
    void Load_Period(SDate period_Beg, SDate period_End);
    // "dd.mm.yy"; a bound not set raises EZRuntimeError.
    QString GetStr_Period_Beg() const;
    QString GetStr_Period_End() const;

    void Load_IsForm_2012(bool value) { FIsForm_2012 = value; }
    bool Get_IsForm_2012() const { return FIsForm_2012; }
    bool Get_IsForm_2016() const { return FIsForm_2016; }
    void Set_IsForm_2016(bool value) { FIsForm_2016 = value; }
    TZRepOptSet Get_RepOptSet() const { return FRepOptSet; }
    void Set_RepOptSet(TZRepOptSet value) { FRepOptSet = value; }
    bool Get_IsPeriod() const { return FIsPeriod; }
    SDate Period_Beg() const { return FPeriod_Beg; }
    SDate Period_End() const { return FPeriod_End; }

    // The year, and the region's MedStat code of the session.
    void Get_SuppInfo(qint32 &year, QString &medStatTerrCdAsStr) const;

    bool IsRTmps() const { return FIsRTmps; }
    TZRTmps *ZRTmps() const { return FZRTmps; }
    TZRTmp *ZRTmp() const { return FZRTmp; }

private:
    TZRTmp *RTmpOfCode(qint32 rtmpCD) const;

    QString FSessionMedStat_TerrCdAsStr;
    TZRTmps *FZRTmps;
    TZRTmp *FZRTmp = nullptr;
    TZFunction_GetRTmpTp Function_GetRTmpTp;
    const TZCheckedVocTree *FZObsOrg = nullptr;
    bool FIsPeriod = false;
    SDate FPeriod_Beg = ZNullSDate;
    SDate FPeriod_End = ZNullSDate;
    bool FIsForm_2012 = false;
    bool FIsForm_2016 = false;
    TZRepOptSet FRepOptSet;
    bool FIsRTmps;
};

// The parameters of an analytic-block report; the layout of its columns
// and rows follows from the report type.
class TZRepInfo_AB
{
public:
    TZRepInfo_AB(const QString &regionName, qint32 repTp, const QString &form_Caption);

    // The layout stays that of the type given at creation.
    void Load(qint32 repTp, qint32 rowTp, const QString &title, TZID_QT_List *zid_QT_List);

    QString Form_Caption() const { return FForm_Caption; }
    QString Title() const { return FTitle; }
    qint32 RepTp() const { return FRepTp; }
    // 1 rows by territory, 2 by form No. 7 line.
    qint32 RowTp() const { return FRowTp; }
    qint32 LastCol() const { return FLastCol; }
    qint32 ColOffset() const { return FColOffset; }
    TZID_QT_List *ZID_QT_List() const { return FZID_QT_List; }
    qint32 ZLastDetailRow() const { return FZLastDetailRow; }
    bool ZIsVariousColTp() const { return FZIsVariousColTp; }

private:
    void SetRepTp(qint32 repTp);

    QString FRegionName;
    QString FForm_Caption;
    QString FTitle;
    qint32 FRepTp = 0;
    qint32 FRowTp = 0;
    qint32 FLastCol = -1;
    qint32 FColOffset = 0;
    TZID_QT_List *FZID_QT_List = nullptr;
    qint32 FZLastDetailRow = -1;
    bool FZIsVariousColTp = false;
};
