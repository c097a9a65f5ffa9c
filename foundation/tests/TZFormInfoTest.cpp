#include "foundation/TZFormInfo.h"
#include "foundation/ZDBGrid.h"
#include <QFrame>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A list window as the descendants build it: grids, a panel between them,
// a list view, and a size changed by its own creation code.
class TListWindow : public TfrmFormInfo
{
public:
    TListWindow() : TfrmFormInfo(nullptr, QSize(500, 300))
    {
        Model.setColumnCount(3);
        First = new TDBGrid(this);
        First->setModel(&Model);
        First->setColumnWidth(0, 50);
        First->setColumnWidth(1, 60);
        First->setColumnWidth(2, 70);
        Panel = new QFrame(this);
        Empty = new TDBGrid(this);
        List = new QTreeWidget(this);
        List->setColumnCount(2);
        List->setColumnWidth(0, 80);
        List->setColumnWidth(1, 90);
        resize(640, 480);
        ZLoad_Default_WidthInfo({First, Panel, Empty, List});
    }

    void LoadWindow(TZMode mode)
    {
        TfrmFormInfo::Load(mode);
        SetMode(mode);
        LoadingSeen = ZIsLoad();
        SetZIsLoad(true);
    }

    QStandardItemModel Model;
    TDBGrid *First;
    QFrame *Panel;
    TDBGrid *Empty;
    QTreeWidget *List;
    bool LoadingSeen = true;
};

} // namespace

TEST(TfrmFormInfo, KeepsTheDesignedLayoutAndTheLoadingState)
{
    TListWindow window;
    EXPECT_EQ(window.ZDefault_Width(), 500);
    EXPECT_EQ(window.ZDefault_Height(), 300);
    EXPECT_EQ(window.width(), 640);
    const TZArrayOfIntegerDynArray expected = {{50, 60, 70}, {}, {}, {80, 90}};
    EXPECT_EQ(window.ZDefault_WidthInfo(), expected);

    // Later widths do not change the snapshot until it is taken again.
    window.First->setColumnWidth(0, 40);
    EXPECT_EQ(window.ZDefault_WidthInfo().at(0).at(0), 50);
    window.ZLoad_Default_WidthInfo({window.First});
    EXPECT_EQ(window.ZDefault_WidthInfo(), TZArrayOfIntegerDynArray({{40, 60, 70}}));

    EXPECT_TRUE(window.NontypeClose());
    EXPECT_FALSE(window.CheckNontypeClose());
    window.Load_CheckNontypeInfo(true, true);
    EXPECT_TRUE(window.CheckNontypeClose() && window.CheckChangeData());

    window.LoadWindow(mdEDIT);
    EXPECT_FALSE(window.LoadingSeen);
    EXPECT_TRUE(window.ZIsLoad());
    EXPECT_EQ(window.Mode(), mdEDIT);
    window.LoadWindow(mdVIEW); // loading again on an open window
    EXPECT_FALSE(window.LoadingSeen);
}
