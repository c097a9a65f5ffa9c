/*
 * Lets the user change the layout of the owner's current page: single years or five-year groups,
 * plus the last, open group. ZLoad_Items fills both combo boxes and picks out the codes of the two
 * kinds by their captions. Load shows the owner's current layout. ZValidate asks for consent when
 * the owner reports that the change would empty some rows. ZSaveData then runs both conversions on
 * the owner and reloads its view.
 */
#include "olap/PopLay.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDialogs.h"
#include "olap/PopInall.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmPopLayout::TfrmPopLayout(TfrmPopData *owner, QWidget *parent) : TZFRoot_(parent, QSize(300, 130)), FOwner(owner)
{
    auto *grid = new QGridLayout(ZClientArea());
    FKind = new TZComboBox(this);
    FLastGroup = new TZComboBox(this);
    grid->addWidget(new QLabel(QStringLiteral("1. Разбивка:"), this), 0, 0);
    grid->addWidget(FKind, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("2. Последняя группа:"), this), 1, 0);
    grid->addWidget(FLastGroup, 1, 1);
    ZPopOwnButtons(this, FOk, FCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

void TfrmPopLayout::ZLoad_Items(const TZCodeNames &kinds, const TZCodeNames &lastGroups)
{
    // The kind codes are found by caption; a caption that is absent leaves its code as it was, -1
    // before the first load.
    FKind->Clear();
    for (const auto &kind : kinds) {
        FKind->AddItem(kind.second, kind.first);
        if (kind.second == QStringLiteral("1 год"))
            FSingleYearsCd = kind.first;
        else if (kind.second == QStringLiteral("5 лет"))
            FGroupsCd = kind.first;
    }
    FLastGroup->Clear();
    for (const auto &group : lastGroups)
        FLastGroup->AddItem(group.second, group.first);
}

void TfrmPopLayout::Load(TZMode mode)
{
    TZFRoot_::Load(mode);
    ZLoadData();
    setWindowTitle(mode == mdVIEW ? QStringLiteral("Разбивка (просмотр)") : QStringLiteral("Разбивка (правка)"));
    for (QWidget *box : {static_cast<QWidget *>(FKind), static_cast<QWidget *>(FLastGroup)})
        box->setEnabled(mode != mdVIEW);
    FOk->setVisible(mode != mdVIEW);
    FCancel->setText(mode == mdVIEW ? QStringLiteral("Выход") : QStringLiteral("Отмена"));
    if (mode == mdEDIT)
        FKind->setFocus();
    else
        FCancel->setFocus();
    SetZIsLoad(true);
}

void TfrmPopLayout::ZLoadData()
{
    const TZLayout &layout = FOwner->ZCurrentLayout();
    // The kind box shows the single-year item when the layout holds single years, the five-year
    // item otherwise.
    FKind->ZSetIndexFromCD(layout.ZIsFullInfo() ? FSingleYearsCd : FGroupsCd);
    FLastGroup->ZSetIndexFromCD(layout.ZLastGroup());
}

bool TfrmPopLayout::ChosenIsFullInfo() const
{
    // True only when the chosen item carries the single-year code.
    return FKind->ZItemObject().value_or(-1) == FSingleYearsCd;
}

qint16 TfrmPopLayout::ChosenLastGroup() const
{
    // With nothing chosen, the current last group is kept, so only the kind can change.
    return qint16(FLastGroup->ZItemObject().value_or(FOwner->ZCurrentLayout().ZLastGroup()));
}

// Population that the new layout cannot hold is emptied only with the
// user's consent.
bool TfrmPopLayout::ZValidate()
{
    // Only edit mode asks, and only when the owner says some rows would lose population.
    if (Mode() != mdEDIT || !FOwner->ZLayoutChangeLoses(ChosenIsFullInfo(), ChosenLastGroup()))
        return true;
    // Any answer but Yes fails validation.
    return ZConfirm(QStringLiteral("Часть данных о численности нельзя перевести в новую разбивку, ") + "\r\n"
                    + QStringLiteral("эти данные будут удалены. Продолжить?"))
           == IDYES;
}

void TfrmPopLayout::ZSaveData()
{
    const TZLayout &layout = FOwner->ZCurrentLayout();
    const bool isFullInfo = ChosenIsFullInfo();
    const qint16 lastGroup = ChosenLastGroup();
    // An unchanged layout writes nothing and leaves ZModified as it was.
    if (isFullInfo == layout.ZIsFullInfo() && lastGroup == layout.ZLastGroup())
        return;
    // The kind is converted before the last group, and only then is the view rebuilt from the
    // converted rows.
    FOwner->ConvertPopData_IsFullInfo(isFullInfo);
    FOwner->ConvertPopData_LastGroup(lastGroup);
    FOwner->ReLoad_PopTmp();
    FOwner->ZModified = true;
}

bool TfrmPopLayout::eventFilter(QObject *watched, QEvent *event)
{
    // FKeys gets the first look at every event, and the frame handles the rest.
    return FKeys.Take(watched, event) || TZFRoot_::eventFilter(watched, event);
}
