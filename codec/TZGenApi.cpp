/*
 * Draws random numbers from Qt's operating-system secure random source.
 */
#include "codec/TZGenApi.h"
#include <QRandomGenerator>

quint32 TZGenApi::GetRandom()
{
    return QRandomGenerator::system()->generate();
}

quint8 TZGenApi::ZRandom()
{
    return quint8(QRandomGenerator::system()->bounded(255u));
}
