#pragma once
// The five single years of one five-year group of the year editor, with
// their total.
#include "foundation/TZFRoot.h"
#include "olap/ZPopKeys.h"
#include <array>

class QLabel;
class QLineEdit;
class TfrmPopData;

class TfrmPopGroup : public TZFRoot_
{
    Q_OBJECT
public:
    explicit TfrmPopGroup(TfrmPopData *owner, QWidget *parent = nullptr);

    void Load(TZMode mode) override;
    QLineEdit *Memo(int i) const { return FMemos[i]; }
    QLabel *Label(int i) const { return FLabels[i]; }
    QLineEdit *Memo_Inall() const { return FInall; }

    void ZLoadData() override;
    bool ZValidate() override;
    void ZSaveData() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Recount();

    TfrmPopData *FOwner;
    int FGroup = 0;
    std::array<QLineEdit *, 5> FMemos{};
    std::array<QLabel *, 5> FLabels{};
    QLineEdit *FInall;
    TZPopKeys FKeys{this, true};
};

// A digits-only field of the population dialogs: highlighted and selected
// while focused.
QLineEdit *ZPopNumberEdit(int maxLength, QWidget *parent);
