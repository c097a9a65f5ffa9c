#pragma once
// The patient search: one of six kinds of identifying data is typed, the
// server finds the matching patients of the whole registry, and the chosen
// one goes into the working list (or its registration card is printed).
// The kind and the substring option are remembered by the patients list.
#include "patient_card/ZPatientSQL.h"
#include "patient_card/ZPatientsServices.h"
#include "platform/core/Controls.h"
#include "session/ZCommType.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class TDBGrid;
class TDataSetTableModel;
class TZComboBox;
class TZMaskEdit;
class TZMaskEditSDate;
class TZWorkingList;
class T_dmFP;

class TfrmFindExt : public QDialog
{
    Q_OBJECT
public:
    // AServices: the client's functions (the card print), read when called;
    // AParams: the list's remembered kind and option; AOnInserted: a new
    // row went into the working list.
    TfrmFindExt(TZWorkingList *AWL, T_dmFP *AdmFP, const TZPatientsServices &AServices, const TZFindSysInfo &ASys,
                ZCommType::TZFindParams *AParams, std::function<void()> AOnInserted, QWidget *parent = nullptr);

    TModalResult ShowModal() { return TModalResult(exec()); }

    // Validates the focused field, builds the condition of the kind shown
    // and runs the search.
    void DoFind();
    // The current result row into the working list; closes with OK.
    void DoChoice();

    TZComboBox *ZComboBox_FindKind;
    QStackedWidget *PageControl_Find;
    QLabel *Label_Hint;
    QLineEdit *Edit_Family;
    QLineEdit *Edit_Name;
    QLineEdit *Edit_Patronymic;
    TZMaskEditSDate *ZMaskEditSDate_BirthDate;
    QLineEdit *Edit_MapNumber;
    QLineEdit *Edit_Address;
    QCheckBox *CB_FIO_SubString_Search;
    TZMaskEdit *ZMaskEdit_InsuranceNum;
    QLineEdit *Edit_CD;
    TZMaskEdit *ZMaskEdit_NewPas;
    QLineEdit *Edit_OldPasSer1;
    TZMaskEdit *ZMaskEdit_OldPasSer2;
    TZMaskEdit *ZMaskEdit_OldPasNum;
    QLineEdit *Edit_ID;
    QPushButton *BitBtn_Find;
    QPushButton *BitBtn_Cancel;
    TDBGrid *DBGrid_Find;
    QPushButton *BitBtn_Choice;
    QPushButton *BitBtn_RK;
    QStatusBar *StatusBar;

public slots:
    void done(int r) override;
    // Esc closes with OK.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QWidget *NewPage(const QList<std::pair<QString, QWidget *>> &AFields);
    void ShowKind(int AIndex);
    void ValidateFocused();
    TZFindFields Fields() const;
    QWidget *ControlOf(int AField) const;
    void SetResultEnabled(bool AEnabled);
    void DoRK();
    // Runs a handler; what it raises goes to the program's handler.
    void Guarded(const std::function<void()> &AHandler);

    TZWorkingList *FWL;
    T_dmFP *FdmFP;
    const TZPatientsServices &FServices;
    TZFindSysInfo FSys;
    ZCommType::TZFindParams *FParams;
    std::function<void()> FOnInserted;
    TDataSetTableModel *FModel = nullptr;
    TZRK_Format FZRK_Format = foTable;
    bool FIsLockForm = false;
};
