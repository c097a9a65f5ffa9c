/*
 * Paper geometry for drawing, lists of band names and memo texts, the total-pages pass run once
 * all pages exist, and the text search.
 */
#include "platform/report/PreparedPages.h"
#include <QPageSize>

namespace {
const QString TotalPagesMacro = QStringLiteral("[TotalPages#]");
}

QPageLayout TZPreparedPage::PageLayout() const
{
    // The page size is given as for portrait; the orientation turns it.
    const bool landscape = Orientation == QPageLayout::Landscape;
    // A landscape page stored as 297 by 210 is handed over as 210 by 297. The margins are zero
    // because the item rects already include them.
    const QSizeF portrait = landscape ? QSizeF(PaperHeight, PaperWidth) : QSizeF(PaperWidth, PaperHeight);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), Orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QSizeF TZPreparedPage::SizePixels() const
{
    return QSizeF(ZMmToPixels(PaperWidth), ZMmToPixels(PaperHeight));
}

QStringList TZPreparedPage::BandNames() const
{
    QStringList names;
    for (const TZPreparedBand &band : Bands)
        names << band.Name;
    return names;
}

QStringList TZPreparedPage::Texts() const
{
    QStringList texts;
    for (const TZPreparedItem &item : Items)
        if (item.Kind == TZReportObject::okMemo)
            texts << item.Text;
    return texts;
}

TZPreparedPage &TZPreparedPages::Add(const TZPreparedPage &page)
{
    // The returned reference lasts only until the next Add or Clear, which may move the pages.
    FPages.append(page);
    return FPages.last();
}

void TZPreparedPages::ResolveTotalPages()
{
    // Replacing from TextTemplate rather than Text lets this run again after more pages are added.
    const QString total = QString::number(FPages.size());
    for (TZPreparedPage &page : FPages)
        for (TZPreparedItem &item : page.Items)
            if (item.HasTotalPages)
                item.Text = QString(item.TextTemplate).replace(TotalPagesMacro, total);
}

TZPagePosition TZPreparedPages::Find(const QString &text, TZPagePosition after) const
{
    if (text.isEmpty())
        return {};
    // The search resumes at the item after `after` on its page, and later pages start at item 0.
    // Lines are skipped, as they carry no text to match.
    int page = after.Valid() ? after.Page : 0;
    int item = after.Valid() ? after.Item + 1 : 0;
    for (; page < FPages.size(); ++page, item = 0) {
        const QList<TZPreparedItem> &items = FPages[page].Items;
        for (; item < items.size(); ++item) {
            const TZPreparedItem &candidate = items[item];
            if (candidate.Kind != TZReportObject::okLine && candidate.Text.contains(text, Qt::CaseInsensitive))
                return {page, item};
        }
    }
    return {};
}
