#pragma once
// The parts of a written .xlsx read back: a member of the archive, the
// shared strings and the cells of one worksheet, as written, with their
// types, or as the spreadsheet shows them.
#include <QList>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>

inline QString Unzip(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

inline QStringList XlsxSharedStrings(const QString &archive)
{
    QStringList strings;
    QXmlStreamReader shared(Unzip(archive, QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd()) {
        shared.readNext();
        if (shared.isStartElement() && shared.name() == u"si")
            strings << shared.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return strings;
}

// A cell of a worksheet: its text or number, whether it is a number, and
// the decimals its number format shows (-1: the general format).
struct TXlsxCell
{
    QString Value;
    bool IsNumber = false;
    int Decimals = -1;

    // The cell as the spreadsheet shows it with the decimal comma.
    QString Shown() const
    {
        if (!IsNumber)
            return Value;
        const QString number = Decimals < 0 ? Value : QString::number(Value.toDouble(), 'f', Decimals);
        return QString(number).replace(QLatin1Char('.'), QLatin1Char(','));
    }
};

// The decimals of each cell format of the workbook, by its index: the zeros
// after the point of its number format, -1 for the general format.
inline QList<int> XlsxFormatDecimals(const QString &archive)
{
    const auto decimalsOf = [](const QString &code) {
        const qsizetype point = code.indexOf(QLatin1Char('.'));
        return point < 0 ? 0 : int(code.size() - point - 1);
    };
    QMap<int, int> codes{{1, 0}, {2, 2}};
    QList<int> formats;
    bool inCellFormats = false;
    QXmlStreamReader xml(Unzip(archive, QStringLiteral("xl/styles.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellFormats = false;
        if (!xml.isStartElement())
            continue;
        const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
        if (xml.name() == u"numFmt")
            codes.insert(id, decimalsOf(xml.attributes().value(QLatin1String("formatCode")).toString()));
        else if (xml.name() == u"cellXfs")
            inCellFormats = true;
        else if (inCellFormats && xml.name() == u"xf")
            formats << codes.value(id, -1);
    }
    return formats;
}

// The cells of one worksheet that hold a value, by address ("E44").
inline QMap<QString, TXlsxCell> XlsxTypedCells(const QString &archive, int sheet)
{
    const QStringList strings = XlsxSharedStrings(archive);
    const QList<int> decimals = XlsxFormatDecimals(archive);
    QMap<QString, TXlsxCell> cells;
    QXmlStreamReader xml(Unzip(archive, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    QString ref;
    QString type;
    int format = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
            format = xml.attributes().value(QLatin1String("s")).toInt();
        } else if (xml.name() == u"v") {
            const QString value = xml.readElementText();
            // A cell without a type is a number.
            if (type == u"s")
                cells[ref] = TXlsxCell{strings.value(value.toInt())};
            else if (type.isEmpty() || type == u"n")
                cells[ref] = TXlsxCell{value, true, decimals.value(format, -1)};
            else
                cells[ref] = TXlsxCell{value};
        }
    }
    return cells;
}

// The texts and numbers of one worksheet by cell address ("E44").
inline QMap<QString, QString> XlsxCells(const QString &archive, int sheet)
{
    QMap<QString, QString> cells;
    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(archive, sheet);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        cells.insert(it.key(), it.value().Value);
    return cells;
}

// The same as the spreadsheet shows them (TXlsxCell::Shown).
inline QMap<QString, QString> XlsxShownCells(const QString &archive, int sheet)
{
    QMap<QString, QString> cells;
    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(archive, sheet);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        cells.insert(it.key(), it.value().Shown());
    return cells;
}
