#pragma once
// The ancestor of the list and information windows that are not record
// editors: it keeps the designed size and column widths that resize
// handlers scale from, the mode the window was opened in, a loading flag
// and the close-check flags. It has no buttons and asks nothing itself.
#include "foundation/ZEditModes.h"
#include "foundation/ZWinUtils.h"
#include <QDialog>

class TfrmFormInfo : public QDialog
{
    Q_OBJECT
public:
    // designSize is the window's designed client size, kept as its default
    // size whatever the descendant's construction does to it afterwards.
    explicit TfrmFormInfo(QWidget *parent = nullptr, const QSize &designSize = QSize(426, 293));

    // Starts loading: ZIsLoad stays False until the descendant's Load ends.
    void Load(TZMode AMode);
    void Load_CheckNontypeInfo(bool ACheckNontypeClose, bool ACheckChangeData);
    void ZLoad_Default_WidthInfo(const QList<QWidget *> &controls);

    bool ZIsLoad() const { return FZIsLoad; }
    qint32 ZDefault_Width() const { return FDefault_Width; }
    qint32 ZDefault_Height() const { return FDefault_Height; }
    const TZArrayOfIntegerDynArray &ZDefault_WidthInfo() const { return FDefault_WidthInfo; }
    TZMode Mode() const { return FMode; }
    bool NontypeClose() const { return FNontypeClose; }
    bool CheckNontypeClose() const { return FCheckNontypeClose; }
    bool CheckChangeData() const { return FCheckChangeData; }

    // Modal in a loop that survives the window's hiding behind a child.
    int exec() override { return ZExecModal(this); }

protected:
    // For the descendants' Load.
    void SetMode(TZMode mode) { FMode = mode; }
    void SetZIsLoad(bool loaded) { FZIsLoad = loaded; }

private:
    qint32 FDefault_Width = 0;
    qint32 FDefault_Height = 0;
    bool FNontypeClose = true;
    bool FCheckNontypeClose = false;
    bool FCheckChangeData = false;
    TZArrayOfIntegerDynArray FDefault_WidthInfo;
    bool FZIsLoad = false;
    TZMode FMode = mdNONE;
};
