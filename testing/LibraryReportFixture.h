#pragma once
// The reports library run from a test: a program folder of the test's own
// whose templates folder holds the templates the test names, the modal
// preview replaced by a hook, and loads into workbooks from the preview read
// back.
#include "foundation/ZDialogs.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "testing/FakeOffice.h"
#include "testing/WorkbookReader.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// The program folder and the preview hook for the length of a scope; usable
// as a member of any fixture.
class TReportTemplates
{
public:
    TReportTemplates()
    {
        EXPECT_TRUE(FRoot.isValid());
        QDir(FRoot.path()).mkpath(QStringLiteral("Bin"));
        QDir(FRoot.path()).mkpath(QStringLiteral("RTMP"));
        Load_VelmoraPath(FRoot.filePath(QStringLiteral("Bin/")));
        FPreviousHook = ZSetShowModalHook([this](TZfrxPreviewForm &preview) {
            ++Shown;
            if (OnShow)
                OnShow(preview);
            return 0;
        });
    }
    ~TReportTemplates()
    {
        if (FPreviousPdf)
            TZReportPreview::SetPdfFileNameHook(*FPreviousPdf);
        ZSetShowModalHook(FPreviousHook);
        Load_VelmoraPath(QString());
    }
    TReportTemplates(const TReportTemplates &) = delete;
    TReportTemplates &operator=(const TReportTemplates &) = delete;

    // Copies the repository's templates that match the names (wildcards
    // allowed), every template when none is named.
    void UseTemplates(const QStringList &ANames = {})
    {
        const QDir templates(QStringLiteral(VM_REPORT_TEMPLATES));
        const QStringList found = templates.entryList(ANames, QDir::Files);
        EXPECT_FALSE(found.isEmpty()) << ANames.join(QLatin1Char(',')).toStdString();
        for (const QString &name : found)
            EXPECT_TRUE(QFile::copy(templates.filePath(name), TemplatePath(name))) << name.toStdString();
    }
    void WriteTemplate(const QString &AName, const QByteArray &AText)
    {
        QFile file(TemplatePath(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
    }
    void RemoveTemplate(const QString &AName) { ASSERT_TRUE(QFile::remove(TemplatePath(AName))); }
    QString TemplatePath(const QString &AName) const { return FRoot.filePath(QStringLiteral("RTMP/") + AName); }

    // The preview's PDF export writes this file of the program folder, the
    // path returned, for the rest of the scope.
    QString ExportPdfTo(const QString &AName)
    {
        const QString path = FRoot.filePath(AName);
        const TZReportPreview::TFileNameHook previous =
            TZReportPreview::SetPdfFileNameHook([path](QWidget *) { return path; });
        if (!FPreviousPdf)
            FPreviousPdf = previous;
        return path;
    }

    // The memo texts of the prepared pages, "Name=text", in print order.
    static QStringList MemoTexts(const TZfrxPreviewForm &APreview, const QString &APrefix)
    {
        return MemoTexts(APreview, [&APrefix](const QString &AName) { return AName.startsWith(APrefix); });
    }
    // A memo with a text of the report: every one but the page header's frame.
    static bool IsTextMemo(const QString &AName)
    {
        return AName.startsWith(QLatin1String("Memo_")) && AName != QLatin1String("Memo_PH_Rect");
    }
    // The same of the memos whose names ATake takes, each name without its
    // first ACut characters.
    static QStringList MemoTexts(const TZfrxPreviewForm &APreview, const std::function<bool(const QString &)> &ATake,
                                 qsizetype ACut = 0)
    {
        QStringList texts;
        const TZPreparedPages &pages = *APreview.PreparedPages();
        for (int p = 0; p < pages.Count(); ++p)
            for (const TZPreparedItem &item : pages.Page(p).Items)
                if (ATake(item.Name))
                    texts << item.Name.mid(ACut) + QLatin1Char('=') + item.Text;
        return texts;
    }

    QTemporaryDir FRoot;
    std::function<void(TZfrxPreviewForm &)> OnShow;
    int Shown = 0;

private:
    TZShowModalHook FPreviousHook;
    std::optional<TZReportPreview::TFileNameHook> FPreviousPdf;
};

class LibraryReportFixture : public ::testing::Test, protected TReportTemplates
{
protected:
    // What the preview does when shown: loads the report into a workbook
    // ATimes times, calling AAfterLoad after each.
    static std::function<void(TZfrxPreviewForm &)> LoadToExcel(int ATimes = 1,
                                                               std::function<void(TZfrxPreviewForm &)> AAfterLoad = {})
    {
        return [ATimes, AAfterLoad](TZfrxPreviewForm &preview) {
            for (int i = 0; i < ATimes; ++i) {
                EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
                if (AAfterLoad)
                    AAfterLoad(preview);
            }
        };
    }

    // Runs ARun with ALoad as the preview's action; returns the workbooks
    // written, which the caller removes. No message box may come up.
    QStringList RunExcelFiles(const std::function<void()> &ARun, const std::function<void(TZfrxPreviewForm &)> &ALoad)
    {
        TFakeOffice office;
        OnShow = ALoad;
        ARun();
        EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
        return office.App ? office.App->Documents() : QStringList();
    }

    // Runs the export through ARun, loads the report into a workbook
    // ALoads times from the preview and returns the first sheet of each as
    // the spreadsheet shows it.
    QList<QMap<QString, QString>> RunExcel(const std::function<void()> &ARun, int ALoads = 1)
    {
        QList<QMap<QString, QString>> books;
        for (const QString &file : RunExcelFiles(ARun, LoadToExcel(ALoads))) {
            books << XlsxShownCells(file, 1);
            QFile::remove(file);
        }
        return books;
    }

    QWidget Window;
    TZRecordingMessageSink Sink;
};
