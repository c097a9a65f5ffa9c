/*
 * An editor for one patient's identification data and access group: it builds a scrolling form of
 * numbered fields and binds each one to a column of the identification dataset. Load fills the
 * choice lists and either shows the stored record read-only (view) or clears the form for a new
 * patient; DoEdit turns a viewed record into an edit. ZValidate commits the focused field, checks
 * dates, the access group, the card number and the passports, then searches for similar patients
 * and shows them in TfrmId_Check. There the user can take an existing patient instead, which sets
 * FTaken and DoubleCD so that ZSaveData writes nothing. ZSaveData otherwise writes every binding,
 * checks the shown references, and in edit mode also updates the patient record and saves through
 * FPI. FSaveFailed carries a refused save to ZCanClose, which then keeps the window open.
 */
#include "patient_card/ID_Ext.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMask.h"
#include "patient_card/ID_Check.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZCardEditor.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientEdits.h"
#include "patient_card/ZPatientFormInfo.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZPatientSQL.h"
#include "patient_card/ZShownRefs.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_ID_FB.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА ");
const QString CRLF = QStringLiteral("\r\n");
// The access groups of this build.
constexpr int AccessGroupCount = 10;

QString FieldText(TClientDataSet *ACDS, const char *AName)
{
    return ACDS->FieldByName(QLatin1String(AName))->AsString();
}

// A null field gives ANull, not the field's integer; FieldInt(cds, "Sex", -1) gives -1 for a sex
// that was never set.
qint32 IntOf(const TField *AField, qint32 ANull = 0)
{
    return AField->IsNull() ? ANull : AField->AsInteger();
}

qint32 FieldInt(TClientDataSet *ACDS, const char *AName, qint32 ANull = 0)
{
    return IntOf(ACDS->FieldByName(QLatin1String(AName)), ANull);
}

void SetField(TClientDataSet *ACDS, const char *AName, const QVariant &AValue)
{
    ACDS->FieldByName(QLatin1String(AName))->SetValue(AValue);
}

QVariant TextOrNull(const QString &AText)
{
    // Empty text is stored as null rather than as an empty string.
    return AText.isEmpty() ? QVariant() : QVariant(AText);
}

// A masked field's text and the insurance number's digits; empty for the
// blank mask, whose placeholders are no value.
QString MaskedText(const TZMaskEdit *AEdit)
{
    return AEdit->IsEmpty() ? QString() : AEdit->Text();
}

QString InsuranceDigits(const TZMaskEdit *AEdit)
{
    return AEdit->IsEmpty() ? QString() : ZInsNumFromText(AEdit->EditText());
}

// Zero means no number and gives empty text; 42 gives "000042". A value longer than six digits is
// not cut, since the width is only a minimum.
QString Padded6(qint32 AValue)
{
    return AValue == 0 ? QString() : QStringLiteral("%1").arg(AValue, 6, 10, QLatin1Char('0'));
}

// The new passport's series and number as its edit shows them; empty
// without a first series.
QString NewPassportText(TClientDataSet *ACDS)
{
    // Stored series "45" and "07" with number 1234 give "45-07-001234", which fits the edit's mask
    // 00-00-000000.
    const QString ser1 = FieldText(ACDS, "NewPasSer1");
    return ser1.isEmpty() ? QString()
                          : ser1 + QLatin1Char('-') + FieldText(ACDS, "NewPasSer2") + QLatin1Char('-')
                                + Padded6(FieldInt(ACDS, "NewPasNum"));
}

TZMaskEdit *NewMaskEdit(QWidget *parent, const QString &mask)
{
    auto *edit = new TZMaskEdit(parent);
    edit->SetEditMask(mask);
    return edit;
}

// A field as wide as the text it takes (and never narrower than a date).
QLineEdit *NewEdit(QWidget *parent, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    // Room for as many characters, and for as many digits (a policy number
    // of sixteen), which are wider than the average character.
    const QFontMetrics metrics = edit->fontMetrics();
    // The padding is whatever the default size hint holds beyond seventeen average 'x' characters;
    // it is added to the width of a run of zeros as long as the field.
    const int padding = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int digits = metrics.horizontalAdvance(QString(maxLength, QLatin1Char('0'))) + padding;
    // The wider of two widths: average characters for the length (at least 8) plus 3, or the zeros
    // plus padding. A 6-character field therefore still gets 11 average characters.
    edit->setFixedWidth(qMax(metrics.averageCharWidth() * (qMax(maxLength, 8) + 3), digits));
    return edit;
}

} // namespace

