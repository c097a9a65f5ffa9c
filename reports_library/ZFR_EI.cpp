/*
 * Registers TZFR_EI, a report whose content is one rich text the client writes into a QTextEdit,
 * and produces it both in the preview and as an OpenDocument text for the office application. Load
 * has the client fill the editor and FQROBJ, then copies the editor's HTML into the template's
 * Rich_EI object. LoadToWord writes the editor's document to a temporary .odt through
 * ZWriteExtractDocument and hands it to the application. Qt's ODF writer gives text only, so the
 * file is reopened as a zip archive, a styles part with a page header naming the patient and
 * numbering pages is added, and the manifest is updated to list it.
 */
#include "reports_library/ZFR_EI.h"
#include "codec/ZSystem.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZWriteFailure.h"
#include "reports_library/TZOfficeApp.h"
#include <QDir>
#include <QFile>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QXmlStreamWriter>
#include <cerrno>
#include <zip.h>

namespace {

// Registered at static initialisation under the class name, with a factory that takes no variant.
TZFRRegistrar Registrar(QStringLiteral("TZFR_EI"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_EI>(AAppHandle, AReportName);
});

} // namespace

TZFR_EI::TZFR_EI(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_Of<ZRepIntf::TZRep_EI>(AAppHandle, AReportName, QStringLiteral("frxUDS_EI"))
{
    // Both are made whether or not the template exists; the editor holds the client's text between
    // Load and LoadToWord.
    FQROBJ = std::make_unique<TZQROBJ_EI>();
    FRichEdit_EI = std::make_unique<QTextEdit>();
}

TZFR_EI::~TZFR_EI() = default;

void TZFR_EI::Load(ZRepIntf::TZRep_EI *AZRep)
{
    TZFR_Of<ZRepIntf::TZRep_EI>::Load(AZRep);
    FMoreData = true;
    BindUserDataSet(QStringLiteral("MasterData_D"));
    TZRichText *rich = Report()->FindRichText(QStringLiteral("Rich_EI"));
    // Without that object the extract has nowhere to show, so the load stops with an error naming
    // the template.
    if (!rich)
        throw EZRuntimeError(QStringLiteral("В шаблоне отчета %1 нет объекта Rich_EI!").arg(FReportName));
    FZRep->Load(FRichEdit_EI.get(), FQROBJ.get());
    // The HTML is copied after the client's Load so the preview shows the text it has just
    // written.
    rich->Html = FRichEdit_EI->toHtml();
}

void TZFR_EI::NeedData()
{
    // The client alone decides whether another record follows.
    FZRep->QuickRepNeedData(FMoreData);
}

void TZFR_EI::LoadToWord(const QVariant &AWordApp)
{
    TZOfficeApp *app = ZOfficeAppOf(AWordApp);
    if (!app)
        throw EZRuntimeError(QStringLiteral("Не задано приложение для загрузки отчета!"));
    // A document without a name gets the default title.
    const QString title = FQROBJ->DocumentName.isEmpty() ? QStringLiteral("Выписка") : FQROBJ->DocumentName;
    app->AddDocument(ZWriteTempDocument(title, QStringLiteral("odt"), [this](const QString &APath) {
        ZWriteExtractDocument(*FRichEdit_EI->document(), FQROBJ->Patient_FIO, APath);
    }));
}

namespace {

// The styles part of the document: one page layout and the master page
// whose header carries the patient's name (bold, underlined, Times New
// Roman) and, at a right tab, the page number, on every page.
QByteArray ExtractStyles(const QString &APatient_FIO)
{
    // Namespace URIs of the OpenDocument schemas; they are declared with their prefixes before the
    // root element starts, so they land on it.
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
    const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
    const QString svg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    for (const auto &[prefix, uri] :
         {std::pair{"office", office}, {"style", style}, {"text", text}, {"fo", fo}, {"svg", svg}})
        w.writeNamespace(uri, QLatin1String(prefix));
    w.writeStartElement(office, QStringLiteral("document-styles"));
    w.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));

    w.writeStartElement(office, QStringLiteral("font-face-decls"));
    w.writeEmptyElement(style, QStringLiteral("font-face"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("Times New Roman"));
    w.writeAttribute(svg, QStringLiteral("font-family"), QStringLiteral("'Times New Roman'"));
    w.writeAttribute(style, QStringLiteral("font-family-generic"), QStringLiteral("roman"));
    w.writeEndElement();

    w.writeStartElement(office, QStringLiteral("automatic-styles"));
    w.writeStartElement(style, QStringLiteral("page-layout"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("VmPage"));
    w.writeEmptyElement(style, QStringLiteral("page-layout-properties"));
    // A4 portrait with its margins: 21 cm less 2 cm and 1.5 cm leaves the 17.5 cm text width used
    // by the header's right tab.
    for (const auto &[name, value] : {std::pair{"page-width", "21cm"},
                                      {"page-height", "29.7cm"},
                                      {"margin-top", "1.5cm"},
                                      {"margin-bottom", "1.5cm"},
                                      {"margin-left", "2cm"},
                                      {"margin-right", "1.5cm"}})
        w.writeAttribute(fo, QLatin1String(name), QLatin1String(value));
    w.writeStartElement(style, QStringLiteral("header-style"));
    w.writeEmptyElement(style, QStringLiteral("header-footer-properties"));
    w.writeAttribute(fo, QStringLiteral("margin-bottom"), QStringLiteral("0.3cm"));
    w.writeEndElement();
    w.writeEndElement();
    // Opens a named style element and leaves it open; each caller adds the properties and closes
    // it.
    const auto beginStyle = [&](const QString &AName, const QString &AFamily) {
        w.writeStartElement(style, QStringLiteral("style"));
        w.writeAttribute(style, QStringLiteral("name"), AName);
        w.writeAttribute(style, QStringLiteral("family"), AFamily);
    };
    beginStyle(QStringLiteral("VmHeader"), QStringLiteral("paragraph"));
    w.writeStartElement(style, QStringLiteral("paragraph-properties"));
    w.writeStartElement(style, QStringLiteral("tab-stops"));
    w.writeEmptyElement(style, QStringLiteral("tab-stop"));
    w.writeAttribute(style, QStringLiteral("position"), QStringLiteral("17.5cm"));
    w.writeAttribute(style, QStringLiteral("type"), QStringLiteral("right"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    beginStyle(QStringLiteral("VmHeaderName"), QStringLiteral("text"));
    w.writeEmptyElement(style, QStringLiteral("text-properties"));
    w.writeAttribute(style, QStringLiteral("font-name"), QStringLiteral("Times New Roman"));
    w.writeAttribute(fo, QStringLiteral("font-weight"), QStringLiteral("bold"));
    w.writeAttribute(style, QStringLiteral("text-underline-style"), QStringLiteral("solid"));
    w.writeAttribute(style, QStringLiteral("text-underline-width"), QStringLiteral("auto"));
    w.writeAttribute(style, QStringLiteral("text-underline-color"), QStringLiteral("font-color"));
    w.writeEndElement();
    w.writeEndElement();

    w.writeStartElement(office, QStringLiteral("master-styles"));
    w.writeStartElement(style, QStringLiteral("master-page"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("Standard"));
    w.writeAttribute(style, QStringLiteral("page-layout-name"), QStringLiteral("VmPage"));
    w.writeStartElement(style, QStringLiteral("header"));
    w.writeStartElement(text, QStringLiteral("p"));
    w.writeAttribute(text, QStringLiteral("style-name"), QStringLiteral("VmHeader"));
    w.writeStartElement(text, QStringLiteral("span"));
    w.writeAttribute(text, QStringLiteral("style-name"), QStringLiteral("VmHeaderName"));
    w.writeCharacters(APatient_FIO);
    w.writeEndElement();
    // The tab moves the page number to the right tab stop at 17.5 cm, the right edge of the text
    // area.
    w.writeEmptyElement(text, QStringLiteral("tab"));
    w.writeStartElement(text, QStringLiteral("page-number"));
    w.writeAttribute(text, QStringLiteral("select-page"), QStringLiteral("current"));
    // The field's shown value until the word processor renumbers it.
    w.writeCharacters(QStringLiteral("1"));
    // writeEndDocument closes every element still open: page-number, p, header, master-page,
    // master-styles and document-styles.
    w.writeEndDocument();
    return xml;
}

// The document's part of that name, empty when it has none.
QByteArray ReadPart(zip_t *AZip, const char *AName)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A part that is absent, cannot be opened or reads short gives an empty array, which the
    // caller treats as a manifest without its closing tag.
    if (zip_stat(AZip, AName, 0, &stat) != 0)
        return {};
    zip_file_t *file = zip_fopen(AZip, AName, 0);
    if (!file)
        return {};
    // Sized from the archive's own record of the part's uncompressed size.
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    return read == zip_int64_t(stat.size) ? data : QByteArray();
}

bool WritePart(zip_t *AZip, const char *AName, const QByteArray &AData)
{
    // The archive copies the buffer when it is closed; the caller keeps it alive until then.
    zip_source_t *source = zip_source_buffer(AZip, AData.constData(), zip_uint64_t(AData.size()), 0);
    if (!source)
        return false;
    // On success the archive takes the source; on failure it does not, so it is freed here.
    // ZIP_FL_OVERWRITE replaces a part of the same name.
    if (zip_file_add(AZip, AName, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// Gives the document written by Qt (text only) the styles part with the
// page header, and lists that part in the manifest.
bool AddPageHeader(const QString &AFileName, const QString &APatient_FIO)
{
    int error = 0;
    // Opens the file Qt has just written, with no flags, so the archive must already exist.
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), 0, &error);
    if (!zip)
        return false;
    // Both buffers are locals of this function so they live until zip_close, where the archive
    // reads them.
    const QByteArray styles = ExtractStyles(APatient_FIO);
    QByteArray manifest = ReadPart(zip, "META-INF/manifest.xml");
    const QByteArray entry =
        "<manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"styles.xml\"/>";
    const qsizetype end = manifest.lastIndexOf("</manifest:manifest>");
    // Inserted before the closing tag, once only; a manifest without that tag leaves end negative
    // and nothing is written.
    if (end >= 0 && !manifest.contains("manifest:full-path=\"styles.xml\""))
        manifest.insert(end, entry);
    const bool written =
        end >= 0 && WritePart(zip, "styles.xml", styles) && WritePart(zip, "META-INF/manifest.xml", manifest);
    if (!written) {
        // Drops every pending change, so the file stays as Qt wrote it.
        zip_discard(zip);
        return false;
    }
    // The parts are written out here; a failing close also counts as failure.
    return zip_close(zip) == 0;
}

} // namespace

void ZWriteExtractDocument(const QTextDocument &AText, const QString &APatient_FIO, const QString &AFileName)
{
    // Both writers fail only on what the disk refuses.
    ZWriteFileWhole(AFileName,
                    QStringLiteral("Не удалось записать документ %1").arg(QDir::toNativeSeparators(AFileName)),
                    [&](TZFileReplacement &AFile) {
                        // Qt writes text-only OpenDocument to the replacement's temporary path;
                        // the header goes into that same file before the callback returns.
                        QTextDocumentWriter writer(AFile.TempPath(), "odf");
                        // An empty string reports success; a failure of either step gives the
                        // out-of-space reason.
                        return writer.write(&AText) && AddPageHeader(AFile.TempPath(), APatient_FIO)
                                   ? QString()
                                   : ZSystemWriteReason(ENOSPC);
                    });
}
