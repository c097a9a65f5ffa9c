/*
 * A spreadsheet connector that is registered while a TFakeOffice object lives and keeps the single
 * application it creates, so tests can read the workbooks handed to it without a real spreadsheet
 * program. Two readers check a written .xlsx: Unzip extracts one archive member through the
 * external unzip program, and XlsxCells resolves a worksheet's cell values through the shared
 * string table to give each cell's text by address.
 */
#pragma once
// Helpers of the report tests: a spreadsheet program that only collects the
// workbooks it is given, and the cells of a written .xlsx read back.
#include "reports_library/TZOfficeApp.h"
#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>
#include <memory>

class TFakeOffice : public IZOfficeConnector
{
public:
    class TApp : public TZOfficeApp
    {
    public:
        using TZOfficeApp::TZOfficeApp;
        void SetVisible(bool) override {}
    };

    // Registers itself and remembers the connector it replaced; the destructor restores that one,
    // so nested instances must end in reverse order of creation.
    TFakeOffice() { FPrevious = ZSetOfficeConnector(this); }
    ~TFakeOffice() override { ZSetOfficeConnector(FPrevious); }

    // Any program id counts as installed.
    bool IsInstalled(const QString &) override { return true; }
    // Null until CreateOleObject has run, so no running application is found before the first
    // creation.
    TZOfficeApp *GetActiveObject(const QString &) override { return App.get(); }
    TZOfficeApp *CreateOleObject(const QString &progId) override
    {
        // Each creation replaces App and destroys the application made before, so only the last
        // one's documents remain readable.
        App = std::make_unique<TApp>(progId);
        return App.get();
    }

    std::unique_ptr<TApp> App;

private:
    IZOfficeConnector *FPrevious = nullptr;
};

inline QString Unzip(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    // After 10 seconds without finishing, any output is dropped and an empty string is returned; a
    // missing member yields only what unzip wrote to standard output.
    if (!unzip.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The texts of one worksheet of an .xlsx by cell address ("E44").
inline QMap<QString, QString> XlsxCells(const QString &archive, int sheet)
{
    // Strings are collected in file order, so a cell's shared index is its position in this list;
    // rich-text runs inside one si element are joined into one text.
    QStringList strings;
    QXmlStreamReader shared(Unzip(archive, QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd()) {
        shared.readNext();
        if (shared.isStartElement() && shared.name() == u"si")
            strings << shared.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    QMap<QString, QString> cells;
    QXmlStreamReader xml(Unzip(archive, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    QString ref;
    bool isShared = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            // ref and isShared are kept from the c element until its v element is read.
            ref = xml.attributes().value(QLatin1String("r")).toString();
            isShared = xml.attributes().value(QLatin1String("t")) == u"s";
        } else if (xml.name() == u"v") {
            const QString value = xml.readElementText();
            // A shared index outside the table gives an empty text through value(); a c element
            // without a v element never gets an entry.
            cells[ref] = isShared ? strings.value(value.toInt()) : value;
        }
    }
    return cells;
}
