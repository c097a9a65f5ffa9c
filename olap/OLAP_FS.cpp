#include "olap/OLAP_FS.h"

#include "foundation/ZDialogs.h"
#include "olap/ZOLAP_SelInfo.h"
#include "patient_card/_DM_RU_FB.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The fields a rate type needs ticked.
QList<int> NeededBy(TZOLAP_RateTp rateTp)
{
    TZOLAP_FS_SET fs;
    Add_OLAP_FS_OfRateTp(rateTp, fs);
    QList<int> codes;
    for (int code = 0; code < TZOLAP_FS_SET::CodeCount; ++code)
        if (fs.Contains(code) && code != OLAP_FS_Value1 && code != OLAP_FS_Value2 && code != OLAP_FS_Population)
            codes << code;
    return codes;
}

class TChoiceWindow : public IZFieldChoiceWindow
{
public:
    explicit TChoiceWindow(const TfrmOLAP_FS *form) : FForm(form) {}
    bool ZCheck_Compatable_SelInfo(const QByteArray &ASelInfo) override
    {
        return FForm->ZCheck_Compatable_SelInfo(ASelInfo);
    }
    qint32 ZTmp_CD() const override { return FForm->ZTmp_CD(); }

private:
    const TfrmOLAP_FS *FForm;
};

} // namespace

TfrmOLAP_FS::TfrmOLAP_FS(QWidget *parent) : QDialog(parent), FChoiceWindow(std::make_unique<TChoiceWindow>(this))
{
    setWindowTitle(QStringLiteral("Выбор полей и показателей аналитической таблицы"));
    resize(520, 640);
    auto *layout = new QVBoxLayout(this);
    FTree = new QTreeWidget(this);
    FTree->setHeaderLabel(QStringLiteral("Поля"));
    layout->addWidget(FTree, 1);

    for (const auto &[code, label] : ZOLAP_ChoosableFields()) {
        auto *item = new QTreeWidgetItem(FTree, {label});
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, code);
        FItems.insert(code, item);
    }

    auto *rates = new QGroupBox(QStringLiteral("Показатели"), this);
    auto *ratesLayout = new QVBoxLayout(rates);
    for (int r = rtDsCount; r < ZOLAP_RateTpCount; ++r) {
        auto *radio = new QRadioButton(ZGet_RateTpCaption(TZOLAP_RateTp(r)), rates);
        ratesLayout->addWidget(radio);
        FRates.insert(r, radio);
        connect(radio, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on)
                SetRateTp(TZOLAP_RateTp(r));
        });
    }
    layout->addWidget(rates);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FRates.value(rtDsCount)->setChecked(true);
}

void TfrmOLAP_FS::SetRateTp(TZOLAP_RateTp rateTp)
{
    FRateTp = rateTp;
    if (QRadioButton *radio = FRates.value(rateTp); radio && !radio->isChecked())
        radio->setChecked(true);
    for (int code : NeededBy(rateTp))
        if (QTreeWidgetItem *item = FItems.value(code))
            item->setCheckState(0, Qt::Checked);
}

QList<int> TfrmOLAP_FS::Chosen() const
{
    QList<int> codes;
    for (auto it = FItems.cbegin(); it != FItems.cend(); ++it)
        if (it.value()->checkState(0) == Qt::Checked)
            codes << it.key();
    return codes;
}

void TfrmOLAP_FS::SetChosen(const QList<int> &codes)
{
    for (auto it = FItems.cbegin(); it != FItems.cend(); ++it)
        it.value()->setCheckState(0, codes.contains(it.key()) ? Qt::Checked : Qt::Unchecked);
}

TZOLAP_FS_SET TfrmOLAP_FS::ChosenSet() const
{
    TZOLAP_FS_SET fs;
    for (int code : Chosen())
        fs.Include(code);
    return fs;
}

QByteArray TfrmOLAP_FS::Get_Selection_As_String() const
{
    return ZGet_SelInfo(FRateTp, Chosen());
}

TfrmOLAP_FS::~TfrmOLAP_FS() = default;

bool TfrmOLAP_FS::ZCheck_Compatable_SelInfo(const QByteArray &ASelInfo) const
{
    return ::ZCheck_Compatable_SelInfo(ASelInfo, FRateTp, FAccepted);
}

void TfrmOLAP_FS::accept()
{
    if (Chosen().isEmpty()) {
        ZShowError(QStringLiteral("Не выбрано ни одного поля."));
        return;
    }
    FAccepted = Chosen();
    QDialog::accept();
}
