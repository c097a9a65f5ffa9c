#pragma once
// The editor of one vocabulary node ("Пункт справочника"): its name, its
// identifier and, only on purpose, its system code. It edits the selected
// node of a vocabulary in edit mode, shows it in view mode, and makes a new
// node where the vocabulary's add mode says.
#include "foundation/IZVocHost.h"
#include "foundation/ZEditModes.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TZVocNode;

class TfrmVocItem : public QDialog, public IZVocHost
{
    Q_OBJECT

public:
    explicit TfrmVocItem(QWidget *parent = nullptr);

    // Loads itself for the vocabulary's ZFormMode (view unless the
    // vocabulary is in vmEdit) and shows itself modally; a vocabulary
    // without a selected node has nothing to edit or view (mrNone).
    TModalResult ZActivate(TZVocTree &voc, TZVocMode mode) override;
    TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) override;

    // No caller in this program; kept as part of the unit's named interface.
    TZVocNode *ZItem() const { return FZItem; }
    TZVocTree *ZVoc() const { return FZVoc; }
    TZFormMode Mode() const { return FMode; }
    bool ZIsLoad() const { return FZIsLoad; }
    TModalResult ModalResult() const { return FModalResult; }
    TModalResult ShowModal();

    QLineEdit *Edit_Text() const { return FEdit_Text; }
    QLineEdit *Edit_ID() const { return FEdit_ID; }
    QLineEdit *Edit_CD() const { return FEdit_CD; }
    QCheckBox *CheckBox_CD() const { return FCheckBox_CD; }
    QPushButton *Button_Ok() const { return FButton_Ok; }
    QPushButton *Button_Cancel() const { return FButton_Cancel; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // False when there is nothing to show.
    bool Load(TZVocTree &voc);
    void SetZItem(TZVocNode *node);
    bool HandleFormKey(QKeyEvent *event);
    void TryOk();
    // The code to give the item: 0 to keep its code, -1 when refused.
    qint32 NewCode();
    void ApplyEdit(qint32 code);
    void ApplyAdd();
    void CloseWith(TModalResult result);

    QLineEdit *FEdit_Text = nullptr;
    QLineEdit *FEdit_ID = nullptr;
    QLineEdit *FEdit_CD = nullptr;
    QCheckBox *FCheckBox_CD = nullptr;
    QPushButton *FButton_Ok = nullptr;
    QPushButton *FButton_Cancel = nullptr;

    TZVocNode *FZItem = nullptr;
    TZVocTree *FZVoc = nullptr;
    TZFormMode FMode = fmView;
    bool FZIsLoad = false;
    quint16 FOldCD = 0;
    TModalResult FModalResult = mrNone;
};