TfrmID::TfrmID(TZPatientInfo *API, TZWorkingList *AWL, T_dmID *AdmID, QWidget *parent)
    : TZFRoot_(parent, QSize(636, 456)),
      FPI(API),
      FWL(AWL),
      FdmID(AdmID),
      FScrollBox(new QScrollArea(ZClientArea())),
      FDateRules(std::make_unique<TZPatientFormInfo>(API->Session()))
{
    BuildControls();
    BindFields();
    ZMaskEditSDate_BirthDate->installEventFilter(this);
    // Watches the insurance company chosen in the policy combo box; Load, DoEdit, ZSaveData and
    // ZCanClose drive it through Follow, Stop, Tell and ClearTold.
    FShownRefs = std::make_unique<TZShownRefs>(
        QList<TZCardRefColumn>{ZPolicyCompanyColumn(
            FPI->CDSI_Id, &FPI->RefUsers(),
            {{this, [this] { return ZComboBox_PolicyCompany->ZItemObject(); }, ZComboBox_PolicyCompany}},
            QStringLiteral("в графе \"кем выдан\" этого окна"))},
        QStringLiteral("Идентификационные данные не сохранены."));
}

// The new passport's series and number are one text over three columns:
// the first fills it from all three, each sets its own part.
void TfrmID::BindFields()
{
    // The edit text keeps the mask's layout, so "45-07-001234" splits into "45" at 0, "07" at 3
    // and "001234" at 6; a blank mask gives null to all three columns.
    const auto newPasPart = [this](int APos, int ALength) {
        return ZMaskEdit_NewPas->IsEmpty() ? QVariant() : QVariant(ZMaskEdit_NewPas->EditText().mid(APos, ALength));
    };
    using E = TZCardEditor;
    FBindings = {
        // The card number with its automatic form. A number left as it was
        // read keeps the stored form: a user denied the identification data
        // reads the number as null, and its form must not become 0 under him.
        {QStringLiteral("MapNumber"), [this](const TField *f) { Edit_MapNumber->setText(f->AsString()); },
         [this](TField *f) {
             const QString text = Edit_MapNumber->text();
             if (Mode() != mdADD && text == f->AsString())
                 return;
             f->SetValue(TextOrNull(text));
             // The automatic form is worked out again from the new text, so it never stays behind
             // a changed number.
             SetField(f->DataSet(), "MapNumberAuto", ZStrToMapNumberAuto(text));
         }},
        E::BindTextOrNull(QStringLiteral("ID"), Edit_ID),
        E::BindTextOrNull(QStringLiteral("PolicyNumber"), Edit_PolicyNumber),
        // An edit leaves a policy date read as null (one the user may not
        // see, or none given) null while no date is typed.
        {QStringLiteral("PolicySDate"), [this](const TField *f) { E::LoadDate(ZMaskEditSDate_PolicyDate, f); },
         [this](TField *f) {
             if (Mode() == mdADD || !f->IsNull() || ZMaskEditSDate_PolicyDate->SDate() != ZNullSDate)
                 E::SaveDate(f, ZMaskEditSDate_PolicyDate);
         }},
        E::BindChoice(QStringLiteral("PolicyCompanyCD"), ZComboBox_PolicyCompany, std::nullopt),
        E::BindText(QStringLiteral("Family"), Edit_Family),
        E::BindText(QStringLiteral("Name"), Edit_Name),
        E::BindText(QStringLiteral("Patronymic"), Edit_Patronymic),
        E::BindDate(QStringLiteral("BirthSDate"), ZMaskEditSDate_BirthDate),
        E::BindChoice(QStringLiteral("Sex"), ZComboBox_Sex, -1),
        {QStringLiteral("InsuranceNum"),
         [this](const TField *f) { ZMaskEdit_InsuranceNum->SetText(ZInsNumToText(f->AsString(), true)); },
         [this](TField *f) { f->SetValue(TextOrNull(InsuranceDigits(ZMaskEdit_InsuranceNum))); }},
        // The old passport's first series in Roman numerals.
        {QStringLiteral("OldPasSer1"),
         [this](const TField *f) { Edit_OldPasSer1->setText(IntOf(f) > 0 ? ZIntToRoman(IntOf(f)) : QString()); },
         [this](TField *f) {
             // Text that does not read as a positive Roman number is stored as null.
             const qint32 series = ZRomanToInt(Edit_OldPasSer1->text());
             f->SetValue(series > 0 ? QVariant(series) : QVariant());
         }},
        {QStringLiteral("OldPasSer2"), [this](const TField *f) { ZMaskEdit_OldPasSer2->SetText(f->AsString()); },
         [this](TField *f) { f->SetValue(TextOrNull(MaskedText(ZMaskEdit_OldPasSer2))); }},
        {QStringLiteral("OldPasNum"), [this](const TField *f) { ZMaskEdit_OldPasNum->SetText(Padded6(IntOf(f))); },
         [this](TField *f) {
             // The mask's digits become an integer, so "001234" is stored as 1234 and Padded6
             // restores the leading zeros on load.
             f->SetValue(ZMaskEdit_OldPasNum->IsEmpty() ? QVariant() : QVariant(ZMaskEdit_OldPasNum->Text().toInt()));
         }},
        {QStringLiteral("NewPasSer1"),
         [this](const TField *f) { ZMaskEdit_NewPas->SetText(NewPassportText(f->DataSet())); },
         [newPasPart](TField *f) { f->SetValue(newPasPart(0, 2)); }},
        {QStringLiteral("NewPasSer2"), nullptr, [newPasPart](TField *f) { f->SetValue(newPasPart(3, 2)); }},
        {QStringLiteral("NewPasNum"), nullptr,
         [newPasPart](TField *f) {
             const QVariant number = newPasPart(6, 6);
             f->SetValue(number.isNull() ? number : QVariant(number.toString().toInt()));
         }},
        E::BindChoice(QStringLiteral("GAccess"), ZComboBox_GAccess, 0),
        // A new patient is registered.
        {QStringLiteral("RegInfo"), nullptr,
         [this](TField *f) {
             // Only a new record gets this value; an edit leaves RegInfo untouched.
             if (Mode() == mdADD)
                 f->SetAsInteger(0);
         }},
    };
}

