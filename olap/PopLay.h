#pragma once
// The layout of the page shown in the year editor ("Разбивка"): single years
// or five-year groups, and the last, open group.
#include "foundation/TZFRoot.h"
#include "olap/PopData.h"
#include "olap/ZPopKeys.h"

class QPushButton;
class TZComboBox;

class TfrmPopLayout : public TZFRoot_
{
    Q_OBJECT
public:
    explicit TfrmPopLayout(TfrmPopData *owner, QWidget *parent = nullptr);

    // The items of the layout kinds ("1 год", "5 лет") and of the last
    // groups, whose codes are last-group indexes.
    void ZLoad_Items(const TZCodeNames &kinds, const TZCodeNames &lastGroups);

    void Load(TZMode mode) override;
    TZComboBox *ComboBox_Kind() const { return FKind; }
    TZComboBox *ComboBox_LastGroup() const { return FLastGroup; }
    QPushButton *BitBtn_Ok() const { return FOk; }
    QPushButton *BitBtn_Cancel() const { return FCancel; }

    void ZLoadData() override;
    bool ZValidate() override;
    void ZSaveData() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ChosenIsFullInfo() const;
    qint16 ChosenLastGroup() const;

    TfrmPopData *FOwner;
    qint32 FSingleYearsCd = -1;
    qint32 FGroupsCd = -1;
    TZComboBox *FKind;
    TZComboBox *FLastGroup;
    QPushButton *FOk;
    QPushButton *FCancel;
    TZPopKeys FKeys{this, false};
};
