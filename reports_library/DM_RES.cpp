/*
 * Builds the preview's three load-button icons when the resource object is constructed. Each icon
 * is a 16×16 square filled with one colour, with a single bold white letter centred on it.
 */
#include "reports_library/DM_RES.h"
#include <QPainter>
#include <QPixmap>

namespace {

// The 12-pixel font is smaller than the 16-pixel square, so one letter fits inside it.
QIcon LetterIcon(const QString &letter, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace

TdmResource::TdmResource(QObject *AOwner) : QObject(AOwner)
{
    ImageList_Preview = {LetterIcon(QStringLiteral("W"), QColor(0x2b, 0x57, 0x9a)),
                         LetterIcon(QStringLiteral("X"), QColor(0x21, 0x73, 0x46)),
                         LetterIcon(QStringLiteral("M"), QColor(0xa0, 0x30, 0x30))};
}