TfrmID::~TfrmID() = default;

void TfrmID::BuildControls()
{
    auto *box = new QWidget;
    // Ten short fields: each keeps its own width, also in a maximised window,
    // where equal margins keep them in the middle.
    auto *centred = new QHBoxLayout(box);
    auto *form = new QFormLayout;
    centred->addStretch();
    centred->addLayout(form);
    centred->addStretch();
    // Each field keeps the fixed width NewEdit gave it instead of stretching to the form's width.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    Edit_MapNumber = NewEdit(box, 12);
    BitBtn_NewMapNumber = new QPushButton(QStringLiteral("Получить новый номер амбулаторной карты"), box);
    auto *mapRow = new QHBoxLayout;
    mapRow->addWidget(Edit_MapNumber);
    mapRow->addWidget(BitBtn_NewMapNumber);
    form->addRow(QStringLiteral("1. № регистрационной карты:"), mapRow);
    Edit_ID = NewEdit(box, 12);
    form->addRow(QStringLiteral("2. Идентификационный код:"), Edit_ID);
    Edit_PolicyNumber = NewEdit(box, 16);
    ZMaskEditSDate_PolicyDate = new TZMaskEditSDate(box);
    // The policy date is typed with a two-digit year, while the birth date below takes four.
    ZMaskEditSDate_PolicyDate->SetEditMask(QStringLiteral("!00/00/00;1; "));
    ZComboBox_PolicyCompany = new TZComboBox(box);
    ZComboBox_PolicyCompany->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ZComboBox_PolicyCompany->setMinimumContentsLength(20);
    form->addRow(QStringLiteral("3. Страховой полис:   №"), Edit_PolicyNumber);
    form->addRow(QStringLiteral("когда выдан"), ZMaskEditSDate_PolicyDate);
    form->addRow(QStringLiteral("кем выдан"), ZComboBox_PolicyCompany);
    Edit_Family = NewEdit(box, 24);
    Edit_Name = NewEdit(box, 16);
    Edit_Patronymic = NewEdit(box, 20);
    form->addRow(QStringLiteral("4. Фамилия:"), Edit_Family);
    form->addRow(QStringLiteral("Имя:"), Edit_Name);
    form->addRow(QStringLiteral("Отчество:"), Edit_Patronymic);
    ZMaskEditSDate_BirthDate = new TZMaskEditSDate(box);
    ZMaskEditSDate_BirthDate->SetEditMask(QStringLiteral("!00/00/0000;1; "));
    ZMaskEditSDate_BirthDate->SetFormat(QStringLiteral("dd.mm.yyyy"));
    form->addRow(QStringLiteral("5. Дата рождения:"), ZMaskEditSDate_BirthDate);
    ZComboBox_Sex = new TZComboBox(box);
    form->addRow(QStringLiteral("6. Пол:"), ZComboBox_Sex);
    ZMaskEdit_NewPas = NewMaskEdit(box, QStringLiteral("00-00-000000;1;_"));
    form->addRow(QStringLiteral("7. Паспорт (нового образца):"), ZMaskEdit_NewPas);
    ZMaskEdit_InsuranceNum = NewMaskEdit(box, QStringLiteral("000-000-000-00;1;_"));
    form->addRow(QStringLiteral("8. Страховое свидетельство (гос. пенс. страхования):"), ZMaskEdit_InsuranceNum);
    Edit_OldPasSer1 = NewEdit(box, 6);
    ZMaskEdit_OldPasSer2 = NewMaskEdit(box, QStringLiteral("CC;1;_"));
    ZMaskEdit_OldPasNum = NewMaskEdit(box, QStringLiteral("000000;1;_"));
    auto *oldRow = new QHBoxLayout;
    oldRow->addWidget(Edit_OldPasSer1);
    oldRow->addWidget(new QLabel(QStringLiteral("-"), box));
    oldRow->addWidget(ZMaskEdit_OldPasSer2);
    oldRow->addWidget(new QLabel(QStringLiteral("№"), box));
    oldRow->addWidget(ZMaskEdit_OldPasNum);
    form->addRow(QStringLiteral("9. Паспорт (старого образца):   серия"), oldRow);
    ZComboBox_GAccess = new TZComboBox(box);
    form->addRow(QStringLiteral("10. Группа доступа:"), ZComboBox_GAccess);
    Label_RegNumber = new QLabel(box);
    form->addRow(QStringLiteral("Регистрационный №:"), Label_RegNumber);
    FScrollBox->setWidget(box);
    FScrollBox->setWidgetResizable(true);

    BitBtn_Edit = new QPushButton(QStringLiteral("Правка"), ZClientArea());
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->addWidget(FScrollBox);
    auto *editRow = new QHBoxLayout;
    editRow->addStretch();
    editRow->addWidget(BitBtn_Edit);
    layout->addLayout(editRow);

    // These inputs are enabled and disabled together by EnableInputs and coloured on focus; the
    // Edit button and the registration label are left out of the list.
    FInputs = {Edit_MapNumber,
               BitBtn_NewMapNumber,
               Edit_ID,
               Edit_PolicyNumber,
               ZMaskEditSDate_PolicyDate,
               ZComboBox_PolicyCompany,
               Edit_Family,
               Edit_Name,
               Edit_Patronymic,
               ZMaskEditSDate_BirthDate,
               ZComboBox_Sex,
               ZMaskEdit_NewPas,
               ZMaskEdit_InsuranceNum,
               Edit_OldPasSer1,
               ZMaskEdit_OldPasSer2,
               ZMaskEdit_OldPasNum,
               ZComboBox_GAccess};
    for (QLineEdit *edit : {Edit_Family, Edit_Name, Edit_Patronymic})
        ZFilterNameEdit(edit, [] { return true; });
    ZFilterLettersEdit(ZMaskEdit_OldPasSer2);
    ZFilterRomanEdit(Edit_OldPasSer1);
    for (QLineEdit *edit : {Edit_ID, Edit_MapNumber})
        ZFilterNoSpaces(edit);
    for (QWidget *input : FInputs)
        ZColorOnFocus(input);
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { DoEdit(); });
    connect(ZComboBox_Sex, &QComboBox::activated, this, [this] { SexChanged(); });
    // Both filters catch Ctrl+Insert in eventFilter: a new automatic card number for the first
    // field, the company list editor for the second.
    Edit_MapNumber->installEventFilter(this);
    ZComboBox_PolicyCompany->installEventFilter(this);
    // Enter moves on as Tab does.
    ZEnterMovesFocus(this);
    ZLoad_RecInfo(true, QStringLiteral("Запись раздела \"Идентификационные данные\""), false);
    connect(BitBtn_NewMapNumber, &QPushButton::clicked, this, [this] {
        // Keeps an exception thrown by the server request from escaping the slot; it is reported
        // instead.
        try {
            DoNewMapNumber();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    });
}

