#pragma once
// The client's main window: a grey, empty window whose main menu opens
// every function of the program. Each command loads or releases the card
// group as its menu item says and hands the function to the program's form
// groups; report commands post a message to the window, whose handler opens
// the report dialog. Items whose function this build lacks stay disabled.
#include "session/ZGlobExHandler.h"
#include "session/ZMenuItems.h"
#include <QMainWindow>
#include <QString>
#include <array>

class QAction;
class QLabel;
class QMenu;
class IZFormGroups;
class TZSession;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // groups: the functions of the menu (not owned; may be set later).
    explicit TfrmMain(TZSession &ASession, IZFormGroups *groups = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Sets the functions and enables the items this build has.
    void SetFormGroups(IZFormGroups *groups);

    // The user's menu rights, applied once by the start-up loader.
    void Load_UserRights();
    // Enables the report items by the user's rights.
    void Load_USysOpt();
    // The activation step: caption, region check, visibility by the
    // feature switches.
    void FormActivate();
    // Enables or disables every item of a menu.
    // No caller in this program; kept as part of the unit's named interface.
    static void ZEnableMenuItems(QMenu *AMenu, bool AValue);

    // The action of a menu item.
    QAction *Item(TZMenuItem AItem) const;
    // The click of an item, as the menu gives it.
    void ItemClick(TZMenuItem AItem);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildMenu();
    QAction *AddAction(QMenu *AParent, const TZMenuItemInfo &AInfo, bool AIsSubmenu);
    // Enabled by the right and by the presence of the item's function.
    void SetItemEnabled(TZMenuItem AItem, bool AEnabled);
    // Every item whose right comes from ARight enabled by it.
    void ApplyRight(TZMenuRight ARight);
    bool HasRight(const TZMenuItemInfo &AInfo) const;
    // Items shown by their build switches and the district registries.
    void ApplyVisibility();
    void RunItem(TZMenuItem AItem);
    // A report dialog opens once the click that chose it is over.
    void PostReport(TZMenuItem AItem);
    void CheckRegion();
    void UpdateStatus();
    void ShowMenuOf(TZMenuItem AItem);
    void RestorePlace();
    void FormClose();

    TZSession &FSession;
    IZFormGroups *FGroups;
    std::array<QAction *, ZMenuItemCount> FItems{};
    QString FBaseCaption;
    QLabel *FStatusUser = nullptr;
    QLabel *FStatusServer = nullptr;
    // The close step the error handler had before this form gave it its own.
    TZCloseStep FPreviousCloseStep;
};
