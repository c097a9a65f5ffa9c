#pragma once
// The common body of the two resident windows that show the tree
// vocabularies (TfrmVoc and TfrmVocSupp): a vocabulary asks its host to
// show it in a mode, the host puts it on its vocabulary panel, shows itself
// modally and answers with its modal result. Activated with an activation
// word, the host also offers the check boxes "Выбрать" and "Значение не
// введено" and the buttons "Выбрать все" and "Очистить".
#include "foundation/IZVocHost.h"
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include <QDialog>
#include <QList>
#include <functional>

class QCheckBox;
class QFrame;
class QPushButton;
class QStatusBar;
class QWidget;
class TZCheckedVocTree;
class TZTreeVoc;
class TZVocabulary;

// ---- modal showing of the resident vocabulary forms

// Works a shown form instead of the modal loop (tests): it clicks and
// types on the form, which closes itself with its modal result.
using TZVocFormDriver = std::function<void(QDialog &form)>;
// Installs a driver; returns the previous one.
TZVocFormDriver ZSetVocFormDriver(TZVocFormDriver driver);
// Shows the form modally, through the driver when one is installed, and
// returns the modal result the form left in result.
TModalResult ZShowVocFormModal(QDialog &form, const TModalResult &result);

// One hosted vocabulary component as the host form creates it.
struct TZHostedVocInfo
{
    const char *Name;     // the component's name
    const char *ZVocName; // the window caption while it is shown
    int ZLengthId = 0;
    TZGetAlgId ZGetAlgId = gaNone;
    quint16 ZStartOutCD = 0;
    bool ZIDWriteReload = false;
    bool KeyHandler = true; // the host's key handler is bound
    bool ZRef = false;      // shows the items of a user reference (TZVoc_RU_ZRef)
};

class TfrmVocHost : public QDialog, public IZVocHost
{
    Q_OBJECT

public:
    enum TZVocSetting { vsNONE, vsSET_ZVOC, vsACTIVATE_TQOBJECT };

    ~TfrmVocHost() override;

    // ---- IZVocHost
    TModalResult ZActivate(TZVocTree &voc, TZVocMode mode) override;
    TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) override;
    // The activation word with bits 0 and 1 replaced by the check boxes.
    quint32 ZGetSuppInfo(quint32 suppInfo) override;
    void ZCheckedChanged(TZVocTree &voc) override;

    // Bit 0 set when "Выбрать" is checked, bit 1 when "Значение не введено"
    // is; every other bit 0.
    quint32 ZCheckBoxBits() const;

    // Puts a vocabulary control of another owner on the vocabulary panel
    // (the start-up loader places the TNM and card-layout vocabularies so).
    void ZPlaceVoc(TZTreeVoc *voc);
    // A hosted vocabulary component by its name; nullptr when there is none.
    TZVocabulary *ZHostedVoc(const QString &name) const;
    // The control on the panel that shows the model; nullptr when none does.
    TZTreeVoc *ZVocView(const TZVocTree &voc) const;
    // The vocabulary shown last.
    TZTreeVoc *ZVoc() const { return FZVoc; }

    TModalResult ModalResult() const { return FModalResult; }
    TModalResult ShowModal();

    QWidget *Panel_Voc() const { return FPanel_Voc; }
    QFrame *Panel_Bottom() const { return FPanel_Bottom; }
    QCheckBox *CheckBox_NotValue() const { return FCheckBox_NotValue; }
    QCheckBox *CheckBox_Checked() const { return FCheckBox_Checked; }
    QPushButton *Button_SelectAll() const { return FButton_SelectAll; }
    QPushButton *Button_Clear() const { return FButton_Clear; }
    QPushButton *Button_Ok() const { return FButton_Ok; }
    QPushButton *Button_Cancel() const { return FButton_Cancel; }
    QStatusBar *StatusBar() const { return FStatusBar; }

public slots:
    void reject() override;

protected:
    TfrmVocHost(QWidget *parent, int clientWidth, const QList<TZHostedVocInfo> &hosted);

    // The status bar text of the shown vocabulary, after the key hints.
    virtual QString ZStatusSuffix(const TZTreeVoc &) const { return {}; }
    // The key handler of the hosted vocabularies; True when it took the key.
    virtual bool ZVocSickKeyDown(TZTreeVoc &, QKeyEvent *) { return false; }
    // "Выбрать" was unchecked by the user and the checks are cleared.
    virtual void ZAfterUncheckChecked() {}
    // "Отмена" reloaded an edited vocabulary.
    virtual void ZAfterReload(TZTreeVoc &) {}

    TZCheckedVocTree *CheckedVoc() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Load(TZVocTree &voc, TZVocMode mode, TZVocSetting setting, quint8 flags);
    void UpdateBottomControls();
    bool HandleFormKey(QKeyEvent *event);
    // The item the user points at becomes the choice of an item choice: in
    // a single choice it replaces the checked item, in a list of several it
    // joins the checked ones (with AOnlyWhenNone only when none is checked).
    // True when it is checked afterwards.
    bool TakePointed(bool AOnlyWhenNone);
    // A double click on an item takes it and closes the window; true when
    // it did.
    bool TakeDoubleClicked();
    // Ok and Enter take the pointed item and close; Esc closes with what is
    // checked.
    void TypedOk(bool ATakePointed);
    void TypedCancel();
    void CloseWith(TModalResult result);
    void OnCheckedClicked(bool checked);
    void OnNotValueClicked(bool checked);
    void ClearChecks();
    // The node editor for the popup's "Редактировать" and "Добавить".
    void ActivateItemEditor(TZFormMode formMode, TZAddMode addMode);
    void ConnectPopupCommands();
    void Guarded(const std::function<void()> &action);

    QWidget *FPanel_Voc = nullptr;
    QFrame *FPanel_Bottom = nullptr;
    QCheckBox *FCheckBox_NotValue = nullptr;
    QCheckBox *FCheckBox_Checked = nullptr;
    QPushButton *FButton_SelectAll = nullptr;
    QPushButton *FButton_Clear = nullptr;
    QPushButton *FButton_Ok = nullptr;
    QPushButton *FButton_Cancel = nullptr;
    QStatusBar *FStatusBar = nullptr;

    TZTreeVoc *FZVoc = nullptr;
    TZVocSetting FVocSetting = vsNONE;
    bool FZAllowEdit_Checked = false;
    bool FZAllowEdit_NotValue = false;
    bool FZAllowSelectAll = false;
    bool FZAllowClear = false;
    bool FZControls_Visible = false;
    bool FNontypeClose = false;
    bool FZCheckNontypeClose = false;
    TModalResult FModalResult = mrNone;
};
