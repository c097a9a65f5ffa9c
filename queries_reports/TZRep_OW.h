#pragma once
// The report object of the data-entry report: one line per user of the
// dataset the server prepared ("DSP_OW"), ordered by the users' names, with
// the eleven counts and their total as the dataset's texts.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/TZResult.h"
#include "queries_reports/ZDLLF.h"
#include "reports_library/TZQROBJ_OW.h"

class IAppServer;
class TClientDataSet;
class TField;

class TZRep_OW : public TZRep_Custom<ZRepIntf::TZRep_OW, TZQROBJ_OW>
{
public:
    // Binds the dataset (not owned) to the server with its provider and
    // orders it by name; the caller opens it before the report runs.
    TZRep_OW(SDate ABegSDate, IAppServer *ARemoteServer, TClientDataSet *ACDS_OW, SDate AEndSDate);

    // Has the server count the entries of the period by the chosen users
    // into the provider's rows; a refusal carries the server's text.
    static TZResult Prepare(IAppServer *AServer, SDate ABegSDate, SDate AEndSDate, const QVariant &AUsers);

    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount) override;

protected:
    void LoadTitle() override;

private:
    void Load_Fields();

    SDate FBegSDate;
    SDate FEndSDate;
    TClientDataSet *FCDS_OW;
    qint32 FCurrRecNo = 0;
    // UFIO, Count_A..Count_K, ZInall: the thirteen texts of a line.
    TField *FFields[TZQROBJ_OW::ColCount + 1] = {};
};
