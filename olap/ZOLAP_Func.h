#pragma once
// What the field catalogue is made of: SQL forms over stored day numbers, and
// the caption rules that turn the coded values of an analytic table into
// texts, each rule with its usual caption width.
#include "olap/ZOLAP.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class TZSVoc;
class TZVocTree;

// ---- SQL forms (c: a column of day numbers; -32767 or NULL is no date)

// The year, month, quarter or first year of the five-year period; -1 for no date.
QString ZGetSQL_SDate_Year(const QString &column);
QString ZGetSQL_SDate_Month(const QString &column);
QString ZGetSQL_SDate_Quarter(const QString &column);
QString ZGetSQL_SDate_Year5(const QString &column);
// Part k of the date: 0 the day number itself, 1 year, 2 quarter, 3 month;
// empty for any other k.
QString ZGetSQL_SDate_Part(const QString &column, int part);
// Part k of a date of a left-joined table: -32768 when the join found no
// row, -32767 when the row has no date.
QString ZGetSQL_SDate_PartExt(const QString &column, int part);
// The column, or the default text when it is NULL.
QString ZGetSQL_IsNull(const QString &column, const QString &defaultText);

// ---- caption rules with fixed texts

void ZCalc_Sex(qint32 v, QString &caption);
void ZCalc_Date(qint32 v, QString &caption);
void ZCalc_Date0(qint32 v, QString &caption);
void ZCalc_Year(qint32 v, QString &caption);
void ZCalc_Quarter(qint32 v, QString &caption);
void ZCalc_Month(qint32 v, QString &caption);
void ZCalc_Period(qint32 v, QString &caption);
void ZCalc_Number(qint32 v, QString &caption);
void ZCalc_SpecTreatDays(qint32 v, QString &caption);
// Whether a caption function writes figures, a year or a number of years,
// days or weeks, with a note where there is none ("не введено", "Живой").
bool ZCalcWritesFigures(const TZFunc_CalcField &calc);
void ZCalc_TYear(qint32 v, QString &caption);
void ZCalc_TQuarter(qint32 v, QString &caption);
void ZCalc_TMonth(qint32 v, QString &caption);
void ZCalc_Main(qint32 v, QString &caption);
void ZCalc_Same(qint32 v, QString &caption);
void ZCalc_Alive(qint32 v, QString &caption);
void ZCalc_Status(qint32 v, QString &caption);
void ZCalc_Years(qint32 v, QString &caption);
void ZCalc_RegNo(qint32 v, QString &caption);

// Stage groups: the parent of a stage code and the caption of a stage's group.
qint32 ZGetParent_StageGroup(qint32 v);
void ZCalc_StageGroup(qint32 v, QString &caption);
// Groups of the methods of confirming a diagnosis.
qint32 ZGetParent_MethodGroup(qint32 v);
void ZCalc_MethodGroup(qint32 v, QString &caption);

// ---- caption rules over vocabularies (a missing vocabulary gives empty captions)

// The item of a small vocabulary (or a user reference) with "не введено"
// for -1 and "не проводилось" for -32767.
TZFunc_CalcField ZCalcOf_SmallVoc(TZSVoc *voc);
// The items of a small vocabulary whose bits are set in the 16-bit value.
TZFunc_CalcField ZCalcOf_Bits(TZSVoc *voc);
// The node of a tree vocabulary with its identifier in front.
TZFunc_CalcField ZCalcOf_TreeVoc(const TZVocTree *voc);
// The node's text alone.
TZFunc_CalcField ZCalcOf_TreeVocText(const TZVocTree *voc);
// The code of the parent node (0 for none), and its caption with the
// identifier in front.
TZFunc_GetParent ZGetParentOf_TreeVoc(const TZVocTree *voc);
TZFunc_CalcField ZCalcParentOf_TreeVoc(const TZVocTree *voc);
// The widest item text plus 10; 10 without a vocabulary.
qint32 ZWidthOf_SmallVoc(TZSVoc *voc);

// The registry's vocabularies that the caption rules read; the analytic
// data module holds them, and the start-up loader fills them once they are
// loaded.
struct TZOLAP_Vocs
{
    const TZVocTree *Region = nullptr;
    const TZVocTree *Sick = nullptr;
    const TZVocTree *Morph = nullptr;
    const TZVocTree *Prof = nullptr;
    const TZVocTree *Oper = nullptr;
    const TZVocTree *Area = nullptr;
    // The small vocabulary loaded from the master vocabulary by identifier
    // ("18/2", "01/19", ...); nullptr when there is none.
    std::function<TZSVoc *(const QByteArray &svocID)> SmallVoc;
    // The small vocabulary built from the ethnic-group tree.
    TZSVoc *Ethnic = nullptr;
    // User references: observing and treating institutions, districts.
    TZSVoc *ObsOrg = nullptr;
    TZSVoc *MedOrg = nullptr;
    TZSVoc *AreaRef = nullptr;

    // The codes of the registration types "при жизни, впервые" and "при
    // жизни, повторно", those the registry has: only a card of these holds
    // its diagnosis date to the death.
    QList<qint32> RegTpsInLife;

    TZSVoc *Small(const QByteArray &svocID) const { return SmallVoc ? SmallVoc(svocID) : nullptr; }
};
