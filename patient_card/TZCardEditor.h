#pragma once
// The base of every editor of one section of the registration card: the
// editor reads and changes rows of the open patient's datasets through their
// wrappers and never talks to the server; the card saves them all at once.
// It gives the captions by mode, the keys, the focus colours, the mapping of
// combo, date and vocabulary fields to columns, the required-field messages
// and the change question over a private save point.
#include "foundation/TZFRoot.h"
#include "patient_card/ZFieldBindings.h"
#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <optional>

class QCheckBox;
class QFocusEvent;
class QGridLayout;
class TDBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TField;
class TZCDSInfo;
class TZCheckedVocTree;
class TZComboBox;
class TZEnterMovesFocus;
class TZMaskEditSDate;
class TZNumberEdit;
class TZPatientFormInfo;
class TZSVoc;
class TZSession;
class TZPatientInfo;
class TZRefUser;
class TZRefUsers;
class TZVocTNM;
class TZWorkingList;

// What the card's editors work with: the model of the open patient, the
// date rules, the tree vocabularies of their fields and the working list the
// card refreshes after a save.
struct TZCardContext
{
    // The session the reference windows opened from the card work in.
    TZSession *Session = nullptr;
    // The session's references, whose windows Ctrl+Ins opens.
    const TZRefUsers *RefUsers = nullptr;
    TZPatientInfo *PI = nullptr;
    TZPatientFormInfo *PFI = nullptr;
    TZCheckedVocTree *ZVocSick = nullptr;
    TZCheckedVocTree *ZVocMorph = nullptr;
    TZCheckedVocTree *ZVocSubArea = nullptr;
    TZCheckedVocTree *ZVocProf = nullptr;
    TZCheckedVocTree *ZVocObsDoc = nullptr;
    const TZVocTNM *ZVocTNM = nullptr;
    TZWorkingList *WL = nullptr;
    // Lists of the registration page that are not system vocabularies: the
    // ethnic groups, all areas, the areas of the own local registry (which
    // refills the card's list whenever it is read again) and the observing
    // institutions.
    const TZSVoc *ZSVocEthnic = nullptr;
    const TZSVoc *ZSVocArea = nullptr;
    TZSVoc *ZSVocLocArea = nullptr;
    const TZSVoc *ZSVocObsOrg = nullptr;
    // The references Ctrl+Ins opens from the area and observing-institution
    // combos (in the program, the same objects as their lists above).
    TZRefUser *RefArea = nullptr;
    TZRefUser *RefObsOrg = nullptr;
    // The treatment editors' vocabularies: operations, complications, drugs,
    // the flat list a set of small-vocabulary items is chosen from, and the
    // user references of the institutions, surgeons and laboratories, and of
    // the hospitalisation's referring organisations and departments.
    TZCheckedVocTree *ZVocOper = nullptr;
    TZCheckedVocTree *ZVocComp = nullptr;
    TZCheckedVocTree *ZVocPrep = nullptr;
    TZCheckedVocTree *ZVocSTVoc = nullptr;
    TZRefUser *RefMedOrg = nullptr;
    TZRefUser *RefSurgDoc = nullptr;
    TZRefUser *RefZLab = nullptr;
    TZRefUser *RefSendOrg = nullptr;
    TZRefUser *RefSection = nullptr;
};

// A tree-vocabulary field: the choice button and the label of the chosen
// item's text; 0 means nothing is chosen.
struct TZVocField
{
    QPushButton *Button = nullptr;
    QLabel *Label = nullptr;
    TZCheckedVocTree *Voc = nullptr;
    qint32 Code = 0;
    void Set(qint32 ACode);
};

// A list of child rows in an editor: its grid and the icon buttons that
// open the child editor (Open with mdADD, mdEDIT or mdVIEW) and delete the
// current row (Remove). The grid's Ctrl+Ins, Ctrl+Del, Enter and double
// click do the same.
struct TZListSection
{
    TDBGrid *Grid = nullptr;
    QPushButton *Add = nullptr;
    QPushButton *Edit = nullptr;
    QPushButton *Delete = nullptr;
    QPushButton *View = nullptr;
    std::function<void(TZMode)> Open;
    std::function<void()> Remove;
};

class TZCardEditor : public TZFRoot_
{
    Q_OBJECT
public:
    // ANewSuffix is the add-mode caption suffix in the gender of the title
    // ("новый", "новая", "новое"); ASection names the record-information
    // button ("Запись раздела \"...\""), empty for none.
    TZCardEditor(const TZCardContext &AContext, const QString &ATitle, const QString &ANewSuffix, TZCDSInfo *AWrapper,
                 const QString &ASection, QWidget *AParent, const QSize &ASize);

