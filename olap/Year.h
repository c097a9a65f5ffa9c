#pragma once
// A new year of population data ("ГОД (новый)"), added on the server at once.
#include "foundation/TZFRoot.h"
#include "olap/ZPopKeys.h"
#include <functional>

class QPushButton;
class T_dmPop;
class TZClientDataSet;
class TZMaskEdit;

class TfrmYear : public TZFRoot_
{
    Q_OBJECT
public:
    // dm: the population module, whose list of years refuses one already
    // present and which adds the year on the server.
    explicit TfrmYear(T_dmPop *dm, QWidget *parent = nullptr);

    // Only mdADD.
    void Load(TZMode mode) override;
    TZMaskEdit *MaskEdit_Year() const { return FYear; }
    QPushButton *BitBtn_Ok() const { return FOk; }
    QPushButton *BitBtn_Cancel() const { return FCancel; }
    // Run with the year once the server has added it.
    std::function<void(qint32 year)> ZOnAdded;

    void ZLoadData() override {}
    bool ZValidate() override;
    bool ZInsertNew() override;
    void ZSaveData() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    T_dmPop *FDm;
    TZClientDataSet *FYears;
    TZMaskEdit *FYear;
    QPushButton *FOk;
    QPushButton *FCancel;
    qint32 FAdded = 0;
    TZPopKeys FKeys{this, true};
};
