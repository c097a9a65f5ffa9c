/*
 * Shows and chooses a 16-bit item set of a small vocabulary, which is looked up in the session at
 * each call.
 */
#include "patient_card/ZSVocSetField.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZSVoc.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"
#include <QLabel>

void TZSVocSetField::Set(quint16 AValue)
{
    Value = AValue;
    const TZTypeVisibleId visible = UserIds ? UserIds->GetTypeVisibleId() : tvNone;
    const TZSVoc *svoc = Session ? Session->SVoc(SVocId) : nullptr;
    // With no session or no vocabulary the label is cleared, but the value is stored anyway.
    if (Label)
        Label->setText(svoc ? svoc->GetTextOfWValue(AValue, visible, true, false) : QString());
}

bool TZSVocSetField::Choose(TZCheckedVocTree *AList)
{
    const TZSVoc *svoc = Session ? Session->SVoc(SVocId) : nullptr;
    if (!svoc || !AList)
        return false;
    // The callback passes the set chosen in the list to Set, which updates both the value and the
    // label.
    const TModalResult result = AList->DoActivateZSVocAsZSTVocForChoice(
        *svoc, vmChoiceAndRadioItem, Value, [this](qint32 ASet) { Set(quint16(ASet)); }, false, svkWordSet, false);
    return result == mrOk;
}
