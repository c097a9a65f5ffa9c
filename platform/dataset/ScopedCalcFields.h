#pragma once
// A calculation handler put on a dataset that someone else owns, for the
// life of this object. The handler found there is given back at the end,
// so that the owner's (or that of whoever put one there before) computes
// the calculated fields again. Nested uses end in the reverse order of
// their start. A dataset freed first is left alone.
#include "platform/dataset/ClientDataSet.h"
#include <QPointer>
#include <functional>

class TScopedCalcFields
{
public:
    using THandler = std::function<void(TClientDataSet *)>;

    TScopedCalcFields(TClientDataSet *dataSet, THandler handler);
    ~TScopedCalcFields();
    TScopedCalcFields(const TScopedCalcFields &) = delete;
    TScopedCalcFields &operator=(const TScopedCalcFields &) = delete;

private:
    QPointer<TClientDataSet> FDataSet;
    THandler FFound;
};
