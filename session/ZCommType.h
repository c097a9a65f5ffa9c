#pragma once
// Small types shared by the session and the forms.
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
