/*
 * Builds prepared pages from the loaded template and keeps the report's name lookup and
 * band-to-data-set table. LoadFromXml parses the whole template before it replaces anything, so a
 * failed load keeps the old pages. PrepareReport runs one TPageBuilder per template page into the
 * shared FPrepared, then resolves the total page count once every page exists. TPageBuilder keeps
 * a vertical cursor in pixels on the last prepared page: each band passes its hooks, is laid out
 * relative to itself, then is placed at the cursor or moved to a new page under the repeated
 * header. A band whose rich text is too tall is cut between lines and continued over further
 * pages.
 */
#include "platform/report/TZReport.h"
#include "platform/report/ReportLayout.h"
#include <QFile>

IZReportDataSource::~IZReportDataSource() = default;

// With no OnFirst callback this does nothing, and the same holds for Next.
void TZUserDataSet::First()
{
    if (OnFirst)
        OnFirst();
}

void TZUserDataSet::Next()
{
    if (OnNext)
        OnNext();
}

// A data set without OnCheckEOF counts as already at its end, so its band prints no records.
bool TZUserDataSet::Eof()
{
    return OnCheckEOF ? OnCheckEOF() : true;
}

namespace {

// [Page#] is replaced while a band is laid out, with the number of the page it lands on;
// [TotalPages#] stays in the text and only marks the item, because the count is known only after
// PrepareReport has built every page.
const QString PageMacro = QStringLiteral("[Page#]");
const QString TotalPagesMacro = QStringLiteral("[TotalPages#]");

// One band laid out: its height and its pieces, placed relative to the band.
struct TLaidOutBand
{
    double Height = 0;
    QList<TZPreparedItem> Items;
    // Set to the last visible rich object in Items; -1 means the band holds none and is never
    // split.
    int RichItem = -1;        // a rich text that may be split over pages
    QList<double> RichBreaks; // its line bottoms in document pixels
    // The bottom of the last line, or 0 when the text has no lines; a stretching band grows to Top
    // plus this.
    double RichHeight = 0;
};

// Lays out one template page into FOut, which may already hold pages from earlier parts. All
// positions are pixels on the last page of FOut.
class TPageBuilder
{
public:
    // FBottom is the lowest y a band may reach, the page's layout height minus its bottom margin.
    TPageBuilder(TZReport &report, TZReportPage &page, TZPreparedPages &out) : FReport(report), FPage(page), FOut(out)
    {
        FLeft = ZMmToPixels(page.LeftMargin);
        FBottom = ZMmToPixels(page.LayoutHeight() - page.BottomMargin);
    }

    // The first page starts without a header because the report title must come above it; later
    // pages get the header from StartPage(true).
    void Run()
    {
        StartPage(false);
        PrintChain(FPage.FindBand(TZBandKind::ReportTitle));
        PrintChain(FPage.FindBand(TZBandKind::PageHeader));
        // The title and the header count as page furniture: a band below this line is the first
        // body band, which decides whether a break is allowed.
        FBodyTop = FCursor;
        for (const auto &band : FPage.Bands)
            if (band->Kind == TZBandKind::MasterData)
                PrintData(*band);
        PrintChain(FPage.FindBand(TZBandKind::ReportSummary));
    }

private:
    // Adds a prepared page with the template page's paper and orientation and puts the cursor at
    // the top margin. FBodyTop ends below the header, so FCursor == FBodyTop means nothing has
    // been printed in the body yet.
    void StartPage(bool withHeader)
    {
        TZPreparedPage page;
        page.PaperWidth = FPage.LayoutWidth();
        page.PaperHeight = FPage.LayoutHeight();
        page.Orientation = FPage.Orientation;
        FOut.Add(page);
        FCursor = ZMmToPixels(FPage.TopMargin);
        FBodyTop = FCursor;
        if (withHeader) {
            PrintChain(FPage.FindBand(TZBandKind::PageHeader));
            FBodyTop = FCursor;
        }
    }

    // Without a data set the band's chain prints RowCount times. With one, the order is First,
    // then Eof before each record and Next after it; records {1, 3, 4} print the chain three
    // times.
    void PrintData(TZBand &band)
    {
        IZReportDataSource *source = FReport.DataSet(&band);
        if (!source) {
            for (int row = 0; row < band.RowCount; ++row)
                PrintChain(&band);
            return;
        }
        source->First();
        while (!source->Eof()) {
            PrintChain(&band);
            source->Next();
        }
    }

    // A null start, a band kind the page lacks, prints nothing. A hidden band returns early from
    // PrintBand, but this loop still goes on to its child.
    void PrintChain(TZBand *band)
    {
        for (; band; band = band->Child)
            PrintBand(*band);
    }

