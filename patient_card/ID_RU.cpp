#include "patient_card/ID_RU.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/RefUser.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZControls.h"
#include "session/ZInputChecks.h"
#include "session/ZSysInfo.h"
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int DesignedDataHeight = 100;
constexpr int DesignedInfoHeight = 40;
// The name field's width in the designed window, beside a short caption.
constexpr int DesignedNameWidth = 320;
// The longest name a reference item takes, whatever its column.
constexpr int MaxNameLength = 255;

QString CodeOf2Digits(qint32 ACode)
{
    return QString::number(ACode).rightJustified(2, QLatin1Char('0'));
}

bool IsLocDB(const TZRefUser &ARefUser)
{
    return dynamic_cast<const TZRefUserLocDB *>(&ARefUser) != nullptr;
}

} // namespace

TZRefUserKind ZRefUserKind(const TZRefUser &ARefUser)
{
    if (dynamic_cast<const TZRefUserExtWithData *>(&ARefUser))
        return rukTemplate;
    if (dynamic_cast<const TZRefUserExt *>(&ARefUser))
        return rukExt;
    if (dynamic_cast<const TZRefUserWithInfo *>(&ARefUser))
        return rukWithInfo;
    if (dynamic_cast<const TZRefUser_ZREF *>(&ARefUser))
        return rukZRef;
    return rukPlain;
}

TfrmID_RU::TfrmID_RU(TZSession &ASession, QWidget *parent)
    : TZFRoot_(parent, QSize(420, DesignedDataHeight + 30)), FSession(ASession)
{
    setWindowTitle(QStringLiteral("ПУНКТ СПРАВОЧНИКА ПОЛЬЗОВАТЕЛЯ"));
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_D_Data = new QFrame(ZClientArea());
    auto *grid = new QGridLayout(Panel_D_Data);
    Label_Name = new QLabel(QStringLiteral("Название:"), Panel_D_Data);
    Edit_Name = new QLineEdit(Panel_D_Data);
    Edit_Name->setMaxLength(MaxNameLength);
    Label_ID = new QLabel(QStringLiteral("Код:"), Panel_D_Data);
    Edit_ID = new QLineEdit(Panel_D_Data);
    Edit_ID->setMaxLength(8);
    Label_Data = new QLabel(QStringLiteral("Данные:"), Panel_D_Data);
    ZComboBox_Data = new TZComboBox(Panel_D_Data);
    grid->addWidget(Label_Name, 0, 0);
    grid->addWidget(Edit_Name, 0, 1);
    grid->addWidget(Label_ID, 1, 0);
    grid->addWidget(Edit_ID, 1, 1);
    grid->addWidget(Label_Data, 2, 0);
    grid->addWidget(ZComboBox_Data, 2, 1);
    layout->addWidget(Panel_D_Data);

    Panel_D_Info = new QFrame(ZClientArea());
    auto *info = new QGridLayout(Panel_D_Info);
    Label_Formula = new QLabel(QStringLiteral("Формула:"), Panel_D_Info);
    Edit_Formula = new QLineEdit(Panel_D_Info);
    Edit_Formula->setMaxLength(255);
    info->addWidget(Label_Formula, 0, 0);
    info->addWidget(Edit_Formula, 0, 1);
    layout->addWidget(Panel_D_Info);
    layout->addStretch(1);

    FHeight_Panel_D_Data = DesignedDataHeight;
    ZLoad_RecInfo(true, QStringLiteral("Запись справочника"), false);
    connect(ZComboBox_Data, &TZComboBox::Change, this, [this] { ZComboBox_DataChange(); });
    // Enter with any modifier, the keypad's included, is left alone. The
    // fields lose Enter before their own handling; on "Ok", "Отмена" and
    // any other control the window's filter moves on from it.
    TZEnterMovesFocus *enter = ZEnterMovesFocus(this, {.Refused = Qt::KeyboardModifierMask});
    for (QWidget *w : {static_cast<QWidget *>(Edit_Name), static_cast<QWidget *>(Edit_ID),
                       static_cast<QWidget *>(ZComboBox_Data), static_cast<QWidget *>(Edit_Formula)}) {
        w->installEventFilter(this);
        enter->Watch(w);
    }
}