void TfrmID::Load(TZMode AMode)
{
    // The base Load records the mode, which Mode() returns in the steps that follow.
    TZFRoot_::Load(AMode);
    ZCheckSystemDate();
    SDate today = ZNullSDate;
    ZDateToSDate(QDate::currentDate(), today);
    FDateRules->Load_PI(today, ZNullSDate);
    // Per-opening state: nothing taken, no failed save, no answer from the similar-patients dialog
    // yet.
    FTaken = false;
    FSaveFailed = false;
    FID_Check_Result = mrNone;

    ZComboBox_Sex->Clear();
    // The sex list comes from the session vocabulary; when that is missing or empty, two fixed
    // entries with codes 1 and 2 take its place.
    if (TZSVoc *sexes = FPI->Session().SVoc(QByteArrayLiteral("01/08")))
        sexes->LoadComboBoxs({ZComboBox_Sex});
    if (ZComboBox_Sex->count() == 0) {
        ZComboBox_Sex->AddItem(QStringLiteral("мужской"), 1);
        ZComboBox_Sex->AddItem(QStringLiteral("женский"), 2);
    }
    ZComboBox_GAccess->Clear();
    // Groups 0 to 9, each with its own number as its code.
    for (int group = 0; group < AccessGroupCount; ++group)
        ZComboBox_GAccess->AddItem(QString::number(group), group);
    ZComboBox_PolicyCompany->Clear();
    // Registered, so that the list follows the companies when they change.
    if (TZRefUser *companies = FPI->RefUsers().RefUser(TZRefUserID::InsuranceCompanies)) {
        companies->AddComboBox(ZComboBox_PolicyCompany);
        companies->LoadItemsToComboBoxs({ZComboBox_PolicyCompany});
    }

    // Only view loads the stored record; every other mode starts from a cleared form with access
    // group 0 and no remembered birth date or sex.
    if (AMode == mdVIEW) {
        setWindowTitle(Caption + QStringLiteral("(просмотр)"));
        ZLoadData();
        EnableInputs(false);
        FShownRefs->Stop();
    } else {
        FShownRefs->Follow(&FPI->RefUsers());
        setWindowTitle(Caption + QStringLiteral("(новый пациент)"));
        ClearInputs();
        ZComboBox_GAccess->ZSetIndexFromCD(0);
        EnableInputs(true);
        ID_BirthSDate = ZNullSDate;
        ID_Sex = -1;
        FZSex = -1;
        Edit_MapNumber->setText(FPI->ZMapNumber());
    }
    // No patient taken yet; TakeExisting sets DoubleCD to the chosen patient's code.
    FPI->DoubleCD = 0;
    QString regNumber;
    // Only a positive patient code has a registration number; otherwise the label stays empty.
    if (FPI->PatientCD() > 0)
        ZRegNumberToStr(FPI->PatientCD(), regNumber);
    Label_RegNumber->setText(regNumber);
    // "Ok" appears only when adding; DoEdit brings it back for an edit. The Edit button appears
    // only in view.
    Root_BitBtn_Ok()->setVisible(AMode == mdADD);
    Root_BitBtn_Ok()->setEnabled(AMode == mdADD);
    BitBtn_Edit->setVisible(AMode == mdVIEW);
    BitBtn_Edit->setEnabled(AMode != mdADD);
    Root_BitBtn_Cancel()->setText(QStringLiteral("Отмена"));
    if (QWidget *first = FirstField())
        first->setFocus();
}

