#pragma once
// The total of one group of the year editor.
#include "foundation/TZFRoot.h"
#include "olap/ZPopKeys.h"

class QLineEdit;
class QPushButton;
class TfrmPopData;

class TfrmPopInall : public TZFRoot_
{
    Q_OBJECT
public:
    explicit TfrmPopInall(TfrmPopData *owner, QWidget *parent = nullptr);

    void Load(TZMode mode) override;
    QLineEdit *Memo_Inall() const { return FInall; }
    QPushButton *BitBtn_Ok() const { return FOk; }
    QPushButton *BitBtn_Cancel() const { return FCancel; }

    void ZLoadData() override;
    bool ZValidate() override;
    void ZSaveData() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmPopData *FOwner;
    QLineEdit *FInall;
    QPushButton *FOk;
    QPushButton *FCancel;
    TZPopKeys FKeys{this, true};
};

// The own "Ok" and "Отмена" of the dialogs that hide the frame's panel.
void ZPopOwnButtons(TZFRoot_ *form, QPushButton *&ok, QPushButton *&cancel);