void TfrmID_RU::Load(TZMode AMode, TZRefUser *AZRefUser)
{
    TZFRoot_::Load(AMode);
    FZRU = AZRefUser;
    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    BindFields();
    FZRU->ZCDS()->DisableControls();
    const QString caption = FZRU->ID_RUCaption;
    switch (AMode) {
    case mdVIEW:
        setWindowTitle(caption + QStringLiteral(" (просмотр)"));
        ZLoadData();
        break;
    case mdEDIT:
        setWindowTitle(caption + QStringLiteral(" (правка)"));
        ZLoadData();
        break;
    case mdADD:
        setWindowTitle(caption + QStringLiteral(" (") + FZRU->ID_RUAddCaption + QStringLiteral(")"));
        ZClearControls({Edit_Name, Edit_ID, ZComboBox_Data, Edit_Formula});
        FItem_Name.clear();
        FItem_ID.clear();
        FItem_Data = -1;
        FZData = -1;
        if (kind == rukExt)
            static_cast<TZRefUserExt *>(FZRU)->Load_NewIdNumbers();
        else if (kind == rukWithInfo)
            ProposeCode();
        else if (kind == rukTemplate)
            static_cast<TZRefUserExtWithData *>(FZRU)->Load_NewIdNumber();
        break;
    default:
        break;
    }
    Label_ID->setText(FZRU->Label_Id().isEmpty() ? QStringLiteral("Код:") : FZRU->Label_Id());
    const bool hasData = kind == rukExt || kind == rukWithInfo;
    Label_Data->setVisible(hasData);
    ZComboBox_Data->setVisible(hasData);
    if (kind == rukExt)
        Label_Data->setText(QStringLiteral("Тип:"));
    else if (kind == rukWithInfo)
        Label_Data->setText(static_cast<TZRefUserWithInfo *>(FZRU)->ZID_RU_Label_Data_Caption());
    const bool isFormula = FZRU->ZRUDataTp() == rudtQLT_Supp;
    Panel_D_Info->setVisible(isFormula);
    Edit_Formula->setReadOnly(true);
    if (isFormula && AMode != mdADD)
        Edit_Formula->setText(FZRU->ZCDS()->FieldByName(QStringLiteral("Z_DataVL"))->AsString());
    else if (isFormula && NewTemplateData)
        Edit_Formula->setText(QString::fromLatin1(ZFormulaOfDataVL(NewTemplateData(*FZRU))));
    resize(FittedWidth(), FHeight_Panel_D_Data + (isFormula ? DesignedInfoHeight : 0) + Root_Panel_B()->height());
    SetEditable();
    SetZIsLoad(true);
}

// Wide enough for its title and for the name it shows whole beside the
// name's caption (a reference's caption may be long), within the screen;
// never narrower than designed.
int TfrmID_RU::FittedWidth()
{
    const QFontMetrics metrics(Edit_Name->font());
    const QScreen *shown = screen();
    const int limit = shown ? shown->availableGeometry().width() - 16 : ZDefault_Width();
    const int name = metrics.horizontalAdvance(Edit_Name->text()) + 3 * metrics.averageCharWidth();
    Edit_Name->setMinimumWidth(qMin(qMax(DesignedNameWidth, name), limit - Label_Name->sizeHint().width() - 60));
    return qMin(limit, std::max({ZDefault_Width(), minimumSizeHint().width(), ZTitleBarWidth(windowTitle(), font())}));
}

// Which controls the user may change in the mode.
void TfrmID_RU::SetEditable()
{
    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    const bool editable = Mode() == mdEDIT || Mode() == mdADD;
    const qint32 number = FZRU->ID_RU();
    Edit_Name->setEnabled(editable);
    Edit_ID->setEnabled(editable && (kind == rukPlain || kind == rukZRef) && number != 2 && number != 12);
    ZComboBox_Data->setEnabled((kind == rukExt && Mode() == mdADD) || (kind == rukWithInfo && editable));
}