void TfrmID::ClearInputs()
{
    for (QLineEdit *edit :
         {Edit_MapNumber, Edit_ID, Edit_PolicyNumber, Edit_Family, Edit_Name, Edit_Patronymic, Edit_OldPasSer1})
        edit->clear();
    for (TZMaskEdit *edit : {ZMaskEdit_NewPas, ZMaskEdit_InsuranceNum, ZMaskEdit_OldPasSer2, ZMaskEdit_OldPasNum})
        edit->Clear();
    ZMaskEditSDate_BirthDate->SetSDate(ZNullSDate);
    ZMaskEditSDate_PolicyDate->SetSDate(ZNullSDate);
    for (TZComboBox *box : {ZComboBox_Sex, ZComboBox_PolicyCompany, ZComboBox_GAccess})
        box->setCurrentIndex(-1);
}

void TfrmID::EnableInputs(bool AEnabled)
{
    for (QWidget *input : FInputs)
        input->setEnabled(AEnabled);
    const TZSysInfo *sys = FPI->ZSysInfo();
    // When the system info sets CloseId, the identification code stays locked even while the other
    // inputs are enabled.
    if (AEnabled && sys && sys->CloseId())
        Edit_ID->setEnabled(false);
    // The card number can be typed only when the system info exists and its number type is not the
    // session's automatic one; with no system info the number stays locked and its button is
    // hidden.
    const bool manualNumber = AEnabled && sys && sys->MapNumberTP() != FPI->Session().CD_MapNumberTP_Auto;
    Edit_MapNumber->setEnabled(manualNumber);
    BitBtn_NewMapNumber->setEnabled(manualNumber);
    BitBtn_NewMapNumber->setVisible(manualNumber);
}

QWidget *TfrmID::FirstField() const
{
    // In view every input is disabled, so the focus goes to the Cancel button.
    if (Mode() == mdVIEW)
        return Root_BitBtn_Cancel();
    if (Edit_MapNumber->isEnabled())
        return Edit_MapNumber;
    return Edit_ID->isEnabled() ? static_cast<QWidget *>(Edit_ID) : Edit_PolicyNumber;
}

void TfrmID::DoEdit()
{
    // Needs access to the working list and, when user info exists, edit rights; a refusal is shown
    // and the form stays in view.
    if (!ZShowResult(FWL->IsAccess()) || (FPI->UserInfo() && !ZShowResult(FPI->UserInfo()->IsAccessMode(mdEDIT))))
        return;
    SetMode(mdEDIT);
    FShownRefs->Follow(&FPI->RefUsers());
    EnableInputs(true);
    setWindowTitle(Caption + QStringLiteral("(правка)"));
    Root_Panel_B_Ok()->show();
    Root_BitBtn_Ok()->setVisible(true);
    Root_BitBtn_Ok()->setEnabled(true);
    BitBtn_Edit->setEnabled(false);
    FirstField()->setFocus();
}

void TfrmID::ZLoadData()
{
    TClientDataSet *cds = FPI->CDSI_Id->CDS();
    ZLoadBindings(FBindings, cds);
    // The loaded birth date and sex are kept so ZSaveData can tell whether the patient record
    // needs the new values; FZSex is the last accepted sex, which SexChanged falls back to.
    ID_BirthSDate = SDate(FieldInt(cds, "BirthSDate", ZNullSDate));
    ID_Sex = FieldInt(cds, "Sex", -1);
    FZSex = ZComboBox_Sex->ZItemObject().value_or(-1);
}

void TfrmID::ZShowRecInfo()
{
    ZShowResult(ZRecordInfo(FPI->CDSI_Id->CDS(), ZRecInfoCaption()));
}

void TfrmID::SexChanged()
{
    const qint32 sex = ZComboBox_Sex->ZItemObject().value_or(-1);
    // Only in edit mode is a chosen sex checked against the patient's topography list; a refused
    // choice puts back the previous one.
    if (Mode() == mdEDIT && sex >= 0 && !FPI->Check_Sex_DsList(qint16(sex))) {
        ZComboBox_Sex->ZSetIndexFromCD(FZSex);
        ZShowError(QStringLiteral("Выбранный пол не соответствует списку топографий!"));
        return;
    }
    FZSex = sex;
}

