#pragma once
// The rules of an account's type and rights word (USysOpt) that both the
// user editor and the server keep: what an account of an outside medical
// information system and an account that only sends updates to the
// federal server may have.
#include <QtGlobal>

// The type of an account that only views.
constexpr qint16 ZUTypeViewer = 20;
// Administrators have this type and above.
constexpr qint16 ZUTypeAdmin = 30;

// Whether the rights hold the right of an outside system's user.
bool ZIsOutsideUser(quint32 ARights);

// The rights of an outside system's user: read only, without reference
// editing or adding, reports, queries, analytic tables, the "Пациенты"
// section, identification data, automatic update and the federal-server
// right; the others kept.
quint32 ZOutsideUserRights(quint32 ARights);

// The rights of an account that only sends updates to the federal server:
// not read only, references edited, and the same reports, queries, section
// and update lost, without the outside system's right.
quint32 ZFederalUserRights(quint32 ARights);

// The type and rights an account is stored with whatever was asked: an
// administrator is never an outside system's user, and an outside
// system's user is a viewer with the rights above.
void ZNormaliseAccount(qint16 &AUType, quint32 &ARights);
