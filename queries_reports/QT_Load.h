#pragma once
// The query-list form: the user ticks stored query templates (each edited
// in the template editor's parameter mode on the way), says how they
// combine and runs the query. One instance serves every kind: the query
// list and the query test that count their patients or load them into the
// working list, the parameters of the two drug reports, of the analytic
// tables and of the query list with field choice, whose runs go where the
// program bound them.
#include "queries_reports/TZQueryListModel.h"
#include "queries_reports/ZPrepProgress.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextEdit;
class TZRefUserExtWithData;
class TZSession;
class TZVocabulary;
class TZWorkingList;
class TfrmQLT;

// What a query with field choice came to when it did not fail.
enum class TZFieldQueryRun { Shown, NobodySelected };

// Where the runs of the kinds go; a target that is not bound leaves its
// kind without a run.
struct TZQueryListTargets
{
    // The stored templates of a group (1 query lists, 2 query tests).
    std::function<TZRefUserExtWithData *(quint8 group)> Templates;
    // The working list that kinds 1 and 6 load.
    std::function<TZWorkingList *()> WorkingList;
    // The drug reports (kinds 2 and 3): the query name and the two
    // join-and-where texts; the form shows the result.
    // The report objects tell their progress while the library prints.
    std::function<TZResult(quint8 kind, const QString &title, const QString &joinWhere1, const QString &joinWhere2,
                           const TZPrepProgress &progress)>
        RepPrep;
    // Clears the item-data validators' choice checks of the program's
    // vocabularies, so that no patient's data of the card limit a choice.
    std::function<void()> ResetValidators;
    // The analytic table (5) and the field-choice list (8) computed from
    // the query's SQL, with the dates its rows hold, and shown; a failure
    // is refused with its reason.
    std::function<TZValueResult<TZFieldQueryRun>(quint8 kind, const QString &sql, const TZSelectionDates &dates)>
        RunFieldQuery;
    // The field choice of kinds 5 and 8: shown ("Выбор полей"), whether one
    // is made, and its lines for the summary.
    std::function<void(quint8 kind)> ChooseFields;
    std::function<bool(quint8 kind)> HasFieldChoice;
    std::function<QStringList(quint8 kind)> FieldChoiceLines;
    // The measure chosen for the analytic table (5), by its caption.
    std::function<QString(quint8 kind)> MeasureText;
    // The stored formula list opened with the form's kind.
    std::function<void(quint8 kind)> Formulas;
};

class TfrmQT_Load : public QDialog
{
    Q_OBJECT
public:
    TfrmQT_Load(TZSession &session, TZQueryTmp &queryTmp, TfrmQLT *templateEditor, QWidget *parent = nullptr);
    ~TfrmQT_Load() override;

    // Modal in a loop that survives the form's hiding behind a template.
    int exec() override;

    TZQueryListTargets Targets;
    // Shows a form modally with this one hidden (tests play the user).
    std::function<int(QDialog *)> ShowModalHiding;

    // Every caller sets the kind before it shows the form.
    void Load_QT_Type(quint8 qtType);
    void Load();
    // Empties the choice and reloads the template list ("Очистить").
    void Clear();
    // "Выполнить".
    void Execute();

    QString GetSQL();
    bool ZCheckFormula();
    // True when a chosen template is empty; their identifiers, sorted by
    // number, joined by ", ".
    // No caller in this program; kept as part of the unit's named interface.
    bool IsEmpty_ZVocListQT(QString &AIsEmptyIds);
    // The chosen templates in ascending order of their codes.
    QList<TZQLTemplate> ChosenTemplates() const;

    // The template list's choice changed: recount and rewrite the formula.
    void ZChoiceChanged();
    // Space on the template list's selected item.
    void ZChooseSelected();
    void SetChoiceTp(int choiceTp);
    // A stored formula brought back from the formula list: its templates
    // (identifiers) are chosen, the formula goes into the memo.
    void ZLoadFormula(const QString &formula, const QString &formulaId);

    bool ZIsResult() const { return FZIsResult; }
    QString QueryTitle() const;
    const QString &ZFormulaId() const { return FZFormulaId; }
    quint8 QT_Type() const { return FModel.QT_Type(); }
    TZQueryListModel &Model() { return FModel; }

    QLineEdit *Edit_Name = nullptr;
    TZVocabulary *ZVocListQT = nullptr;
    QTextEdit *RichEdit_Choice = nullptr;
    QLabel *Label_QT_Choice_Count = nullptr;
    QGroupBox *GroupBox_Choice = nullptr;
    QRadioButton *RadioButton_Any = nullptr;
    QRadioButton *RadioButton_All = nullptr;
    QCheckBox *CheckBox_Formula = nullptr;
    QPlainTextEdit *Memo_QT_Choice_Formula = nullptr;
    QCheckBox *CheckBox_OnlyCalc = nullptr;
    QWidget *Panel_Conditions = nullptr;
    QPushButton *Button_Fields = nullptr;
    QPushButton *Button_Formulas = nullptr;
    QPushButton *Button_Clear = nullptr;
    QPushButton *Button_Execute = nullptr;
    QPushButton *Button_Exit = nullptr;
    QStatusBar *StatusBar_QL = nullptr;
    QLabel *StatusPanel_1 = nullptr;
    QLabel *StatusPanel_2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    QWidget *BuildConditions();
    void LoadTemplateList();
    void ShowChoiceState();
    void ZLoadChoiceText();
    void SetStatus(const QString &text1, const QString &text2 = QString());
    void PrepProgress(quint32 AMsg, qint32 ALParam);
    bool MemoKey(QKeyEvent *event);
    void Focus(TZQLFocus focus);
    // The run of the kind after a passed check.
    void ZRunQuery();
    void RunFieldQuery();
    bool IsFieldKind() const;

    TZSession &FSession;
    TZQueryTmp &FQueryTmp;
    TfrmQLT *FTemplateEditor;
    TZQueryListModel FModel;
    bool FZIsResult = false;
    QString FZFormulaId;
};
