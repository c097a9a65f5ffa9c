#pragma once
// A field whose value is a set of items of a small vocabulary kept as a
// 16-bit word (bit n = the item with code n): the button that opens the
// choice and the label with the chosen items' texts. The items are chosen
// several at a time in the shared flat list of small-vocabulary items.
#include "foundation/TZVocItemData.h"
#include <QtGlobal>

class QLabel;
class QPushButton;
class TZCheckedVocTree;
class TZSession;
class TZUserInfo;

struct TZSVocSetField
{
    QPushButton *Button = nullptr;
    QLabel *Label = nullptr;
    // The small vocabulary's identifier ("02/13"), looked up in the session
    // when used, so that the vocabularies may be loaded after the field is
    // made.
    const TZSession *Session = nullptr;
    const char *SVocId = nullptr;
    // The user whose option says how the label shows the items'
    // identifiers; none shows none.
    const TZUserInfo *UserIds = nullptr;
    quint16 Value = 0;

    void Set(quint16 AValue);
    // The list with the set's items checked; on OK the checked items become
    // the value. True when the user confirmed.
    bool Choose(TZCheckedVocTree *AList);
};
