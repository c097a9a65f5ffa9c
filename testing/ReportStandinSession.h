#pragma once
// A test against a real stand-in whose registry holds the hand-worked
// patients of ReportFixture.h.
#include "testing/ReportFixture.h"
#include "testing/StandinSession.h"

class ReportStandinSession : public StandinSession
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        ReportFixture::Add(db);
    }
};
