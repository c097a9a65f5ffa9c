#pragma once
// The query list with field choice: the patients a query list selects, as
// a table whose columns the user chose in the analytic tables' field
// choice. The field model of the choice builds its SQL over the query
// list's filter, the server prepares the rows ("DSP_OLAP"), and the grid
// shows them with export to Excel and the registration card of the
// current patient.
#include "olap/ZOLAP_Const.h"
#include "patient_card/ZPatientsServices.h"
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class T_dmOLAP;
class TZCheckedVocTree;
class TZDBGrid_Ext;
class TZOLAP;
class TZSession;

class TfrmPatients_Supp : public QDialog
{
    Q_OBJECT
public:
    TfrmPatients_Supp(const TZSession &ASession, T_dmOLAP *dm, QWidget *parent = nullptr);
    ~TfrmPatients_Supp() override;

    // The printed registration card of a patient (the card is printed as a
    // table); bound by the program.
    std::function<void(TZRK_Format &AFormat, qint32 ADBCD, qint32 ACD)> PrintRK;

    // Computes the rows for the query list's SQL; a failure is refused with
    // its reason, for the user's information.
    TZValueResult<TZOLAP_Rows> Load(QByteArray &ASQLText, const TZCheckedVocTree &AZVoc_Src, TZOLAP_RateTp ARateTp);
    // Lays out the grid for the loaded rows; after a load that found some.
    void Load_Grid();
    // Closes the rows and empties the field model; after every run.
    void Unload();
    void Sort_Columns();
    // "Регистрационная карта пациента" on the current row.
    void PrintCurrentCard();
    bool MaySeePatients() const;

    TZOLAP &OLAP() const { return *FOLAP; }

    TZDBGrid_Ext *DBGrid_Ext = nullptr;
    QToolButton *ToolButton_Excel = nullptr;
    QToolButton *ToolButton_RK = nullptr;
    // How many rows the query gave.
    QLabel *Label_Count = nullptr;

private:
    void BuildControls();
    void BuildSQL(QByteArray &ASQLText);

    const TZSession &FSession;
    T_dmOLAP *FDM;
    std::unique_ptr<TZOLAP> FOLAP;
    TZOLAP_FS_SET FOLAP_FS_Set;
    TZOLAP_RateTp FRateTp = rtNone;
    int FLastVisibleColIndex = -1;
    TZRK_Format FZRK_Format = foTable;
};
