#pragma once
// An evaluator of the analytic measures' formula texts for the tests: the
// part of the cube's script language the texts are written in, run over a
// cube cell, so that a test can set each text's value beside the value of
// the measure's native evaluation.
//
// The language: a "var" section (Integer, Extended, Boolean and
// "array[lo..hi] of" one of them), functions and procedures without
// parameters, each with its own "var" section, and the main block;
// statements begin..end, :=, if..then..else, for..to..do, while..do,
// case..of..else and Break; expressions in three levels of precedence (* / and;
// + - or; comparisons), whole and decimal numbers, quoted texts and
// bracketed lists. What the cell offers: Measures.PrepareDetailInfo,
// Measures.RecordCount, Measures.DetailValue(row, field),
// Population.OfCell(region, district, year, sex, age-group and topography
// fields, group), Population.IsKnown(the same fields),
// Dimensions.ItemByName(field).CurrentCaption,
// SliceFields.ItemByName(field).IsFiltered and CurrentValue(measure); the
// routines Sqrt, exp, Max, Min and format (%n, in the user's format).
//
// Values are variants, as the cube's are: a null (a detail field without a
// value) stays null through arithmetic and in a variable, and every
// comparison with it is false. Variables start at zero, Result at null.
#include <QVariant>
#include <memory>

class QString;
class TfcCellContext;
class TZOLAP_Population;

class TMeasureScript
{
public:
    struct TProgram; // the text as read, inside the unit

    // Throws std::runtime_error naming the line of anything outside the language.
    explicit TMeasureScript(const QString &text);
    ~TMeasureScript();

    // The formula's Result for the cell; throws std::runtime_error where
    // the formula fails for the cell (a division by zero, a text where a
    // number is needed, no end in sight), which leaves the cube's cell blank.
    QVariant Run(const TfcCellContext &cell, const TZOLAP_Population *population) const;

private:
    std::shared_ptr<const TProgram> FProgram;
};
