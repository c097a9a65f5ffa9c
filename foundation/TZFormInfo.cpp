/*
 * Sets up the information window with a fixed title and an 11-pixel Tahoma font, and keeps the
 * designed size as its default. It also stores the loading flag, close-check flags and column
 * widths that descendants read.
 */
#include "foundation/TZFormInfo.h"
#include "foundation/ZDBGrid.h"

TfrmFormInfo::TfrmFormInfo(QWidget *parent, const QSize &designSize) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("frmFormInfo"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(designSize);
    FDefault_Width = designSize.width();
    FDefault_Height = designSize.height();
}

// The mode argument is not stored; descendants set it through SetMode.
void TfrmFormInfo::Load(TZMode)
{
    FZIsLoad = false;
}

void TfrmFormInfo::Load_CheckNontypeInfo(bool ACheckNontypeClose, bool ACheckChangeData)
{
    FCheckNontypeClose = ACheckNontypeClose;
    FCheckChangeData = ACheckChangeData;
}

void TfrmFormInfo::ZLoad_Default_WidthInfo(const QList<QWidget *> &controls)
{
    FDefault_WidthInfo = ZColumnWidthsOfControls(controls);
}
