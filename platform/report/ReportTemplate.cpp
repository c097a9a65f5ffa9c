/*
 * Reads a report template from XML into pages, bands and objects in one pass of TTemplateReader,
 * walking the elements in document order. Each element's attributes are checked against the list
 * it allows, and numbers, flags, colours and choices are parsed with fallbacks for absent or empty
 * attributes. Any wrong value, unknown element or XML error throws EReportError naming the source
 * and the reader's current line. Names must be unique across the whole template, not only within a
 * page. After a page's bands are read, child names are resolved into Child pointers and each chain
 * is checked to end.
 */
#include "platform/report/ReportTemplate.h"
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

// <report>
//   <page name= paper-width= paper-height= orientation="portrait|landscape"
//         left-margin= top-margin= right-margin= bottom-margin=>
//     <band kind="ReportTitle|PageHeader|MasterData|Child|ReportSummary"
//           name= height= visible= child= stretch= rows=>
//       <memo name= left= top= width= height= visible= font-name= font-size=
//             bold= italic= underline= color= fill= halign="left|center|right|justify"
//             valign="top|center|bottom" word-wrap= stretch= stretch-to-band=
//             frame="all|none|left,top,right,bottom" frame-width= frame-color=>text</memo>
//       <line name= left= top= width= height= visible= color= line-width= stretch-to-band=/>
//       <rich name= left= top= width= height= visible= stretch-to-band=>html</rich>
//     </band>
//   </page>
// </report>
//
// The paper's sides may come in either order: the orientation decides which
// one runs across the page.

namespace {

class TTemplateReader
{
public:
    TTemplateReader(const QByteArray &xml, const QString &source) : FXml(xml), FSource(source) {}

    // readNextStartElement returns false both at the end of report and on an XML error, so
    // CheckXml after the loop turns a parse error into a failure.
    std::vector<std::unique_ptr<TZReportPage>> Read()
    {
        if (!FXml.readNextStartElement() || FXml.name() != QLatin1String("report"))
            Fail(QStringLiteral("ожидался элемент report"));
        std::vector<std::unique_ptr<TZReportPage>> pages;
        while (FXml.readNextStartElement()) {
            if (FXml.name() != QLatin1String("page"))
                Fail(QStringLiteral("неизвестный элемент %1").arg(FXml.name()));
            pages.push_back(ReadPage());
        }
        CheckXml();
        if (pages.empty())
            Fail(QStringLiteral("в шаблоне нет страниц"));
        return pages;
    }

private:
    // The line number is the reader's position when the check fails, which is usually at or just
    // after the offending element.
    [[noreturn]] void Fail(const QString &what) const
    {
        throw EReportError(
            QStringLiteral("Ошибка в шаблоне отчета %1, строка %2: %3").arg(FSource).arg(FXml.lineNumber()).arg(what));
    }

    void CheckXml() const
    {
        if (FXml.hasError())
            Fail(FXml.errorString());
    }

    void CheckAttributes(const QStringList &known) const
    {
        for (const QXmlStreamAttribute &attribute : FXml.attributes())
            if (!known.contains(attribute.name().toString()))
                Fail(QStringLiteral("неизвестный атрибут %1").arg(attribute.name()));
    }

    // Returns the fallback only when the attribute is absent. An attribute given as an empty
    // string comes back empty.
    QString Text(const char *name, const QString &fallback = {}) const
    {
        const QXmlStreamAttributes attributes = FXml.attributes();
        const QString key = QLatin1String(name);
        return attributes.hasAttribute(key) ? attributes.value(key).toString() : fallback;
    }

    // An empty or absent attribute gives the fallback. Anything that does not parse, is not finite
    // or lies outside ±100000 fails; "1e9" fails on the range, "abc" on parsing.
    double Number(const char *name, double fallback) const
    {
        const QString text = Text(name);
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !qIsFinite(value) || value < -100000 || value > 100000)
            Fail(QStringLiteral("неверное число в атрибуте %1: \"%2\"").arg(QLatin1String(name), text));
        return value;
    }