bool TfrmID::DoInsertMapNumber()
{
    const QString text = Edit_MapNumber->text();
    // Acts only on an enabled field holding exactly a slash and two digits. For "/05" the server
    // is asked for a new automatic number with 5, which then replaces the text.
    if (!Edit_MapNumber->isEnabled() || text.size() != 3 || text.at(0) != QLatin1Char('/') || !text.at(1).isDigit()
        || !text.at(2).isDigit())
        return false;
    qint32 number = 0;
    if (ZShowResult(FPI->DoGetNewMapNumberAuto(quint8(text.mid(1).toInt()), number)))
        Edit_MapNumber->setText(ZMapNumberAutoCardText(number));
    // True whenever the text had that form, even if the server refused; the caller consumes the
    // key either way.
    return true;
}

void TfrmID::BirthDateLeft(const QFocusEvent &AEvent)
{
    // Losing the focus to another window or a popup is not leaving the field.
    const bool windowChange = AEvent.reason() == Qt::ActiveWindowFocusReason || AEvent.reason() == Qt::PopupFocusReason;
    // The focus is already on its new widget: "Отмена" cancels, and "Ok"
    // checks the date itself before the save.
    const QWidget *next = QApplication::focusWidget();
    const bool closing = ModalResult() == mrCancel || next == Root_BitBtn_Cancel() || next == Root_BitBtn_Ok();
    if (windowChange || closing || Mode() == mdVIEW || !ZMaskEditSDate_BirthDate->isEnabled())
        return;
    // Checked once the focus has settled on the next field, so that the
    // refusal can bring it back to the date.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs after the focus has moved; it skips the check if the window has closed, been
            // cancelled, or the focus has gone back to the date.
            if (!isVisible() || ModalResult() == mrCancel || focusWidget() == ZMaskEditSDate_BirthDate)
                return;
            try {
                FDateRules->Check_ZMESD_NowSDate(ZMaskEditSDate_BirthDate);
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        },
        Qt::QueuedConnection);
}

bool TfrmID::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press in a widget of this window is first offered to ClearFieldByKey, and is
    // consumed when that handles it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this
        && TZCardEditor::ClearFieldByKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event), Mode()))
        return true;
    if (watched == ZMaskEditSDate_BirthDate && event->type() == QEvent::FocusOut)
        BirthDateLeft(*static_cast<QFocusEvent *>(event));
    if (watched == Edit_MapNumber && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier) {
            try {
                DoInsertMapNumber();
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
            return true;
        }
    }
    // Works only outside view and after SetEditRefUser has given an editor; the key is consumed
    // even if there is no company reference to edit.
    if (watched == ZComboBox_PolicyCompany && event->type() == QEvent::KeyPress && Mode() != mdVIEW && FEditRefUser) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier) {
            if (TZRefUser *companies = FPI->RefUsers().RefUser(TZRefUserID::InsuranceCompanies))
                FEditRefUser(*companies, ZComboBox_PolicyCompany, this);
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}

void TfrmID::SetEditRefUser(std::function<void(TZRefUser &, QWidget *, QWidget *)> AEditRefUser)
{
    FEditRefUser = std::move(AEditRefUser);
}

// Each field is compared in the same form its loader produces. Sex, the policy fields and the
// access group are not compared, so changing only those skips the similar-patients search.
bool TfrmID::IsIdentityModified() const
{
    TClientDataSet *cds = FPI->CDSI_Id->CDS();
    const qint32 oldSer1 = FieldInt(cds, "OldPasSer1");
    const QString newSer1 = FieldText(cds, "NewPasSer1");
    const QString storedNewPas =
        newSer1.isEmpty() ? QString() : newSer1 + FieldText(cds, "NewPasSer2") + Padded6(FieldInt(cds, "NewPasNum"));
    return Edit_ID->text() != FieldText(cds, "ID") || Edit_MapNumber->text() != FieldText(cds, "MapNumber")
           || Edit_Family->text() != FieldText(cds, "Family") || Edit_Name->text() != FieldText(cds, "Name")
           || Edit_Patronymic->text() != FieldText(cds, "Patronymic")
           || ZMaskEditSDate_BirthDate->SDate() != FieldInt(cds, "BirthSDate", ZNullSDate)
           || Edit_OldPasSer1->text() != (oldSer1 > 0 ? ZIntToRoman(oldSer1) : QString())
           || MaskedText(ZMaskEdit_OldPasSer2) != FieldText(cds, "OldPasSer2")
           || MaskedText(ZMaskEdit_OldPasNum) != Padded6(FieldInt(cds, "OldPasNum"))
           || MaskedText(ZMaskEdit_NewPas).remove(QLatin1Char('-')) != storedNewPas
           || InsuranceDigits(ZMaskEdit_InsuranceNum) != FieldText(cds, "InsuranceNum");
}

