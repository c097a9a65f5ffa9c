/*
 * Finds and fetches the stored layout of a cross-table template. ZFetchStoredLayout locates the
 * template row made for the loaded field-list template. It then hands that row's code and stored
 * field choice to ZFetchLayout, which asks the server only when the choice fits the current one.
 * The templates stay open through the whole fetch and close on every way out.
 */
#include "olap/ZOLAP_Layouts.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "session/IVmServer6JDDisp.h"

namespace {

// The Tp value that marks a cross-table row among the templates.
constexpr qint32 CrossTableTp = 4;

// Closes the templates when the fetch ends, also by an exception.
struct TTemplatesOpen
{
    explicit TTemplatesOpen(TZRefUserExtWithData *ATemplates) : Templates(ATemplates) { Templates->Open(false); }
    ~TTemplatesOpen() { Templates->Close(); }
    TZRefUserExtWithData *Templates;
};

} // namespace

TZRefUserExtWithData *ZCrossTableTemplates(const TZRefUsers &ARefUsers)
{
    // dynamic_cast gives null when the reference is not a TZRefUserExtWithData.
    return dynamic_cast<TZRefUserExtWithData *>(ARefUsers.RefUser(TZRefUserID::CrossTableTemplates));
}

TZValueResult<TZStoredLayout> ZFetchLayout(const TZOLAP_LayoutStore &AStore, qint32 ACD, const QByteArray &ADataVL)
{
    // A missing Compatible test counts as not fitting, so no server call is made.
    if (!AStore.Templates || !AStore.Compatible || !AStore.Compatible(ADataVL))
        return TZStoredLayout();
    const TZValueResult<QByteArray> layout = AStore.Templates->Load_SuppDataVL(ACD);
    // A load without a value is returned as it stands, so its refusal reaches the caller.
    if (!layout.HasValue())
        return layout;
    return TZStoredLayout(layout.Value());
}

TZValueResult<TZStoredLayout> ZFetchStoredLayout(const TZOLAP_LayoutStore &AStore)
{
    const qint32 tmpCD = AStore.TmpCD ? AStore.TmpCD() : 0;
    if (!AStore.Templates || tmpCD == 0)
        return TZStoredLayout();
    // Declared before the lookup, so the templates close only after ZFetchLayout has also run.
    const TTemplatesOpen open(AStore.Templates);
    TClientDataSet *cds = AStore.Templates->ZCDS();
    // Locate finds the first row with this Tp and with SuppInfo equal to the template's code.
    if (!cds->Locate(QStringLiteral("Tp;SuppInfo"), QVariantList{CrossTableTp, tmpCD}))
        return TZStoredLayout();
    return ZFetchLayout(AStore, cds->FieldByName(QStringLiteral("CD"))->AsInteger(),
                        cds->FieldByName(QStringLiteral("DataVL"))->AsBytes());
}
