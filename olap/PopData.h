#pragma once
// The editor of one year's population ("НАСЕЛЕНИЕ"): the region and a chosen
// district by sex, shown by five-year groups, with the layout conversions,
// clearing, the region's totals and the save of every change in one call.
#include "foundation/TZFRoot.h"
#include "olap/_DM_POP_FB.h"
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TScopedCalcFields;
class TZComboBox;
class TZEnterMovesFocus;
class TZSession;
class TfrmPopGroup;
class TfrmPopInall;
class TfrmPopLayout;

enum TZPopDataTp { pdtNone, pdtRegion, pdtArea };

using TZCodeNames = QList<QPair<qint32, QString>>;

class TfrmPopData : public TZFRoot_
{
    Q_OBJECT
public:
    TfrmPopData(const TZSession &ASession, T_dmPop *dm, QWidget *parent = nullptr);
    ~TfrmPopData() override;

    // Filled when the population forms are created: the sex vocabulary with
    // the codes of "мужской" and "женский", the districts, the dialogs.
    void ZLoad_Sexes(const TZCodeNames &items, qint32 maleCd, qint32 femaleCd);
    void ZLoad_Areas(const TZCodeNames &areas);
    void ZLoad_Dialogs(TfrmPopGroup *group, TfrmPopInall *inall, TfrmPopLayout *layout);
    // Shows a dialog modally; tests answer it without a modal loop.
    std::function<TModalResult(TZFRoot_ *)> ZShowModal;
    // Asks for a district; the current one is ticked. Returns false on cancel.
    std::function<bool(qint32 &code)> ZChooseArea;

    void Load(TZMode mode, qint32 year);
    void ReLoad_PopTmp();
    void ConvertPopData_IsFullInfo(bool newIsFullInfo);
    void ConvertPopData_LastGroup(qint16 newLastGroup);
    // Whether the layout change would empty population of the page's rows.
    bool ZLayoutChangeLoses(bool newIsFullInfo, qint16 newLastGroup);

    // The page's actions.
    void ZShowPage(TZPopDataTp page);
    void ZSetSex(TZPopDataTp page, qint32 sex);
    void ZSetArea(qint32 code);
    void ZChooseAreaClick();
    void ZEditGroup(bool viewOnly);
    void ZClickEdit();
    void ZClearClick();
    void ZLayoutClick();

    // What the group dialogs read and write.
    TZClientDataSet *ZCurrentView() const { return FView; }
    const TZLayout &ZCurrentLayout() const { return *FLayout; }
    // Moves CDS_PopData to the row of the page's territory and sex.
    bool ZLocateData();
    TZClientDataSet *ZDataSet() const { return FDm->CDS_PopData; }
    bool ZModified = false;

    qint32 Year() const { return FYear; }
    TZPopDataTp PageTp() const { return FPageTp; }
    qint32 AreaCd() const { return FAreaCd; }
    QString TotalText(TZPopDataTp page) const;
    QTabWidget *PageControl() const { return FPages; }
    TDBGrid *Grid(TZPopDataTp page) const;
    QToolButton *Button_Edit() const { return FBtnEdit; }
    QToolButton *Button_View() const { return FBtnView; }
    QToolButton *Button_Clear() const { return FBtnClear; }
    QToolButton *Button_Layout() const { return FBtnLayout; }
    TZComboBox *SexBox(TZPopDataTp page) const;

    // The sum of G_0 .. G_100 of the region's row of a sex.
    qint64 ZRegionCount(qint32 sex);

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZCanClose() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPage
    {
        TZClientDataSet *View = nullptr;
        TZLayout Layout;
        qint32 Sex = -32768;
        TDBGrid *Grid = nullptr;
        TZComboBox *SexBox = nullptr;
        QLabel *Total = nullptr;
        // The view's group names, from Layout.
        std::unique_ptr<TScopedCalcFields> GroupNames;
    };

    void BuildPage(TPage &page, QWidget *tab);
    TPage &Page(TZPopDataTp tp) { return tp == pdtArea ? FArea : FRegion; }
    const TPage &Page(TZPopDataTp tp) const { return tp == pdtArea ? FArea : FRegion; }
    qint32 Territory(TZPopDataTp tp) const { return tp == pdtArea ? FAreaCd : 0; }
    void CreateView(TZClientDataSet *view);
    void FillView(TPage &page, qint32 territory);
    void EnableButtons();
    void ConvertRows(const std::function<void(TZPopSlots &)> &convert);
    void WriteTotals();
    void StampChanged(TZClientDataSet *dataSet, qint16 sdate);
    void CloseData();

    const TZSession &FSession;
    T_dmPop *FDm;
    qint32 FYear = 0;
    TZPopDataTp FPageTp = pdtNone;
    qint32 FAreaCd = -1;
    qint32 FMaleCd = 1;
    qint32 FFemaleCd = 2;
    TZCodeNames FAreas;
    TPage FRegion;
    TPage FArea;
    TZClientDataSet *FView = nullptr;
    TZLayout *FLayout = nullptr;
    bool FSaveFailed = false;

    TfrmPopGroup *FPopGroup = nullptr;
    TfrmPopInall *FPopInall = nullptr;
    TfrmPopLayout *FPopLayout = nullptr;

    QTabWidget *FPages;
    QLabel *FAreaName;
    QToolButton *FBtnArea;
    QToolButton *FBtnEdit;
    QToolButton *FBtnView;
    QToolButton *FBtnClear;
    QToolButton *FBtnLayout;
    // Enter in a grid edits the group, elsewhere it moves on.
    TZEnterMovesFocus *FEnter;
};
