#pragma once
// The functions behind the main form's menu. The main form knows its menu,
// the user's rights and the loaded-group set; the windows of each function
// belong to folders above this one, so the program gives the main form an
// object that builds, shows and releases them.
#include "platform/core/TZResult.h"
#include <QString>
#include <QtGlobal>

class QWidget;
class TZSession;
enum class TZMenuItem : int;

// Bits of the session's loaded form groups.
enum TZFormGroupBit : qint32 {
    fgPatients = 0,
    fgRep = 1,
    fgAB = 7,
    fgPrep = 8,
    fgOW = 9,
    fgOLAP = 10,
};

class IZFormGroups
{
public:
    virtual ~IZFormGroups() = default;

    // Whether this build has the function of the menu item.
    virtual bool ZHasCommand(TZMenuItem AItem) const = 0;
    // The function of a menu item, after the main form loaded or released
    // the card group as its menu says.
    virtual void ZRunCommand(TZMenuItem AItem, QWidget *AMainForm) = 0;

    // The card group (bit 0): built only when its bit is clear, released
    // only when it is set; the release saves the user's recent patients and
    // is refused, for the main form to show, when the server did not keep them.
    virtual void Load_Patients() = 0;
    virtual TZResult UnLoad_Patients() = 0;

    // The name of a district registry for the caption; the server's
    // address for the status bar.
    virtual QString ZLocDBText(qint32 ALocDBCD) const = 0;
    virtual QString ZServerText() const = 0;
};

// The session's loaded-group set.
bool ZIsFormGroupLoaded(const TZSession &ASession, qint32 AGroup);
void ZSetFormGroupLoaded(TZSession &ASession, qint32 AGroup, bool ALoaded);

// Marks a group loaded for its scope and clears the bit when it ends, also
// when the function raises.
class TZFormGroupScope
{
public:
    TZFormGroupScope(TZSession &ASession, qint32 AGroup);
    ~TZFormGroupScope();
    TZFormGroupScope(const TZFormGroupScope &) = delete;
    TZFormGroupScope &operator=(const TZFormGroupScope &) = delete;

private:
    TZSession &FSession;
    qint32 FGroup;
};
