#pragma once
// The field and rate choice of an analytic table or of a query list with
// field choice, free of widgets: the field tree and the flat list of the
// chosen fields kept in step, the rate type that ticks the fields it needs
// and refuses those it cannot use, the defaults, the stored field-set
// template and the choice of the last OK that stored layouts must fit.
#include "olap/ZOLAP_Const.h"
#include "platform/core/TZResult.h"
#include <QList>
#include <QString>
#include <functional>

class TZCheckedVocTree;
class TZSession;
class TZVocNode;

// What the session allows the choice: the patients' identification
// fields, and the population rates (a database new enough, a user not
// bound to districts).
struct TZOLAP_ChoiceRights
{
    bool PatientsId = false;
    bool PopRates = false;
};

// The rights of the session's user.
TZOLAP_ChoiceRights ZOLAP_SessionChoiceRights(const TZSession &ASession);

class TZOLAP_FieldChoice
{
public:
    // Builds the field tree into ASrc for the query type; ADst becomes the
    // chosen list. Both trees outlive the choice.
    TZOLAP_FieldChoice(TZCheckedVocTree &ASrc, TZCheckedVocTree &ADst, quint8 AQT_Type,
                       const TZOLAP_ChoiceRights &ARights);
    ~TZOLAP_FieldChoice();
    TZOLAP_FieldChoice(const TZOLAP_FieldChoice &) = delete;
    TZOLAP_FieldChoice &operator=(const TZOLAP_FieldChoice &) = delete;

    // Opens a use for a query type: remembers the ticks and the rate type
    // for Cancel; type 8 counts patients.
    void Load(quint8 AQT_Type);
    quint8 QT_Type() const { return FZQT_Type; }

    TZOLAP_RateTp ZRateTp() const { return FZRateTp; }
    bool IsRateAvailable(TZOLAP_RateTp ARateTp) const;
    // Sets the rate type, ticks the fields it needs and unticks those it
    // cannot use; false (nothing changed) for a rate that is not available.
    bool SetZRateTp(TZOLAP_RateTp ARateTp);
    // No caller in this program; kept as part of the unit's named interface.
    QString GetRateChoiceAsString() const;

    // Ticks a field as the user does; false when the rate type refuses it
    // (the refusal goes to OnRefused) or it is no field.
    bool Choose(qint32 ACD);
    bool IsChoice() const;
    // The ticked codes, ascending; and as a field-code set.
    QList<int> Chosen() const;
    TZOLAP_FS_SET ChosenSet() const;
    // The captions of the ticked fields in tree order.
    QStringList ChosenCaptions() const;

    // The buttons: "Ok", "Отмена", "Очистить", "По умолчанию".
    void Ok();
    void Cancel();
    void Clear();
    void Load_Default();

    // The field-set template of the current choice, and a stored one
    // brought back (codes without a field are skipped).
    QByteArray Get_Selection_As_String() const;
    void Load_FS(const QByteArray &AZDataVL, const QString &ACheckedObjectName, qint32 ASuppInfo);
    // The template fits the rate type and the fields of the last OK.
    bool ZCheck_Compatable_SelInfo(const QByteArray &ADataVL) const;
    qint32 ZTmp_CD() const { return FZTmp_CD; }
    const QString &ZTmp_CheckedObjectName() const { return FZTmp_CheckedObjectName; }
    void SetZTmp_CD(qint32 ACD);

    // The refusal text for ticking a node under the current rate type;
    // empty when the tick is allowed.
    QString RefusalOf(const TZVocNode *ANode) const;
    // Told why a tick of the user was refused; the window shows it.
    std::function<void(const TZResult &)> OnRefused;

private:
    void TickCodes(const QList<int> &ACodes);
    void Changed();
    // The chosen list follows the tree; the tree follows the chosen list.
    void SrcChanged();
    void DstChanged();

    TZCheckedVocTree &FSrc;
    TZCheckedVocTree &FDst;
    TZOLAP_ChoiceRights FRights;
    TZOLAP_RateTp FZRateTp = rtNone;
    TZOLAP_RateTp FOld_ZRateTp = rtNone;
    QList<int> FOldChecked;
    QList<int> FSelAsZDataArray;
    quint8 FZQT_Type = 0;
    qint32 FZTmp_CD = 0;
    QString FZTmp_CheckedObjectName;
    QList<int> FZTmp_CheckedObjects;
    bool FSyncing = false;
};
