/*
 * Opens the AB report form for a menu item. Sources gathers the vocabulary forms, the named
 * vocabulary trees and the four session lists that the query editor draws on. ZShowRep_AB first
 * fills the territory tree with the districts under a whole-region root. It then builds the form
 * inside the fgAB form-group scope, loads its combo boxes and report info, and hands it to the
 * caller's show function.
 */
#include "programs/client/ZABGroup.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZEditModes.h"
#include "patient_card/RefUser.h"
#include "patient_card/Voc.h"
#include "patient_card/VocSupp.h"
#include "programs/client/ZClient.h"
#include "queries_reports/ID_QT.h"
#include "queries_reports/ZAB.h"
#include "queries_reports/ZRepInfo.h"
#include "session/TZSession.h"
#include "session/ZFormGroups.h"
#include "session/ZMenuItems.h"
#include "session/ZSVocs.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QAction>

namespace {

TZID_QT_ListSources Sources(TZClient &C, TfrmID_QT &AEditor)
{
    TZID_QT_ListSources s;
    s.FormVoc = C.frmVoc.get();
    s.FormVocSupp = C.frmVocSupp.get();
    // The editor is a local in ZShowRep_AB, so these sources are valid only until that call
    // returns.
    s.FormID_QT = &AEditor;
    s.ZVocTerr = &C.VocTree("ZVocTerr");
    s.ZVocF7 = &C.VocTree("ZVocF7");
    s.ZVocF7_2012 = &C.VocTree("ZVocF7_2012");
    s.ZVocF7_2016 = &C.VocTree("ZVocF7_2016");
    s.ZVocC00_C97 = &C.VocTree("ZVocC00_C97");
    s.ZVocD00_D09 = &C.VocTree("ZVocD00_D09");
    s.ZVocSTVoc = &C.VocTree("ZVocSTVoc");
    s.SVoc_Age = C.Session.SVoc("18/2");
    s.SVoc_Sex = C.Session.SVoc("11/3");
    s.SVoc_AreaTp = C.Session.SVoc("18/3");
    s.SVoc_Stage = C.Session.SVoc("18/4");
    // False when the session has no user info.
    s.IsUserArea = C.Session.UserInfo && C.Session.UserInfo->IsUserArea();
    return s;
}

} // namespace

void ZLoad_AB_ComboBoxs(const TZSession &ASession, TfrmAB &AForm)
{
    // A list the session does not hold leaves its combo box unloaded.
    for (const auto &[id, combo] : {std::pair{"18/1", AForm.ZComboBox_RowTp}, {"18/6", AForm.ZComboBox_VocLoc}})
        if (const TZSVoc *svoc = ASession.SVoc(id))
            svoc->LoadItemsToComboBoxs({combo});
}

void ZShowRep_AB(TZClient &C, TZMenuItem AItem, QWidget *AMainForm, const std::function<void(TfrmAB &)> &AShowModal)
{
    const qint32 repTp = ZMenuItemInfo(AItem).ABType;
    // When the main form has an action named after the menu item, its text goes into the report
    // info; otherwise an empty string is used.
    const QAction *item = AMainForm ? AMainForm->findChild<QAction *>(ZMenuItemName(AItem)) : nullptr;
    TfrmID_QT editor;
    const TZID_QT_ListSources sources = Sources(C, editor);
    TZCheckedVocTree &terr = *sources.ZVocTerr;
    if (const TZRefUser *areas = C.RefUserRegistry.RefUser(TZRefUserID::Districts))
        areas->LoadToZVocAndAddRoot(terr, tvNone, {}, QStringLiteral("весь регион"), QString());
    // The scope stays open until the modal show returns.
    const TZFormGroupScope scope(C.Session, fgAB);
    TfrmAB form(C.Session.AppServer, sources);
    // The region code is 0 without system info.
    form.ZRegionCD = C.Session.SysInfo ? C.Session.SysInfo->RegionCD() : 0;
    ZLoad_AB_ComboBoxs(C.Session, form);
    TZRepInfo_AB info(ZGetRegionName(C.Session), repTp, item ? item->text() : QString());
    form.Load(mdCHOICE, &info, 0, &C.VocTree("ZVocMainAB"));
    // The form and the editor are locals, so the show has to finish before this function returns.
    AShowModal(form);
}
