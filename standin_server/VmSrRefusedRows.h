#pragma once
// Tumour rows the registration card refuses to save, which reach the
// registry all the same (older data, imports): a site of one sex in a
// patient of the other (C53 in a man, C61 in a woman), a death dated before
// the diagnosis of a patient registered in life (a posthumous registration
// may hold a tumour found after the death), and a dead patient's tumour
// without a diagnosis date.
// Every report that counts tumours (the forms, the rates, the analytic
// block) leaves such a row out of its figures, which it would falsify, and
// says how many rows it left out.
#include "codec/ZRefusedRowsNote.h"
#include "standin_server/VmSrVocIndex.h"
#include <QString>
#include <QtGlobal>
#include <array>

class TVmSrRefusedRows
{
public:
    using TReason = TZRefusedReason;
    static constexpr TReason rrNone = ::rrNone;

    // Reads the sexes of the topographies from the registry's vocabulary.
    explicit TVmSrRefusedRows(TVmSrDatabase &db);

    // Why the card refuses the tumour row, rrNone when it accepts it. Days
    // are day numbers, VmSrRep::NoDay when missing; regTp is the patient's
    // registration type.
    TReason Reason(qint16 sex, qint32 top, qint32 dsDay, qint32 deathDay, qint16 regTp) const;

    // The sex the card holds every topography of the codes from..to to (1
    // male, 2 female), 0 for sites of both sexes.
    qint16 SiteSex(qint32 from, qint32 to) const;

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
    std::array<int, ::rrCount> FCounts{};
};
