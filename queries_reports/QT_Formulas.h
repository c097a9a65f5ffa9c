#pragma once
// The list of stored items of one kind: the named formulas of the query
// lists, the field lists and the cross-table layouts of the analytic
// tables. The user adds (the current formula or choice), views, changes
// and deletes rows through the reference item editor, and loads a row back
// into the form that opened the list; the changes go to the server when
// the list closes with OK.
#include "foundation/TZFRoot.h"
#include <QByteArray>
#include <functional>

class QLabel;
class QPushButton;
class TDBGrid;
class TDataSetTableModel;
class TZRefUserExtWithData;
class TfrmID_RU;
class TfrmQT_Load;

// Kinds of the list besides those of the query-list form.
enum : quint8 { qfFieldList = 9, qfCrossTable = 10 };

// What the analytic tables' field choice offers the list (kinds 9, 10).
struct TZFieldTemplates
{
    // The current choice can be stored; its name when it came from a row.
    std::function<bool(quint8 kind)> HasCurrent;
    std::function<QString(quint8 kind)> CurrentName;
    // The current choice (9) or layout (10) as a stored string.
    std::function<QByteArray(quint8 kind)> DataVL;
    // Loads a row; false when the row does not fit the current choice.
    std::function<bool(quint8 kind, const QByteArray &dataVL, const QString &name, qint32 cd)> LoadRow;
    // A new cross-table row (10): the loaded field-list template's code and
    // the table's current layout.
    std::function<qint32()> TmpCD;
    std::function<QByteArray()> Layout;
};

class TfrmQT_Formulas : public TZFRoot_
{
    Q_OBJECT
public:
    TfrmQT_Formulas(TfrmQT_Load *queryList, TfrmID_RU *itemEditor, QWidget *parent = nullptr);
    ~TfrmQT_Formulas() override;

    TZFieldTemplates FieldTemplates;
    // Shows the item editor modally (tests play the user).
    std::function<int(TZFRoot_ *)> ShowEditor;

    // The reference of the kind's rows; callers pass edit mode.
    void Load(TZMode mode, quint8 kind, TZRefUserExtWithData *ru);
    using TZFRoot_::Load;

    // The new row's contents for the kind.
    QByteArray Get_ZDataVL(quint8 kind) const;
    // No caller in this program; kept as part of the unit's named interface.
    const QByteArray &ZSQLText() const { return FZSQLText; }
    QString CurrentText() const;

    void ZLoadData() override {}
    void ZSaveData() override;
    bool ZCanClose() override;

    // The buttons.
    void DoAdd();
    void DoEdit(TZMode mode);
    void DoDelete();
    void DoLoad();

    TDBGrid *DBGrid_Formulas = nullptr;
    QLabel *Label_Group = nullptr;
    QLabel *Label_CurrFormula = nullptr;
    QLabel *Label_List = nullptr;
    QPushButton *Button_Add = nullptr;
    QPushButton *Button_Edit = nullptr;
    QPushButton *Button_View = nullptr;
    QPushButton *Button_Delete = nullptr;
    QPushButton *Button_Load = nullptr;

private:
    void BuildControls();
    void LoadCurrent();
    void SetButtons();
    bool IsFormulaKind() const { return FQT_Type != qfFieldList && FQT_Type != qfCrossTable; }

    TfrmQT_Load *FQueryList;
    TfrmID_RU *FItemEditor;
    TZRefUserExtWithData *FZRU = nullptr;
    TDataSetTableModel *FModel = nullptr;
    QByteArray FZSQLText;
    QString FFormula;
    bool FIsCurrFormula = false;
    bool FRefused = false;
    quint8 FQT_Type = 0;
};
