/*
 * Shows the data-entry report dialog. The constructor builds the controls and sets default hooks
 * for the vocabulary choice and for showing the report. Load accepts only mdCHOICE and refills the
 * users vocabulary from the session's users data set, leaving no user chosen. ChooseUsers keeps
 * the checked codes in FZUsers. Run validates the period and users, disables the dialog and posts
 * DoPosted. DoPosted runs Calc, which has the server prepare the counts, opens the report data set
 * and hands the report to ZShowReport. ZShowRep_OW is the entry point, and its users vocabulary
 * lives on its stack for the whole modal run.
 */
#include "queries_reports/Rep_OW.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMask.h"
#include "foundation/ZWaitCursor.h"
#include "patient_card/ZPatientEdits.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/TZRep_OW.h"
#include "queries_reports/T_dmOW.h"
#include "queries_reports/ZShowRep_Cho.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZUserInfo.h"
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TfrmRep_OW::TfrmRep_OW(IAppServer *AServer, TZCheckedVocTree *AZVocUsers, QWidget *parent)
    : TZFRoot_(parent, QSize(480, 260)),
      FServer(AServer),
      FZVocUsers(AZVocUsers),
      FDM(std::make_unique<T_dmOW>(AServer))
{
    setWindowTitle(QStringLiteral("ВВОД ДАННЫХ"));
    // Reports go to the library's ShowModal_RepDLL and choices go to ZChooseVocItems unless these
    // public hooks are replaced before Run.
    ZShowReport = [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                     ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
        ShowModal_RepDLL(ARepTp, AZRep, AZRep_F35, ASuppInfo);
    };
    ZChooseVoc = ZChooseVocItems;
    BuildControls();
    Root_Panel_B()->hide();
}

TfrmRep_OW::~TfrmRep_OW() = default;

