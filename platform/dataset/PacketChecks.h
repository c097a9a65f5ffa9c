#pragma once
// Reads of packet bytes that have one spelling only, shared by the packet
// decoders and the dataset's loader: a packet that the writer could not
// have written is malformed.
#include "platform/dataset/DataPacket.h"

// A bit per field (a null bitmap, a changed mask) whose unused bits are clear.
inline const uchar *ZReadPacketBits(TPacketReader &r, qsizetype count)
{
    const uchar *bits = r.ReadRaw(PacketBitBytes(count));
    if (count % 8 != 0 && (bits[count / 8] >> (count % 8)) != 0)
        RaisePacketFormatError();
    return bits;
}

// A Boolean value: 0 or 1.
inline bool ZReadPacketBoolean(TPacketReader &r)
{
    const quint8 b = r.ReadUInt8();
    if (b > 1)
        RaisePacketFormatError();
    return b != 0;
}
