#pragma once
// The About box: the versions of the client, the application server and the
// database, the operating systems of both machines and the upgrade levels
// of the database.
#include "foundation/ZWinUtils.h"
#include "session/ZServerInfo.h"
#include <QDialog>
#include <QStringList>

class TZSession;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    // Fills the box from the session's versions and the server's answer; an
    // expert build says so after the product's name.
    explicit TfrmAbout(const TZSession &ASession, QWidget *parent = nullptr,
                       bool isExpert = ZIsExpert || ZIsWebQueries);
    ~TfrmAbout() override;

    // The lines of the version text, in order.
    QStringList VerInfoLines() const;
    // The lines about the client machine, in the lower panel's first memo.
    static QStringList SystemInfoLines();

    QLabel *Image_Icon = nullptr;
    QLabel *ProductName = nullptr;
    QTextEdit *RichEdit_VerInfo = nullptr;
    QWidget *Panel_Memos = nullptr;
    QPlainTextEdit *Memo_SysInfo = nullptr;
    QPlainTextEdit *Memo_NextVer = nullptr;
    QToolButton *SpeedButton_Developers = nullptr;
    QToolButton *SpeedButton_NextVer = nullptr;
    QPushButton *Button_Ok = nullptr;

private:
    void BuildControls();
    void FillVerInfo(bool isExpert);
    void AddLine(const QString &text);
    void AddLine(const QString &label, const QString &value);
    void ShowDevelopers();

    const TZSession &FSession;
};
