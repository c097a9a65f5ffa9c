#pragma once
// Tumour rows the registration card refuses to save, which reach the
// registry all the same (older data, imports): a site of one sex in a
// patient of the other (C53 in a man, C61 in a woman), a death dated before
// the diagnosis, and a dead patient's tumour without a diagnosis date.
// Every report that counts tumours (the forms, the rates, the analytic
// block) leaves such a row out of its figures, which it would falsify, and
// says how many rows it left out.
#include "standin_server/VmSrVocIndex.h"
#include <QString>
#include <QtGlobal>
#include <array>

class TVmSrRefusedRows
{
public:
    enum TReason { rrNone, rrSiteOfOtherSex, rrDeathBeforeDiagnosis, rrDeadWithoutDiagnosisDate, rrCount };

    // Reads the sexes of the topographies from the registry's vocabulary.
    explicit TVmSrRefusedRows(TVmSrDatabase &db);

    // Why the card refuses the tumour row, rrNone when it accepts it. Days
    // are day numbers, VmSrRep::NoDay when missing.
    TReason Reason(qint16 sex, qint32 top, qint32 dsDay, qint32 deathDay) const;

    // Counts a row left out of the figures; rrNone counts nothing.
    void LeaveOut(TReason reason);
    int LeftOut() const;
    // What the report tells the user of the rows it left out; empty when none.
    QString Note() const;
    // That note followed by another of the report's (the rates it left
    // without population), a line each.
    QString NoteWith(const QString &AMore) const;

private:
    TVmSrVocIndex FTopographies;
    std::array<int, rrCount> FCounts{};
};
