/*
 * Builds the field-choice dialog: the field tree and the chosen-field tree side by side, the rate
 * radio buttons below, then the button row. The widgets only show and forward. Each button and
 * radio click goes to TZOLAP_FieldChoice, which holds the choice, and ShowRate then checks the
 * rate button that matches it. The controls are built before the choice because the choice is made
 * over the two trees' vocabularies. The adapter that templates query is built last, over a
 * reference to the choice.
 */
#include "olap/OLAP_FS.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "olap/ZOLAP_FieldTree.h"
#include "patient_card/_DM_RU_FB.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Forwards the window interface's two queries to the field choice it refers to. It keeps only a
// reference, so it must be destroyed before that choice.
class TChoiceWindow : public IZFieldChoiceWindow
{
public:
    explicit TChoiceWindow(const TZOLAP_FieldChoice &choice) : FChoice(choice) {}
    bool ZCheck_Compatable_SelInfo(const QByteArray &ASelInfo) override
    {
        return FChoice.ZCheck_Compatable_SelInfo(ASelInfo);
    }
    qint32 ZTmp_CD() const override { return FChoice.ZTmp_CD(); }

private:
    const TZOLAP_FieldChoice &FChoice;
};

// Puts a caption label above a body that takes all the spare height. The body is reparented into
// the returned panel by the layout.
QWidget *Titled(const QString &title, QWidget *body, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, panel));
    layout->addWidget(body, 1);
    return panel;
}

} // namespace

TfrmOLAP_FS::TfrmOLAP_FS(quint8 AQT_Type, const TZOLAP_ChoiceRights &ARights, QWidget *parent) : QDialog(parent)
{
    // BuildControls must run first: it creates ZVoc_Src and ZVoc_Dst, whose vocabularies the
    // choice is built over, and the rate buttons that the loop below enables.
    BuildControls();
    FChoice = std::make_unique<TZOLAP_FieldChoice>(ZVoc_Src->Voc(), ZVoc_Dst->Voc(), AQT_Type, ARights);
    FChoice->OnRefused = [](const TZResult &ARefusal) { ZShowResult(ARefusal); };
    FChoiceWindow = std::make_unique<TChoiceWindow>(*FChoice);
    ZVoc_Src->expandAll();
    // The rate types from rtDsCount to rtVPK are walked as consecutive integers, the same range
    // BuildRates made buttons for, so each lookup finds a button.
    for (int r = rtDsCount; r <= rtVPK; ++r)
        FRates.value(r)->setEnabled(FChoice->IsRateAvailable(TZOLAP_RateTp(r)));
    ShowRate();
    Load(AQT_Type);
}

TfrmOLAP_FS::~TfrmOLAP_FS()
{
    // The adapter refers to the choice, so it is released first.
    FChoiceWindow.reset();
    FChoice.reset();
}

void TfrmOLAP_FS::BuildControls()
{
    resize(780, 573);
    setMinimumSize(780, 573);
    auto *layout = new QVBoxLayout(this);
    auto *trees = new QHBoxLayout;
    ZVoc_Src = new TZVocabulary(this);
    ZVoc_Dst = new TZVocabulary(this);
    ZVoc_Dst->setRootIsDecorated(false);
    trees->addWidget(Titled(QStringLiteral("Список полей:"), ZVoc_Src, this), 1);
    trees->addWidget(Titled(QStringLiteral("Выбранное:"), ZVoc_Dst, this), 1);
    layout->addLayout(trees, 1);
    layout->addWidget(BuildRates());

    auto *buttons = new QHBoxLayout;
    Button_Default = new QPushButton(QStringLiteral("По умолчанию"), this);
    Button_Clear = new QPushButton(QStringLiteral("Очистить"), this);
    Button_Tmps = new QPushButton(QStringLiteral("Шаблоны"), this);
    Button_Ok = new QPushButton(QStringLiteral("Ok"), this);
    Button_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *button : {Button_Default, Button_Clear, Button_Tmps}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(Button_Ok);
    buttons->addWidget(Button_Cancel);
    layout->addLayout(buttons);

    connect(Button_Default, &QPushButton::clicked, this, [this] { FChoice->Load_Default(); });
    connect(Button_Clear, &QPushButton::clicked, this, [this] { FChoice->Clear(); });
    // Templates may change the chosen rate type, so the buttons are resynchronised afterwards.
    // With no handler bound, the click only resynchronises them.
    connect(Button_Tmps, &QPushButton::clicked, this, [this] {
        if (ShowTemplates)
            ShowTemplates();
        ShowRate();
    });
    connect(Button_Ok, &QPushButton::clicked, this, &TfrmOLAP_FS::accept);
    connect(Button_Cancel, &QPushButton::clicked, this, &TfrmOLAP_FS::reject);
}

QGroupBox *TfrmOLAP_FS::BuildRates()
{
    GroupBox_Rate = new QGroupBox(QStringLiteral("Показатели:"), this);
    auto *layout = new QVBoxLayout(GroupBox_Rate);
    for (int r = rtDsCount; r <= rtVPK; ++r) {
        auto *radio = new QRadioButton(ZGet_RateTpCaption(TZOLAP_RateTp(r)), GroupBox_Rate);
        layout->addWidget(radio);
        FRates.insert(r, radio);
        connect(radio, &QRadioButton::clicked, this, [this, r] {
            FChoice->SetZRateTp(TZOLAP_RateTp(r));
            ShowRate();
        });
    }
    return GroupBox_Rate;
}

void TfrmOLAP_FS::ShowRate()
{
    // A rate type with no button leaves every button as it was.
    if (QRadioButton *radio = FRates.value(FChoice->ZRateTp()))
        radio->setChecked(true);
}

void TfrmOLAP_FS::Load(quint8 AQT_Type)
{
    FChoice->Load(AQT_Type);
    // The rate group is shown only for the analytic-table query type.
    GroupBox_Rate->setVisible(AQT_Type == ZOLAP_QT_Table);
    setWindowTitle(AQT_Type == ZOLAP_QT_Table ? QStringLiteral("Выбор полей и показателей аналитической таблицы")
                                              : QStringLiteral("Выбор полей"));
    ShowRate();
}

void TfrmOLAP_FS::accept()
{
    FChoice->Ok();
    QDialog::accept();
}

void TfrmOLAP_FS::reject()
{
    // Cancel restores the choice's opening state, so the rate buttons are redrawn from it before
    // the dialog closes.
    FChoice->Cancel();
    ShowRate();
    QDialog::reject();
}
