#pragma once
// The administrator's editor of the database's system data: region,
// institution, current year, card-number mode, the closed identification
// code, the local registry and the form-7 title data. It edits the one row
// of the system data in memory and sends the change to the server in one
// call, then reloads the system data.
#include "foundation/TZFRoot.h"
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TZComboBox;
class TZMaskEdit;
class TZSession;
class TZSysInfo;
class TZUserInfo;

// The access code typed after Ctrl+Alt+P that unlocks the card-number mode.
// Kept in the installation settings; the default is the historic code.
QString ZSysInfoServiceCode();

// Collects the characters of a service-code entry.
class TZServiceCodeEntry
{
public:
    static constexpr int MaxLength = 9;

    explicit TZServiceCodeEntry(QString code) : FCode(std::move(code)) {}

    void Start();
    void Stop();
    bool IsActive() const { return FActive; }
    // Appends a typed character; True when the collected text is the code.
    bool Feed(QChar ch);
    // Ends the entry when the code unlocked its control or the text is full.
    void EndIfDone(bool unlocked);

private:
    QString FCode;
    QString FText;
    bool FActive = false;
};

class TfrmSysInfo : public TZFRoot_
{
    Q_OBJECT
public:
    // The save goes to the session's server; sysInfo is reloaded after it,
    // userInfo (may be null) too when the region is set for the first time.
    TfrmSysInfo(TZSession &ASession, TZSysInfo *sysInfo, TZUserInfo *userInfo, QWidget *parent = nullptr);
    ~TfrmSysInfo() override;

    void Load(TZMode mode) override;
    void ZLoadData() override;
    bool ZValidate() override;
    void ZSaveData() override;

    // The region was set for the first time by the last save: the main form
    // rebuilds the texts that depend on the region.
    bool ZRegionSetNow() const { return FRegionSetNow; }

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet_Main = nullptr;
    QWidget *TabSheet_Reports = nullptr;
    QWidget *TabSheet_Supp = nullptr;
    TZComboBox *ZComboBox_Region = nullptr;
    QLineEdit *Edit_OrgName = nullptr;
    TZMaskEdit *ZMaskEdit_CurrYear = nullptr;
    TZComboBox *ZComboBox_MapNumberTP = nullptr;
    QCheckBox *CheckBox_CloseId = nullptr;
    QLabel *Label_LocDB = nullptr;
    TZComboBox *ZComboBox_LocDB = nullptr;
    QLineEdit *Edit_F7_OrgName = nullptr;
    QLineEdit *Edit_F7_Address = nullptr;
    QLineEdit *Edit_F7_KodOKPO = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ApplyFixedEnabling();
    bool ConfirmOnce(const QString &firstLine);
    bool HandleKey(QKeyEvent *event);
    bool HandleServiceCodeKey(QKeyEvent *event);

    TZSession &FSession;
    TZSysInfo *FSysInfo;
    TZUserInfo *FUserInfo;
    TZServiceCodeEntry FSysPassword; // active while the service code is typed
    bool FRegionSetNow = false;
    qint32 FSaveCode = 0;
};
