/*
 * On construction, swaps the dataset's OnCalcFields for the given handler and keeps the old one.
 * The destructor restores the old handler while the dataset still exists.
 */
#include "platform/dataset/ScopedCalcFields.h"
#include <utility>

TScopedCalcFields::TScopedCalcFields(TClientDataSet *dataSet, THandler handler)
    : FDataSet(dataSet), FFound(std::exchange(dataSet->OnCalcFields, std::move(handler)))
{}

TScopedCalcFields::~TScopedCalcFields()
{
    if (FDataSet)
        FDataSet->OnCalcFields = std::move(FFound);
}
