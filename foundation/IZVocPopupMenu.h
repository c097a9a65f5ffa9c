#pragma once
// What a vocabulary view asks of the shared popup menu that acts on it: the
// views know only these interfaces, the menus (TZPopupMenuForVoc) know the
// views.
class QPoint;
class TZLVocView;
class TZTreeVoc;

class IZTreeVocPopupMenu
{
public:
    // Makes voc the popup component and pops up at a global position.
    virtual void Popup(TZTreeVoc *voc, const QPoint &position) = 0;

protected:
    ~IZTreeVocPopupMenu() = default;
};

class IZLVocPopupMenu
{
public:
    // Pops up for voc at a global position unless the list is in lvmView.
    virtual bool Popup(TZLVocView *voc, const QPoint &position) = 0;

protected:
    ~IZLVocPopupMenu() = default;
};

// The shared list menu, created on first use (defined with the menus).
IZLVocPopupMenu *ZLVocPopupMenu();
