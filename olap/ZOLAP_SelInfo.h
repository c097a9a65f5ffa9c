#pragma once
// The field-set template string of a field choice: the rate type, then the
// chosen codes in ascending order (little-endian: 2 bytes rate, 4 bytes
// length of the rest, 2 bytes count, 2 bytes per code); empty when no field
// is chosen.
#include "olap/ZOLAP_Const.h"
#include <QByteArray>
#include <QList>

QByteArray ZGet_SelInfo(TZOLAP_RateTp rateTp, const QList<int> &codes);
// False for bytes that do not hold a whole template.
bool ZRead_SelInfo(const QByteArray &bytes, TZOLAP_RateTp &rateTp, QList<int> &codes);
// The template's rate type is the current one and each of its codes is chosen.
bool ZCheck_Compatable_SelInfo(const QByteArray &selInfo, TZOLAP_RateTp rateTp, const QList<int> &chosen);