    double Size(const char *name, double fallback) const
    {
        const double value = Number(name, fallback);
        if (value < 0)
            Fail(QStringLiteral("отрицательный размер в атрибуте %1").arg(QLatin1String(name)));
        return value;
    }

    // Only "true", "1", "false" and "0" are accepted, matched exactly, so "True" or "yes" fails.
    bool Flag(const char *name, bool fallback) const
    {
        const QString text = Text(name);
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        Fail(QStringLiteral("неверное логическое значение в атрибуте %1: \"%2\"").arg(QLatin1String(name), text));
    }

    QColor Color(const char *name, const QColor &fallback) const
    {
        const QString text = Text(name);
        if (text.isEmpty())
            return fallback;
        // QColor::fromString accepts colour names and "#rrggbb"-style codes.
        const QColor color = QColor::fromString(text);
        if (!color.isValid())
            Fail(QStringLiteral("неверный цвет в атрибуте %1: \"%2\"").arg(QLatin1String(name), text));
        return color;
    }

    // Keys are matched exactly, with case, so kind="masterdata" fails where "MasterData" is
    // accepted.
    template <typename T>
    T Choice(const char *name, const QHash<QString, T> &choices, T fallback) const
    {
        const QString text = Text(name);
        if (text.isEmpty())
            return fallback;
        if (!choices.contains(text))
            Fail(QStringLiteral("неверное значение атрибута %1: \"%2\"").arg(QLatin1String(name), text));
        return choices.value(text);
    }

    // FNames is shared by every page, band and object of the template, so a band and a memo cannot
    // share a name. Unnamed elements are never compared.
    QString Name()
    {
        const QString name = Text("name");
        if (!name.isEmpty() && FNames.contains(name))
            Fail(QStringLiteral("имя %1 встречается дважды").arg(name));
        if (!name.isEmpty())
            FNames.insert(name);
        return name;
    }

