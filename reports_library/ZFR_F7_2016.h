#pragma once
// The combined form No. 7 of 2016: a title page with the reporting
// organisation, form No. 7 (tables 2000 and 2010) and the three parts of
// form No. 35, prepared as the options ask into one engine and one preview;
// its Excel load writes both forms into one workbook.
#include "platform/core/TZResult.h"
#include <QString>
#include <QVariant>

class QWidget;
class TZFR_F7;
class TZFR_F35_NEW;

class TZFR_F7_2016
{
public:
    TZFR_F7_2016(QWidget *AAppHandle, const QString &AReportName);

    // Keeps the two classes (not owned).
    void Load(TZFR_F7 *AZFR_F7, TZFR_F35_NEW *AZFR_F35_NEW);
    // Form No. 7 on worksheets 1 and 2 of "F7_2016_F7_AND_F35_" (or "_NST_"),
    // form No. 35 after them; the worksheet of table 2101 goes. Refused
    // when a workbook template is missing.
    TZResult LoadToExcel(const QVariant &AExcelApp);

private:
    QWidget *FAppHandle;
    QString FReportName;
    TZFR_F7 *FZFR_F7 = nullptr;
    TZFR_F35_NEW *FZFR_F35 = nullptr;
};
