#pragma once
// The measures of analytic tables: the catalogue, each measure's formula
// text (kept with the slice and shown) and its native evaluation over a
// cube cell's detail rows.
#include "olap/VPK_Params_Ext.h"
#include <QRegularExpression>
#include <QString>

class TfcSlice;

// The two expressions that put a rate's year and age-group fields into the
// measure texts; created once, case-sensitive.
const QRegularExpression &ZRegExpr_DSYear();
const QRegularExpression &ZRegExpr_AgeGroup();

// World standard population weights of age groups 1 to 18 (sum 100000).
extern const int ZWorldStdWeights[18];

// The survival settings a survival measure is built with.
struct TZVPK_Settings
{
    TZVPK_Params Params;
    QString RateName = QStringLiteral("Выживаемость (метод Каплана-Мейера)");
};

// The formula text of the measure with the rate's field names put in; empty
// for an id outside the catalogue.
QString ZMeasure_Text(int measureId, const QString &yearField, const QString &ageField, const TZVPK_Settings &vpk = {});

// Adds measure AMeasureId to the slice unless a fact with its calculated
// order is there; an id outside the catalogue adds nothing. The survival
// measures keep the settings they are built with.
void Add_Measure(TfcSlice *ASlice, int AMeasureId, const QString &AYearField, const QString &AAgeField,
                 const TZVPK_Settings &vpk = {});
