/*
 * Writes and reads the field-set template string of a field choice, and tests whether a stored one
 * fits the current choice. ZGet_SelInfo writes the form described in the header. ZRead_SelInfo
 * checks every bound before reading, and ZCheck_Compatable_SelInfo is built on the reader.
 */
#include "olap/ZOLAP_SelInfo.h"
#include <QtEndian>
#include <algorithm>

QByteArray ZGet_SelInfo(TZOLAP_RateTp rateTp, const QList<int> &codes)
{
    if (codes.isEmpty())
        return {};
    QList<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are dropped after sorting: {5, 3, 5} becomes {3, 5}, so rest is 2 + 2 * 2 = 6
    // bytes and the whole string is 6 + 6 = 12.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QByteArray rest(2 + 2 * sorted.size(), '\0');
    qToLittleEndian<quint16>(quint16(sorted.size()), rest.data());
    for (int i = 0; i < sorted.size(); ++i)
        qToLittleEndian<quint16>(quint16(sorted.at(i)), rest.data() + 2 + 2 * i);
    QByteArray bytes(6, '\0');
    qToLittleEndian<quint16>(quint16(rateTp), bytes.data());
    qToLittleEndian<quint32>(quint32(rest.size()), bytes.data() + 2);
    return bytes + rest;
}

bool ZRead_SelInfo(const QByteArray &bytes, TZOLAP_RateTp &rateTp, QList<int> &codes)
{
    // 8 bytes is the 6-byte header plus the count.
    if (bytes.size() < 8)
        return false;
    const quint16 rate = qFromLittleEndian<quint16>(bytes.constData());
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 2);
    // The stated length must fit in the bytes after the header; any bytes beyond it are ignored.
    if (rate >= ZOLAP_RateTpCount || length < 2 || length > quint32(bytes.size() - 6))
        return false;
    const quint16 count = qFromLittleEndian<quint16>(bytes.constData() + 6);
    // The codes must fit in the stated length; in the 12-byte example, 2 + 2 * 2 = 6 does not
    // exceed 6.
    if (2u + 2u * count > length)
        return false;
    // The outputs change only after every check has passed.
    rateTp = TZOLAP_RateTp(rate);
    codes.clear();
    for (int i = 0; i < count; ++i)
        codes.append(qFromLittleEndian<quint16>(bytes.constData() + 8 + 2 * i));
    return true;
}

bool ZCheck_Compatable_SelInfo(const QByteArray &selInfo, TZOLAP_RateTp rateTp, const QList<int> &chosen)
{
    TZOLAP_RateTp stored = rtNone;
    QList<int> codes;
    // Empty or unreadable bytes fail, and so does a template of another rate type.
    if (!ZRead_SelInfo(selInfo, stored, codes) || stored != rateTp)
        return false;
    // The current choice may hold more codes: stored {3, 5} fits chosen {3, 5, 7} but not chosen
    // {3}.
    return std::all_of(codes.cbegin(), codes.cend(), [&](int code) { return chosen.contains(code); });
}
