#pragma once
// The list of population years ("НАСЕЛЕНИЕ РЕГИОНА"): adding and deleting a
// year on the server and opening a year's data.
#include "foundation/TZFormInfo.h"
#include "platform/core/Controls.h"
#include <functional>

class QGroupBox;
class QPushButton;
class TDBGrid;
class TZFRoot_;
class TZSession;
class T_dmPop;
class TfrmPopData;
class TfrmYear;

class TfrmPop : public TfrmFormInfo
{
    Q_OBJECT
public:
    TfrmPop(T_dmPop *dm, TfrmPopData *popData, TfrmYear *year, QWidget *parent = nullptr);

    void Load(TZMode mode);
    // Loads the list in the user's mode and runs AShow when it is loaded:
    // editing first takes the server's edit bracket of the population (a
    // refusal is shown and the list is for viewing) and gives it back
    // afterwards (a refusal to give it back is shown too).
    void ZRun(const TZSession &ASession, TZMode AMode, const std::function<void()> &AShow);
    bool ZPopYearIsEmpty() const { return FZPopYearIsEmpty; }
    // Shows a form modally; tests answer it without a modal loop.
    std::function<TModalResult(TZFRoot_ *)> ZShowModal;

    void ZAddYear();
    void ZDeleteYear();
    void ZOpenData();
    // Reads the list again and stands on the year.
    void ZReopen(qint32 year);

    TDBGrid *Grid() const { return FGrid; }
    QPushButton *BitBtn_Add() const { return FAdd; }
    QPushButton *BitBtn_Delete() const { return FDelete; }
    QPushButton *BitBtn_Data() const { return FData; }
    QPushButton *BitBtn_Exit() const { return FExit; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void OpenYears();
    void LayOutColumns();
    void SetPopYearIsEmpty();
    qint32 CurrentYear() const;

    T_dmPop *FDm;
    TfrmPopData *FPopData;
    TfrmYear *FYear;
    bool FZPopYearIsEmpty = true;
    QGroupBox *FListGroup;
    TDBGrid *FGrid;
    QPushButton *FAdd;
    QPushButton *FDelete;
    QPushButton *FData;
    QPushButton *FExit;
};
