#pragma once
// Packet bytes that have one spelling only, checked alike by the packet
// decoders and the dataset's loader: bytes the writer could not have
// written make a malformed packet.
#include <QtGlobal>

// The unused bits of the last byte of a bit per field (a null bitmap, a
// changed mask) are clear.
inline bool ZPacketBitsCanonical(const uchar *bits, qsizetype count)
{
    return count % 8 == 0 || (bits[count / 8] >> (count % 8)) == 0;
}

// A Boolean value is 0 or 1.
inline bool ZPacketBooleanCanonical(quint8 value)
{
    return value <= 1;
}