    // The report's hook runs before the band's own hook, and both run before Visible is read, so
    // either hook can fill memos or hide the band.
    void PrintBand(TZBand &band)
    {
        if (FReport.OnBeforePrint)
            FReport.OnBeforePrint(band);
        if (band.OnBeforePrint)
            band.OnBeforePrint(band);
        if (!band.Visible)
            return;
        TLaidOutBand laid = Layout(band);
        const bool isHeader = band.Kind == TZBandKind::PageHeader;
        // A band taller than a whole page starts on a fresh page too, unless
        // its rich text can run on from here.
        const bool fitsAPage = laid.Height <= FBottom - FBodyTop;
        // A break needs body content already on the page (FCursor > FBodyTop), otherwise a band
        // taller than the page would start fresh pages without end. Example: a 2000 px band after
        // one 30 px band moves to a new page and is placed there overflowing.
        if (!isHeader && FCursor + laid.Height > FBottom && FCursor > FBodyTop && (fitsAPage || laid.RichItem < 0)) {
            StartPage(true);
            // The number of the new page is one higher, so [Page#] texts and the memo heights
            // taken from them are measured again.
            laid = Layout(band); // page numbers may have changed
        }
        // Only rich text is split; any other band that still does not fit is placed whole and runs
        // past FBottom.
        if (!isHeader && laid.RichItem >= 0 && FCursor + laid.Height > FBottom)
            PlaceSplit(band, laid);
        else
            Place(band, laid.Items, laid.Height);
    }

    // Places the band's pieces at the cursor and moves the cursor below it.
    void Place(const TZBand &band, const QList<TZPreparedItem> &items, double height)
    {
        // Items are copied and moved by the left margin and the cursor, so the laid-out band keeps
        // its band-relative rectangles.
        TZPreparedPage &page = FOut.Page(FOut.Count() - 1);
        page.Bands.append({band.Name, FCursor, height});
        for (TZPreparedItem item : items) {
            item.Rect.translate(FLeft, FCursor);
            page.Items.append(item);
        }
        FCursor += height;
    }

    // A band whose rich text runs past the page: the text goes on over
    // further pages, cut below whole lines; the other pieces print once.
    void PlaceSplit(const TZBand &band, TLaidOutBand &laid)
    {
        // Each pass cuts at the lowest line bottom that fits in the room left. Example: richTop 10
        // and 500 px to the bottom give 490 px, so with 12 px lines the cut is 480. Later parts
        // start at y 0 of the band on the next page with only the rich item. If no line fits on a
        // page that is still empty, a cut of at least 20 px is forced so the loop always moves on.
        // Otherwise nothing is placed and a new page is started.
        const TZPreparedItem rich = laid.Items.at(laid.RichItem);
        const double richTop = rich.Rect.top();
        double offset = 0;
        bool first = true;
        while (offset < laid.RichHeight) {
            const double room = FBottom - FCursor - (first ? richTop : 0);
            double cut = offset;
            for (double lineBottom : laid.RichBreaks)
                if (lineBottom - offset <= room && lineBottom > cut)
                    cut = lineBottom;
            if (cut <= offset) // not even one line fits: on a fresh page it must
                cut = (FCursor <= FBodyTop) ? qMin(laid.RichHeight, offset + qMax(room, 20.0)) : offset;
            if (cut > offset) {
                QList<TZPreparedItem> items;
                if (first)
                    items = laid.Items;
                else
                    items.append(rich);
                TZPreparedItem &part = first ? items[laid.RichItem] : items[0];
                part.RichOffset = offset;
                part.Rect = QRectF(rich.Rect.left(), first ? richTop : 0, rich.Rect.width(), cut - offset);
                Place(band, items, (first ? richTop : 0) + (cut - offset));
                offset = cut;
                first = false;
            }
            if (offset < laid.RichHeight)
                StartPage(true);
        }
    }

    // Item rectangles are relative to the band; Place moves them. The page number is FOut.Count()
    // because the current page is always the last one.
    TLaidOutBand Layout(TZBand &band) const
    {
        TLaidOutBand laid;
        laid.Height = band.Height;
        const int pageNumber = FOut.Count();
        // First the sizes the objects need, which decide the band's height.
        QList<double> needed;
        // First pass: a stretching memo needs its text height and a rich object needs its last
        // line bottom. On a stretching band each visible object pushes the height to Top + need.
        // Example: height 20 and a memo at top 2 needing 45 give 47.
        for (const auto &object : band.Objects) {
            double need = object->Height;
            if (object->Visible && object->Kind() == TZReportObject::okMemo) {
                const auto &memo = static_cast<const TZMemo &>(*object);
                if (memo.StretchToText)
                    need = qMax(need, ZMemoTextHeight(memo, ResolvePage(memo.Text, pageNumber)));
            } else if (object->Visible && object->Kind() == TZReportObject::okRich) {
                const auto &rich = static_cast<const TZRichText &>(*object);
                laid.RichBreaks = ZRichLineBottoms(rich.Html, rich.Width);
                laid.RichHeight = laid.RichBreaks.isEmpty() ? 0 : laid.RichBreaks.last();
                need = qMax(need, laid.RichHeight);
            }
            needed.append(need);
            if (object->Visible && band.Stretch)
                laid.Height = qMax(laid.Height, object->Top + need);
        }
        for (size_t i = 0; i < band.Objects.size(); ++i) {
            const TZReportObject &object = *band.Objects[i];
            if (!object.Visible)
                continue;
            TZPreparedItem item;
            item.Kind = object.Kind();
            item.Name = object.Name;
            // A stretch-to-band object reaches from its Top to the band's final bottom, never
            // below zero; in the example above a cell at top 0 gets 47.
            const double height = object.StretchToBand ? qMax(0.0, laid.Height - object.Top) : needed[int(i)];
            item.Rect = QRectF(object.Left, object.Top, object.Width, height);
            if (object.Kind() == TZReportObject::okMemo)
                FillMemo(item, static_cast<const TZMemo &>(object), pageNumber, height);
            else if (object.Kind() == TZReportObject::okLine) {
                const auto &line = static_cast<const TZLine &>(object);
                item.FontColor = line.Color;
                item.LineWidth = line.LineWidth;
            } else {
                item.Html = static_cast<const TZRichText &>(object).Html;
                item.Text = ZRichPlainText(item.Html);
                // Any object that is neither a memo nor a line is read as rich text here.
                laid.RichItem = laid.Items.size();
            }
            laid.Items.append(item);
        }
        return laid;
    }

