#pragma once
// The registration-type vocabulary of the analytic tables' tests.
#include "olap/ZOLAP_Func.h"
#include "testing/VocTestHelpers.h"

// The registration types (01/19) as the registry holds them, which a table
// reads to know the cards registered in life.
class TRegTpVoc
{
public:
    TRegTpVoc()
    {
        loadSVoc(FVoc, {{1, "при жизни, впервые"},
                        {2, "при жизни, повторно"},
                        {3, "посмертно, ранее нигде не состоял"},
                        {4, "посмертно, ранее состоял на учете"}});
    }
    TRegTpVoc(const TRegTpVoc &) = delete;
    TRegTpVoc &operator=(const TRegTpVoc &) = delete;

    // The tables of these vocabularies read it, the only small one.
    void GiveTo(TZOLAP_Vocs &vocs)
    {
        vocs.SmallVoc = [this](const QByteArray &id) { return id == "01/19" ? &FVoc : nullptr; };
    }

private:
    TZSVoc FVoc{false, siSpace, false, zstNone, false};
};
