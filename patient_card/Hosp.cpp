/*
 * Edits one hospitalisation record of the patient card: dates, vocabulary combos, the sending
 * organisation's diagnosis, a group of treatment checkboxes and a free-text memo. Most inputs are
 * bound to columns through SetBindings. The treatment boxes travel as one bit word in Treatment,
 * which ZHospTreatmentClick keeps consistent on each click. The memo is packed into the SuppInfo
 * column by its own load and save.
 */
#include "patient_card/Hosp.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/ZPatientEdits.h"
#include "patient_card/ZPatientInfo.h"
#include "platform/core/AnsiText.h"
#include "session/TZCDSInfo.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Bit positions of the treatment word. Bit 6 has no box, so from index 6 onward the box index and
// the bit differ.
enum : int {
    bitDelayed = 0,
    bitNotProvided = 1,
    bitSurgery = 2,
    bitRayPre = 3,
    bitRayIntra = 4,
    bitRayPost = 5,
    bitRay = 7,
};

constexpr quint16 Bit(int ABit)
{
    return quint16(1u << ABit);
}
constexpr quint16 RayWithOperation = Bit(bitRayPre) | Bit(bitRayIntra) | Bit(bitRayPost);
// Treatments leaves out the three operation-bound radiation bits, which follow surgery instead.
constexpr quint16 Treatments = Bit(bitSurgery) | Bit(bitRay) | Bit(8) | Bit(9) | Bit(10) | Bit(11);
constexpr quint16 Examination = Bit(bitDelayed) | Bit(bitNotProvided);
constexpr quint16 MaxSuppInfo = 255;

} // namespace

const std::array<TZHospTreatBox, 11> ZHospTreatBoxes{{
    {0, "Обследование, лечение отсрочено"},
    {1, "Обследование, лечение не предусмотрено"},
    {2, "Хирургическое лечение"},
    {3, "Предоперационная лучевая терапия"},
    {4, "Интраоперационная лучевая терапия"},
    {5, "Послеоперационная лучевая терапия"},
    {7, "Лучевая терапия"},
    {8, "Химиотерапия"},
    {9, "Гормонотерапия"},
    {10, "Иммунотерапия"},
    {11, "Другое"},
}};

// Sets or clears the clicked bit, and after a check drops conflicting bits. An examination bit
// clears all treatments and the other examination bit; surgery and general radiation clear each
// other and the examination bits; bits 8 to 11 clear the examination bits. Without surgery the
// operation-bound radiation bits are always cleared. Example: word 12 (surgery, pre-operative
// ray), checking bit 7 gives 140; clearing examination and surgery gives 136; the missing surgery
// then drops bit 3, leaving 128.
quint16 ZHospTreatmentClick(quint16 AWord, int ABit, bool AChecked)
{
    quint16 word = AChecked ? quint16(AWord | Bit(ABit)) : quint16(AWord & ~Bit(ABit));
    if (AChecked) {
        switch (ABit) {
        case bitDelayed:
        case bitNotProvided:
            word &= quint16(~(Treatments | (Examination & ~Bit(ABit))));
            break;
        case bitSurgery:
            word &= quint16(~(Examination | Bit(bitRay)));
            break;
        case bitRay:
            word &= quint16(~(Examination | Bit(bitSurgery)));
            break;
        case bitRayPre:
        case bitRayIntra:
        case bitRayPost:
            break;
        default:
            word &= quint16(~Examination);
        }
    }
    if (!(word & Bit(bitSurgery)))
        word &= quint16(~RayWithOperation);
    return word;
}