    void Load(TZMode AMode) override;
    bool ZCanClose() override;
    bool ZIsChangeAfterSavePoint() override;
    void ZShowRecInfo() override;
    bool ZValidate() override;

    TZCDSInfo *Wrapper() const { return FWrapper; }
    // A column of the wrapper's dataset.
    TField *Field(const char *AName) const;
    const TZCardContext &Ctx() const { return FCtx; }

    // The columns a grid shows: field name and the column's caption.
    using TZGridColumns = QList<std::pair<QString, QString>>;
    // A grid over the dataset that shows the given columns only, in that
    // order, under their captions; fitted to contents, its columns show
    // their whole texts and the last one fills the grid.
    static TDBGrid *MakeGrid(TClientDataSet *ADataSet, const TZGridColumns &AColumns, QWidget *AParent,
                             bool AFitContents = false);
    // One text of the current row under the grid: the field, its caption
    // and the unit shown after the value.
    struct TZRowDetail
    {
        QString Field;
        QString Caption;
        QString Unit = {};
    };
    // Read-only texts of the grid's current row, each beside its caption,
    // refreshed whenever the current row or the rows change; a group box
    // when a title is given.
    static QWidget *MakeRowDetails(TDBGrid *AGrid, const QList<TZRowDetail> &ADetails, const QString &ATitle = {});

    // ---- the field kinds and their columns
    static void LoadCombo(TZComboBox *ACombo, const TField *AField);
    static void SaveCombo(TField *AField, const TZComboBox *ACombo);
    static void LoadDate(TZMaskEditSDate *AEdit, const TField *AField);
    static void SaveDate(TField *AField, TZMaskEditSDate *AEdit);
    // The code of the combo's item, -1 for none.
    static qint32 ComboCode(const TZComboBox *ACombo);
    // Empties a field of any kind, number fields included.
    static void ClearField(QWidget *AControl);
    // Ctrl+Del empties the field that has it in edit and add mode; True
    // when the key was taken.
    static bool ClearFieldByKey(QWidget *AControl, const QKeyEvent *AEvent, TZMode AMode);

    // ---- the editor's row bound to its controls
    using TZBinding = TZFieldBinding;
    static TZBinding BindCombo(const QString &AField, TZComboBox *ACombo);
    static TZBinding BindDate(const QString &AField, TZMaskEditSDate *AEdit);
    static TZBinding BindVoc(const QString &AField, TZVocField &AVoc);
    // A number shown with the decimals given.
    static TZBinding BindFloat(const QString &AField, TZNumberEdit *AEdit, int ADecimals);
    static TZBinding BindText(const QString &AField, QLineEdit *AEdit);
    // An empty text stored as no value.
    static TZBinding BindTextOrNull(const QString &AField, QLineEdit *AEdit);
    // A combo whose empty choice stores ANone, or leaves the column as it
    // is without one.
    static TZBinding BindChoice(const QString &AField, TZComboBox *ACombo, std::optional<qint32> ANone);
    static TZBinding BindCheck(const QString &AField, QCheckBox *ABox);
    // A code kept by the editor itself.
    static TZBinding BindCode(const QString &AField, std::function<qint32()> AGet, std::function<void(qint32)> ASet);

    // The row's key column, copied to the wrapper's current code, and its
    // number shown in the label (none for none); then what the editor reads
    // itself (ZLoadOwn) and the bound columns.
    void ZLoadData() override;
    // The row in edit, the bound columns, what the editor sets itself
    // (ZSaveOwn), the row posted.
    void ZSaveData() override;

signals:
    // A date edit was left with its date checked.
    void DateLeft(TZMaskEditSDate *AEdit);

protected:
    // The editor's one table of bound columns: both load and save follow it.
    void SetBindings(QList<TZBinding> ABindings) { FBindings = std::move(ABindings); }
    void SetRowKey(const QString &AKeyField, QLabel *ANumber = nullptr);
    virtual void ZLoadOwn() {}
    virtual void ZSaveOwn() {}

    // Add mode: every data control empty, chosen codes 0.
    virtual void ZClearData();
    virtual void ZEnableData(bool AEnabled);
    // Whether a data control is on when the data is (AEnabled): a control
    // the editor keeps off by rules of its own stays off, instead of being
    // switched on and off again at each load.
    virtual bool ZDataControlEnabled(const QWidget *, bool AEnabled) const { return AEnabled; }
    // Runs after the mode's own step, before the editor counts as loaded.
    virtual void ZAfterLoad() {}
    // A course editor points the card model's current course at its wrapper
    // while it is open.
    void SetIsCourse(bool AValue) { FIsCourse = AValue; }
    // The new row of a course of the open diagnosis under its key.
    void InsertCourseRow(qint32 AKey);
    // The caption, grid and buttons of a list of child rows on a grid row.
    TZListSection &AddListSection(QGridLayout *AGrid, int ARow, const QString &ACaption, TClientDataSet *ADataSet,
                                  const TZGridColumns &AColumns, std::function<void(TZMode)> AOpen,
                                  std::function<void()> ARemove);

