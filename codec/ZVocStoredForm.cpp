#include "codec/ZVocStoredForm.h"

// The shift of the byte at a 0-based position: it steps through every
// value mod 256 and drifts with each 256-byte block, so that equal bytes and
// equal blocks look different in the stored form.
static quint8 shiftAt(qsizetype position)
{
    const quint32 p = quint32(position);
    return quint8(0x5B + 0x25 * p + 0x0D * (p >> 8));
}

QByteArray ZVocDataToStoredForm(const QByteArray &treeString)
{
    QByteArray stored(treeString.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < treeString.size(); ++i)
        stored[i] = char(quint8(treeString[i]) + shiftAt(i));
    return stored;
}

QByteArray ZVocDataFromStoredForm(const QByteArray &storedForm)
{
    QByteArray tree(storedForm.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < storedForm.size(); ++i)
        tree[i] = char(quint8(storedForm[i]) - shiftAt(i));
    return tree;
}
