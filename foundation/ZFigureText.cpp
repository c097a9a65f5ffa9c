/*
 * Reads a comma-decimal text as a figure and counts its decimals; leading zeros, a bare minus and
 * too many digits are refused.
 */
#include "foundation/ZFigureText.h"
#include <QRegularExpression>

bool ZReadFigure(const QString &text, double &value, int &decimals)
{
    static const QRegularExpression figure(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(,([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = figure.match(text);
    if (!match.hasMatch() || match.captured(1).size() + match.captured(3).size() > 15)
        return false;
    value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    decimals = int(match.captured(3).size());
    return true;
}