    // The keys of a list that the editor lays out itself: on its grid
    // Ctrl+Ins runs AOpen with mdADD and Ctrl+Del runs ARemove in edit and
    // add mode, and Enter opens the row as a list section's grid does.
    void SetListKeys(TDBGrid *AGrid, std::function<void(TZMode)> AOpen, std::function<void()> ARemove);

    // Enter on the grid and a double click on it run AOpen, which opens
    // the current row.
    void SetRowOpen(TDBGrid *AGrid, std::function<void()> AOpen);

    // Lays out the columns of a list grid; called after its rows changed
    // and whenever its width changed.
    virtual void ZLayoutListGrid(TDBGrid *) {}

    // The panel the data controls sit on; enabling and clearing walk it.
    QWidget *DataPanel() const { return FDataPanel; }
    void SetDataPanels(const QList<QWidget *> &APanels) { FPanels = APanels; }

    // Builders of a caption and its control on a grid row.
    TZComboBox *AddCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const char *ASVocId);
    TZComboBox *AddCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const TZSVoc *ASVoc);
    // A combo of a user reference: refilled whenever the reference is
    // reloaded, and Ctrl+Ins on it opens the reference in the user's mode.
    TZComboBox *AddRefCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, TZRefUser *ARefUser);
    // The same for a combo that lists AList (the reference's items, or a
    // list that stands for them).
    TZComboBox *AddRefCombo(QGridLayout *AGrid, int ARow, const QString &ACaption, const TZSVoc *AList,
                            TZRefUser *ARefUser);
    // Ctrl+Ins on the combo opens the reference; the combo keeps its own list.
    void SetRefKey(TZComboBox *ACombo, TZRefUser *ARefUser);
    TZMaskEditSDate *AddDate(QGridLayout *AGrid, int ARow, const QString &ACaption);
    TZVocField AddVocField(QGridLayout *AGrid, int ARow, const QString &ACaption, TZCheckedVocTree *AVoc);

    // "Не заполнена графа ..." when the control is empty, with its page
    // shown and the control focused.
    bool Required(QWidget *AControl, const QString &ACaption, QTabWidget *APages = nullptr, QWidget *APage = nullptr);
    // The error and the focus on the control; always False.
    bool Refuse(QWidget *AControl, const QString &AText, QTabWidget *APages = nullptr, QWidget *APage = nullptr);
    // The vocabulary shown for a single choice with the current code
    // checked, its root controls as the user's option says or, for a plain
    // choice, as the vocabulary has them; the chosen code on OK, else the
    // current one.
    qint32 ChooseFromVoc(TZCheckedVocTree *AVoc, qint32 ACurrent, bool AUserRootControls = true);
    // Runs the date rules on the focused date edit.
    void CheckFocusedDate();

    // Ctrl with the Latin key that carries a page's Cyrillic initial shows
    // the page (when it is shown at all) and focuses its first field; Page
    // Up and Page Down scroll the scroll page while it is shown and no list
    // is dropped down.
    void SetPageKeys(QTabWidget *APages, const QList<std::pair<int, QWidget *>> &AKeys,
                     QScrollArea *AScrollPage = nullptr);
    void ShowPage(QWidget *APage);

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    bool HandleKey(QWidget *AWidget, QKeyEvent *AEvent);
    bool HandleListKey(QWidget *AWidget, QKeyEvent *AEvent);
    bool HandleRefKey(QWidget *AWidget, QKeyEvent *AEvent);
    bool HandleRowOpenKey(QWidget *AWidget, QKeyEvent *AEvent);
    bool HandlePageKey(QKeyEvent *AEvent);
    void HandleFocus(QWidget *AWidget, const QFocusEvent &AEvent);
    void HandleResize(QWidget *AWidget);

    TZCardContext FCtx;
    // Enter moves on outside the grids; Ctrl+Enter is left to the controls.
    TZEnterMovesFocus *FEnter;
    QList<TZBinding> FBindings;
    QString FRowKey;
    QLabel *FRowNumber = nullptr;
    QString FTitle;
    QString FNewSuffix;
    TZCDSInfo *FWrapper;
    QWidget *FDataPanel;
    QList<QWidget *> FPanels;
    bool FIsCourse = false;
    std::list<TZListSection> FListSections;
    QHash<const QWidget *, TZRefUser *> FRefCombos;
    QHash<const QWidget *, std::function<void()>> FRowOpens;
    QTabWidget *FPages = nullptr;
    QList<std::pair<int, QWidget *>> FPageKeys;
    QScrollArea *FScrollPage = nullptr;
};
