#pragma once
// The client's main window: a grey, empty window whose main menu opens
// every function of the program. Each command loads or releases the card
// group as its menu item says and hands the function to the program's form
// groups; report commands post a message to the window, whose handler opens
// the report dialog. Items whose function this build lacks stay disabled.
#include <QHash>
#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class IZFormGroups;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // groups: the functions of the menu (not owned; may be set later).
    explicit TfrmMain(IZFormGroups *groups = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Sets the functions and enables the items this build has.
    void SetFormGroups(IZFormGroups *groups);
    IZFormGroups *FormGroups() const { return FGroups; }

    // The user's menu rights, applied once by the start-up loader.
    void Load_UserRights();
    // Enables the report items by the user's rights.
    void Load_USysOpt();
    // The activation step: caption, region check, visibility by the
    // feature switches.
    void FormActivate();
    // Enables or disables every item of a menu.
    static void ZEnableMenuItems(QMenu *AMenu, bool AValue);

    // A menu item by its name (NPatients, NRep_F7, ...); nullptr when none.
    QAction *Item(const QString &AName) const;
    QStringList ItemNames() const;
    // The click of an item, as the menu gives it.
    void ItemClick(const QString &AName);
    // The handler of the posted report messages.
    void WndProc(qint32 AMessage, const QString &AItem);

    // The status bar: user and server.
    QLabel *StatusUser() const { return FStatusUser; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct TItemInfo;
    void BuildMenu();
    QMenu *AddMenu(QMenu *AParent, const QString &AName, const QString &ACaption);
    QAction *AddItem(QMenu *AParent, const QString &AName, const QString &ACaption);
    QAction *AddSeparator(QMenu *AParent, const QString &AName);
    // Enabled by the right and by the presence of the item's function.
    void SetItemEnabled(const QString &AName, bool AEnabled);
    void SetItemVisible(const QString &AName, bool AVisible);
    void RunItem(const QString &AName);
    void PostReport(qint32 AMessage, const QString &AItem);
    void CheckRegion();
    void UpdateStatus();
    void ShowMenuOf(const QString &AName);
    void FormClose();

    IZFormGroups *FGroups;
    QHash<QString, QAction *> FItems;
    QString FBaseCaption;
    QLabel *FStatusUser = nullptr;
    QLabel *FStatusServer = nullptr;
};

// The program's main window while it exists.
extern TfrmMain *frmMain;
