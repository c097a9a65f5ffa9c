#pragma once
// The template editor: the tree of query items with the values of their
// criteria, the template's text beside it, and the template's name and
// number. It edits a stored template (a row of a templates user reference:
// view, edit and add) or, in its parameter mode, the template that one item
// of the query-list form's template list carries in memory.
#include "foundation/TZFRoot.h"
#include <QByteArray>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTextEdit;
class TZCheckedVocTree;
class TZQueryTmp;
class TZRefUserExtWithData;
class TZVocabulary;
class TZVocNode;

class TfrmQLT : public TZFRoot_
{
    Q_OBJECT
public:
    // The mode in which the query-list form hands over one template.
    static constexpr TZMode mdParams = mdCHOICE;

    explicit TfrmQLT(QWidget *parent = nullptr);
    ~TfrmQLT() override;

    // The program-wide template over this editor's tree and text; set once
    // at start-up.
    void SetQueryTmp(TZQueryTmp *qt) { FQT = qt; }
    // The code of the template type "Список пациентов"; resolved at start-up.
    void SetTP_PatientsList(qint16 tp) { FTP_PatientsList = tp; }

    // Prepares the editor: modes view, edit and add over the reference's
    // current row; the parameter mode over the selected item of the
    // query-list form's template list (its text, tick and data string).
    void Load(TZMode mode, TZRefUserExtWithData *ru, quint8 qtType, TZCheckedVocTree *vocListQT);
    using TZFRoot_::Load;

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZValidate() override;
    bool ZInsertNew() override;

    // Space on the tree's selected item: opens its criterion's value editor
    // in the editing modes; true when the key was used up.
    bool ZActivateSelected();

    bool ZIsChecked() const { return FZIsChecked; }
    void SetZIsChecked(bool checked);
    qint16 ZIdNumber() const { return FZIdNumber; }
    // No caller in this program; kept as part of the unit's named interface.
    bool IsModeChoice() const { return FIsModeChoice; }
    quint8 QT_Type() const { return FQT_Type; }
    // The key of the row saved last, for the user-reference editor.
    qint32 ZLastModifiedCD() const { return FZLastModifiedCD; }

    TZVocabulary *ZVocQLT = nullptr;
    QTextEdit *RichEdit_QLT = nullptr;
    QLineEdit *Edit_Name = nullptr;
    QLineEdit *Edit_ID = nullptr;
    QWidget *Panel_Number = nullptr;
    QCheckBox *CheckBox_Choice = nullptr;
    QLabel *Label_Status = nullptr;
    QSplitter *Splitter = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildControls();
    TZCheckedVocTree &Tree() const;
    void LoadTemplate(bool dropUnticked);

    TZQueryTmp *FQT = nullptr;
    TZCheckedVocTree *FZVocListQT = nullptr;
    TZRefUserExtWithData *FZRU = nullptr;
    QByteArray FZString;
    QString Item_Name;
    QString Item_ID;
    qint16 FZIdNumber = 0;
    bool FIsModeChoice = false;
    bool FZIsChecked = false;
    quint8 FQT_Type = 0;
    qint16 FTP_PatientsList = 1;
    qint32 FZLastModifiedCD = 0;
};
