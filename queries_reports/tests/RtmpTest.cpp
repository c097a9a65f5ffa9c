/*
 * Checks the report-template form: each report kind picks its template object and shows the second
 * and third pages only for form 35, fixing a kind disables the combo box, and its inner cancel
 * button drops the pending changes in the data set it edits.
 */
#include "queries_reports/Rtmp.h"
#include "codec/ZStringProc.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZLVoc.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/ZRepInfo.h"
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

TEST(ReportTemplateForm, KindChoosesItsTemplateAndPages)
{
    TfrmRTmp form(nullptr);
    // The template lists match the page cases below: form 7 and rates use only vocabulary 1, while
    // form 35 uses vocabularies 1 to 3.
    EXPECT_EQ(form.ZRTmps()->TpToZRTmp(rtForm7), form.ZRTmp_F7());
    EXPECT_EQ(form.ZRTmp_F7()->ZLVocs(), QList<TZLVocRTmp *>({&form.ZLVocRTmp(1)}));
    EXPECT_EQ(form.ZRTmp_RT()->ZLVocs(), QList<TZLVocRTmp *>({&form.ZLVocRTmp(1)}));
    EXPECT_EQ(form.ZRTmp_F35()->ZLVocs(),
              QList<TZLVocRTmp *>({&form.ZLVocRTmp(1), &form.ZLVocRTmp(2), &form.ZLVocRTmp(3)}));

    const struct
    {
        qint32 kind;
        TZRTmp *rtmp;
        bool allPages;
    } cases[] = {
        {rtForm35, form.ZRTmp_F35(), true},
        {rtForm7, form.ZRTmp_F7(), false},
        {rtRates, form.ZRTmp_RT(), false},
        // A code of no kind keeps the template and pages shown.
        {9, form.ZRTmp_RT(), false},
    };
    for (const auto &c : cases) {
        // The page is reset to 0 before each kind, so the check that it stays 0 tests what
        // SetZRTmpTp does.
        form.PageControl()->setCurrentIndex(0);
        form.SetZRTmpTp(c.kind);
        EXPECT_EQ(form.ZRTmpTp(), c.kind);
        EXPECT_EQ(form.ZRTmp(), c.rtmp) << c.kind;
        EXPECT_EQ(form.PageControl()->isTabVisible(1), c.allPages) << c.kind;
        EXPECT_EQ(form.PageControl()->isTabVisible(2), c.allPages) << c.kind;
        EXPECT_EQ(form.PageControl()->currentIndex(), 0);
    }
    // Fixing the kind to rtForm35 disables the kind combo box.
    form.ZChooseRTmpTp(rtForm35);
    EXPECT_FALSE(form.ZComboBox_RTmpTp()->isEnabled());

    // The sink records shown messages; the "Тест" button only reports that it has no function yet.
    TZRecordingMessageSink sink;
    for (QPushButton *button : form.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Тест"))
            button->click();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Функция \"Тест\" еще не реализована!"));
}

TEST(ReportTemplateForm, CancelDropsThePendingTemplateChanges)
{
    TClientDataSet cds;
    cds.AddField(QStringLiteral("CD"), ftSmallint);
    cds.AddField(QStringLiteral("Name"), ftString, 64);
    cds.CreateDataSet();
    cds.InsertRecord({1, QStringLiteral("Форма 7")});
    // One pending insert exists before the form opens, and cancelling must undo it.
    ASSERT_EQ(cds.ChangeCount(), 1);

    TfrmRTmp form(nullptr, &cds);
    form.Load(mdEDIT);
    // The form's own "Отмена" button, not the root cancel button, sets mrCancel and drops the data
    // set's changes.
    for (QPushButton *button : form.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Отмена") && button != form.Root_BitBtn_Cancel())
            button->click();
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_EQ(cds.ChangeCount(), 0);
}
