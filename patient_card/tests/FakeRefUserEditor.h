#pragma once
// A reference's editor window that records the modes it was loaded in, runs
// what the test gives it while "shown" and closes with the result set.
#include "foundation/ZDialogs.h"
#include "patient_card/TZRefUsers.h"
#include <QList>
#include <functional>

class TFakeRefUserEditor : public IZRefUserEditor
{
public:
    void ZTell(const TZResult &ANotes) override { ZShowResult(ANotes); }
    void ZLoadRefUser(TZRefUser &, TZMode AMode) override { Modes.append(AMode); }
    int ZShowModal(QWidget *) override
    {
        if (OnShow)
            OnShow();
        return Result;
    }

    QList<TZMode> Modes;
    int Result = mrCancel;
    std::function<void()> OnShow;
};
