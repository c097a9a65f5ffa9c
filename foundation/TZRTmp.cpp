/*
 * Binds a report template to its host forms and line lists, fetches its record through an optional
 * loader and splits its DataVL string into one list string per line list. LoadToString joins the
 * lists' strings back, each wrapped as a Z2 string, in list order. LoadFromString reads and checks
 * every part before changing any list, so a damaged string leaves the lists as they were.
 * Load_LVocs repeats Load with the values Load stored.
 */
#include "foundation/TZRTmp.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZLVoc.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"

TZRTmp::TZRTmp(qint32 tp, TZProcedure_LoadRTmpData loader, const QList<TZLVocRTmp *> &lvocs)
    : FZTp(tp), FProcedure_LoadRTmpData(std::move(loader)), FZLVocs(lvocs)
{}

TZRTmp::~TZRTmp()
{
    Clear();
}

void TZRTmp::Clear()
{
    // FZCD, FZGAccess, FZName, FZID and FDataVL are kept.
    FZTp = 0;
    for (TZLVocRTmp *lvoc : std::as_const(FZLVocs))
        lvoc->Clear();
    FZGetAlgId = gaNone;
    FFormOwner = nullptr;
    FFormNd = nullptr;
    FFormFind = nullptr;
    FClipboard = nullptr;
    FZLVocMode = lvmView;
}

void TZRTmp::Load(qint32 zcd, TZGetAlgId getAlgId, IZLVocHost *formOwner, IZLVocHost *formNd, IZLVocHost *formFind,
                  QClipboard *clipboard, TZLVocMode lvocMode, bool isLoadLVocs)
{
    // The full code is kept: a code cut to 16 bits would fetch another template.
    FZCD = zcd;
    FZGetAlgId = getAlgId;
    FFormOwner = formOwner;
    FFormNd = formNd;
    FFormFind = formFind;
    FClipboard = clipboard;
    FZLVocMode = lvocMode;
    if (!isLoadLVocs)
        return;
    for (TZLVocRTmp *lvoc : std::as_const(FZLVocs)) {
        // Each list is bound to the owner and node forms only; its find form and clipboard stay
        // null.
        lvoc->Load(nullptr, getAlgId, formOwner, formNd, nullptr, nullptr);
        lvoc->SetZVocMode(lvocMode);
    }
    // Code 0 binds the lists but fetches and reads nothing.
    if (zcd == 0)
        return;
    if (FProcedure_LoadRTmpData)
        FProcedure_LoadRTmpData(zcd, FZTp, FZGAccess, FZName, FDataVL);
    // Without a loader this reads whatever DataVL already held.
    LoadFromString();
}

void TZRTmp::Load_LVocs()
{
    Load(FZCD, FZGetAlgId, FFormOwner, FFormNd, FFormFind, FClipboard, FZLVocMode, true);
}

void TZRTmp::LoadRTmpData_(qint32 rtmpCD, qint32 tp, qint32 gAccess, const QByteArray &name, const QByteArray &dataVL)
{
    FZCD = rtmpCD;
    FZTp = tp;
    FZGAccess = gAccess;
    FZName = name;
    FDataVL = dataVL;
}

void TZRTmp::LoadDataVLFromDataSet(TClientDataSet *dataSet)
{
    const QByteArray previous = FDataVL;
    FDataVL = dataSet->FieldByName(QStringLiteral("DataVL"))->AsBytes();
    // If reading throws, DataVL goes back to its previous value; the lists are untouched because
    // LoadFromString checks before it changes them.
    const auto restore = ZOnFailure([this, &previous] { FDataVL = previous; });
    LoadFromString();
}

void TZRTmp::LoadToString()
{
    QByteArray text;
    for (TZLVocRTmp *lvoc : std::as_const(FZLVocs)) {
        lvoc->LoadToString();
        text += StringToZ2String(lvoc->DataVL());
    }
    FDataVL = text;
}

[[noreturn]] void TZRTmp::RaiseBroken() const
{
    // Refused like bad input: the window that reads them stays usable.
    if (FZName.isEmpty())
        throw EZInputError(QStringLiteral("Строка данных шаблона отчёта повреждена!"));
    throw EZInputError(QStringLiteral("Строка данных шаблона отчёта \"%1\" повреждена!").arg(UnicodeFromAnsi(FZName)));
}

void TZRTmp::LoadFromString()
{
    if (FDataVL.isEmpty())
        return;
    // Every list string is read and checked before any list changes.
    QList<QByteArray> lists;
    // position starts at 1 and is advanced by each read; once it passes the end, every remaining
    // list gets an empty string.
    qint32 position = 1;
    try {
        for (TZLVocRTmp *lvoc : std::as_const(FZLVocs)) {
            const QByteArray data = position <= FDataVL.size() ? ZReadZNString(FDataVL, position, 2) : QByteArray();
            lvoc->CheckListString(data);
            lists.append(data);
        }
    } catch (const EZRuntimeError &) {
        // Any EZRuntimeError from reading or checking becomes the template's own damaged-string
        // error, naming the template when it has a name.
        RaiseBroken();
    }
    // Bytes left after the last list also count as damage.
    if (position <= FDataVL.size())
        RaiseBroken();
    // Reached only when every part checked out; lists holds one string per line list in the same
    // order.
    for (int i = 0; i < FZLVocs.size(); ++i) {
        FZLVocs[i]->Clear();
        FZLVocs[i]->SetDataVL(lists[i]);
        FZLVocs[i]->LoadFromString();
    }
}
