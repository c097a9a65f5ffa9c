#pragma once
// What the card's editors need beyond the server's vocabularies: the
// dictionary of the result kinds of a pathomorphology examination, the
// built-in item lists (examination, results, the additional TNM categories,
// resection margins, response to treatment, lines of drug therapy) as small
// vocabularies, and the display text of a stored result value.
#include <QList>
#include <QString>
#include <QtGlobal>

class TZSVoc;
struct TZVocItemDataAsRec;

// How a result's value is given.
enum TZResKindTp : qint32 {
    rktNone = 0,
    rktList = 1,    // a yes/no mutation list
    rktPercent = 2, // a whole percentage
    rktScore = 3,   // points 0 to 9
    rktScale = 4,   // the plus scale
    rktScale_RCB = 5,
    rktScale_LAV = 6,
    rktScale_MP = 7,
};

// The group of a result kind.
enum TZResKindPart : qint32 { rkpNone = 0, rkpIGX = 1, rkpMut = 2, rkpRec = 3, rkpRep = 4 };

// Which scale control a result shows.
enum TZScaleTp : qint32 { scltNone = 0, scltPlus = 1, scltRCB = 2, scltLAV = 3, scltMP = 4 };

struct TZRecResKind
{
    quint16 CD = 0;
    TZResKindPart Part = rkpNone;
    QString Name;
    QString Id;
    TZResKindTp Tp = rktNone;

    static TZRecResKind Create(quint16 ACD, TZResKindPart APart, const QString &AName, const QString &AId,
                               TZResKindTp ATp);
    qint32 TpAsInt() const { return Tp; }
    // No caller in this program; kept as part of the unit's named interface.
    qint32 PartAsInt() const { return Part; }
};

// The result kinds by key, in key order.
class TZDict_ResKind
{
public:
    TZDict_ResKind();
    // Adds the kind under its key with the key as two-digit identifier.
    void ZAdd(quint16 ACD, TZResKindPart APart, const QString &AName, TZResKindTp ATp);
    // Null for an unknown key.
    const TZRecResKind *Find(qint32 ACD) const;
    const QList<TZRecResKind> &Items() const { return FItems; }

private:
    QList<TZRecResKind> FItems;
};

// The one dictionary of the program.
const TZDict_ResKind &ZDict_ResKind();

// The built-in lists, numbered as the query items refer to them.
enum TZSuppList : int {
    slTestTp = 1,
    slTestMat,
    slTestObj,
    slTestRes,
    slRECIST,
    slResKind,
    slMut,
    slScore,
    slScale,
    slScaleRCB,
    slScaleLAV,
    slScaleMP,
    slResSign,
    slResGenTp,
    slTNM_G,
    slTNM_L,
    slTNM_V,
    slTNM_Pn,
    slTNM_R,
    slChemLine,
    slHormLine,
    slCount = slHormLine
};

// The items of a list in their order; the code is the item's out code.
QList<TZVocItemDataAsRec> ZSuppListRecords(TZSuppList AList);
// The list as a small vocabulary, made once and kept for the program's life.
const TZSVoc *ZSuppSVoc(TZSuppList AList);
// The list of a value type (mutation, score and the four scales); null for
// the others.
const TZSVoc *ZSuppSVocOfTp(qint32 ATp);

// The display text of a result value of a value type: the item's text for a
// list type (a score with "б" after it), the number and "%" for a
// percentage, empty for -1, an unknown code or another type.
QString ZResBasicText(qint32 ATp, qint32 AValue);
