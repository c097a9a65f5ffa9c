#pragma once
// The form that shows a vocabulary for choosing, viewing or editing (its
// owner form), or the find form of a vocabulary. A vocabulary activates its
// host through this interface and answers with the host's modal result.
#include "foundation/TZVocItemData.h"
#include "platform/core/Controls.h"

class TZVocTree;

class IZVocHost
{
public:
    virtual ~IZVocHost() = default;

    // Loads itself for the vocabulary in the given mode, shows itself
    // modally and returns its modal result.
    virtual TModalResult ZActivate(TZVocTree &voc, TZVocMode mode) = 0;
    // The same with an activation word (TZID_QT_SuppInfo): flag bits in the
    // low byte, the mode in the high 16 bits.
    virtual TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) = 0;
    // After ZActivateExt: the activation word it was given, with bit 0
    // (ticked) and bit 1 (no value) as the user left them.
    virtual quint32 ZGetSuppInfo(quint32 suppInfo) { return suppInfo; }
    // The checked items of the vocabulary changed.
    virtual void ZCheckedChanged(TZVocTree &) {}
};
