#pragma once
// The preparation reports: the drugs given in the treatment of the patients
// a query template selects. The client sends two join-and-where texts of
// the template (one over the chemotherapy courses, one over the hormone and
// immunotherapy courses, each joining the courses' drugs as H and their
// diagnoses as C); Rep_Prep1_Prepare and Rep_Prep2_Prepare check them and
// keep them for the session, and the providers read the drug rows they
// select, each drug row once:
//   DSP_Prep_PL  the drugs (Prep_PrepCd, Prep_PrepId and Prep_PrepName left
//                for the client to fill);
//   DSP_Prep_PI  the dose totals per drug and unit (ZINALL);
//   DSP_Prep_WL  the patients (CD, Family, Name, Patronymic, BirthSDate,
//                Sex, MapNumber);
//   DSP_Prep_DP  the doses per patient, topography, drug and unit
//                (Id_CD, Ds_Top, Prep_PrepCd, Prep_PrepUnit, ZSUM_DOSE);
//   DSP_Prep_CC  the courses per patient, topography, drug and course type
//                (Id_CD, Ds_Top, Prep_PrepCd, Prep_CourseTp, ZCourseCount).
#include <QString>

class TVmSrDispatcher;

void ZVmSrRegisterPrepService(TVmSrDispatcher &dispatcher);

// The statement of a provider over the two texts (already rewritten for
// SQLite; an empty text selects nothing); empty for an unknown provider.
QString ZVmSrPrepSql(const QString &AProvider, const QString &AJoinWhere1, const QString &AJoinWhere2);
