#pragma once
// "Выбор графы формы": the user picks the table, column and row of a form
// cell whose patients are wanted; the cell is then renumbered as the
// server counts it.
#include "foundation/TZFRoot.h"
#include <QList>

class QLabel;
class QPushButton;
class TZComboBox;

// A table of a form: its number, first and last column, first and last row.
struct TZTableInfo
{
    qint32 TableNum = 0;
    qint32 ColBeg = 0;
    qint32 ColEnd = 0;
    qint32 RowBeg = 0;
    qint32 RowEnd = 0;
};

class TZTableInfoList : public QList<TZTableInfo>
{
public:
    void Load(std::initializer_list<TZTableInfo> ATables) { QList<TZTableInfo>::operator=(ATables); }
};

class TfrmRep_Cho_FI : public TZFRoot_
{
    Q_OBJECT

public:
    explicit TfrmRep_Cho_FI(QWidget *parent = nullptr);

    // The tables of the edition: the 2016 edition wins over the kind
    // (rcF35_Cell form No. 35, rcF7_Cell form No. 7, rcF7_2016_Cell the 2016
    // edition).
    void Load(qint32 ARepTp, bool AIsForm_2012, bool AIsForm_2016);

    TZComboBox *ComboBox_Table() const { return FTable; }
    TZComboBox *ComboBox_Col() const { return FCol; }
    TZComboBox *ComboBox_Row() const { return FRow; }
    QPushButton *BitBtn_Run() const { return FRun; }

    qint32 FZTableNum = 0;
    qint32 FZColNum = 0;
    qint32 FZRowNum = 0;
    QString FZTableNumAsStr;
    QString FZColNumAsStr;
    QString FZRowNumAsStr;

    void ZLoadData() override {}
    void ZSaveData() override {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowTable(int AIndex);
    void Run();

    qint32 FRepTp = 0;
    bool FZIsForm_2012 = false;
    bool FZIsForm_2016 = false;
    TZTableInfoList FTableInfoList;
    int FZTableIndex = -1;
    QLabel *FLabel;
    TZComboBox *FTable;
    TZComboBox *FCol;
    TZComboBox *FRow;
    QPushButton *FRun;
    QPushButton *FCancel;
};
