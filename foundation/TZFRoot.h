#pragma once
// The frame of every record editor: the bottom bar with "Ok", "Отмена" and
// the record-information button, the editor's mode, the virtual steps the
// editors fill in, and the logic that decides whether the editor may close
// and whether its data are saved.
#include "foundation/ZDBGrid.h"
#include "foundation/ZEditModes.h"
#include "platform/core/Controls.h"
#include <QDialog>
#include <QList>
#include <QVector>
#include <array>

class QFrame;
class QPushButton;
class QToolButton;

using TZArray_Default_Width = std::array<qint32, 4>;

class TZFRoot_ : public QDialog
{
    Q_OBJECT
public:
    // designSize is the editor's designed client size, kept as its default size.
    explicit TZFRoot_(QWidget *parent = nullptr, const QSize &designSize = QSize(427, 263));
    ~TZFRoot_() override;

    // Whether record information is enabled for this session: set by the login.
    static bool ZRecInfoAllowed;

    virtual void Load(TZMode mode);
    void Load_CheckNontypeInfo(bool checkNontypeClose, bool checkChangeData);
    void ZLoad_RecInfo(bool show, const QString &caption, bool save);
    void ZLoad_RecInfo_From_Save();
    void ZLoad_Default_WidthInfo(const QList<QWidget *> &controls);
    // No caller in this program; kept as part of the unit's named interface.
    void Load_DoubleBuffered() {} // Qt widgets are always double-buffered

    TZMode Mode() const { return FMode; }
    void SetMode(TZMode mode) { FMode = mode; }
    bool ZIsLoad() const { return FZIsLoad; }
    void SetZIsLoad(bool loaded) { FZIsLoad = loaded; }
    // No caller in this program; kept as part of the unit's named interface.
    bool ZRoot_Controls_Widen() const { return FRoot_Controls_Widen; }
    void SetZRoot_Controls_Widen(bool widen) { FRoot_Controls_Widen = widen; }
    bool ZRoot_Controls_Visible() const;
    void SetZRoot_Controls_Visible(bool visible);
    // No caller in this program; kept as part of the unit's named interface.
    static void ZSetRootControlsVisible(const QList<TZFRoot_ *> &editors, bool visible);
    qint32 ZDefault_Width() const { return FDefault_Width; }
    qint32 ZDefault_Height() const { return FDefault_Height; }
    const TZArrayOfIntegerDynArray &ZDefault_WidthInfo() const { return FDefault_WidthInfo; }
    bool ZIsShowRecInfo() const { return FIsShowRecInfo; }
    QString ZRecInfoCaption() const { return FRecInfoCaption; }
    bool NontypeClose() const { return FNontypeClose; }
    bool CheckNontypeClose() const { return FCheckNontypeClose; }
    bool CheckChangeData() const { return FCheckChangeData; }

    // The modal result; setting one other than mrNone asks the editor to close.
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result);
    // formToHide, when given, is hidden while the editor is shown.
    TModalResult ShowModal(QWidget *formToHide = nullptr);
    // Closes the editor unsaved, as its "Отмена" does: the program is
    // closing.
    void CancelUnasked();

    // The area above the bottom bar where an editor puts its controls.
    QWidget *ZClientArea() const { return FClientArea; }
    QFrame *Root_Panel_B() const { return FRoot_Panel_B; }
    QPushButton *Root_BitBtn_Ok() const { return FRoot_BitBtn_Ok; }
    QPushButton *Root_BitBtn_Cancel() const { return FRoot_BitBtn_Cancel; }
    // No caller in this program; kept as part of the unit's named interface.
    QToolButton *Root_SpdBtn_Supp() const { return FRoot_SpdBtn_Supp; }
    QToolButton *Root_SpdBtn_RecInfo() const { return FRoot_SpdBtn_RecInfo; }
    QFrame *Root_Panel_B_Ok() const { return FRoot_Panel_B_Ok; }
    // No caller in this program; kept as part of the unit's named interface.
    QFrame *Root_Panel_B_Supp() const { return FRoot_Panel_B_Supp; }
    QFrame *Root_Panel_B_RecInfo() const { return FRoot_Panel_B_RecInfo; }

    // The virtual steps.
    virtual void ZSaveData() = 0;
    virtual void ZLoadData() = 0;
    virtual bool ZValidate();
    virtual bool ZInsertNew() { return true; }
    virtual bool ZCanClose();
    virtual int ZAskSave() { return 6; } // 6 save, 7 close without saving, 2 stay
    virtual void ZShowRecInfo() {}
    virtual bool ZIsChangeAfterSavePoint() { return true; }
    virtual void ZClear_Default_Width() { FContntrols_Default_Width.fill(0); }
    virtual void ZLoad_Controls_Default_Width() {}
    virtual void ZBeforeLoad() {}

public slots:
    // Modal in a loop that survives the editor's hiding behind a child.
    int exec() override;
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    TZArray_Default_Width FContntrols_Default_Width{};
    qint32 FHeight_Panel_SuppInfo_RK = 0;

private:
    void BuildBottomBar();
    void EnsureCreated();
    bool AskNontypeClose();
    void TryClose();
    bool HandleFormKey(QKeyEvent *event);
    void OnActivate();
    void OnDeactivate();

    TZMode FMode = mdNONE;
    TModalResult FModalResult = mrNone;
    bool FZIsLoad = false;
    bool FRoot_Controls_Widen = false;
    bool FRoot_Controls_Widened = false;
    qint32 FDefault_Width = 0;
    qint32 FDefault_Height = 0;
    TZArrayOfIntegerDynArray FDefault_WidthInfo;
    bool FIsShowRecInfo = false;
    QString FRecInfoCaption;
    bool FIsShowRecInfo_Save = false;
    QString FRecInfoCaption_Save;
    bool FShowRecInfoIsSaved = false;
    bool FNontypeClose = true;
    bool FCheckNontypeClose = false;
    bool FCheckChangeData = false;
    bool FCreated = false;
    bool FClosing = false;

    QWidget *FClientArea = nullptr;
    QFrame *FRoot_Panel_B = nullptr;
    QFrame *FRoot_Panel_B_Cancel = nullptr;
    QPushButton *FRoot_BitBtn_Cancel = nullptr;
    QFrame *FRoot_Panel_B_Ok = nullptr;
    QPushButton *FRoot_BitBtn_Ok = nullptr;
    QFrame *FRoot_Panel_B_Supp = nullptr;
    QToolButton *FRoot_SpdBtn_Supp = nullptr;
    QFrame *FRoot_Panel_B_RecInfo = nullptr;
    QToolButton *FRoot_SpdBtn_RecInfo = nullptr;
};
