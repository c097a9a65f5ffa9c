/*
 * Keeps a population row's 101 age slots in line with its age layout, and runs the server's steps
 * on a year's population. The slot functions fold single years into five-year groups, move the
 * open last group, and tell beforehand whether a layout change would empty slots that hold people.
 * T_dmPop owns the year list, the year's rows and the two group views, binds them to their
 * providers, and calls the server to add, delete, select and save. ZPopReadSlots and
 * ZPopWriteSlots move the slots between the current row's fields G_0 to G_100 and a TZPopSlots.
 */
#include "olap/_DM_POP_FB.h"
#include "codec/TZRc6RApi.h"
#include "foundation/ZEncryptComp.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZCommProc.h"

void ZPopFoldToGroups(TZPopSlots &ages, int lastGroup)
{
    // With last group 17, group 3 gets ages 15 to 19 in slot 15, and the second loop adds every
    // slot from 86 to 100 into slot 85.
    for (int g = 0; g < lastGroup; ++g)
        for (int a = 5 * g + 1; a <= 5 * g + 4; ++a) {
            ages[5 * g] += ages[a];
            ages[a] = 0;
        }
    for (int a = 5 * lastGroup + 1; a < ZPopSlotCount; ++a) {
        ages[5 * lastGroup] += ages[a];
        ages[a] = 0;
    }
}

void ZPopMoveLastGroup(TZPopSlots &ages, int lastGroup, int newLastGroup)
{
    if (newLastGroup < lastGroup) {
        // Lowering from 18 to 17 adds slots 86 to 90 into slot 85, and slot 90 is the old open
        // group, so it moves too. The same loop serves both layouts, because a grouped row holds 0
        // in the slots between group starts.
        for (int a = 5 * newLastGroup + 1; a <= 5 * lastGroup; ++a) {
            ages[5 * newLastGroup] += ages[a];
            ages[a] = 0;
        }
    } else if (newLastGroup > lastGroup) {
        ages[5 * lastGroup] = 0;
    }
}

bool ZPopLayoutChangeLoses(const TZPopSlots &ages, const TZLayout &layout, bool newIsFullInfo, int newLastGroup)
{
    // Going from five-year groups to single years empties every slot, so any population at all is
    // lost. Otherwise only raising the last group loses anything, and only when the old open slot
    // holds people.
    if (newIsFullInfo && !layout.ZIsFullInfo())
        return ZPopSum(ages) != 0;
    return newLastGroup > layout.ZLastGroup() && ages[5 * layout.ZLastGroup()] != 0;
}

qint64 ZPopSum(const TZPopSlots &ages)
{
    // The sum is a qint64, so 101 qint32 slots cannot overflow it.
    qint64 sum = 0;
    for (qint32 v : ages)
        sum += v;
    return sum;
}

T_dmPop::T_dmPop(QObject *parent)
    : QObject(parent),
      CDS_PopInfo(new TZClientDataSet(this)),
      CDS_PopData(new TZClientDataSet(this)),
      CDS_PopTmp_Region(new TZClientDataSet(this)),
      CDS_PopTmp_Area(new TZClientDataSet(this))
{
    DeclareGroupView(CDS_PopTmp_Region);
    DeclareGroupView(CDS_PopTmp_Area);
}

T_dmPop::~T_dmPop() = default;

// The grid of a view shows, in field order, the group under the layout,
// its five single years and its total; the fixed name and the index are
// the editor's own. The data fields keep their order for InsertRecord.
void T_dmPop::DeclareGroupView(TZClientDataSet *view)
{
    view->AddField(QStringLiteral("Z_GName"), ftString, 8, fkCalculated)->SetDisplayLabel(QStringLiteral("Группа"));
    for (int i = 0; i < 5; ++i)
        view->AddField(QStringLiteral("G%1").arg(i), ftInteger)->SetDisplayLabel(QStringLiteral("+%1").arg(i));
    view->AddField(QStringLiteral("GInall"), ftInteger)->SetDisplayLabel(QStringLiteral("Всего"));
    view->AddField(QStringLiteral("GName"), ftString, 6)->SetVisible(false);
    view->AddField(QStringLiteral("CD"), ftSmallint)->SetVisible(false);
}

void T_dmPop::ZBindProviders(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsEncryption)
{
    // Both group views share one provider name. Each dataset is given the server, its provider and
    // the session's cipher settings.
    const struct
    {
        TZClientDataSet *DataSet;
        const char *Provider;
    } bindings[] = {
        {CDS_PopInfo, "Provider_PopInfo"},
        {CDS_PopData, "Provider_PopData"},
        {CDS_PopTmp_Region, "Provider_PopDataTmp"},
        {CDS_PopTmp_Area, "Provider_PopDataTmp"},
    };
    for (const auto &b : bindings) {
        b.DataSet->SetRemoteServer(AServer);
        b.DataSet->SetProviderName(QLatin1String(b.Provider));
        b.DataSet->Load_ZEncrypt(ACipher, AIsEncryption);
    }
}

TZResult T_dmPop::PopYearAdd(qint32 AYear) const
{
    QVariantList args{AYear};
    return IVmServer6JDDisp(CDS_PopInfo->RemoteServer())
        .Run(ZDisp::PopYear_Add, args, QStringLiteral("Год не добавлен!"));
}

TZResult T_dmPop::PopYearDelete(qint32 AYear) const
{
    QVariantList args{AYear};
    return IVmServer6JDDisp(CDS_PopInfo->RemoteServer())
        .Run(ZDisp::PopYear_Delete, args, QStringLiteral("Год не удален!"));
}

void T_dmPop::PopYearSelect(qint32 AYear) const
{
    QVariantList args{AYear};
    IVmServer6JDDisp(CDS_PopData->RemoteServer()).Invoke(ZDisp::PopYear_Select, args);
}

TZResult T_dmPop::PopDataSave() const
{
    QVariantList args{ZGetEncryptedDelta_CDS(CDS_PopInfo), ZGetEncryptedDelta_CDS(CDS_PopData)};
    const TZResult result =
        IVmServer6JDDisp(CDS_PopData->RemoteServer())
            .Run(ZDisp::PopData_Save, args, QStringLiteral("Данные о численности населения не сохранены!"));
    // Success is returned as it came. A refusal keeps only its first note's text, as information,
    // and neither dataset's changes are dropped here.
    if (result)
        return result;
    return TZResult::Refused(result.Notes.first().Text, TZNote::nkInfo);
}

TZPopSlots ZPopReadSlots(const TZClientDataSet *popData)
{
    TZPopSlots ages{};
    // Fields G_0 to G_100 fill slots 0 to 100 in order.
    for (int a = 0; a < ZPopSlotCount; ++a)
        ages[a] = popData->FieldByName(QStringLiteral("G_%1").arg(a))->AsInteger();
    return ages;
}

void ZPopWriteSlots(TZClientDataSet *popData, const TZPopSlots &ages)
{
    // The row is put into edit and posted, so the new slots stay in the dataset until PopDataSave
    // sends its delta.
    popData->Edit();
    for (int a = 0; a < ZPopSlotCount; ++a)
        popData->FieldByName(QStringLiteral("G_%1").arg(a))->SetAsInteger(ages[a]);
    popData->Post();
}
