/*
 * Each name is an inline const QString, so every translation unit that includes this header shares
 * one object. The values have to match the server's database letter for letter, and nothing here
 * checks them. For each ZT_ constant the value is the constant's name without the ZT_ prefix, for
 * example ZT_USEROPT holds "USEROPT". The three QUERIES constants are three separate names; none
 * of them is built from another at run time.
 */
#pragma once
// Names shared with the server's database.
#include <QString>

inline const QString ZT_USERHIST = QStringLiteral("USERHIST");
inline const QString ZT_USERINFO = QStringLiteral("USERINFO");
inline const QString ZT_USERAREA = QStringLiteral("USERAREA");
inline const QString ZT_USEROPT = QStringLiteral("USEROPT");
inline const QString ZT_SYSINFO = QStringLiteral("SYSINFO");
inline const QString ZT_WORKINFO = QStringLiteral("WORKINFO");
inline const QString ZT_ZLOCDB = QStringLiteral("ZLOCDB");
inline const QString ZT_AGECORR = QStringLiteral("AGECORR");
inline const QString ZT_VOC6 = QStringLiteral("VOC6");
inline const QString ZT_RTMP6 = QStringLiteral("RTMP6");
inline const QString ZT_QUERIES = QStringLiteral("QUERIES");
inline const QString ZT_QUERIES_TEST = QStringLiteral("QUERIES_TEST");
inline const QString ZT_QUERIES_WEBOLAP = QStringLiteral("QUERIES_WEBOLAP");
inline const QString ZT_TNMINFO = QStringLiteral("TNMINFO");
inline const QString ZT_AREA = QStringLiteral("AREA");
inline const QString ZT_SUBAREA = QStringLiteral("SUBAREA");
inline const QString ZT_POLCOMP = QStringLiteral("POLCOMP");
inline const QString ZT_MEDORG = QStringLiteral("MEDORG");
inline const QString ZT_OBSORG = QStringLiteral("OBSORG");
inline const QString ZT_USERPREP = QStringLiteral("USERPREP");
inline const QString ZT_SENDORG = QStringLiteral("SENDORG");
inline const QString ZT_SURGDOC = QStringLiteral("SURGDOC");
inline const QString ZT_ZSECTION = QStringLiteral("ZSECTION");
inline const QString ZT_POPDATA = QStringLiteral("POPDATA");
inline const QString ZT_POPINFO = QStringLiteral("POPINFO");
inline const QString ZT_POPTMP = QStringLiteral("POPTMP");
inline const QString ZT_ID = QStringLiteral("ID");
inline const QString ZT_PATIENT = QStringLiteral("PATIENT");
inline const QString ZT_DS = QStringLiteral("DS");
inline const QString ZT_OBS = QStringLiteral("OBS");
inline const QString ZT_HOSP = QStringLiteral("HOSP");
inline const QString ZT_CHEM = QStringLiteral("CHEM");
inline const QString ZT_OPER = QStringLiteral("OPER");
inline const QString ZT_RAY = QStringLiteral("RAY");
inline const QString ZT_HORM = QStringLiteral("HORM");
// Unlike the ZT_ names, this value drops only the leading Z and keeps GEN_, so the prefix rule
// above does not apply to it.
inline const QString ZGEN_MNAUTO = QStringLiteral("GEN_MNAUTO");
