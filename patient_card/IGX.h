#pragma once
// The editor of one pathomorphology examination of the diagnosis open in
// the diagnosis editor: date, laboratory, identifier, material, its source,
// the biological type of the tumour and the list of the results, each
// result edited in its own editor. A new examination of a breast tumour
// starts with the four results such an examination always has.
#include "patient_card/TZCardEditor.h"
#include <memory>

class QLineEdit;
class TfrmIGX_Res;

class TfrmIGX : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmIGX(const TZCardContext &AContext, QWidget *AParent = nullptr);
    ~TfrmIGX() override;

    // The patient's sex and the diagnosis's topography and morphology.
    void Load(TZMode AMode, qint32 ASex, qint32 ATop, qint32 AMorph);
    bool ZValidate() override;
    bool ZInsertNew() override;
    bool ZCanClose() override;
    bool ZIsChangeAfterSavePoint() override;

    // ---- the result list
    void OpenRes(TZMode AMode);
    void DeleteRes();
    // No caller in this program; kept as part of the unit's named interface.
    bool ZIsRes() const { return FZResCount > 0; }
    int ZResCount() const { return FZResCount; }
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZTestCD() const { return FZTestCD; }
    TfrmIGX_Res *FrmRes() const { return FfrmRes.get(); }

    QLabel *Label_Number;
    TZMaskEditSDate *ZMESD_IGX_TestSDate;
    TZComboBox *ZCB_IGX_TestLab;
    QLineEdit *Edit_IGX_TestId;
    TZComboBox *ZCB_IGX_TestMat;
    TZComboBox *ZCB_IGX_TestObj;
    TZComboBox *ZCB_IGX_TestRes;
    TDBGrid *DBGrid_IGXRes;
    QPushButton *BitBtn_ResAdd;
    QPushButton *BitBtn_ResEdit;
    QPushButton *BitBtn_ResDel;
    QPushButton *BitBtn_ResView;
    QLabel *StatusBar;

protected:
    void ZClearData() override;
    void ZAfterLoad() override;
    void ZLoadOwn() override;
    void ZSaveOwn() override;
    // The result columns share the width gained over the design width.
    void ZLayoutListGrid(TDBGrid *AGrid) override;

private:
    using TZCardEditor::Load;
    void SetResCount(int ACount);
    // The results every examination of a breast tumour has, without values.
    void InsertBreastResults();
    bool IsBreast() const;

    std::unique_ptr<TfrmIGX_Res> FfrmRes;
    int FZResCount = 0;
    qint32 FZTestCD = 0;
    qint32 FSex = 0;
    qint32 FTop = 0;
    qint32 FMorph = 0;
};
