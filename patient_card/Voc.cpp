/*
 * Hosts the vocabularies listed in HostedVocs on a TfrmVocHost and adds Ctrl+Ins on the
 * settlements vocabulary. The key handler checks the key and the choice mode. EditSettlements then
 * remembers the selected and checked codes, opens the settlements reference through
 * TZRefUsers::KeyDown, and restores them.
 */
#include "patient_card/Voc.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZEditModes.h"
#include "patient_card/TZRefUsers.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"
#include <QCheckBox>
#include <QKeyEvent>

namespace {

const QList<TZHostedVocInfo> &HostedVocs()
{
    // Built once and shared by every window; entries with fewer fields take the remaining defaults
    // of TZHostedVocInfo.
    static const QList<TZHostedVocInfo> hosted = {
        {"ZVocProf", "СПРАВОЧНИК ПРОФЕССИОНАЛЬНЫХ ГРУПП", 2},
        {"ZVocOper", "СПРАВОЧНИК ХИРУРГИЧЕСКИХ ВМЕШАТЕЛЬСТВ", 0, gaNone, 0, true},
        {"ZVocArea", "СПРАВОЧНИК РАЙОНОВ"},
        {"ZVocRegion", "СПРАВОЧНИК АДМИНИСТРАТИВНЫХ ТЕРРИТОРИЙ РОССИИ", 0, gaNone, 0, false, false},
        {"ZVocSVoc", "СПРАВОЧНИКИ ФОРМ"},
        {"ZVocPrep", "СПРАВОЧНИК ПРЕПАРАТОВ", 0, gaFromEndAfterTab, 16384},
        {"ZVocMorph", "СПРАВОЧНИК МОРФОЛОГИЧЕСКИХ НОВООБРАЗОВАНИЙ"},
        {"ZVocComp", "СПРАВОЧНИК ОСЛОЖНЕНИЙ"},
        {"ZVocEthnic", "СПРАВОЧНИК ЭТНИЧЕСКИХ  ГРУПП", 2},
        {"ZVocSubArea", "СПРАВОЧНИК НАСЕЛЕННЫХ ПУНКТОВ"},
        {"ZVocSTVoc", "СПРАВОЧНИК", 0, gaFromEndAfterTab, 32768},
        {"ZVocF7", "ШАБЛОН ФОРМЫ №7"},
        {"ZVocUsers", "ПОЛЬЗОВАТЕЛИ"},
        {"ZVocF7_2012", "ШАБЛОН ФОРМЫ №7, УТВЕРЖДЕННОЙ  2011 ГОДУ"},
        {"ZVocF7_2016", "ШАБЛОН ФОРМЫ №7, УТВЕРЖДЕННОЙ  2011 ГОДУ"},
        {"ZVocC00_C97", "СПРАВОЧНИК, ВКЛЮЧАЮЩИЙ ЛОКАЛИЗАЦИИ C00-C97"},
        {"ZVocD00_D09", "СПРАВОЧНИК, ВКЛЮЧАЮЩИЙ ЛОКАЛИЗАЦИИ D00-D09"},
        {"ZVocObsOrg", "НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ", 0, gaNone, 0, false, true, true},
        {"ZVocObsDoc", "ЛЕЧАЩИЕ ВРАЧИ", 0, gaNone, 0, false, true, true},
    };
    return hosted;
}

bool IsSettlementsChoiceMode(TZVocMode mode)
{
    return mode == vmChoice || mode == vmFullChoice || mode == vmRadioChoice;
}
} // namespace

TfrmVoc::TfrmVoc(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent)
    : TfrmVocHost(parent, 724, HostedVocs()), FSession(ASession), FRefUsers(ARefUsers)
{
    setObjectName(QStringLiteral("frmVoc"));
}

TZVocabulary *TfrmVoc::ZVocSubArea() const
{
    return ZHostedVoc(QStringLiteral("ZVocSubArea"));
}

QString TfrmVoc::ZStatusSuffix(const TZTreeVoc &voc) const
{
    // Only the settlements vocabulary advertises Ctrl+Ins in its status line.
    return &voc == ZVocSubArea() ? QStringLiteral("  Ctrl+Ins - редактирование") : QString();
}

void TfrmVoc::ZAfterUncheckChecked()
{
    CheckBox_NotValue()->setChecked(false);
}

bool TfrmVoc::ZVocSickKeyDown(TZTreeVoc &voc, QKeyEvent *event)
{
    // Meta is masked here, unlike in TZRefUsers::KeyDown, so Ctrl+Meta+Ins is not handled.
    const Qt::KeyboardModifiers shift =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() != Qt::Key_Insert || shift != Qt::ControlModifier)
        return false;
    // Outside the three choice modes, or on another vocabulary, the key is left to the host.
    if (&voc != ZVocSubArea() || !IsSettlementsChoiceMode(voc.Voc().ZVocMode()))
        return false;
    EditSettlements(voc);
    return true;
}

void TfrmVoc::EditSettlements(TZTreeVoc &view)
{
    auto &voc = static_cast<TZCheckedVocTree &>(view.Voc());
    const quint16 selectedCD = TZVocTree::GetCdOfNode(voc.Selected());
    // Every checked item is remembered: a reload would drop a multiple choice.
    QList<qint32> checkedCDs;
    // Radio choice has one checked node, so exactly one code is remembered.
    if (voc.ZVocMode() == vmRadioChoice)
        checkedCDs.append(TZVocTree::GetCdOfNode(voc.Checked()));
    else
        for (const TZVocNode *node : voc.CheckedObjects())
            checkedCDs.append(TZVocTree::GetCdOfNode(node));
    TZRefUser *settlements = FRefUsers.RefUser(TZRefUserID::Settlements);
    if (settlements) {
        // Kind 2 edits the reference, kind 1 only shows it.
        const TZUserInfo *user = FSession.UserInfo;
        // Without user info, or with any mode but mdEDIT, the reference only opens for viewing.
        const qint32 kind = user && user->GetModeRU() == mdEDIT ? 2 : 1;
        // The key and modifiers are passed so that KeyDown's own Ctrl+Ins filter lets the call
        // through.
        FRefUsers.KeyDown(FSession, *settlements, kind, &view, this, Qt::Key_Insert, Qt::ControlModifier);
    }
    if (voc.ZVocMode() == vmRadioChoice) {
        // A remembered code of 0 is not checked again.
        if (checkedCDs.first() != 0)
            voc.SetChecked(checkedCDs.first());
    } else {
        voc.AddCodeToCheckedObjects(checkedCDs);
    }
    // The selection was kept as quint16 and is widened back for SetSelected.
    voc.SetSelected(qint32(selectedCD));
    view.FullRefresh();
}