    std::unique_ptr<TZReportPage> ReadPage()
    {
        CheckAttributes({"name", "paper-width", "paper-height", "orientation", "left-margin", "top-margin",
                         "right-margin", "bottom-margin"});
        auto page = std::make_unique<TZReportPage>();
        page->Name = Name();
        page->PaperWidth = Size("paper-width", 210);
        page->PaperHeight = Size("paper-height", 297);
        page->Orientation = Choice<QPageLayout::Orientation>(
            "orientation", {{"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}},
            QPageLayout::Portrait);
        page->LeftMargin = Size("left-margin", 10);
        page->TopMargin = Size("top-margin", 10);
        page->RightMargin = Size("right-margin", 10);
        page->BottomMargin = Size("bottom-margin", 10);
        // LayoutWidth and LayoutHeight follow the orientation, so the margin check uses the sides
        // as laid out. For example, 210×297 in landscape gives 297 across, and left plus right
        // margins must stay below it.
        if (page->PaperWidth < 10 || page->PaperHeight < 10
            || page->LeftMargin + page->RightMargin >= page->LayoutWidth()
            || page->TopMargin + page->BottomMargin >= page->LayoutHeight())
            Fail(QStringLiteral("поля не оставляют места на странице"));
        // Bands are read in document order, and that order is kept in page->Bands.
        while (FXml.readNextStartElement()) {
            if (FXml.name() != QLatin1String("band"))
                Fail(QStringLiteral("неизвестный элемент %1").arg(FXml.name()));
            auto band = ReadBand();
            band->Page = page.get();
            page->Bands.push_back(std::move(band));
        }
        CheckXml();
        // Runs only after every band of the page is read, because a child may come after the band
        // that names it.
        LinkChildren(*page);
        return page;
    }

    std::unique_ptr<TZBand> ReadBand()
    {
        CheckAttributes({"kind", "name", "height", "visible", "child", "stretch", "rows"});
        auto band = std::make_unique<TZBand>();
        // The kind is required, so the MasterData fallback of Choice is never used here.
        if (Text("kind").isEmpty())
            Fail(QStringLiteral("у бэнда не задан вид"));
        band->Kind = Choice<TZBandKind>("kind",
                                        {{"ReportTitle", TZBandKind::ReportTitle},
                                         {"PageHeader", TZBandKind::PageHeader},
                                         {"MasterData", TZBandKind::MasterData},
                                         {"Child", TZBandKind::Child},
                                         {"ReportSummary", TZBandKind::ReportSummary}},
                                        TZBandKind::MasterData);
        band->Name = Name();
        band->Height = Size("height", 0);
        band->Visible = Flag("visible", true);
        band->ChildName = Text("child");
        band->Stretch = Flag("stretch", false);
        // The value is truncated to an integer, so rows="2.7" gives 2. Negative values are already
        // rejected by Size.
        band->RowCount = int(Size("rows", 1));
        while (FXml.readNextStartElement())
            band->Objects.push_back(ReadObject(*band));
        CheckXml();
        return band;
    }

    void ReadGeometry(TZReportObject &object)
    {
        object.Name = Name();
        object.Left = Number("left", 0);
        object.Top = Number("top", 0);
        object.Width = Number("width", 0);
        object.Height = Number("height", 0);
        object.Visible = Flag("visible", true);
        object.StretchToBand = Flag("stretch-to-band", false);
    }

    // Fail never returns, so object is set when Band is assigned.
    std::unique_ptr<TZReportObject> ReadObject(TZBand &band)
    {
        std::unique_ptr<TZReportObject> object;
        if (FXml.name() == QLatin1String("memo"))
            object = ReadMemo();
        else if (FXml.name() == QLatin1String("line"))
            object = ReadLine();
        else if (FXml.name() == QLatin1String("rich"))
            object = ReadRich();
        else
            Fail(QStringLiteral("неизвестный элемент %1").arg(FXml.name()));
        object->Band = &band;
        return object;
    }

    std::unique_ptr<TZReportObject> ReadMemo()
    {
        CheckAttributes(
            {"name",      "left",      "top",       "width",   "height",    "visible",     "stretch-to-band",
             "font-name", "font-size", "bold",      "italic",  "underline", "color",       "fill",
             "halign",    "valign",    "word-wrap", "stretch", "frame",     "frame-width", "frame-color"});
        auto memo = std::make_unique<TZMemo>();
        ReadGeometry(*memo);
        memo->Font = QFont(Text("font-name", QStringLiteral("Liberation Serif")));
        // Size already rejects negatives; the range 1..200 then rules out zero and tiny sizes.
        const double pointSize = Size("font-size", 10);
        if (pointSize < 1 || pointSize > 200)
            Fail(QStringLiteral("неверный размер шрифта"));
        memo->Font.setPointSizeF(pointSize);
        memo->Font.setBold(Flag("bold", false));
        memo->Font.setItalic(Flag("italic", false));
        memo->Font.setUnderline(Flag("underline", false));
        memo->FontColor = Color("color", Qt::black);
        memo->FillColor = Color("fill", QColor());
        memo->HAlign = Choice<Qt::Alignment>("halign",
                                             {{"left", Qt::AlignLeft},
                                              {"center", Qt::AlignHCenter},
                                              {"right", Qt::AlignRight},
                                              {"justify", Qt::AlignJustify}},
                                             Qt::AlignLeft);
        memo->VAlign = Choice<Qt::Alignment>(
            "valign", {{"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}}, Qt::AlignTop);
        memo->WordWrap = Flag("word-wrap", true);
        memo->StretchToText = Flag("stretch", false);
        // The frame and all other attributes must be read before readElementText, which moves the
        // reader past the element and its attributes.
        memo->Frame = ReadFrame();
        // A nested element inside memo raises an XML error that CheckXml reports, so the text
        // cannot contain markup elements.
        memo->Text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        CheckXml();
        return memo;
    }

    TZFrame ReadFrame() const
    {
        TZFrame frame;
        // An absent frame means none. Otherwise it is "all" or a comma list of sides, with spaces
        // around the names allowed.
        const QString sides = Text("frame", QStringLiteral("none"));
        if (sides == QLatin1String("all"))
            frame.Left = frame.Top = frame.Right = frame.Bottom = true;
        else if (sides != QLatin1String("none"))
            for (const QString &side : sides.split(QLatin1Char(','))) {
                const QString s = side.trimmed();
                if (s == QLatin1String("left"))
                    frame.Left = true;
                else if (s == QLatin1String("top"))
                    frame.Top = true;
                else if (s == QLatin1String("right"))
                    frame.Right = true;
                else if (s == QLatin1String("bottom"))
                    frame.Bottom = true;
                else
                    Fail(QStringLiteral("неверная сторона рамки: \"%1\"").arg(s));
            }
        frame.Width = Size("frame-width", 1);
        frame.Color = Color("frame-color", Qt::black);
        return frame;
    }

    std::unique_ptr<TZReportObject> ReadLine()
    {
        CheckAttributes(
            {"name", "left", "top", "width", "height", "visible", "stretch-to-band", "color", "line-width"});
        auto line = std::make_unique<TZLine>();
        ReadGeometry(*line);
        line->Color = Color("color", Qt::black);
        line->LineWidth = Size("line-width", 1);
        // Any content inside a line element is skipped.
        FXml.skipCurrentElement();
        CheckXml();
        return line;
    }

    std::unique_ptr<TZReportObject> ReadRich()
    {
        CheckAttributes({"name", "left", "top", "width", "height", "visible", "stretch-to-band"});
        auto rich = std::make_unique<TZRichText>();
        ReadGeometry(*rich);
        // Nested elements are an error, so HTML must be written escaped or as CDATA to arrive here
        // as text.
        rich->Html = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        CheckXml();
        return rich;
    }

    // Resolves child names; a chain must end, and a band is the child of one band only.
    void LinkChildren(TZReportPage &page) const
    {
        QHash<QString, TZBand *> byName;
        for (const auto &band : page.Bands)
            if (!band->Name.isEmpty())
                byName.insert(band->Name, band.get());
        QSet<TZBand *> taken;
        for (const auto &band : page.Bands) {
            if (band->ChildName.isEmpty())
                continue;
            // A name that is missing, or that names a band whose kind is not Child, fails the same
            // way.
            TZBand *child = byName.value(band->ChildName);
            if (!child || child->Kind != TZBandKind::Child)
                Fail(QStringLiteral("бэнд %1: нет дочернего бэнда %2").arg(band->Name, band->ChildName));
            if (taken.contains(child))
                Fail(QStringLiteral("бэнд %1 указан дочерним дважды").arg(child->Name));
            taken.insert(child);
            band->Child = child;
        }
        // Each band is followed along its chain. A chain that lasts longer than the page has bands
        // must loop; for example, a Child band naming itself takes 2 steps with 1 band and fails.
        for (const auto &band : page.Bands) {
            int steps = 0;
            for (TZBand *b = band.get(); b; b = b->Child)
                if (++steps > int(page.Bands.size()))
                    Fail(QStringLiteral("цепочка дочерних бэндов %1 замкнута").arg(band->Name));
        }
    }

    QXmlStreamReader FXml;
    QString FSource;
    QSet<QString> FNames;
};

} // namespace

std::vector<std::unique_ptr<TZReportPage>> ZReadReportTemplate(const QByteArray &xml, const QString &source)
{
    // One reader is used per call, so duplicate-name tracking never carries over between
    // templates.
    return TTemplateReader(xml, source).Read();
}
