#pragma once
// The field choice of an analytic table ("Выбор полей и показателей
// аналитической таблицы"): the catalogue's fields to tick and the rate
// type; a rate type ticks the fields it needs. The choice of the last OK
// decides which stored layouts fit.
#include "olap/ZOLAP_Const.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <memory>

class IZFieldChoiceWindow;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmOLAP_FS : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOLAP_FS(QWidget *parent = nullptr);
    ~TfrmOLAP_FS() override;

    TZOLAP_RateTp ZRateTp() const { return FRateTp; }
    void SetRateTp(TZOLAP_RateTp rateTp);
    // The ticked codes, ascending.
    QList<int> Chosen() const;
    void SetChosen(const QList<int> &codes);
    TZOLAP_FS_SET ChosenSet() const;
    QByteArray Get_Selection_As_String() const;

    // A stored template fits the rate type and the fields of the last OK.
    bool ZCheck_Compatable_SelInfo(const QByteArray &ASelInfo) const;
    qint32 ZTmp_CD() const { return FTmpCD; }
    void SetTmpCD(qint32 tmpCD) { FTmpCD = tmpCD; }
    // The window as the user references' templates ask it.
    IZFieldChoiceWindow *ChoiceWindow() const { return FChoiceWindow.get(); }

public slots:
    // Refuses an empty choice; keeps the choice for the compatibility check.
    void accept() override;

private:
    QTreeWidget *FTree = nullptr;
    QMap<int, QTreeWidgetItem *> FItems;
    QMap<int, QRadioButton *> FRates;
    TZOLAP_RateTp FRateTp = rtDsCount;
    QList<int> FAccepted;
    qint32 FTmpCD = 0;
    std::unique_ptr<IZFieldChoiceWindow> FChoiceWindow;
};
