#pragma once
// Survival of the patients of an analytic table: the parameters dialog, the
// life-table procedure over rows of vital status and days of observation,
// the survival curve, the formula text of the survival measures and the
// comparison of two survival values.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TClientDataSet;

// A point of a survival curve: X the value (survival or its error), Y the
// time in days.
struct TZXYRecord
{
    double X = 0;
    double Y = 0;
};

// Parameters of the survival procedure, periods in days.
struct TZVPK_Params
{
    int Period = 1825;
    int Interval = 30;
    int Select = 2;
    int Leave = 5;
    int Correct = 0;
    int TreatOtherDeath = 0;
    int APP = 0; // the a-priori survival as typed, for Leave 3 and 4
};

// One input row: 0 alive, 1 dead of the tumour, 2 dead of another cause.
struct TZVPK_Row
{
    int AliveInfo = 0;
    int TreatDays = 0;
};

// The survival at the end of the period with its standard error and the
// curves drawn through the ends of the intervals. Not Valid when there is
// nothing to compute (no usable rows, parameters out of range).
struct TZVPK_Result
{
    bool Valid = false;
    double Survival = 0;
    double Error = 0;
    QList<TZXYRecord> SurvivalCurve;
    QList<TZXYRecord> ErrorCurve;
};

// The life table over the rows in any order: fixed intervals from day 0,
// each holding the days after its start up to its last day (the last one
// ends with the period); everyone counted in an interval leaves the risk
// set after it. A patient last seen alive inside an interval is exposed up
// to its start, middle or end (Select 0, 1, 2), one seen alive on its last
// day survives it; in the direct method (an interval as long as the
// period) everyone not dead counts as alive at the end. A death of another
// cause (unless counted as a death) survives its interval by the share
// Leave gives and counts as a death for the rest, so the presets give
// observed survival. Greenwood's standard error. Rows past the period
// survive it; rows with an unknown status or negative days are left out.
TZVPK_Result ZVPK_Compute(const QList<TZVPK_Row> &rows, const TZVPK_Params &params);

// The rows of a dataset (fields "AliveInfo" and "TreatDays"), rows with a
// null value skipped; none without the fields. The current row is moved.
QList<TZVPK_Row> ZVPK_Rows(TClientDataSet *dataSet);
// The rows of a known status that survival leaves out because they have no
// survival time: negative days, a diagnosis without a date or a death
// dated before the diagnosis on a card registered in life.
int ZVPK_LeftOut(const QList<TZVPK_Row> &rows);
// What the survival says of the rows it left out; empty when none.
QString ZVPK_LeftOutNote(int leftOut);

// The curve over the whole dataset (fields "AliveInfo" and "TreatDays"):
// survival for the error flag 0, its standard error for 1. The caller owns
// the list; the dataset's current row is moved. Empty when nothing can be
// computed.
QList<TZXYRecord> Get_VPK_Curve(TClientDataSet *dataSet, int err, int period, int interval, int select, int leave,
                                int correct, int treatOtherDeath, int app);

// The formula text of the procedure for a cube cell ("Z_AliveInfo",
// "Z_TreatDays"), its value the survival (error flag 0) or its error (1).
QString Get_VPK_Script(int err, int period, int interval, int select, int leave, int correct, int treatOtherDeath,
                       int app);

// The lines that compare a survival value a (error sa) with b (error sb);
// empty when a value is not a number in the user's format or both errors are 0.
QStringList ZVPK_Compare(const QString &a, const QString &b, const QString &sa, const QString &sb);

class TfrmVPK_Params_Ext : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVPK_Params_Ext(QWidget *parent = nullptr);
    ~TfrmVPK_Params_Ext() override;

    // Applies the preset of method 1 to 4 without checking its radio button.
    void LoadAlg(int algId);

    int Get_Period() const;
    int Get_Interval() const;
    int Get_Select() const;
    int Get_Leave() const;
    int Get_Correct() const;
    int Get_TreatOtherDeat() const;
    int Get_VAPP() const;
    QString Get_RateName() const { return FRateName; }
    // All parameters; Period and Interval 0 when their text is not a whole number.
    TZVPK_Params Params() const;

    QLineEdit *Memo_Period = nullptr;
    QLineEdit *Memo_Interval = nullptr;
    QLabel *Label_Interval = nullptr;
    QComboBox *ZCB_Select = nullptr;
    QComboBox *ZCB_Leave = nullptr;
    QComboBox *ZCB_Correct = nullptr;
    QComboBox *ZCB_TreatOtherDeath = nullptr;
    QLineEdit *Memo_APP = nullptr;
    QList<QRadioButton *> RB_Alg;

public slots:
    // "Ok": closes only with a whole positive period and interval.
    void accept() override;

private:
    void ApplyAppRule();

    int FAlgId = 3;
    bool FEditable = false;
    QString FRateName;
};