bool TfrmID::CheckRequired()
{
    const struct
    {
        bool Missing;
        QWidget *Control;
        const char *Text;
    } required[] = {
        {Edit_Family->text().trimmed().isEmpty(), Edit_Family, "Не введена фамилия пациента!"},
        {Edit_Name->text().trimmed().isEmpty(), Edit_Name, "Не введено имя пациента!"},
        {Edit_Patronymic->text().trimmed().isEmpty(), Edit_Patronymic, "Не введено отчество пациента!"},
        {ZMaskEditSDate_BirthDate->SDate() == ZNullSDate, ZMaskEditSDate_BirthDate, "Не введена дата рождения!"},
        {ZComboBox_Sex->currentIndex() < 0, ZComboBox_Sex, "Не заполнена графа \"Пол\"!"},
    };
    // Checked in table order; only the first missing field is reported and given the focus.
    for (const auto &r : required) {
        if (!r.Missing)
            continue;
        ZShowInfo(QString::fromUtf8(r.Text));
        r.Control->setFocus();
        return false;
    }
    return true;
}

bool TfrmID::CheckMapNumberAuto()
{
    const QString text = Edit_MapNumber->text();
    const qint32 value = ZStrToMapNumberAuto(text);
    // Skipped when the number cannot be typed, still equals the card's own number, is not in the
    // automatic form (value 0), or there is no remote server.
    if (!Edit_MapNumber->isEnabled() || !BitBtn_NewMapNumber->isEnabled() || text == FPI->ZMapNumber() || value == 0
        || !FPI->RemoteServer())
        return true;
    // A number the server has just given this card lies above the highest
    // stored one; only a typed number must stay below it.
    QString problem;
    // The value's top byte is passed to MaxMapNumberAuto; a number the server has already given is
    // exempt from the upper limit and goes on to the duplicate check.
    if (!FPI->IsGivenMapNumberAuto(value) && value >= FPI->MaxMapNumberAuto(quint8(quint32(value) >> 24)))
        problem = QStringLiteral("Неверно заполнена графа \"1. № регистрационной карты\". ") + CRLF
                  + QStringLiteral("Введенный в авто-формате номер карты слишком большой!");
    else if (!FPI->Check_MapNumberAuto(value))
        problem = QStringLiteral("Неверно заполнена графа \"2. № регистрационной карты\". ") + CRLF
                  + QStringLiteral("Введенный в авто-формате номер карты уже существует!");
    if (problem.isEmpty())
        return true;
    ZShowInfo(problem);
    Edit_MapNumber->setFocus();
    return false;
}

bool TfrmID::ZValidate()
{
    // Commits the text still being typed in a focused masked field before anything reads it.
    if (auto *mask = qobject_cast<TZCustomMaskEdit *>(focusWidget()))
        mask->ValidateEdit();
    // The Roman series is checked here only while it has the focus.
    if (focusWidget() == Edit_OldPasSer1 && !ZIsRomanNumber(Edit_OldPasSer1->text()))
        ZRaiseInputError(Edit_OldPasSer1, QStringLiteral("Введено неверное римское число"));
    FDateRules->Check_ZMESD_NowSDate(ZMaskEditSDate_BirthDate);
    if (ZComboBox_GAccess->currentIndex() < 0) {
        ZShowInfo(QStringLiteral("Не заполнена графа \"7.Группа доступа\""));
        ZComboBox_GAccess->setFocus();
        return false;
    }
    if (!CheckMapNumberAuto())
        return false;
    ZCheckOldPassport(Edit_OldPasSer1, ZMaskEdit_OldPasSer2, ZMaskEdit_OldPasNum);
    ZCheckNewPassport(ZMaskEdit_NewPas);
    // The similar-patients search comes last, after every check on the fields has passed.
    return DoIdCheck();
}

