#pragma once
// Small types shared by the session and the forms.
#include <QFlags>
#include <QtGlobal>

// How the client reaches the application server.
enum TZConnectionTp : quint8 {
    ctNone = 0,
    ctTCPIP = 1,
    ctDCOM = 2,
};

// Parameters of the patient search. The vocabularies have a find-parameters
// record of the same name (foundation/TZVocItemData.h); this one is named
// with its unit: ZCommType::TZFindParams.
namespace ZCommType {

struct TZFindParams
{
    qint32 FindKindIndex = 0;
    bool IsSubStringFind_FIO = false;

    void SetDefault()
    {
        FindKindIndex = 0;
        IsSubStringFind_FIO = false;
    }
    void Load(qint32 findKindIndex, bool isSubStringFind_FIO)
    {
        FindKindIndex = findKindIndex;
        IsSubStringFind_FIO = isSubStringFind_FIO;
    }
};

} // namespace ZCommType

// Report options chosen in the statistical report dialog and read by the
// reports library; stored as one byte, option n being bit n.
enum TZRepOpt : quint8 {
    rosPrintTitle = 1u << 1,          // prepare the title page
    rosNoTitle = 1u << 2,             // no title page
    rosOnlyF7 = 1u << 3,              // only form No. 7
    rosOnlyF35 = 1u << 4,             // only form No. 35
    rosPageNum = 1u << 5,             // page numbers
    rosLandscape = 1u << 6,           // landscape part templates of form No. 35
    rosNotSplitTable2000 = 1u << 7,   // table 2000 not split into pages in Excel
};
Q_DECLARE_FLAGS(TZRepOptSet, TZRepOpt)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZRepOptSet)

// The reports library's state passed to a report object; one byte as well.
enum TZRepState : quint8 {
    rssExportToExcel = 1u << 1,       // an Excel load of form No. 7 or No. 35 runs
};
Q_DECLARE_FLAGS(TZRepStateSet, TZRepState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZRepStateSet)
