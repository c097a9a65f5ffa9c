#pragma once
// The report objects of the client as the reports library sees them. The
// client's report classes derive from these declarations, so the order of
// the virtual operations below is the order of the slots the library calls;
// it must never change. The library only borrows a report object for one
// export: it never frees it (hence the protected destructors) and keeps no
// reference after the export returns.
//
// A report object fills the library's transfer object (TZQROBJ_...): Load
// writes the title fields and restarts the rows through the object's own
// RepInitialize; every QuickRepNeedData either sets MoreData false and
// writes nothing, or sets it true and writes the next row or block.
// Strings written into a transfer object or returned through an out
// argument belong to the library from then on.
#include <QFlags>
#include <QString>
#include <QtGlobal>
#include <exception>

// Report options chosen in the statistical report dialog and read by the
// reports library; stored as one byte, option n being bit n.
enum TZRepOpt : quint8 {
    rosPrintTitle = 1u << 1,        // prepare the title page
    rosNoTitle = 1u << 2,           // no title page
    rosOnlyF7 = 1u << 3,            // only form No. 7
    rosOnlyF35 = 1u << 4,           // only form No. 35
    rosPageNum = 1u << 5,           // page numbers
    rosLandscape = 1u << 6,         // landscape part templates of form No. 35
    rosNotSplitTable2000 = 1u << 7, // table 2000 not split into pages in Excel
};
Q_DECLARE_FLAGS(TZRepOptSet, TZRepOpt)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZRepOptSet)

// The reports library's state passed to a report object; one byte as well.
enum TZRepState : quint8 {
    rssExportToExcel = 1u << 1, // an Excel load of form No. 7 or No. 35 runs
};
Q_DECLARE_FLAGS(TZRepStateSet, TZRepState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZRepStateSet)

class QTextEdit;
struct TZMessageRequest;
class TZQROBJ_F7;
class TZQROBJ_F35;
class TZQROBJ_RT;
class TZQROBJ_EI;
class TZQROBJ_QL;
class TZQROBJ_PREP;
class TZQROBJ_AB;
class TZQROBJ_OW;
class TZQROBJ_RK;

namespace ZRepIntf {

// Common root of every report object: no data and no slots of its own, so
// it changes nothing of a report object's layout; it lets the export layer
// hand any report object to a report class.
class TZRepObject
{
protected:
    ~TZRepObject() = default;
};

class TZRep_F7 : public TZRepObject
{
public:
    virtual void Load(TZQROBJ_F7 *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                                  qint32 &LineCount) = 0;
    virtual bool IsForm_2012() = 0;
    virtual void Get_SuppInfo(qint32 &AYear, QString &AMedStatCdAsStr) = 0;
    virtual bool Get_IsForm_2016() = 0;
    virtual void Load_RTmp_From_Prepare(qint16 ARTmpCD) = 0;
    virtual void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate, QString &AEndDate) = 0;
    virtual void Get_RepState(TZRepStateSet ARepStateSet) = 0;

protected:
    ~TZRep_F7() = default;
};

class TZRep_F35 : public TZRepObject
{
public:
    virtual void Load(TZQROBJ_F35 *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData, bool &QRBand_D_Bottom_Enabled, bool &QRBand_S_Enabled,
                                  bool &IsLastItem, qint32 &LineCount, bool &MoreData_Part) = 0;
    virtual void T_BeforePrint(bool &PrintBand, bool &Is_T, qint32 ANuber) = 0;
    virtual void PH_BeforePrint(bool &PrintBand, qint32 ANuber) = 0;
    virtual void Load_NextPart() = 0;
    virtual qint32 GetPartNumber() = 0;
    virtual bool IsForm_2012() = 0;
    virtual void Get_SuppInfo(qint32 &AYear, QString &AMedStatTerrCdAsStr) = 0;
    virtual bool Get_IsForm_2016() = 0;
    virtual void Load_RTmp_From_Prepare(qint16 ARTmpCD) = 0;
    virtual void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate, QString &AEndDate) = 0;
    virtual void Get_RepState(TZRepStateSet ARepStateSet) = 0;

protected:
    ~TZRep_F35() = default;
};

// The extract: Load takes the library's rich-text control first.
class TZRep_EI : public TZRepObject
{
public:
    virtual void Load(QTextEdit *ARichEdit, TZQROBJ_EI *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData) = 0;

protected:
    ~TZRep_EI() = default;
};

// The rates; a further slot of the client's class is never called.
class TZRep_RT : public TZRepObject
{
public:
    virtual void Load(TZQROBJ_RT *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                                  qint32 &LineCount) = 0;
    virtual bool IsForm_2012() = 0;

protected:
    ~TZRep_RT() = default;
};

// The list reports share one shape of QuickRepNeedData.
template <class TQROBJ>
class TZRep_List : public TZRepObject
{
public:
    virtual void Load(TQROBJ *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                                  qint32 &LineCount) = 0;

protected:
    ~TZRep_List() = default;
};

using TZRep_QL = TZRep_List<TZQROBJ_QL>;
// Both preparation reports.
using TZRep_Prep = TZRep_List<TZQROBJ_PREP>;
using TZRep_OW = TZRep_List<TZQROBJ_OW>;

class TZRep_AB : public TZRepObject
{
public:
    virtual void Load(TZQROBJ_AB *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &IsLastItem) = 0;

protected:
    ~TZRep_AB() = default;
};

class TZRep_RK : public TZRepObject
{
public:
    virtual void Load(TZQROBJ_RK *AQROBJ) = 0;
    virtual void RepInitialize() = 0;
    virtual void QuickRepNeedData(bool &MoreData) = 0;

protected:
    ~TZRep_RK() = default;
};

// The title-page data of form No. 7 of 2016.
class TZRep_SuppInfo_SysInfo : public TZRepObject
{
public:
    virtual void Get_Params(QString &AF7_OrgName, QString &AF7_Address, QString &AF7_KodOKPO) = 0;

protected:
    ~TZRep_SuppInfo_SysInfo() = default;
};

// What the client lends the library when it loads it. The library carries
// its own copy of the foundation code, whose exception handler, message sink
// and document opener the program never sets; through these the library's
// failures, boxes and written documents end where the program's own do.
// Plain functions of the client, which outlive the library.
struct TZClientServices
{
    void (*HandleException)(const std::exception &) = nullptr;
    int (*ShowMessage)(const TZMessageRequest &) = nullptr;
    bool (*OpenDocument)(const QString &) = nullptr;
};

} // namespace ZRepIntf
