/*
 * Runs the choice of an analytic table's fields over two checked trees: the source tree of all
 * fields and the destination tree of the chosen ones. The rate type ticks the fields it needs and
 * unticks those it does not allow. A tick that the rate forbids is refused with a message. A
 * change in the source rebuilds the destination, and a change in the destination is pushed back,
 * guarded by FSyncing. Load takes the snapshot that Cancel restores, and Ok keeps the chosen codes
 * for the compatibility check.
 */
#include "olap/ZOLAP_FieldChoice.h"
#include "foundation/TZCheckedVocTree.h"
#include "olap/ZOLAP_FieldTree.h"
#include "olap/ZOLAP_SelInfo.h"
#include "platform/core/AnsiText.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"
#include <algorithm>

namespace {

// Survival fields, ticked by rtVPK and unticked by every rate without fields of its own.
constexpr int AliveInfoCode = 122;
constexpr int TreatDaysCode = 123;

// The fields a rate type ticks.
QList<int> NeededBy(TZOLAP_RateTp rateTp)
{
    switch (rateTp) {
    case rtDsCount_StatRate:
        return {2, 5, 28, 32};
    case rtDsCount_StatRate_Death:
        return {2, 5, 19, 23};
    case rtVPK:
        return {AliveInfoCode, TreatDaysCode};
    default:
        return {};
    }
}

QList<int> DefaultsOf(quint8 qtType)
{
    if (qtType == ZOLAP_QT_Table)
        return {2, 5, 28, 33};
    if (qtType == ZOLAP_QT_FieldList)
        return {69, 72, 5, 71, 73, 129, 33};
    return {};
}

QList<int> CheckedCodes(const TZCheckedVocTree &tree)
{
    // Sorted, so lists compare and search by code regardless of tree order.
    QList<int> codes;
    for (const TZVocNode *node : tree.CheckedObjects())
        codes << node->Data()->CD;
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace

TZOLAP_ChoiceRights ZOLAP_SessionChoiceRights(const TZSession &ASession)
{
    const TZUserInfo *user = ASession.UserInfo;
    TZOLAP_ChoiceRights rights;
    // Without a user, or without both patient rights, patient keys are not offered.
    rights.PatientsId = user && user->UPatients() && user->UPatients_ID();
    rights.PopRates = ASession.IsPopRatesAvailable && !ASession.IsUserArea;
    return rights;
}

TZOLAP_FieldChoice::TZOLAP_FieldChoice(TZCheckedVocTree &ASrc, TZCheckedVocTree &ADst, quint8 AQT_Type,
                                       const TZOLAP_ChoiceRights &ARights)
    : FSrc(ASrc), FDst(ADst), FRights(ARights), FZQT_Type(AQT_Type)
{
    Load_OLAP_FieldTree(FSrc, AQT_Type, FRights.PatientsId);
    FDst.Clear();
    Prepare_OLAP_ChosenTree(FDst);
    FSrc.OnZBefore_TreeNodeChoice = [this](TZVocNode *node, int &handlerChoice) {
        // Unticking is never refused; only a new tick is checked against the rate.
        if (FSrc.CheckedOfNode(node))
            return;
        const QString refusal = RefusalOf(node);
        if (refusal.isEmpty())
            return;
        // Zero cancels the tick in the tree.
        handlerChoice = 0;
        if (OnRefused)
            OnRefused(TZResult::Refused(refusal, TZNote::nkInfo));
    };
    FSrc.OnZBefore_SendCheckedChange = [this] { SrcChanged(); };
    FDst.OnZBefore_SendCheckedChange = [this] { DstChanged(); };
    if (FSrc.FirstNode())
        FSrc.SetSelected(FSrc.FirstNode());
    SetZRateTp(rtDsCount);
    // Cancel before any Load returns to rtDsCount.
    FOld_ZRateTp = FZRateTp;
}

TZOLAP_FieldChoice::~TZOLAP_FieldChoice()
{
    FSrc.OnZBefore_TreeNodeChoice = nullptr;
    FSrc.OnZBefore_SendCheckedChange = nullptr;
    FDst.OnZBefore_SendCheckedChange = nullptr;
}

void TZOLAP_FieldChoice::Load(quint8 AQT_Type)
{
    FOldChecked = CheckedCodes(FSrc);
    FZQT_Type = AQT_Type;
    // Field lists always start with patient counts; other table types keep the current rate.
    if (AQT_Type == ZOLAP_QT_FieldList)
        SetZRateTp(rtPatientCount);
    FOld_ZRateTp = FZRateTp;
}

bool TZOLAP_FieldChoice::IsRateAvailable(TZOLAP_RateTp ARateTp) const
{
    if (ARateTp == rtDsCount_StatRate || ARateTp == rtDsCount_StatRate_Death)
        return FRights.PopRates;
    // rtNone and values past rtVPK are refused.
    return ARateTp > rtNone && ARateTp <= rtVPK;
}

bool TZOLAP_FieldChoice::SetZRateTp(TZOLAP_RateTp ARateTp)
{
    if (!IsRateAvailable(ARateTp))
        return false;
    FZRateTp = ARateTp;
    const QList<int> needed = NeededBy(ARateTp);
    // Changing to rtDsCount unticks 122 and 123; changing to rtVPK ticks them.
    bool changed = needed.isEmpty() ? FSrc.DeleteCodeFromCheckedObjects({AliveInfoCode, TreatDaysCode})
                                    : FSrc.AddCodeToCheckedObjects(needed);
    // The list is copied before fields are unticked inside the loop.
    const QList<TZVocNode *> checked = FSrc.CheckedObjects();
    for (TZVocNode *node : checked)
        if (!ZOLAP_NodeAllowsRate(node, ARateTp))
            changed = FSrc.DeleteCodeFromCheckedObjects(node->Data()->CD) || changed;
    if (changed)
        Changed();
    return true;
}

QString TZOLAP_FieldChoice::GetRateChoiceAsString() const
{
    return ZGet_RateTpCaption(FZRateTp);
}

QString TZOLAP_FieldChoice::RefusalOf(const TZVocNode *ANode) const
{
    if (ZOLAP_NodeAllowsRate(ANode, FZRateTp))
        return QString();
    const TZItemDataInfo_OLAP *info = ZOLAP_NodeInfo(ANode);
    // A field that needs survival gets its own message; other fields list the rates they allow.
    if (info->RateRecEnumSet().Contains(rtVPK))
        return QStringLiteral("Это поле можно выбрать только для показателя \"Выживаемость\"!");
    QString rates;
    ZGet_RateEnumSetCaption(info->OnlyRateEnumSet(), false, rates);
    return QStringLiteral("Поля из разделов\r\n"
                          "Хирургическое лечение, Лучевое лечение, Химиотерапия и Гормоноиммунотерамия\r\n"
                          "можно выбрать только для следующих показателях:\r\n")
           + rates;
}

bool TZOLAP_FieldChoice::Choose(qint32 ACD)
{
    TZVocNode *node = FSrc.GetNodeOfCd(ACD);
    if (!node || FSrc.CheckedOfNode(node))
        return false;
    FSrc.SetSelected(node);
    FSrc.ChooseSelected();
    // False when the code is unknown, already ticked, or refused by the tree's handler.
    return FSrc.CheckedOfNode(node);
}

bool TZOLAP_FieldChoice::IsChoice() const
{
    return FSrc.IsChecked();
}

QList<int> TZOLAP_FieldChoice::Chosen() const
{
    return CheckedCodes(FSrc);
}

TZOLAP_FS_SET TZOLAP_FieldChoice::ChosenSet() const
{
    TZOLAP_FS_SET fs;
    Load_OLAP_FS_FromZVoc(FSrc, fs);
    return fs;
}

QStringList TZOLAP_FieldChoice::ChosenCaptions() const
{
    QStringList captions;
    // Captions follow tree order, unlike Chosen, which sorts by code.
    for (const TZVocNode *node = FSrc.FirstNode(); node; node = FSrc.NextNode(node))
        if (FSrc.CheckedOfNode(node))
            captions << UnicodeFromAnsi(node->Data()->Text);
    return captions;
}

void TZOLAP_FieldChoice::Ok()
{
    FSelAsZDataArray = CheckedCodes(FDst);
}

void TZOLAP_FieldChoice::Cancel()
{
    // The old rate is restored without SetZRateTp, so the old ticks come back unfiltered.
    FZRateTp = FOld_ZRateTp;
    TickCodes(FOldChecked);
}

void TZOLAP_FieldChoice::Clear()
{
    FSrc.ClearChecked_();
    // Reapplying the rate ticks its needed fields again, e.g. 122 and 123 under rtVPK.
    SetZRateTp(FZRateTp);
    Changed();
}

void TZOLAP_FieldChoice::Load_Default()
{
    const QList<int> codes = DefaultsOf(FZQT_Type);
    FSrc.LoadCheckedObjectsFromList(codes);
    // Defaults that the rate does not allow are unticked again here.
    SetZRateTp(FZRateTp);
    Changed();
}

QByteArray TZOLAP_FieldChoice::Get_Selection_As_String() const
{
    return ZGet_SelInfo(FZRateTp, CheckedCodes(FDst));
}

void TZOLAP_FieldChoice::Load_FS(const QByteArray &AZDataVL, const QString &ACheckedObjectName, qint32 ASuppInfo)
{
    TZOLAP_RateTp rateTp = rtNone;
    QList<int> codes;
    // Empty or unreadable data leaves the choice as it is.
    if (AZDataVL.isEmpty() || !ZRead_SelInfo(AZDataVL, rateTp, codes))
        return;
    // A stored rate that is not available falls back to the current one.
    FZRateTp = IsRateAvailable(rateTp) ? rateTp : FZRateTp;
    TickCodes(codes);
    SetZRateTp(FZRateTp);
    // The template snapshot is taken after the stored codes are ticked. A zero clears the name,
    // which the next line then sets.
    SetZTmp_CD(ASuppInfo);
    FZTmp_CheckedObjectName = ACheckedObjectName;
}

bool TZOLAP_FieldChoice::ZCheck_Compatable_SelInfo(const QByteArray &ADataVL) const
{
    return ::ZCheck_Compatable_SelInfo(ADataVL, FZRateTp, FSelAsZDataArray);
}

void TZOLAP_FieldChoice::SetZTmp_CD(qint32 ACD)
{
    FZTmp_CD = ACD;
    if (ACD != 0) {
        // The template counts as kept while all of these codes stay ticked.
        FZTmp_CheckedObjects = CheckedCodes(FSrc);
        return;
    }
    FZTmp_CheckedObjects.clear();
    FZTmp_CheckedObjectName.clear();
}

void TZOLAP_FieldChoice::TickCodes(const QList<int> &ACodes)
{
    FSrc.ClearChecked_();
    FSrc.AddCodeToCheckedObjects(ACodes);
    Changed();
}

void TZOLAP_FieldChoice::Changed()
{
    FSrc.FullUpdate();
    FSrc.SendCheckedChangeNotificationMessage();
}

void TZOLAP_FieldChoice::SrcChanged()
{
    // While DstChanged pushes the destination back, the source's own notification must not rebuild
    // the destination.
    if (FSyncing)
        return;
    FDst.BeginUpdate();
    FDst.Clear();
    for (const TZVocNode *node = FSrc.FirstNode(); node; node = FSrc.NextNode(node))
        if (FSrc.CheckedOfNode(node))
            FDst.AppendChecked(FDst.AddItem(nullptr, node->Data()->CD, node->Data()->Text, QByteArray(), true));
    FDst.EndUpdate();
    Prepare_OLAP_ChosenTree(FDst);
    FDst.FullUpdate();
    const QList<int> chosen = CheckedCodes(FSrc);
    const bool keepsTemplate = !chosen.isEmpty()
                               && std::all_of(FZTmp_CheckedObjects.cbegin(), FZTmp_CheckedObjects.cend(),
                                              [&](int code) { return chosen.contains(code); });
    if (FZTmp_CD != 0 && !keepsTemplate)
        SetZTmp_CD(0);
}

void TZOLAP_FieldChoice::DstChanged()
{
    FSyncing = true;
    FSrc.ClearChecked_();
    FSrc.AddCodeToCheckedObjects(CheckedCodes(FDst));
    FSyncing = false;
    // Called after FSyncing is cleared, so the final notification rebuilds the destination once.
    Changed();
}
