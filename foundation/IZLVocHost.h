#pragma once
// A form that a list vocabulary activates: its owner form, its item editor
// or its find form. The form loads itself for the list in the given mode,
// shows itself modally and returns its modal result.
#include "foundation/TZLVocItemData.h"
#include "platform/core/Controls.h"

class TZLVoc;

class IZLVocHost
{
public:
    virtual ~IZLVocHost() = default;
    virtual TModalResult ZActivate(TZLVoc &voc, TZLVocMode mode) = 0;
};