// The row's columns and the controls, for the reference's kind and the
// mode. The name and code are stored trimmed at both ends, as the duplicate
// checks compare them; the type or datum is kept in FZData while the editor
// is open; a new template takes its number, kind and contents.
void TfrmID_RU::BindFields()
{
    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    const bool adding = Mode() == mdADD;
    TClientDataSet *cds = FZRU->ZCDS();
    // A name takes no more than the reference's column holds.
    const int nameSize = FZRU->Field_Name()->Size();
    Edit_Name->setMaxLength(nameSize > 0 ? qMin(nameSize, MaxNameLength) : MaxNameLength);
    auto *templates = kind == rukTemplate ? static_cast<TZRefUserExtWithData *>(FZRU) : nullptr;
    std::function<void(TField *)> saveId;
    if (!templates)
        saveId = [this](TField *f) { f->SetAsString(Edit_ID->text().trimmed()); };
    else if (adding)
        saveId = [templates](TField *f) { f->SetAsString(QString::number(templates->ZNewIdNumber())); };
    FBindings = {
        {FZRU->Field_Name()->FieldName(), [this](const TField *f) { Edit_Name->setText(f->AsString()); },
         [this](TField *f) { f->SetAsString(Edit_Name->text().trimmed()); }},
        {FZRU->Field_ID()->FieldName(), [this](const TField *f) { Edit_ID->setText(f->AsString()); }, saveId},
    };
    if (const TField *data = DataField()) {
        std::function<void(TField *)> saveData;
        if (kind == rukExt && adding)
            saveData = [this](TField *f) { f->SetAsInteger(FZData); };
        else if (kind == rukWithInfo)
            saveData = [this](TField *f) { FZData >= 0 ? f->SetAsInteger(FZData) : f->Clear(); };
        FBindings.append({data->FieldName(),
                          [this](const TField *f) {
                              if (!f->IsNull() && !f->DataSet()->IsEmpty())
                                  FZData = qint16(f->AsInteger());
                              ZComboBox_Data->ZSetIndexFromCD(FZData);
                          },
                          saveData});
    }
    if (kind == rukExt && adding) {
        auto *ext = static_cast<TZRefUserExt *>(FZRU);
        FBindings.append({QStringLiteral("IdNumber"), nullptr,
                          [this, ext](TField *f) { f->SetAsInteger(ext->GetNewIdNumberOfTp(FZData)); }});
    }
    if (!templates || !adding)
        return;
    FBindings.append({QStringLiteral("Tp"), nullptr, [this](TField *f) { f->SetAsInteger(FZRU->ZField_Tp()); }});
    FBindings.append(
        {QStringLiteral("IdNumber"), nullptr, [templates](TField *f) { f->SetAsInteger(templates->ZNewIdNumber()); }});
    FBindings.append({QStringLiteral("DataVL"), nullptr, [this](TField *f) {
                          if (NewTemplateData)
                              f->SetAsBytes(NewTemplateData(*FZRU));
                      }});
    if (cds->FindField(QStringLiteral("SuppInfo")))
        FBindings.append(
            {QStringLiteral("SuppInfo"), nullptr, [this](TField *f) {
                 f->SetAsInteger(FZRU->ZRUDataTp() == rudtQLT_Slice && NewTemplateSuppInfo ? NewTemplateSuppInfo() : 0);
             }});
}

// The column of the type (a reference with types) or of the datum (a
// reference with information); none for the others.
TField *TfrmID_RU::DataField() const
{
    switch (ZRefUserKind(*FZRU)) {
    case rukExt:
        return static_cast<TZRefUserExt *>(FZRU)->Field_TP();
    case rukWithInfo:
        return static_cast<TZRefUserWithInfo *>(FZRU)->Field_Info();
    default:
        return nullptr;
    }
}

void TfrmID_RU::ZLoadData()
{
    FZData = -1;
    ZLoadBindings(FBindings, FZRU->ZCDS());
    FItem_Name = Edit_Name->text();
    FItem_ID = Edit_ID->text();
    FItem_Data = FZData;
}

void TfrmID_RU::ZComboBox_DataChange()
{
    const std::optional<qint32> code = ZComboBox_Data->ZItemObject();
    FZData = code ? qint16(*code) : qint16(-1);
    if (ZRefUserKind(*FZRU) == rukExt)
        Edit_ID->setText(FZData >= 0 ? static_cast<TZRefUserExt *>(FZRU)->GetNewIdOfTp(FZData) : QString());
}

bool TfrmID_RU::IsChanged() const
{
    if (Mode() == mdADD)
        return true;
    return Edit_Name->text() != FItem_Name || Edit_ID->text() != FItem_ID || FZData != FItem_Data;
}