    static QString ResolvePage(const QString &text, int pageNumber)
    {
        // Works on a copy and replaces every occurrence.
        return QString(text).replace(PageMacro, QString::number(pageNumber));
    }

    static void FillMemo(TZPreparedItem &item, const TZMemo &memo, int pageNumber, double height)
    {
        item.TextTemplate = ResolvePage(memo.Text, pageNumber);
        item.HasTotalPages = item.TextTemplate.contains(TotalPagesMacro);
        item.Text = item.TextTemplate;
        // A stretching memo passes 0 as the height, because its box grows to the text instead of
        // limiting it.
        item.Font = ZMemoFont(memo, item.Text, memo.StretchToText ? 0 : height);
        item.FontColor = memo.FontColor;
        item.FillColor = memo.FillColor;
        item.Flags = ZMemoFlags(memo);
        item.Frame = memo.Frame;
        item.GapX = memo.GapX;
        item.GapY = memo.GapY;
    }

    TZReport &FReport;
    TZReportPage &FPage;
    TZPreparedPages &FOut;
    double FLeft = 0;
    double FBottom = 0;
    double FCursor = 0;
    double FBodyTop = 0;
};

// dynamic_cast gives null when the name belongs to an object of another kind, so FindMemo on a
// band's name returns null.
template <typename T>
T *FindTyped(const TZReport &report, const QString &name)
{
    return dynamic_cast<T *>(report.FindObject(name));
}

} // namespace

TZReport::TZReport() = default;
TZReport::~TZReport() = default;

// FFileName is set only after a successful load, because LoadFromXml clears it.
void TZReport::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Не удалось открыть шаблон отчета %1: %2").arg(path, file.errorString()));
    LoadFromXml(file.readAll(), path);
    FFileName = path;
}

void TZReport::LoadFromXml(const QByteArray &xml, const QString &source)
{
    // Parsed into a local first: if the template cannot be read, the exception leaves the old
    // pages, data sets and file name as they were.
    auto pages = ZReadReportTemplate(xml, source);
    // The data set keys point at bands of the old template, which are freed on the next line.
    FDataSets.clear();
    FPages = std::move(pages);
    FFileName.clear();
}

TZReportComponent *TZReport::FindObject(const QString &name) const
{
    // The search goes page, then its bands, then each band's objects, and the first match wins.
    if (name.isEmpty())
        return nullptr;
    for (const auto &page : FPages) {
        if (page->Name == name)
            return page.get();
        for (const auto &band : page->Bands) {
            if (band->Name == name)
                return band.get();
            for (const auto &object : band->Objects)
                if (object->Name == name)
                    return object.get();
        }
    }
    return nullptr;
}

TZBand *TZReport::FindBand(const QString &name) const
{
    return FindTyped<TZBand>(*this, name);
}

TZMemo *TZReport::FindMemo(const QString &name) const
{
    return FindTyped<TZMemo>(*this, name);
}

TZLine *TZReport::FindLine(const QString &name) const
{
    return FindTyped<TZLine>(*this, name);
}

TZRichText *TZReport::FindRichText(const QString &name) const
{
    return FindTyped<TZRichText>(*this, name);
}

TZReportPage *TZReport::FindPage(const QString &name) const
{
    return FindTyped<TZReportPage>(*this, name);
}

// Passing null removes the band's entry.
void TZReport::SetDataSet(TZBand *band, IZReportDataSource *dataSet)
{
    if (dataSet)
        FDataSets.insert(band, dataSet);
    else
        FDataSets.remove(band);
}

IZReportDataSource *TZReport::DataSet(const TZBand *band) const
{
    // Returns null for a band with no data set.
    return FDataSets.value(band);
}

void TZReport::PrepareReport(bool clearLastReport)
{
    if (clearLastReport)
        FPrepared.Clear();
    for (const auto &page : FPages)
        TPageBuilder(*this, *page, FPrepared).Run();
    // Runs after every page, appended ones included, so "[TotalPages#]" counts the whole prepared
    // set.
    FPrepared.ResolveTotalPages();
}
