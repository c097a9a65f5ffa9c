#pragma once
// The form groups of the client: what each menu command of the main form
// builds, shows and releases. Windows of a function are created when it
// starts, shown modally and released when it ends; only the card group
// stays loaded between functions.
#include "session/ZFormGroups.h"
#include "session/ZMenuItems.h"
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TZCardGroup;
class TZClient;
enum class TZRefUserID : qint32;

class TZClientGroups : public IZFormGroups
{
public:
    explicit TZClientGroups(TZClient &AClient);
    ~TZClientGroups() override;

    bool ZHasCommand(TZMenuItem AItem) const override;
    void ZRunCommand(TZMenuItem AItem, QWidget *AMainForm) override;
    void Load_Patients() override;
    TZResult UnLoad_Patients() override;
    QString ZLocDBText(qint32 ALocDBCD) const override;
    QString ZServerText() const override;

    // The names of the menu's function items that no command is bound to;
    // the constructor refuses to build groups that leave one.
    QStringList UnboundCommands() const;

    // Shows a window modally; tests replace it to answer the window.
    std::function<int(QDialog *AForm, QWidget *AMainForm, bool AHidingMain)> ShowModal;

private:
    using TCommand = std::function<void(QWidget *AMainForm)>;
    void AddCommands();
    void Bind(TZMenuItem AItem, TCommand ACommand);
    void ShowRefUser(TZRefUserID AID, QWidget *AMainForm);
    void ShowVoc(const char *AVocName);
    void Load_LocDB(QWidget *AMainForm);
    void Load_Pop(QWidget *AMainForm);
    void Load_Admin(QWidget *AMainForm);
    void Load_UserState(QWidget *AMainForm);
    void Load_Options(QWidget *AMainForm);
    void Load_SysInfo(QWidget *AMainForm);
    void Load_About(QWidget *AMainForm);
    void ShowPatients(QWidget *AMainForm);
    void SetCardVocModes();
    void OfferCardPrint();

    TZClient &C;
    std::array<TCommand, ZMenuItemCount> FCommands;
    std::unique_ptr<TZCardGroup> FCardGroup;
    // The windows open on the card group (the patients list and what it
    // opens); the group is not released under them.
    int FCardGroupUsers = 0;
    std::function<void(qint32)> FPreviousHelp;
};