TfrmHosp::TfrmHosp(const TZCardContext &AContext, QWidget *AParent)
    : TZCardEditor(AContext, QStringLiteral("ГОСПИТАЛИЗАЦИЯ"), QStringLiteral("новая"), AContext.PI->CDSI_Hosp,
                   QStringLiteral("Госпитализация"), AParent, QSize(630, 702))
{
    auto *grid = new QGridLayout(DataPanel());
    ZMaskEditSDate_HospBeg = AddDate(grid, 0, QStringLiteral("1. Дата поступления:"));
    ZMaskEditSDate_HospEnd = AddDate(grid, 1, QStringLiteral("2. Дата выписки:"));
    ZComboBox_HospPrimary = AddCombo(grid, 2, QStringLiteral("3. Первичная / повторная:"), "09/3");
    ZComboBox_HospAim = AddCombo(grid, 3, QStringLiteral("4. Цель госпитализации:"), "09/4");
    ZComboBox_HospSendOrg = AddRefCombo(grid, 4, QStringLiteral("5. Направившее учреждение:"), AContext.RefSendOrg);
    FSendOrgDs = AddVocField(grid, 5, QStringLiteral("6. Диагноз направившего учреждения:"), AContext.ZVocSick);
    ZComboBox_HospSection = AddRefCombo(grid, 6, QStringLiteral("7. Отделение стационара:"), AContext.RefSection);
    auto *group = new QGroupBox(QStringLiteral("8. Проведено специальное лечение:"));
    auto *boxes = new QVBoxLayout(group);
    for (size_t i = 0; i < ZHospTreatBoxes.size(); ++i) {
        CheckBoxes[i] = new QCheckBox(QString::fromUtf8(ZHospTreatBoxes[i].Caption), group);
        boxes->addWidget(CheckBoxes[i]);
        const int bit = ZHospTreatBoxes[i].Bit;
        // Each box captures its bit, not its index, so ClickTreatment receives the bit.
        connect(CheckBoxes[i], &QCheckBox::clicked, this, [this, bit] { ClickTreatment(bit); });
    }
    grid->addWidget(group, 7, 0, 1, 2);
    ZComboBox_HospState = AddCombo(grid, 8, QStringLiteral("9. Состояние при выписке:"), "09/9");
    grid->addWidget(new QLabel(QStringLiteral("10. Особенности случая:")), 9, 0);
    Memo_Singularity = new QPlainTextEdit;
    // The memo is capped at MaxSuppInfo through ZLimitMemo.
    ZLimitMemo(Memo_Singularity, MaxSuppInfo);
    grid->addWidget(Memo_Singularity, 9, 1);
    connect(FSendOrgDs.Button, &QPushButton::clicked, this, [this] {
        SetZSendOrgDs(ChooseFromVoc(FSendOrgDs.Voc, FSendOrgDs.Code));
        focusNextChild();
    });
    // The data panel goes into a resizable scroll area that fills the client area.
    auto *scroll = new QScrollArea(ZClientArea());
    scroll->setWidgetResizable(true);
    scroll->setWidget(DataPanel());
    (new QVBoxLayout(ZClientArea()))->addWidget(scroll);
    SetDataPanels({DataPanel(), group});
    SetRowKey(QStringLiteral("CD"));
    SetBindings({
        BindVoc(QStringLiteral("SendOrgDs"), FSendOrgDs),
        BindDate(QStringLiteral("BegSDate"), ZMaskEditSDate_HospBeg),
        BindDate(QStringLiteral("EndSDate"), ZMaskEditSDate_HospEnd),
        BindCombo(QStringLiteral("Z_Primary"), ZComboBox_HospPrimary),
        BindCombo(QStringLiteral("Aim"), ZComboBox_HospAim),
        BindCombo(QStringLiteral("SendOrg"), ZComboBox_HospSendOrg),
        BindCombo(QStringLiteral("Section"), ZComboBox_HospSection),
        BindCombo(QStringLiteral("State"), ZComboBox_HospState),
        BindCode(
            QStringLiteral("Treatment"), [this] { return qint32(ZTreatment()); },
            [this](qint32 c) { SetZTreatment(quint16(c)); }),
    });
}