// Whether another row of the view holds the value (case-insensitive, whole
// value); in mdEDIT the current row does not count. The cursor stays.
bool TfrmID_RU::IsDuplicate(const QString &AFieldName, const QString &AValue) const
{
    TClientDataSet *cds = FZRU->ZCDS();
    const TField *field = cds->FieldByName(AFieldName);
    const int current = Mode() == mdEDIT ? cds->RecNo() : 0;
    for (int recNo = 1; recNo <= cds->RecordCount(); ++recNo)
        if (recNo != current
            && cds->RecordValue(recNo, field).toString().trimmed().compare(AValue, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TfrmID_RU::ZValidate()
{
    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    if (!ZCheckFilled(Edit_Name, ZNotFilledText(QStringLiteral("Название"))))
        return false;
    if (kind == rukExt && !ZCheckFilled(ZComboBox_Data, ZNotFilledText(QStringLiteral("Тип"))))
        return false;
    const QString name = Edit_Name->text().trimmed();
    if ((Mode() == mdADD || Edit_Name->text() != FItem_Name) && IsDuplicate(QStringLiteral("Name"), name)) {
        ZShowError(QStringLiteral("Строка \"%1\" уже введена в справочник!").arg(name));
        Edit_Name->setFocus();
        return false;
    }
    const QString code = Edit_ID->text().trimmed();
    if (FZRU->ZIsBegID() && kind != rukExt && !code.isEmpty() && (Mode() == mdADD || Edit_ID->text() != FItem_ID)
        && IsDuplicate(QStringLiteral("ID"), code)) {
        ZShowError(QStringLiteral("Код \"%1\" уже введен в справочник!").arg(code));
        if (Edit_ID->isEnabled())
            Edit_ID->setFocus();
        return false;
    }
    return true;
}

// A new district is offered the first free code, in two digits ("04"),
// and is stored with it; none when the codes are used up (the insert then
// says so).
void TfrmID_RU::ProposeCode()
{
    const TZValueResult<qint32> code = ZFirstFreeCode(*FZRU);
    Edit_ID->setText(code.HasValue() ? CodeOf2Digits(code.Value()) : QString());
}

bool TfrmID_RU::ZInsertNew()
{
    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    TClientDataSet *cds = FZRU->ZCDS();
    const TZValueResult<qint32> key =
        kind == rukTemplate || kind == rukWithInfo || IsLocDB(*FZRU) ? ZFirstFreeCode(*FZRU) : FZRU->GetNewCounterKey();
    if (!ZShowResult(key))
        return false;
    const qint32 code = key.Value();
    cds->Append();
    if (FZRU->Field_DBCD()) {
        FZRU->Field_DBCD()->SetAsInteger(FSession.SysInfo ? FSession.SysInfo->DBCD() : 0);
        FZRU->Field_AddSDate()->SetAsInteger(FNowSDate);
        FZRU->Field_AddUserCd()->SetAsInteger(FSession.WorkUserCD);
    }
    FZRU->Field_CD()->SetAsInteger(code);
    if (kind == rukTemplate)
        cds->FieldByName(QStringLiteral("Tp"))->SetAsInteger(FZRU->ZField_Tp());
    if (kind == rukZRef) {
        cds->FieldByName(QStringLiteral("RefCD"))->SetAsInteger(FZRU->ID_RU());
        for (const char *name : {"LocDBCD", "ParentCD", "SuppData"})
            cds->FieldByName(QLatin1String(name))->SetAsInteger(0);
        // A doctor added without a code of his own is listed by his
        // registry code, as the lists show every doctor by a code.
        if (Edit_ID->text().trimmed().isEmpty())
            Edit_ID->setText(QString::number(code));
    }
    if (IsLocDB(*FZRU) || kind == rukWithInfo) {
        // The code text of a registry or a district is its code; the editor
        // shows it as well, so that the save step keeps it.
        Edit_ID->setText(CodeOf2Digits(code));
        FZRU->Field_ID()->SetAsString(Edit_ID->text());
    }
    cds->Post();
    return true;
}

void TfrmID_RU::ZSaveData()
{
    if (!IsChanged())
        return;
    TClientDataSet *cds = FZRU->ZCDS();
    cds->Edit();
    ZSaveBindings(FBindings, cds);
    cds->Post();
    const TUpdateStatus status = cds->UpdateStatus();
    if (FZRU->Field_SDate() && (status == usModified || status == usInserted)) {
        cds->Edit();
        FZRU->Field_SDate()->SetAsInteger(FNowSDate);
        FZRU->Field_UserCd()->SetAsInteger(FSession.WorkUserCD);
        cds->Post();
    }
    ZLastModifiedCD = FZRU->Field_CD()->AsInteger();
    if (FZRU->ZRUDataTp() == rudtQLT_Slice)
        SaveCrossTable();
}

// A cross-table template goes to the server at once, and a new one takes
// the table's layout with it; the rows are read again, taken or refused, so
// that nothing is sent a second time.
void TfrmID_RU::SaveCrossTable()
{
    const qint32 cd = ZLastModifiedCD;
    TClientDataSet *cds = FZRU->ZCDS();
    if (!ZShowResult(FZRU->ZApplyUpdatesAndRefresh()))
        return;
    cds->Locate(QStringLiteral("CD"), cd);
    if (Mode() != mdADD || !NewTemplateLayout)
        return;
    ZShowResult(static_cast<TZRefUserExtWithData *>(FZRU)->Save_SuppDataVL(cd, NewTemplateLayout()));
}

int TfrmID_RU::ZAskSave()
{
    if (!IsChanged())
        return TZFRoot_::ZAskSave();
    return ZConfirmCancel(QStringLiteral("Данные были изменены.\r\nСохранить изменения?"));
}

bool TfrmID_RU::ZCanClose()
{
    if (!TZFRoot_::ZCanClose())
        return false;
    if (FZRU)
        FZRU->ReEnableControls();
    return true;
}

// Ctrl+Del clears the focused control in the editing modes.
bool TfrmID_RU::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *control = static_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier
            && (Mode() == mdEDIT || Mode() == mdADD) && control->isEnabled()) {
            ZClearControl(control);
            if (control == ZComboBox_Data)
                ZComboBox_DataChange();
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}
