#pragma once
// The text-search dialog of the tree vocabularies ("ПОИСК"): it shows the
// vocabulary's find parameters and, closed with "Искать" or "Искать
// далее", writes the edited parameters back for the vocabulary's search.
#include "foundation/IZVocHost.h"
#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmVocFind : public QDialog, public IZVocHost
{
    Q_OBJECT

public:
    explicit TfrmVocFind(QWidget *parent = nullptr);

    TModalResult ZActivate(TZVocTree &voc, TZVocMode mode) override;
    TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) override;

    TZVocTree *ZVoc() const { return FZVoc; }
    // Takes the vocabulary's find parameters into the controls.
    void SetZVoc(TZVocTree *voc);
    TModalResult ModalResult() const { return FModalResult; }
    TModalResult ShowModal();

    QLineEdit *Edit_Text() const { return FEdit_Text; }
    QCheckBox *CheckBox_Case() const { return FCheckBox_Case; }
    QRadioButton *Radio_Up() const { return FRadio_Up; }
    QRadioButton *Radio_Down() const { return FRadio_Down; }
    QPushButton *Button_Find() const { return FButton_Find; }
    QPushButton *Button_Cancel() const { return FButton_Cancel; }
    QPushButton *Button_FindNext() const { return FButton_FindNext; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CloseFound(bool isNextSearch);

    QLineEdit *FEdit_Text = nullptr;
    QCheckBox *FCheckBox_Case = nullptr;
    QRadioButton *FRadio_Up = nullptr;
    QRadioButton *FRadio_Down = nullptr;
    QPushButton *FButton_Find = nullptr;
    QPushButton *FButton_Cancel = nullptr;
    QPushButton *FButton_FindNext = nullptr;

    TZVocTree *FZVoc = nullptr;
    bool FIsNextSearch = false;
    TModalResult FModalResult = mrNone;
    // The control focused when the dialog last closed with OK, per vocabulary.
    QHash<const TZVocTree *, QWidget *> FFindActiveControl;
};
