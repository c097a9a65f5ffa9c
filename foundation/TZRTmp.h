#pragma once
// A report template: a fixed set of lists of report lines stored together
// as one string, one Z2 per line list in the fixed order of the lists, each
// holding that list's list string. A Z2 missing at the end stands for an
// empty list.
#include "foundation/IZLVocHost.h"
#include "foundation/TZVocItemData.h"
#include <QByteArray>
#include <QList>
#include <functional>

class QClipboard;
class TClientDataSet;
class TZLVocRTmp;

// Fetches a template by its code: type, access group, name and string.
using TZProcedure_LoadRTmpData =
    std::function<void(qint32 rtmpCD, qint32 &tp, qint32 &gAccess, QByteArray &name, QByteArray &dataVL)>;

class TZRTmp
{
public:
    // The line lists are not owned.
    TZRTmp(qint32 tp, TZProcedure_LoadRTmpData loader, const QList<TZLVocRTmp *> &lvocs);
    virtual ~TZRTmp();
    TZRTmp(const TZRTmp &) = delete;
    TZRTmp &operator=(const TZRTmp &) = delete;

    // Type 0, every list cleared, the bindings dropped, the lists in view mode.
    void Clear();
    // Binds the template; with isLoadLVocs also binds every list and, for a
    // code other than 0, fetches the template through the loader and reads it.
    void Load(qint32 zcd, TZGetAlgId getAlgId, IZLVocHost *formOwner, IZLVocHost *formNd, IZLVocHost *formFind,
              QClipboard *clipboard, TZLVocMode lvocMode, bool isLoadLVocs);
    // Load again with the stored values, lists included.
    void Load_LVocs();
    // Sets the template's values without reading the string.
    // No caller in this program; kept as part of the unit's named interface.
    void LoadRTmpData_(qint32 rtmpCD, qint32 tp, qint32 gAccess, const QByteArray &name, const QByteArray &dataVL);
    // The string in the field "DataVL" of the dataset's current row, read.
    // No caller in this program; kept as part of the unit's named interface.
    void LoadDataVLFromDataSet(TClientDataSet *dataSet);

    // The lists into DataVL; on failure DataVL keeps what it held.
    virtual void LoadToString();
    // DataVL into the lists. A damaged string raises EZRuntimeError and
    // leaves every list as it was.
    virtual void LoadFromString();

    qint32 ZCD() const { return FZCD; }
    qint32 ZTp() const { return FZTp; }
    qint32 ZGAccess() const { return FZGAccess; }
    QByteArray ZName() const { return FZName; }
    QByteArray ZID() const { return FZID; }
    void SetZID(const QByteArray &id) { FZID = id; }
    TZLVocMode ZLVocMode() const { return FZLVocMode; }
    const QList<TZLVocRTmp *> &ZLVocs() const { return FZLVocs; }
    QByteArray DataVL() const { return FDataVL; }
    void SetDataVL(const QByteArray &data) { FDataVL = data; }

private:
    [[noreturn]] void RaiseBroken() const;

    qint32 FZCD = 0;
    qint32 FZTp = 0;
    qint32 FZGAccess = 0;
    QByteArray FZName;
    QByteArray FZID;
    TZProcedure_LoadRTmpData FProcedure_LoadRTmpData;
    TZGetAlgId FZGetAlgId = gaNone;
    IZLVocHost *FFormOwner = nullptr;
    IZLVocHost *FFormNd = nullptr;
    IZLVocHost *FFormFind = nullptr;
    QClipboard *FClipboard = nullptr;
    TZLVocMode FZLVocMode = lvmView;
    QList<TZLVocRTmp *> FZLVocs;
    QByteArray FDataVL;
};
