/*
 * Recognises a stored layout: the bytes must open with the tag line, and everything after it must
 * parse as one JSON object.
 */
#include "codec/ZSliceFormat.h"
#include <QJsonDocument>
#include <QJsonParseError>

QByteArray ZSliceMagic()
{
    return QByteArrayLiteral("VMSL1\n");
}

bool ZIsSliceText(const QByteArray &AText)
{
    if (!AText.startsWith(ZSliceMagic()))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AText.mid(ZSliceMagic().size()), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}
