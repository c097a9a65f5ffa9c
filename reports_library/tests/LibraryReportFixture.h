#pragma once
// A templates folder with the named templates of the library, the modal
// preview replaced by a hook, and a run that loads the report into
// workbooks from the preview and reads them back.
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

class LibraryReportFixture : public ::testing::Test
{
protected:
    void UseTemplates(const QStringList &ANames)
    {
        ASSERT_TRUE(FRoot.isValid());
        const QDir templates(QStringLiteral(VM_REPORT_TEMPLATES));
        QDir(FRoot.path()).mkpath(QStringLiteral("RTMP"));
        for (const QString &name : ANames)
            ASSERT_TRUE(QFile::copy(templates.filePath(name), FRoot.filePath(QStringLiteral("RTMP/") + name))) << name.toStdString();
        Load_VelmoraPath(FRoot.filePath(QStringLiteral("Bin/")));
        FPreviousHook = ZSetShowModalHook([this](TZfrxPreviewForm &preview) {
            ++Shown;
            if (OnShow)
                OnShow(preview);
            return 0;
        });
    }
    void TearDown() override
    {
        ZSetShowModalHook(FPreviousHook);
        Load_VelmoraPath(QString());
    }

    // The memo texts of the prepared pages, "Name=text", in print order.
    static QStringList MemoTexts(const TZfrxPreviewForm &APreview, const QString &APrefix)
    {
        QStringList texts;
        const TZPreparedPages &pages = *APreview.PreparedPages();
        for (int p = 0; p < pages.Count(); ++p)
            for (const TZPreparedItem &item : pages.Page(p).Items)
                if (item.Name.startsWith(APrefix))
                    texts << item.Name + QLatin1Char('=') + item.Text;
        return texts;
    }

    // Runs the export through ARun, loads the report into a workbook
    // ALoads times from the preview and returns the first sheet of each.
    QList<QMap<QString, QString>> RunExcel(const std::function<void()> &ARun, int ALoads = 1)
    {
        TFakeOffice office;
        OnShow = [&](TZfrxPreviewForm &preview) {
            for (int i = 0; i < ALoads; ++i)
                EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        };
        ARun();
        EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
        QList<QMap<QString, QString>> books;
        if (!office.App)
            return books;
        for (const QString &file : office.App->Documents()) {
            books << XlsxCells(file, 1);
            QFile::remove(file);
        }
        return books;
    }

    QTemporaryDir FRoot;
    QWidget Window;
    TZRecordingMessageSink Sink;
    std::function<void(TZfrxPreviewForm &)> OnShow;
    int Shown = 0;

private:
    TZShowModalHook FPreviousHook;
};
