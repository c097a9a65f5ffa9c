#pragma once
// One analytic table without its window: the field list over the analytic
// dataset, the cube and slice over it, the pivot of the current layout and
// the measures added. Load runs the table's steps: the chosen fields and
// the rate's value fields, the SELECT text by rate type, the server's
// preparation (328), the rows, the cube and the rate's facts.
#include "codec/ZPopulationNote.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/ZOLAP.h"
#include "olap/ZOLAP_Const.h"
#include "olap/ZPivot.h"
#include "olap/ZScriptLoad.h"
#include "platform/core/TZResult.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ScopedCalcFields.h"
#include "queries_reports/TZQueryListSQL.h"
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

class Exception;
struct TZOLAP_Vocs;

// A table that failed to load or lay out: the fixed text and the reason on
// the next line, for the user's information.
TZResult ZOLAP_TableFailure(const Exception &AError);

class TZOLAP_Table
{
public:
    // The dataset and the vocabularies are not owned; the dataset's remote
    // server answers 328. While the table lives it fills the dataset's
    // calculated fields, with captions from the vocabularies; the dataset's
    // own calculation comes back when it is freed.
    TZOLAP_Table(TClientDataSet *cds, const TZOLAP_Vocs &vocs);
    ~TZOLAP_Table();
    TZOLAP_Table(const TZOLAP_Table &) = delete;
    TZOLAP_Table &operator=(const TZOLAP_Table &) = delete;

    // A failure is refused with its reason, for the user's information.
    // The rates count person-years of the dates the selection's rows hold
    // in the rate's date column (the diagnosis, or the death), a side it
    // leaves open up to the registry's first or last such date; where those
    // are not known, whole years, and the population note says so. A cell
    // that asks for no sex divides by the sexes the selection keeps its
    // patients to, both when it keeps none.
    TZValueResult<TZOLAP_Rows> Load(const QByteArray &filterSql, const TZOLAP_FS_SET &chosen, TZOLAP_RateTp rateTp,
                                    const TZSelectionDates &dates = {});
    // Closes the cube and the dataset and clears the field list.
    void Close();

    TZOLAP &Fields() { return FFields; }
    TfcCube &Cube() { return FCube; }
    TfcSlice &Slice() { return FSlice; }
    const TZPivot &Pivot() const { return FPivot; }
    // The rate's year and age-group fields for the measures, set by every
    // Load: a rate table's own, none for the other rate types.
    void LoadSTDFields(const QString &yearField, const QString &ageField);
    // The population the rate measures divide by (Load reads it from the
    // server's population view).
    void LoadPopulation(std::shared_ptr<const TZOLAP_Population> population);
    // The note on the years and territories the loaded rate table has no
    // population for, and the age groups with cases and nobody (its rates
    // there are blank), and that its rates are over whole years where the
    // selection's dates are not known; empty when it has all.
    const QString &PopulationNote() const { return FPopulationNote; }
    QString YearField() const { return FYearField; }
    QString AgeField() const { return FAgeField; }

    // The facts of the rate type, with nothing in the areas.
    TZPivotLayout DefaultLayout() const;
    // Splits the rows by the layout (its filters also hold for the measures).
    void Apply(const TZPivotLayout &layout);
    // An example layout in place of the slice: the layout without a measure.
    void ReplaceSlice(const TZPivotLayout &layout);

    bool HasPopulation() const;
    bool HasAgeGroup() const;
    bool HasSurvival() const;
    // What the user must know to read the loaded table's figures: the rows
    // the card refuses that the rates left out, the years and strata
    // without population whose rates are blank (a line each), that its rates
    // are over whole years where the selection's dates are not known, the
    // rows survival left out.
    QStringList Notes() const;
    // Whether the measure's check box may be ticked, given those ticked.
    bool MeasureEnabled(int measureId, const QSet<int> &ticked) const;
    void AddMeasure(int measureId, const TZVPK_Settings &vpk = {});
    const QList<int> &Measures() const { return FMeasures; }

    // The layout and the measures as stored bytes, and back, in place of
    // the slice's; false (and nothing changed) for bytes that are not a
    // layout of this program.
    QByteArray Get_Slice_As_String() const;
    bool Load_Slice(const QByteArray &bytes);

private:
    QString PopulationNote(QList<TZPopulationGap> gaps) const;
    // Removes every measure, keeping the layout's filters.
    void DropMeasures();

    TClientDataSet *FCDS;
    const TZOLAP_Vocs &FVocs;
    TfcCube FCube;
    TfcSlice FSlice{&FCube};
    TZOLAP FFields{FCDS, &FCube};
    TZPivot FPivot;
    TZOLAP_RateTp FRateTp = rtNone;
    QString FYearField;
    QString FAgeField;
    std::shared_ptr<const TZOLAP_Population> FPopulation;
    QString FPopulationNote;
    QString FGapsNote; // its years and strata without population
    QString FRefusedNote;
    QString FWholeYearsNote;
    QList<int> FMeasures;
    QList<TZVPK_Settings> FMeasureSettings;
    // Last, so that the dataset stops calling the field list before it goes.
    TScopedCalcFields FCalcFields;
};