// Builds the word from the boxes alone, so a bit without a box, such as 6, is always 0.
quint16 TfrmHosp::ZTreatment() const
{
    quint16 word = 0;
    for (size_t i = 0; i < ZHospTreatBoxes.size(); ++i)
        if (CheckBoxes[i]->isChecked())
            word |= Bit(ZHospTreatBoxes[i].Bit);
    return word;
}

// Sets every box from its bit, then reapplies the operation rule to the enabling of the boxes.
void TfrmHosp::SetZTreatment(quint16 AWord)
{
    for (size_t i = 0; i < ZHospTreatBoxes.size(); ++i)
        CheckBoxes[i]->setChecked(AWord & Bit(ZHospTreatBoxes[i].Bit));
    ApplyOperationRule();
}

void TfrmHosp::ClickTreatment(int ABit)
{
    const auto it = std::find_if(ZHospTreatBoxes.begin(), ZHospTreatBoxes.end(),
                                 [ABit](const TZHospTreatBox &b) { return b.Bit == ABit; });
    // The clicked box's new state and the current word go through ZHospTreatmentClick, and the
    // result is written back to all boxes.
    const bool checked = CheckBoxes[size_t(it - ZHospTreatBoxes.begin())]->isChecked();
    SetZTreatment(ZHospTreatmentClick(ZTreatment(), ABit, checked));
}

// The radiation given with an operation is open only with the operation.
void TfrmHosp::ApplyOperationRule()
{
    // Indices 2 to 5 are the boxes of bits 2 to 5, since the table matches bits up to 5. Outside
    // edit or add the three operation-bound boxes stay disabled.
    const bool editing = Mode() == mdEDIT || Mode() == mdADD;
    const bool surgery = CheckBoxes[2]->isChecked();
    for (size_t i : {3u, 4u, 5u})
        CheckBoxes[i]->setEnabled(editing && surgery);
}

void TfrmHosp::ZClearData()
{
    TZCardEditor::ZClearData();
    SetZTreatment(0);
    SetZSendOrgDs(0);
}

void TfrmHosp::ZAfterLoad()
{
    ApplyOperationRule();
}

// The case's particulars travel inside the packed supplementary column.
void TfrmHosp::ZLoadOwn()
{
    // After loading, the modified flag is reset so that ZSaveOwn skips the column until the user
    // edits the memo.
    TZHospSuppInfo supp;
    supp.LoadFromString(Field("SuppInfo")->AsBytes(), Field("SuppInfo")->IsNull());
    Memo_Singularity->setPlainText(supp.Singularity);
    Memo_Singularity->document()->setModified(false);
}

void TfrmHosp::ZSaveOwn()
{
    // An unedited memo leaves SuppInfo untouched.
    if (!Memo_Singularity->document()->isModified())
        return;
    TField *stored = Field("SuppInfo");
    TZHospSuppInfo supp;
    // The stored packing is read first so that whatever else it holds is kept and only Singularity
    // is replaced; the column is written only when the new packing differs.
    supp.LoadFromString(stored->AsBytes(), stored->IsNull());
    supp.Singularity = Memo_Singularity->toPlainText();
    const QByteArray packed = supp.GetDataAsString();
    if (packed != stored->AsBytes())
        stored->SetAsBytes(packed);
}

bool TfrmHosp::ZValidate()
{
    // Base checks come first; then the admission date and the aim are required, stopping at the
    // first failure.
    return TZCardEditor::ZValidate() && Required(ZMaskEditSDate_HospBeg, QStringLiteral("1.Дата поступления"))
           && Required(ZComboBox_HospAim, QStringLiteral("4.Цель госпитализации"));
}

bool TfrmHosp::ZInsertNew()
{
    TZPatientInfo *pi = Ctx().PI;
    // The new row takes the card's DBCD and PatientCD and the next key from ZNext_MaxCD; the
    // method always reports success.
    Wrapper()->InsertRecord({pi->DBCD(), pi->PatientCD(), Wrapper()->ZNext_MaxCD()});
    return true;
}
