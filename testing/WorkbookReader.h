#pragma once
// The parts of a written .xlsx read back: a member of the archive, the
// shared strings and the cells of one worksheet.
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

// The texts and numbers of one worksheet by cell address ("E44").
inline QMap<QString, QString> XlsxCells(const QString &archive, int sheet)
{
    const QStringList strings = XlsxSharedStrings(archive);
    QMap<QString, QString> cells;
    QXmlStreamReader xml(Unzip(archive, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    QString ref;
    bool isShared = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            isShared = xml.attributes().value(QLatin1String("t")) == u"s";
        } else if (xml.name() == u"v") {
            const QString value = xml.readElementText();
            cells[ref] = isShared ? strings.value(value.toInt()) : value;
        }
    }
    return cells;
}
