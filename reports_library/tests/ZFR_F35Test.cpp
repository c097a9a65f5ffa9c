// Form No. 35's tables of the 2016 edition, alone in the combined export,
// driven by a client report object whose parts run over several pages.
#include "reports_library/ZFR_F35.h"
#include "testing/LibraryReportFixture.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The client's report object: every part has Lines lines, handed over in
// blocks of four.
class TFakeRepF35 : public ZRepIntf::TZRep_F35
{
public:
    static constexpr int Lines = 70;
    TZRepOptSet Options;

    void Load(TZQROBJ_F35 *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        AQROBJ->QRLabel_1_T_Region_Caption = QStringLiteral("Северная область");
        AQROBJ->QRLabel_1_T_Year_Caption = AQROBJ->QRLabel_2_T_Year_Caption = AQROBJ->QRLabel_3_T_Year_Caption =
            QStringLiteral("2025");
        FPart = 0;
        Load_NextPart();
    }
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &IsLastItem, qint32 &LineCount,
                          bool &MoreData_Part) override
    {
        MoreData = FPart >= 1 && FPart <= 3;
        LineCount = qMin(TZQROBJ_F35::LineCount, Lines - FLine);
        MoreData_Part = LineCount > 0;
        for (int l = 1; l <= LineCount; ++l) {
            ++FLine;
            FQROBJ->QRLabel_Caption_Caption[0][l] = QStringLiteral("Локализация %1").arg(FLine);
            FQROBJ->QRLabel_Caption_Caption[1][l] = QString::number(FLine);
            for (int c = TZQROBJ_F35::FirstSum; c <= FQROBJ->QRLabel_Sum_High; ++c)
                FQROBJ->QRLabel_Sum_Caption[c][l] = QString::number(c);
        }
        IsLastItem = FLine == Lines;
    }
    void T_BeforePrint(bool &, bool &, qint32) override {}
    void PH_BeforePrint(bool &, qint32) override {}
    void Load_NextPart() override
    {
        ++FPart;
        FLine = 0;
        FQROBJ->Load_Init_Part_Ext(FPart, false, true);
    }
    qint32 GetPartNumber() override { return FPart; }
    bool IsForm_2012() override { return false; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return true; }
    void Load_RTmp_From_Prepare(qint16) override {}
    void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &, QString &) override
    {
        ARepOptSet = Options;
        AYear = QStringLiteral("2025");
    }
    void Get_RepState(TZRepStateSet) override {}

private:
    TZQROBJ_F35 *FQROBJ = nullptr;
    int FPart = 0;
    int FLine = 0;
};

class TFakeSuppInfo : public ZRepIntf::TZRep_SuppInfo_SysInfo
{
public:
    void Get_Params(QString &, QString &, QString &) override {}
};

class Form35Of2016 : public LibraryReportFixture
{
protected:
    void SetUp() override { UseTemplates(); }

    TFakeRepF35 Rep;
    TFakeSuppInfo SuppInfo;
};

// Every page a table runs onto starts with the table's column heads, the
// page numbered or not; the page number is the page header's alone.
TEST_F(Form35Of2016, EveryPageOfATableCarriesItsColumnHeads)
{
    struct TCase
    {
        const char *name;
        TZRepOptSet options;
    };
    const TCase cases[] = {
        {"portrait", rosOnlyF35 | rosNoTitle},
        {"portrait, numbered", rosOnlyF35 | rosNoTitle | rosPageNum},
        {"landscape", rosOnlyF35 | rosNoTitle | rosLandscape},
        {"landscape, numbered", rosOnlyF35 | rosNoTitle | rosLandscape | rosPageNum},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rep.Options = c.options;
        int pagesOfPart[4] = {};
        OnShow = [&](TZfrxPreviewForm &preview) {
            const TZPreparedPages &pages = *preview.PreparedPages();
            for (int p = 0; p < pages.Count(); ++p) {
                const QStringList bands = pages.Page(p).BandNames();
                for (int part = 1; part <= 3; ++part) {
                    const QRegularExpression line(QStringLiteral("^(MasterData|Child)_%1_D_\\d$").arg(part));
                    const qsizetype firstLine = bands.indexOf(line);
                    if (firstLine < 0)
                        continue;
                    ++pagesOfPart[part];
                    const qsizetype heads = bands.indexOf(QStringLiteral("Child_PageHeader_%1").arg(part));
                    EXPECT_TRUE(heads >= 0 && heads < firstLine) << "part " << part << ", page " << p + 1;
                }
                const QStringList texts = pages.Page(p).Texts();
                EXPECT_EQ(texts.contains(QStringLiteral("- %1 -").arg(p + 1)), c.options.testFlag(rosPageNum))
                    << "page " << p + 1;
            }
        };
        ShowModal_Rep_FR_F7_2016(&Window, nullptr, &Rep, &SuppInfo);
        EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
        for (int part = 1; part <= 3; ++part)
            EXPECT_GE(pagesOfPart[part], 2) << "part " << part << " runs over more than one page";
    }
}

} // namespace