bool TfrmID::DoIdCheck()
{
    // A user denied the identification data neither sees nor types the
    // names the check needs: his edits (a birth date) go without it.
    const bool namesHidden = FPI->UserInfo() && !FPI->UserInfo()->UPatients_ID();
    // An edit that changes none of the compared identity fields skips the search.
    if (Mode() == mdEDIT && (namesHidden || !IsIdentityModified()))
        return true;
    if (!CheckRequired())
        return false;
    // The new passport and insurance number are read as edit text, with the mask's layout kept.
    TZIdCheckFields fields;
    fields.Family = Edit_Family->text();
    fields.Name = Edit_Name->text();
    fields.Patronymic = Edit_Patronymic->text();
    fields.MapNumber = Edit_MapNumber->text();
    fields.OldPasSer1 = Edit_OldPasSer1->text();
    fields.OldPasSer2 = ZMaskEdit_OldPasSer2->Text();
    fields.OldPasNum = ZMaskEdit_OldPasNum->Text();
    fields.NewPas = ZMaskEdit_NewPas->EditText();
    fields.InsuranceNum = ZMaskEdit_InsuranceNum->EditText();
    QString filter;
    try {
        filter = ZGetIdCheckFilter(fields, FPI->PatientCD());
    } catch (const EZConditionInput &e) {
        // The order of this list matches the field index the exception carries; the matching
        // control is the one passed to ZRaiseInputError with the message.
        const QList<QWidget *> controls = {Edit_MapNumber,      Edit_OldPasSer1,  ZMaskEdit_OldPasSer2,
                                           ZMaskEdit_OldPasNum, ZMaskEdit_NewPas, ZMaskEdit_InsuranceNum};
        ZRaiseInputError(controls.value(e.Field), e.Message());
    }
    TClientDataSet *cds = FdmID->CDS_ID_Check;
    // When Prepare returns false the dataset is closed and validation passes without showing the
    // dialog.
    if (!FdmID->Prepare(filter)) {
        cds->Close();
        return true;
    }
    FdmID->OrderByMatch(fields.Family, fields.Name, fields.Patronymic, ZMaskEditSDate_BirthDate->SDate());
    {
        // A scoped dialog, destroyed before its result is acted on.
        TfrmId_Check form(cds, this);
        form.Load(Mode());
        FID_Check_Result = form.ShowModal();
    }
    // Taking an existing patient is possible only when adding. Otherwise only "Ok" lets the save
    // go on, and "Отмена" returns to the form.
    if (FID_Check_Result == TfrmId_Check::mrTake && Mode() == mdADD)
        return TakeExisting();
    // Closed only here: TakeExisting reads the current row, so the dataset stays open for it.
    cds->Close();
    return FID_Check_Result == mrOk;
}

bool TfrmID::TakeExisting()
{
    TClientDataSet *cds = FdmID->CDS_ID_Check;
    // The current row is the one chosen in the dialog's grid.
    const qint32 dbcd = cds->FieldByName(QStringLiteral("DBCD"))->AsInteger();
    const qint32 cd = cds->FieldByName(QStringLiteral("CD"))->AsInteger();
    // Users limited to an area must also be allowed to take that patient; a refusal returns to the
    // form.
    if (FPI->UserInfo() && FPI->UserInfo()->IsUserArea() && !ZShowResult(FdmID->CanTake(dbcd, cd))) {
        cds->Close();
        FirstField()->setFocus();
        return false;
    }
    FPI->DoubleCD = cd;
    FTaken = true;
    SetModalResult(mrCancel); // inside the close logic: only the result changes
    return true;
}

void TfrmID::ZSaveData()
{
    // Nothing is written for a taken patient; FPI->DoubleCD carries the choice instead.
    if (FTaken)
        return;
    TClientDataSet *cds = FPI->CDSI_Id->CDS();
    cds->Edit();
    ZSaveBindings(FBindings, cds);
    cds->Post();
    // A new patient's data go on to his card, whose save asks the server.
    FSaveFailed = !ZShowResult(CheckShownRefs(Mode() == mdEDIT));
    if (FSaveFailed)
        FShownRefs->ClearTold();
    if (FSaveFailed || Mode() != mdEDIT)
        return;

    const qint32 sex = ZComboBox_Sex->ZItemObject().value_or(-1);
    // The patient record is touched only when the birth date or sex differs from what was loaded.
    // The age warning is shown only for a new birth date, and does not stop the save.
    if (ZMaskEditSDate_BirthDate->SDate() != ID_BirthSDate || sex != ID_Sex) {
        TClientDataSet *patient = FPI->CDSI_Patient->CDS();
        patient->Edit();
        SetField(patient, "BirthSDate", ZMaskEditSDate_BirthDate->SDate());
        SetField(patient, "Sex", sex);
        patient->Post();
        if (ZMaskEditSDate_BirthDate->SDate() != ID_BirthSDate
            && !FPI->Check_Age_Top(ZMaskEditSDate_BirthDate->SDate()))
            ZShowInfo(QStringLiteral("В списке топографий пациента есть топография,\r\n"
                                     "которая маловероятна для пациента такого возраста!"));
    }
    // A refused save keeps the editor open with what was typed.
    FSaveFailed = !ZShowResult(FPI->Save_Id());
    // The working list is updated only after the server has accepted the save.
    if (!FSaveFailed)
        FWL->EditToWL(cds);
}

TZResult TfrmID::CheckShownRefs(bool AAsk)
{
    if (AAsk)
        FPI->RefUsers().ReloadChangesOf(FPI->Session(), 0);
    return FShownRefs->Tell();
}

bool TfrmID::ZCanClose()
{
    // Reset first, so that only a failure flagged during this attempt to close keeps the window
    // open.
    FSaveFailed = false;
    if (!TZFRoot_::ZCanClose() || FSaveFailed)
        return false;
    FShownRefs->Stop();
    return true;
}

void TfrmID::DoNewMapNumber()
{
    QString number;
    if (!ZShowResult(FPI->GetNewMapNumberAuto(number)))
        return;
    Edit_MapNumber->setText(number);
    // A number given by the server is locked, with its button, so that it cannot be changed before
    // saving.
    Edit_MapNumber->setEnabled(false);
    BitBtn_NewMapNumber->setEnabled(false);
    Edit_ID->setFocus();
}