void TfrmRep_OW::BuildControls()
{
    QWidget *area = ZClientArea();
    auto *layout = new QVBoxLayout(area);
    BitBtn_Users = new QPushButton(QStringLiteral(" Пользователи:    "), area);
    Memo_Users = new QPlainTextEdit(area);
    // The memo only mirrors the checked users; it changes only through the users button.
    Memo_Users->setReadOnly(true);
    Memo_Users->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(BitBtn_Users);
    layout->addWidget(Memo_Users);

    auto *period = new QGroupBox(QStringLiteral("Период:"), area);
    auto *form = new QFormLayout(period);
    ZMaskEditSDate_Beg = new TZMaskEditSDate(period);
    ZMaskEditSDate_End = new TZMaskEditSDate(period);
    for (TZMaskEditSDate *edit : {ZMaskEditSDate_Beg, ZMaskEditSDate_End}) {
        edit->SetEditMask(QStringLiteral("!00/00/00;1; "));
        edit->SetFormat(QStringLiteral("dd.mm.yy"));
        ZColorOnFocus(edit);
    }
    form->addRow(QStringLiteral("Начало промежутка:"), ZMaskEditSDate_Beg);
    form->addRow(QStringLiteral("Конец промежутка:"), ZMaskEditSDate_End);
    layout->addWidget(period);

    auto *buttons = new QHBoxLayout;
    BitBtn_Run = new QPushButton(QStringLiteral("Отчет"), area);
    BitBtn_Exit = new QPushButton(QStringLiteral("Выход"), area);
    // Enter on each of the three buttons runs the same action as clicking it.
    ZEnterMovesFocus(this, {.Actions = {{BitBtn_Run, [this] { Run(); }},
                                        {BitBtn_Exit, [this] { SetModalResult(mrCancel); }},
                                        {BitBtn_Users, [this] { ChooseUsers(); }}}});
    buttons->addStretch();
    buttons->addWidget(BitBtn_Run);
    buttons->addWidget(BitBtn_Exit);
    layout->addLayout(buttons);

    auto *status = new QHBoxLayout;
    StatusPanel[0] = new QLabel(area);
    StatusPanel[0]->setMinimumWidth(450);
    StatusPanel[1] = new QLabel(area);
    StatusPanel[1]->setMinimumWidth(50);
    StatusPanel[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->addWidget(StatusPanel[0]);
    status->addWidget(StatusPanel[1]);
    layout->addLayout(status);

    connect(BitBtn_Users, &QPushButton::clicked, this, [this] { ChooseUsers(); });
    connect(BitBtn_Run, &QPushButton::clicked, this, [this] { Run(); });
    connect(BitBtn_Exit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmRep_OW::Load(TZMode AMode, qint32 ARepTp, qint32 ARowNum, qint32 AColNum, qint32 ATableNum,
                      TClientDataSet *ACDSI_Users)
{
    TZFRoot_::Load(AMode);
    FRepTp = ARepTp;
    FCDSI_Users = ACDSI_Users;
    FRowNum = ARowNum;
    FColNum = AColNum;
    FTableNum = ATableNum;
    // Any other mode throws after the fields above are already set, and before the controls are
    // cleared.
    if (AMode != mdCHOICE)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmRep_OW.Load(...)!"));
    Memo_Users->clear();
    ZMaskEditSDate_Beg->Clear();
    ZMaskEditSDate_End->Clear();
    // ZLoadData empties FZUsers, so after every Load validation fails until users are chosen
    // again.
    ZLoadData();
    // Re-enables the buttons, which SetRunning may have left disabled.
    for (QWidget *control : {static_cast<QWidget *>(BitBtn_Users), static_cast<QWidget *>(BitBtn_Run),
                             static_cast<QWidget *>(BitBtn_Exit)})
        control->setEnabled(true);
}

void TfrmRep_OW::ZLoadData()
{
    FZVocUsers->Clear();
    FZUsers = QVariant();
    // Without a users data set the vocabulary stays empty, so no choice can yield codes and
    // validation will refuse to run.
    if (!FCDSI_Users)
        return;
    // The session keeps the users list closed: it is read here and left as found.
    const bool wasOpen = FCDSI_Users->Active();
    if (!wasOpen)
        FCDSI_Users->Open();
    // The data set is closed again even when reading it throws.
    const auto restore = ZFinally([this, wasOpen] {
        if (!wasOpen)
            FCDSI_Users->Close();
    });
    // Each pair holds the "UFIO" text and the "CD" code narrowed to 16 bits.
    QList<QPair<QString, quint16>> items;
    for (FCDSI_Users->First(); !FCDSI_Users->Eof(); FCDSI_Users->Next())
        items.append({FCDSI_Users->FieldByName(QStringLiteral("UFIO"))->AsString(),
                      quint16(FCDSI_Users->FieldByName(QStringLiteral("CD"))->AsInteger())});
    // The users vocabulary lists them by text.
    std::sort(items.begin(), items.end());
    FZVocUsers->LoadFromItems(items);
}

void TfrmRep_OW::ChooseUsers()
{
    // A cancelled choice keeps the previous codes and memo text.
    if (!ZChooseVoc(*FZVocUsers, QStringLiteral("Пользователи")))
        return;
    QString texts;
    // The result is Null when nothing is checked, which ZValidate rejects.
    FZUsers = ZCodesOfChecked(*FZVocUsers, texts);
    Memo_Users->setPlainText(texts);
}

// The period and users are taken at the run; closing asks for none and
// saves nothing, however the dialog is left.
bool TfrmRep_OW::ZCanClose()
{
    return true;
}

bool TfrmRep_OW::ZValidate()
{
    if (!TZFRoot_::ZValidate())
        return false;
    const auto fail = [](QWidget *AControl, const QString &AText) {
        ZShowError(AText);
        AControl->setFocus();
        return false;
    };
    TZMaskEditSDate *beg = ZMaskEditSDate_Beg;
    TZMaskEditSDate *end = ZMaskEditSDate_End;
    // Checks run in order: start date, end date, date order, users. The first failure shows its
    // message and focuses that control.
    if (beg->IsEmpty() || beg->LoadTextToSDate(false) != dcResult_Ok)
        return fail(beg, QStringLiteral("Не введена позиция \"Начало промежутка\"!"));
    if (end->IsEmpty() || end->LoadTextToSDate(false) != dcResult_Ok)
        return fail(end, QStringLiteral("Не введена позиция \"Конец промежутка\"!"));
    // Equal dates pass, which gives a one-day period.
    if (beg->SDate() > end->SDate())
        return fail(beg, QStringLiteral("Дата начала промежутка больше даты конца промежутка!"));
    if (FZUsers.isNull())
        return fail(BitBtn_Users, QStringLiteral("Не введена позиция \" Пользователи\"!"));
    return true;
}

void TfrmRep_OW::SetRunning(bool ARunning)
{
    // While the dialog is disabled, keyPressEvent ignores keys, so Esc cannot close it during the
    // calculation.
    setEnabled(!ARunning);
    BitBtn_Run->setEnabled(!ARunning);
    BitBtn_Exit->setEnabled(!ARunning);
}

void TfrmRep_OW::ClearStatus()
{
    StatusPanel[0]->clear();
    StatusPanel[1]->clear();
}

void TfrmRep_OW::Run()
{
    if (!ZValidate())
        return;
    SetRunning(true);
    ZSaveData();
    StatusPanel[0]->setText(QStringLiteral("Выполняется расчет отчета \"Ввод данных\""));
    // repaint draws the status text at once. Posting DoPosted as a queued call returns to the
    // event loop first, so the disabled state shows before the long calculation.
    repaint();
    QMetaObject::invokeMethod(
        this, [this] { DoPosted(); }, Qt::QueuedConnection);
}

void TfrmRep_OW::DoPosted()
{
    try {
        Calc();
    } catch (const std::exception &error) {
        ZPassSessionEnd();
        ZShowError(QStringLiteral("Ошибка при расчете отчета \"Ввод данных\"!\r\n") + ZExceptionMessage(error));
    }
    // This runs after any std::exception from Calc, so the dialog is always enabled again.
    SetRunning(false);
    BitBtn_Exit->setFocus();
}

void TfrmRep_OW::Calc()
{
    const TZWaitCursor wait;
    TClientDataSet *cds = FDM->CDS_OW();
    std::unique_ptr<TZRep_OW> report;
    // Stays true except when opening fails, in which case the running text stays visible behind
    // the error.
    bool clearStatus = true;
    try {
        SDate beg = ZNullSDate;
        SDate end = ZNullSDate;
        // The results are not checked here because ZValidate has already parsed both texts.
        ZTextToSDate(ZMaskEditSDate_Beg->Text(), beg);
        ZTextToSDate(ZMaskEditSDate_End->Text(), end);
        // A refused result must carry at least one note, whose text becomes the message shown by
        // the handler below.
        if (const TZResult prepared = TZRep_OW::Prepare(FServer, beg, end, FZUsers); !prepared)
            throw EZRuntimeError(prepared.Notes.first().Text);
        report = std::make_unique<TZRep_OW>(beg, FServer, cds, end);
        bool opened = true;
        try {
            // Closing first makes the data set re-read even if it was left open.
            cds->Close();
            cds->Open();
        } catch (const std::exception &) {
            ZPassSessionEnd();
            opened = false;
        }
        if (opened) {
            ClearStatus();
            // The report object is destroyed when Calc returns, so the hook must not keep the
            // pointer. The form No. 35 and system-info arguments are null for this report.
            ZShowReport(FRepTp, report.get(), nullptr, nullptr);
        } else {
            ZShowError(QStringLiteral("Непредвиденная ошибка при выполнении отчета\"Ввод данных\"!"));
            clearStatus = false;
        }
        cds->Close();
    } catch (const std::exception &error) {
        ZPassSessionEnd();
        cds->Close();
        const QString message = ZExceptionMessage(error);
        // An empty exception message adds no line break.
        ZShowError(QStringLiteral("Ошибка при формировании отчета!")
                   + (message.isEmpty() ? QString() : QStringLiteral("\r\n") + message));
    }
    if (clearStatus)
        ClearStatus();
}

void TfrmRep_OW::keyPressEvent(QKeyEvent *event)
{
    if (!isEnabled())
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        SetModalResult(mrCancel);
        return;
    default:
        break;
    }
    TZFRoot_::keyPressEvent(event);
}

void ZShowRep_OW(TZSession &ASession)
{
    // The vocabulary must outlive the form, which holds only a pointer to it.
    TZCheckedVocTree users;
    TfrmRep_OW form(ASession.AppServer, &users);
    // Kind 32 equals the dialog's default kind. Without user info the dialog gets no data set and
    // so offers no users.
    form.Load(mdCHOICE, 32, 0, 0, 0, ASession.UserInfo ? ASession.UserInfo->CDS_Users() : nullptr);
    form.ShowModal();
}
