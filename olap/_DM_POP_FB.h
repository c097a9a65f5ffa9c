#pragma once
// The population data module: the list of years, the rows of one year by
// territory and sex in 101 age slots, and the two in-memory five-year group
// views of the year editor. Also the age layout of a year's rows and the
// arithmetic that moves a row between layouts.
#include "platform/core/TZResult.h"
#include "session/ZLayout.h"
#include <QObject>
#include <QString>
#include <array>

class IAppServer;
class TZClientDataSet;
class TZRc6RApi;

constexpr int ZPopSlotCount = 101;
// Rows of a group view: groups 0..19 (0-4 .. 95-99) and 20 (100-).
constexpr int ZPopGroupRowCount = 21;

using TZPopSlots = std::array<qint32, ZPopSlotCount>;

// In the layouts (TZLayout) of a year's rows, single years: slot a holds
// age a below 5 * last group, and slot 5 * last group the ages from there
// on; five-year groups: slot 5g holds group g, slot 5 * last group the open
// last group, every other slot is 0.

// Folds single years into five-year groups with the last group L: every
// group's ages go into its first slot, everything from 5L on into slot 5L.
void ZPopFoldToGroups(TZPopSlots &ages, int lastGroup);
// Moves the last group from L to N. Lowering adds the ages 5N+1 .. 5L into
// slot 5N. Raising cannot split the old open group over the new groups: its
// slot 5L is emptied, so that it is not taken for the ages 5L .. 5L+4 only.
void ZPopMoveLastGroup(TZPopSlots &ages, int lastGroup, int newLastGroup);
// Whether a layout change would empty slots that hold population: going
// from five-year groups to single years empties every slot, raising the
// last group empties the old open group.
bool ZPopLayoutChangeLoses(const TZPopSlots &ages, const TZLayout &layout, bool newIsFullInfo, int newLastGroup);
qint64 ZPopSum(const TZPopSlots &ages);

class T_dmPop : public QObject
{
    Q_OBJECT
public:
    explicit T_dmPop(QObject *parent = nullptr);
    ~T_dmPop() override;

    // Binds the year list and the year's rows to their providers, their
    // packets deciphered by the session's cipher; the group views keep their
    // provider name only until the editor creates them.
    void ZBindProviders(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsEncryption);

    // The server's steps on a year's population; a refusal carries the
    // server's text, or the given one when it sent none.
    TZResult PopYearAdd(qint32 AYear) const;
    TZResult PopYearDelete(qint32 AYear) const;
    // Has the server pick the year whose rows CDS_PopData opens with.
    void PopYearSelect(qint32 AYear) const;
    // Sends the changes of the year list and of the year's rows. A refusal
    // is information for the user, and both keep their changes.
    TZResult PopDataSave() const;

    TZClientDataSet *CDS_PopInfo;
    TZClientDataSet *CDS_PopData;
    TZClientDataSet *CDS_PopTmp_Region;
    TZClientDataSet *CDS_PopTmp_Area;

private:
    void DeclareGroupView(TZClientDataSet *view);
};

// The age slots of the current row of CDS_PopData.
TZPopSlots ZPopReadSlots(const TZClientDataSet *popData);
// Writes the age slots into the current row (edits and posts it).
void ZPopWriteSlots(TZClientDataSet *popData, const TZPopSlots &ages);
