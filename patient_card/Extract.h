#pragma once
// The extract window: the patient extract or the registration card as
// editable rich text with a small formatting toolbar, printed through the
// reports library. The print runs after the click has returned, with the
// window disabled; it is enabled again however the print ends.
#include "foundation/ZEditModes.h"
#include "patient_card/ZPatient.h"
#include <QDialog>
#include <functional>

class QAction;
class QPushButton;
class QTextEdit;
class QToolBar;
class TZExtractInfo;

// Prints the window's text under the patient's name (empty for the
// extract); a document loaded from it is named ADocumentName (the report and
// the patient). Set by the part of the program that binds the reports
// library. What it raises is shown as an error of the print.
using TZExtractPrint =
    std::function<void(QTextEdit *ARichEdit, const QString &APatient_FIO, const QString &ADocumentName)>;
void ZSetExtractPrint(TZExtractPrint APrint);

class TfrmExtract : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmExtract(QWidget *parent = nullptr);
    ~TfrmExtract() override;

    void Load(TZMode AMode, TZExtractInfo *AZEI, TZExtractTP AZExtractTP);

    QTextEdit *RichEdit_EI;
    QToolBar *ToolBar;
    QAction *UndoButton;
    QAction *SelectAllButton;
    QAction *CutButton;
    QAction *CopyButton;
    QAction *PasteButton;
    QAction *BoldButton;
    QAction *ItalicButton;
    QAction *UnderlineButton;
    QPushButton *SpeedButton_Print;
    QPushButton *BitBtn_Exit;

    QString Patient_FIO() const { return FPatient_FIO; }
    QString DocumentName() const { return FDocumentName; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SpeedButton_PrintClick();
    // The posted part of the print.
    void DoPrint();
    void SelectionChange();
    void RefreshCopyCut();
    void RefreshUndo();
    void ApplyStyle(QAction *AButton);

    TZMode FMode = mdNONE;
    TZExtractInfo *FZEI = nullptr;
    TZExtractTP FZExtractTP = TZExtractTP::etNone;
    bool FUpdating = false;
    QString FPatient_FIO;
    QString FDocumentName;
};
