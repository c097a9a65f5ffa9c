/*
 * Adds one year of population data. Load clears the four-digit field. ZValidate refuses a year
 * that is empty, malformed, out of range or already listed, and ZInsertNew has the population
 * module add it on the server. FAdded carries the added year from ZInsertNew to ZSaveData, which
 * hands it to ZOnAdded; 0 there means nothing was added, since no accepted year is 0. Key presses
 * on watched widgets go to FKeys first.
 */
#include "olap/Year.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZMask.h"
#include "olap/PopInall.h"
#include "olap/_DM_POP_FB.h"
#include "session/ZGlobProc.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Accepted years run from 1950 to 2049 inclusive.
constexpr qint32 MinYear = 1950;
constexpr qint32 MaxYear = 2049;

} // namespace

TfrmYear::TfrmYear(T_dmPop *dm, QWidget *parent) : TZFRoot_(parent, QSize(220, 90)), FDm(dm), FYears(dm->CDS_PopInfo)
{
    auto *grid = new QGridLayout(ZClientArea());
    grid->addWidget(new QLabel(QStringLiteral("Год:"), this), 0, 0);
    FYear = new TZMaskEdit(this);
    FYear->SetEditMask(QStringLiteral("0000;1;_"));
    grid->addWidget(FYear, 0, 1);
    ZPopOwnButtons(this, FOk, FCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    setWindowTitle(QStringLiteral("ГОД (новый)"));
}

void TfrmYear::Load(TZMode mode)
{
    if (mode != mdADD)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmYear.Load! Неверное значение параметра AMode!"));
    TZFRoot_::Load(mode);
    FYear->Clear();
    // Reset so that a reopened dialog never reports the year added the last time.
    FAdded = 0;
    FYear->setFocus();
    SetZIsLoad(true);
}

bool TfrmYear::ZValidate()
{
    const QString text = FYear->Text();
    if (FYear->IsEmpty()) {
        ZShowError(QStringLiteral("Не введен год!"));
        FYear->setFocus();
        return false;
    }
    const qint32 year = text.toInt();
    // A field with blanks left, such as "20_5", fails toInt and gives 0, so the range check
    // refuses it along with years like 1949.
    if (text.size() != 4 || year < MinYear || year > MaxYear) {
        ZShowError(QStringLiteral("Введен неверный год!"));
        FYear->setFocus();
        return false;
    }
    // While the list of years is inactive the duplicate check is skipped and only the server can
    // refuse the year.
    if (FYears->Active() && FYears->Locate(QStringLiteral("Year_"), year)) {
        ZShowError(QStringLiteral("Введенный год уже существует!"));
        FYear->setFocus();
        return false;
    }
    return true;
}

// A refusal of the server keeps the dialog open with the server's text.
bool TfrmYear::ZInsertNew()
{
    const qint32 year = FYear->Text().toInt();
    if (!ZShowResult(FDm->PopYearAdd(year)))
        return false;
    FAdded = year;
    return true;
}

void TfrmYear::ZSaveData()
{
    if (FAdded && ZOnAdded)
        ZOnAdded(FAdded);
}

bool TfrmYear::eventFilter(QObject *watched, QEvent *event)
{
    return FKeys.Take(watched, event) || TZFRoot_::eventFilter(watched, event);
}
