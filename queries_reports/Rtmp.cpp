/*
 * Edits a report template: a name of at most 64 characters, a type, an access group, and up to
 * three pages of template entries, each a list vocabulary in edit mode. Three TZRTmp objects hold
 * the entries for forms 7 and 35 and for the rates, all collected in one TZRTmps. SetZRTmpTp picks
 * the matching object and shows the third page set only for form 35. Closing with cancel clears
 * the focused control and cancels pending changes in the templates dataset.
 */
#include "queries_reports/Rtmp.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZLVoc.h"
#include "foundation/TZLVocView.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEnterMovesFocus.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/ZRepInfo.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmRTmp::TfrmRTmp(TZProcedure_LoadRTmpData loader, TClientDataSet *cdsRTmps, QWidget *parent)
    : TZFRoot_(parent, QSize(640, 480)), FCDS_RTmps(cdsRTmps)
{
    setWindowTitle(QStringLiteral("ШАБЛОН ОТЧЕТА"));
    SetZRoot_Controls_Visible(false);

    Edit_RTmpName = new QLineEdit(ZClientArea());
    Edit_RTmpName->setMaxLength(64);
    ComboBox_RTmpTp = new TZComboBox(ZClientArea());
    ComboBox_GAccess = new TZComboBox(ZClientArea());
    PageControl_RTmp = new QTabWidget(ZClientArea());
    PageControl_RTmp->setTabPosition(QTabWidget::South);
    const QStringList columns{QStringLiteral("Номер"), QStringLiteral("Пол"),     QStringLiteral("Локализация"),
                              QStringLiteral("МКБ-9"), QStringLiteral("МКБ-10"),  QStringLiteral("Возраст"),
                              QStringLiteral("Текс "), QStringLiteral("№ блока ")};
    // Three pages numbered from 1, sharing the same column headers.
    for (int i = 0; i < 3; ++i) {
        ZLVocRTmp_[i] = new TZLVocView(std::make_unique<TZLVocRTmp>(), PageControl_RTmp);
        ZLVocRTmp_[i]->setHeaderLabels(columns);
        ZLVocRTmp_[i]->Voc().SetZVocMode(lvmEdit);
        PageControl_RTmp->addTab(ZLVocRTmp_[i], QStringLiteral("№%1").arg(i + 1));
    }
    ZEnterMovesFocus(this, {.Keep = {ZLVocRTmp_[0], ZLVocRTmp_[1], ZLVocRTmp_[2]}});

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("1. Название:"), Edit_RTmpName);
    form->addRow(QStringLiteral("2. Тип:"), ComboBox_RTmpTp);
    form->addRow(QStringLiteral("3. Группа доступа:"), ComboBox_GAccess);
    form->addRow(new QLabel(QStringLiteral("4. Шаблоны:"), ZClientArea()));
    auto *buttons = new QHBoxLayout;
    auto *status = new QLabel(QStringLiteral("Esc - выход с сохранением Ctrl+Z - выход без сохранения"), ZClientArea());
    buttons->addWidget(status, 1);
    // The form's own buttons act as the frame's hidden ones.
    for (const auto &[text, frameButton] : {std::pair{QStringLiteral("Отмена"), Root_BitBtn_Cancel()},
                                            std::pair{QStringLiteral("Ок"), Root_BitBtn_Ok()}}) {
        auto *button = new QPushButton(text, ZClientArea());
        button->setAutoDefault(false);
        // Each visible button only clicks the frame's hidden button, so closing goes through the
        // frame's own handling.
        connect(button, &QPushButton::clicked, frameButton, &QPushButton::click);
        buttons->addWidget(button);
    }
    auto *test = new QPushButton(QStringLiteral("Тест"), ZClientArea());
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, &TfrmRTmp::Test);
    buttons->addWidget(test);
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addLayout(form);
    layout->addWidget(PageControl_RTmp, 1);
    layout->addLayout(buttons);

    // Form 7 and the rates use page 1 only; form 35 uses all three pages. The accessor's numbers
    // start at 1.
    FZRTmp_F7 = std::make_unique<TZRTmp>(rtForm7, loader, QList<TZLVocRTmp *>{&ZLVocRTmp(1)});
    FZRTmp_F35 =
        std::make_unique<TZRTmp>(rtForm35, loader, QList<TZLVocRTmp *>{&ZLVocRTmp(1), &ZLVocRTmp(2), &ZLVocRTmp(3)});
    FZRTmp_RT = std::make_unique<TZRTmp>(rtRates, loader, QList<TZLVocRTmp *>{&ZLVocRTmp(1)});
    FZRTmps = std::make_unique<TZRTmps>(QList<TZRTmp *>{FZRTmp_F7.get(), FZRTmp_F35.get(), FZRTmp_RT.get()});
    ZLoad_Default_WidthInfo({ZLVocRTmp_[0]});
}

// The collection holds raw pointers to the three template objects, so it is released before them.
TfrmRTmp::~TfrmRTmp()
{
    FZRTmps.reset();
    FZRTmp_RT.reset();
    FZRTmp_F35.reset();
    FZRTmp_F7.reset();
}

TZLVocRTmp &TfrmRTmp::ZLVocRTmp(int number) const
{
    // The number is clamped to 1..3, so 0 gives page 1 and 5 gives page 3. The cast holds because
    // each view was created with a TZLVocRTmp.
    return static_cast<TZLVocRTmp &>(ZLVocRTmp_[qBound(1, number, 3) - 1]->Voc());
}

// The type code is stored even when no template object matches. In that case the current object
// and the pages stay as they were.
void TfrmRTmp::SetZRTmpTp(qint32 value)
{
    FZRTmpTp = value;
    TZRTmp *rtmp = FZRTmps->TpToZRTmp(value);
    if (!rtmp)
        return;
    FZRTmp = rtmp;
    // Pages 2 and 3 are visible only for form 35, and every change of type returns to page 1.
    const bool allParts = value == rtForm35;
    PageControl_RTmp->setTabVisible(1, allParts);
    PageControl_RTmp->setTabVisible(2, allParts);
    PageControl_RTmp->setCurrentIndex(0);
}

// A negative code still sets the type, but the type stays editable. Any other code locks the type
// combo and moves focus to the pages.
void TfrmRTmp::ZChooseRTmpTp(qint32 code)
{
    SetZRTmpTp(code);
    if (code < 0)
        return;
    ComboBox_RTmpTp->setEnabled(false);
    PageControl_RTmp->setFocus();
}

// The base class may refuse the close first. On cancel, pending changes to the templates dataset
// are cancelled, and in add mode the dataset is refreshed as well.
bool TfrmRTmp::ZCanClose()
{
    if (!TZFRoot_::ZCanClose())
        return false;
    if (ModalResult() == mrCancel) {
        ZClearControl(focusWidget());
        if (FCDS_RTmps && FCDS_RTmps->Active()) {
            FCDS_RTmps->CancelUpdates();
            if (Mode() == mdADD)
                FCDS_RTmps->Refresh();
        }
    }
    return true;
}

bool TfrmRTmp::event(QEvent *event)
{
    // Activation in edit or add mode focuses the name. Deactivation clears the current template
    // object. The base handler always runs afterwards.
    if (event->type() == QEvent::WindowActivate && (Mode() == mdEDIT || Mode() == mdADD))
        Edit_RTmpName->setFocus();
    else if (event->type() == QEvent::WindowDeactivate && FZRTmp)
        FZRTmp->Clear();
    return TZFRoot_::event(event);
}

void TfrmRTmp::Test()
{
    ZShowInfo(QStringLiteral("Функция \"Тест\" еще не реализована!"));
}
