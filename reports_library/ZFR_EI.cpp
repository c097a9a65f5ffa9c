#include "reports_library/ZFR_EI.h"
#include "foundation/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include "reports_library/TZOfficeApp.h"
#include <QDir>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocumentWriter>
#include <QTextEdit>

namespace {

TZFRRegistrar Registrar(QStringLiteral("TZFR_EI"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_EI>(AAppHandle, AReportName);
});

} // namespace

TZFR_EI::TZFR_EI(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_Of<ZRepIntf::TZRep_EI>(AAppHandle, AReportName, QStringLiteral("frxUDS_EI"))
{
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
    if (!rich)
        throw EZRuntimeError(QStringLiteral("В шаблоне отчета %1 нет объекта Rich_EI!").arg(FReportName));
    FZRep->Load(FRichEdit_EI.get(), FQROBJ.get());
    rich->Html = FRichEdit_EI->toHtml();
}

void TZFR_EI::NeedData()
{
    FZRep->QuickRepNeedData(FMoreData);
}

void TZFR_EI::LoadToWord(const QVariant &AWordApp)
{
    TZOfficeApp *app = AWordApp.value<TZOfficeApp *>();
    if (!app)
        throw EZRuntimeError(QStringLiteral("Не задано приложение для загрузки отчета!"));
    QString tempPath;
    ZGetTempPath(tempPath);
    QTemporaryFile file(QDir(tempPath).filePath(QStringLiteral("EI_XXXXXX.odt")));
    file.setAutoRemove(false);
    if (!file.open())
        throw EZRuntimeError(QStringLiteral("Не удалось создать файл документа в папке %1!").arg(tempPath));
    const QString fileName = file.fileName();
    file.close();
    ZWriteExtractDocument(*FRichEdit_EI->document(), FQROBJ->Patient_FIO, fileName);
    app->AddDocument(fileName);
}

void ZWriteExtractDocument(const QTextDocument &AText, const QString &APatient_FIO, const QString &AFileName)
{
    std::unique_ptr<QTextDocument> doc(AText.clone());
    if (!APatient_FIO.isEmpty()) {
        QTextCursor cursor(doc.get());
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Times New Roman")});
        format.setFontWeight(QFont::Bold);
        format.setFontUnderline(true);
        cursor.insertText(APatient_FIO, format);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    QTextDocumentWriter writer(AFileName, "odf");
    if (!writer.write(doc.get()))
        throw EZRuntimeError(QStringLiteral("Не удалось записать документ %1!").arg(AFileName));
}
