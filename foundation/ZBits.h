#pragma once
// Bits of packed flag values (bit 0 to 7, 15 or 31; others are never set):
// user rights, options and item flags are stored this way.
#include <QtGlobal>

bool ZIsBit8(quint8 value, int bit);
bool ZIsBit16(quint16 value, int bit);
bool ZIsBit32(qint32 value, int bit);
void ZSetBit8(quint8 &value, int bit, bool on);
void ZSetBit16(quint16 &value, int bit, bool on);
void ZSetBit32(qint32 &value, int bit, bool on);
