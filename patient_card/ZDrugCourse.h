#pragma once
// What the chemotherapy and hormone-immunotherapy course editors share: the
// course's dates, aim, conditions, place, complication, the supplementary
// line, weight and height, and the list of the drugs given in the course,
// each drug line edited in its own editor. The drugs are inserted at once
// under the course's key; the course row only on OK, so Cancel leaves
// neither.
#include "patient_card/TZCardEditor.h"
#include "patient_card/ZSuppSVoc.h"
#include <memory>

class QGroupBox;
class TZNumberEdit;
class TfrmPrep;

// The particulars of one kind of course.
struct TZCourseKind
{
    const char *Prefix; // of the course's columns: "Chem", "Horm"
    qint32 CourseTp;    // CourseTP of its drugs
    const char *Title;
    const char *Section;    // the record-information caption
    const char *PrepNodeId; // the drug node selected when drugs are added
    const char *LineCaption;
    TZSuppList Line;
    // The complication is chosen with the root controls after the user's
    // option, else as a plain single choice.
    bool CompUserRootControls;
};

class TZDrugCourseEditor : public TZCardEditor
{
    Q_OBJECT
public:
    TZDrugCourseEditor(const TZCardContext &AContext, TZCDSInfo *AWrapper, const TZCourseKind &AKind, QWidget *AParent);
    ~TZDrugCourseEditor() override;

    // mdCopy opens a new course made from the latest course of the
    // diagnosis; it is captioned and saved as a new one.
    void Load(TZMode AMode) override;
    bool ZValidate() override;
    bool ZInsertNew() override;
    bool ZCanClose() override;
    bool ZIsChangeAfterSavePoint() override;

    // ---- the drug list
    // The drugs chosen in the drugs vocabulary become new lines.
    void AddPreps();
    // mdADD adds drugs; mdEDIT and mdVIEW open the current line.
    void OpenPrep(TZMode AMode);
    void DeletePrep();
    int ZPrepCount() const { return FZPrepCount; }
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZCourseCD() const { return FZCourseCD; }
    TfrmPrep *FrmPrep() const { return FfrmPrep.get(); }
    QPushButton *BitBtn_Comp() const { return FZComp.Button; }
    qint32 ZComp() const { return FZComp.Code; }

    QLabel *Label_Number;
    TZMaskEditSDate *ZMaskEditSDate_Course;
    TZMaskEditSDate *ZMaskEditSDate_CourseEnd;
    TZComboBox *ZComboBox_Aim;
    TZComboBox *ZComboBox_Cond;
    TZComboBox *ZComboBox_Where;
    TDBGrid *DBGrid_Prep;
    QPushButton *BitBtn_PrepAdd;
    QPushButton *BitBtn_PrepEdit;
    QPushButton *BitBtn_PrepDel;
    QPushButton *BitBtn_PrepView;
    TZComboBox *ZCB_Line;
    TZNumberEdit *Memo_Weight;
    TZNumberEdit *Memo_Height;

protected:
    // The kind of the course (field 4) differs between the two editors;
    // each puts its control on the kind's row of the data grid.
    QGridLayout *DataGrid() const { return FDataGrid; }
    static constexpr int KindRow = 3;
    // Puts the kind's control between the end date and field 5 in the tab
    // order, where it stands.
    void OrderKindField(QWidget *AField);
    virtual void LoadKind() = 0;
    virtual void SaveKind() = 0;
    virtual void ClearKind() = 0;
    virtual bool ValidateKind() = 0;
    virtual void EnableKind(bool) {}

    TField *CourseField(const char *ASuffix) const;
    const TZCourseKind &Kind() const { return FKind; }
    void ZClearData() override;
    void ZEnableData(bool AEnabled) override;
    void ZAfterLoad() override;
    void ZLoadOwn() override;
    void ZSaveOwn() override;
    // The drug name takes the width the dose and unit leave.
    void ZLayoutListGrid(TDBGrid *AGrid) override;

private:
    void CopyFromLatest();
    void InsertPrep(qint32 APrepCD);
    void SetPrepCount(int ACount);

    TZCourseKind FKind;
    QGridLayout *FDataGrid;
    TZVocField FZComp;
    QGroupBox *FSupp;
    std::unique_ptr<TfrmPrep> FfrmPrep;
    bool FIsCopy = false;
    bool FZIsPrep = false; // the list has rows
    int FZPrepCount = 0;
    qint32 FPrepMaxCD = 0;
    qint32 FZCourseCD = 0;
};
