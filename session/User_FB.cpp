/*
 * Edits one user account: name, login, type, password, a 32-bit rights word shown as one check box
 * per bit, and the districts the account may see. Load picks the full or the short type combo
 * depending on whether the current user is an administrator, then fills the form from the users
 * dataset's current record, or with defaults for a new account. ChangeRight, ApplyType,
 * KeepReadOnly, ApplyAreaRights and ApplyEnabled keep the rules between boxes, and FApplying stops
 * their own setChecked calls from re-entering them. ZInsertNew and ZSaveData send the account
 * through ZUser_Add or ZUser_Save and copy it into the users dataset. ZCanClose refuses to close
 * after a failed save.
 */
#include "session/User_FB.h"
#include "codec/ZAccountRights.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZScrollingPage.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/IVmServer6JDDisp.h"
#include "session/NewWP.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZLoad_Path.h"
#include "session/ZUserInfo.h"
#include "session/ZVelmoraVerInfo.h"
#include "session/_DM_UI_FB.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Type code for which a new account gets default mode 1; every other type gets 2.
constexpr qint16 UTypeUser = 10;
const QString CRLF = QStringLiteral("\r\n");
// The only letters the full-name field accepts, checked after upper-casing.
const QString Cyrillic = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");

// Bits stored inverted: a ticked box means the bit is clear.
bool IsInverted(int bit)
{
    // PackRights and UnpackRights both compare each box against this. For example, a cleared
    // soPatients bit shows as a ticked box, and an unticked box sets the bit.
    return bit == soPatients || bit == soPatients_ID;
}

// Bits listed here go to the reports group, those in QueryBits to the queries group, and all
// others to the sections group.
const QList<int> ReportBits = {soRep_F7,   soRep_F35,  soRep_RT,   soRep_AB_1, soRep_AB_3,
                               soRep_AB_5, soRep_AB_6, soRep_Prep, soRep_OW};
const QList<int> QueryBits = {soQL, soQL_F35, soLoadAllToWL, soNoObs};
// Bit numbers with no named constant; they match entries 18 and 20 of ZUserRightBoxes.
constexpr int OnlySendRenew = 18;
constexpr int IsExt = 20;

} // namespace

const QList<TZUserRightBox> &ZUserRightBoxes()
{
    // Built once. Bits 7 and 9 have no entry, so they get no box, and PackRights leaves them clear
    // whatever the loaded word held.
    static const QList<TZUserRightBox> boxes = {
        {0, "Только просмотр:"},
        {1, "Разрешено редактировать справочники:"},
        {2, "Включить шифрование сетевого трафика:"},
        {3, "Форма №7:"},
        {4, "Форма №35:"},
        {5, "\"Грубые\" и стандартизованные показатели:"},
        {6, "Показатели службы:"},
        {8, "Лечение:"},
        {10, "Заболеваемость:"},
        {11, "Смертность:"},
        {12, "Препараты:"},
        {13, "Ввод данных:"},
        {14, "Запросы-списки:"},
        {15, "Отдельные запросы (по графам форм №7 и №35):"},
        {16, "Загрузить всех ...:"},
        {17, "Список пациентов, о которых нет сведений:"},
        {18, "Разрешено только отправлять обновление базы данных на Федеральный сервер:"},
        {19, "Аналитические таблицы и диаграммы:"},
        {20, "Пользователь внешней медицинской информационной системы:"},
        {21, "Запросы-списки (с выбором полей):"},
        {22, "Раздел \"Пациенты\":"},
        {23, "Идентификационные данные пациентов:"},
        {24, "Обновлять клиента автоматически:"},
        {25, "Привязать логин пользователя к его компьютеру после запуска клиентского приложения:"},
        {26, "Разрешено только добавлять в справочники:"},
        {27, "Предупреждать о возможном несоответствии введенных данных при редактировании карты пациента:"},
        {28, "Закрыть доступ к регистру:"},
    };
    return boxes;
}

bool ZFilterFIOKey(QChar &key, bool fieldEmpty)
{
    // Backspace and hyphen pass unchanged. A space is refused only while the field is empty, not
    // by cursor position.
    if (key == QChar(8) || key == QLatin1Char('-'))
        return true;
    if (key == QLatin1Char(' '))
        return !fieldEmpty;
    const QChar upper = key.toUpper();
    // Anything outside the Cyrillic list is refused, Latin letters and digits included; an
    // accepted letter is written back upper-cased.
    if (!Cyrillic.contains(upper))
        return false;
    key = upper;
    return true;
}

bool ZFilterLoginKey(QChar &key)
{
    // The login takes backspace, underscore and digits unchanged. For example, 'a' is accepted as
    // 'A', while 'я' and '-' are refused.
    if (key == QChar(8) || key == QLatin1Char('_') || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return true;
    const QChar upper = key.toUpper();
    if (upper < QLatin1Char('A') || upper > QLatin1Char('Z'))
        return false;
    key = upper;
    return true;
}

TfrmUser::TfrmUser(TZSession &ASession, TClientDataSet *users, TClientDataSet *userArea, TZCheckedVocTree *districts,
                   TZUserInfo *currentUser, qint32 region, TfrmNewPW *newPW, QWidget *parent)
    : TZFRoot_(parent, QSize(640, 720)),
      FSession(ASession),
      FUsers(users),
      FUserAreaDS(userArea),
      FZVocTerr(districts),
      FCurrentUser(currentUser),
      FRegion(region),
      FNewPW(newPW)
{
    setWindowTitle(QStringLiteral("ПОЛЬЗОВАТЕЛЬ"));
    ZEnterMovesFocus(this);
    // The rights make the form taller than a small screen: they scroll.
    FPage = ZScrollingPage(ZClientArea());
    QWidget *page = FPage;
    auto *layout = new QVBoxLayout(page);
    auto *fields = new QGridLayout;
    Edit_UFIO = new QLineEdit(page);
    Edit_UFIO->setMaxLength(MaxFIO);
    Edit_UserName = new QLineEdit(page);
    Edit_UserName->setMaxLength(MaxLogin);
    Edit_UserCD = new QLineEdit(page);
    Edit_UserCD->setReadOnly(true);
    ZComboBox_UType = new TZComboBox(page);
    ZComboBox_UType_Short = new TZComboBox(page);
    BitBtn_Password = new QPushButton(QStringLiteral("Пароль:"), page);
    BitBtn_Password->setAutoDefault(false);
    Edit_Password = new QLineEdit(page);
    Edit_Password->setEchoMode(QLineEdit::Password);
    Edit_Password->setMaxLength(TfrmNewPW::MaxPasswordLength);
    // Never shown. FNewPW fills it through Load(Edit_Password), and ZValidate and the save methods
    // read it from here.
    Edit_Password->setVisible(false);
    int row = 0;
    fields->addWidget(new QLabel(QStringLiteral("Фамилия, Имя, Отчество:"), page), row, 0);
    fields->addWidget(Edit_UFIO, row++, 1);
    fields->addWidget(new QLabel(QStringLiteral("Имя пользователя (логин):"), page), row, 0);
    fields->addWidget(Edit_UserName, row++, 1);
    fields->addWidget(new QLabel(QStringLiteral("ИД:"), page), row, 0);
    fields->addWidget(Edit_UserCD, row++, 1);
    fields->addWidget(new QLabel(QStringLiteral("Тип:"), page), row, 0);
    fields->addWidget(ZComboBox_UType, row, 1);
    // Both type combos share one grid cell; Load makes exactly one of them visible.
    fields->addWidget(ZComboBox_UType_Short, row++, 1);
    fields->addWidget(BitBtn_Password, row, 0);
    fields->addWidget(Edit_Password, row++, 1);
    layout->addLayout(fields);

    auto *sections = new QGroupBox(QStringLiteral("Разрешен доступ к разделам:"), page);
    auto *queries = new QGroupBox(QStringLiteral("Разрешен доступ к запросам :"), page);
    auto *reports = new QGroupBox(QStringLiteral("Разрешен доступ к отчетам:"), page);
    for (QGroupBox *group : {sections, queries, reports}) {
        new QVBoxLayout(group);
        layout->addWidget(group);
    }
    // One box per ZUserRightBoxes entry, stored in FRightBoxes by bit number. The code later finds
    // boxes by bit through RightBox, and each toggle calls ChangeRight with that bit.
    for (const TZUserRightBox &right : ZUserRightBoxes()) {
        QGroupBox *group = ReportBits.contains(right.Bit)  ? reports
                           : QueryBits.contains(right.Bit) ? queries
                                                           : sections;
        auto *box = new QCheckBox(QString::fromUtf8(right.Caption), group);
        // Right-to-left puts the caption to the left of its box.
        box->setLayoutDirection(Qt::RightToLeft);
        group->layout()->addWidget(box);
        FRightBoxes.insert(right.Bit, box);
        const int bit = right.Bit;
        connect(box, &QCheckBox::toggled, this, [this, bit] { ChangeRight(bit); });
    }
    // Never shown: the identification data follow the "Пациенты" section.
    FRightBoxes.value(soPatients_ID)->setVisible(false);
    // Panels that follow the feature switches.
    FRightBoxes.value(OnlySendRenew)->setVisible(ZIsFederalLevel);
    FRightBoxes.value(IsExt)->setVisible(!ZIsFederalLevel);
    FRightBoxes.value(soIsWarnings)->setVisible(!ZIsFederalLevel);

    BitBtn_UserArea = new QPushButton(QStringLiteral("Районы (доступные):"), page);
    BitBtn_UserArea->setAutoDefault(false);
    Memo_UserArea = new QPlainTextEdit(page);
    Memo_UserArea->setReadOnly(true);
    Memo_UserArea->setMaximumHeight(60);
    layout->addWidget(BitBtn_UserArea);
    layout->addWidget(Memo_UserArea);
    BitBtn_UserArea->setVisible(!ZIsFederalLevel);
    Memo_UserArea->setVisible(!ZIsFederalLevel);

    Edit_UFIO->installEventFilter(this);
    Edit_UserName->installEventFilter(this);
    connect(ZComboBox_UType, &QComboBox::currentIndexChanged, this, [this] { ApplyType(); });
    connect(ZComboBox_UType_Short, &QComboBox::currentIndexChanged, this, [this] { ApplyType(); });
    connect(BitBtn_Password, &QPushButton::clicked, this, [this] {
        if (!FNewPW)
            return;
        // The password dialog writes into the hidden Edit_Password; focus then moves on from the
        // button.
        FNewPW->Load(Edit_Password);
        FNewPW->exec();
        focusNextChild();
    });
    connect(BitBtn_UserArea, &QPushButton::clicked, this, [this] {
        try {
            // A failure while choosing districts goes to ZHandleException instead of leaving the
            // click slot.
            ChooseAreas();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    });
}

bool TfrmUser::Editing() const
{
    return Mode() == mdEDIT || Mode() == mdADD;
}

void TfrmUser::Load(TZMode AMode)
{
    TZFRoot_::Load(AMode);
    static const QHash<int, QString> captions = {{mdVIEW, QStringLiteral("ПОЛЬЗОВАТЕЛЬ (просмотр)")},
                                                 {mdEDIT, QStringLiteral("ПОЛЬЗОВАТЕЛЬ (правка)")},
                                                 {mdADD, QStringLiteral("ПОЛЬЗОВАТЕЛЬ (новый)")}};
    setWindowTitle(captions.value(AMode, QStringLiteral("ПОЛЬЗОВАТЕЛЬ")));
    // With no current user the short combo is used, as for a non-administrator.
    const bool isAdmin = FCurrentUser && FCurrentUser->UType >= ZUTypeAdmin;
    ZComboBox_UType_Curr = isAdmin ? ZComboBox_UType : ZComboBox_UType_Short;
    ZComboBox_UType->setVisible(isAdmin);
    ZComboBox_UType_Short->setVisible(!isAdmin);
    // Every control on the page follows the mode first; ApplyEnabled later narrows what stays
    // enabled while editing.
    for (QWidget *control : FPage->findChildren<QWidget *>())
        control->setEnabled(Editing());
    Edit_UserCD->setEnabled(false);
    // For a new account, FApplying keeps the cleared combo and the default rights from triggering
    // ApplyType once per change. FUserCD -1 marks an account the server has not numbered yet.
    if (AMode == mdADD) {
        FApplying = true;
        Edit_UFIO->clear();
        Edit_UserName->clear();
        Edit_UserCD->clear();
        Edit_Password->clear();
        ZComboBox_UType_Curr->setCurrentIndex(-1);
        FUserCD = -1;
        FZUType = 0;
        UnpackRights(NewAccountRights);
        FApplying = false;
        // District code 0 means every district, and ShowAreas prints it as "все районы".
        SetAreas({0});
        ApplyType();
    } else {
        ZLoadData();
    }
    // Only a new account's login can be typed; an existing login stays fixed.
    Edit_UserName->setEnabled(AMode == mdADD);
    // An administrator-level type cannot be an outside-system user. The box is cleared under
    // FApplying, so ChangeRight does not rebuild the rights from it.
    if (Editing() && SelectedUType() >= ZUTypeAdmin) {
        FApplying = true;
        RightBox(IsExt)->setChecked(false);
        FApplying = false;
    }
    ApplyEnabled();
    SetZIsLoad(true);
}

void TfrmUser::ZLoadData()
{
    FApplying = true;
    // Reads the dataset's current record; FApplying keeps the filling of boxes and combo from
    // running the rule methods halfway.
    FUserCD = qint16(FUsers->FieldByName(QStringLiteral("CD"))->AsInteger());
    FZUType = qint16(FUsers->FieldByName(QStringLiteral("UType"))->AsInteger());
    Edit_UFIO->setText(FUsers->FieldByName(QStringLiteral("UFIO"))->AsString());
    Edit_UserName->setText(FUsers->FieldByName(QStringLiteral("UName"))->AsString());
    Edit_UserCD->setText(QString::number(FUserCD));
    UnpackRights(FUsers->FieldByName(QStringLiteral("USysOpt"))->AsInteger());
    Edit_Password->clear();
    ZComboBox_UType_Curr->setCurrentIndex(ZComboBox_UType_Curr->ZIndexOfObject(FZUType));
    FApplying = false;
    if (!ZIsFederalLevel) {
        QList<qint32> areas;
        // An account whose districts cannot be read keeps none chosen, so
        // that it is not saved with every district by mistake.
        if (!ZUserArea_Read(FSession.AppServer, FUserCD, FUserAreaDS, areas))
            ZShowError(QStringLiteral("Не удалось прочитать список районов пользователя!"));
        // When the read fails, an empty list ends up here, and ZValidate then refuses to save
        // until districts are chosen.
        SetAreas(areas);
    }
    ApplyType();
}

qint32 TfrmUser::SelectedUType() const
{
    // -1 when no combo is chosen or nothing is selected; ZValidate treats any negative value as an
    // unfilled type.
    const std::optional<qint32> code = ZComboBox_UType_Curr ? ZComboBox_UType_Curr->ZItemObject() : std::nullopt;
    return code ? *code : -1;
}

qint32 TfrmUser::PackRights() const
{
    // Example: a box at bit 3 ticked gives 8. An inverted box left unticked adds its bit as well.
    quint32 rights = 0;
    for (auto it = FRightBoxes.cbegin(); it != FRightBoxes.cend(); ++it)
        if (it.value()->isChecked() != IsInverted(it.key()))
            rights |= 1u << it.key();
    // The highest box bit is 28, so the word always fits in a non-negative qint32.
    return qint32(rights);
}

void TfrmUser::UnpackRights(qint32 rights)
{
    // The previous guard is saved and restored, so a call from inside ChangeRight leaves FApplying
    // set as it found it.
    const bool applying = FApplying;
    FApplying = true;
    for (auto it = FRightBoxes.cbegin(); it != FRightBoxes.cend(); ++it)
        it.value()->setChecked(((quint32(rights) >> it.key()) & 1u) != IsInverted(it.key()));
    FApplying = applying;
    FZUSysOpt = rights;
    // The cached flags are read from the boxes after they are set, not from the raw word.
    FZUReadOnly = RightBox(soReadOnly)->isChecked();
    FZUOnlySendRenew = RightBox(OnlySendRenew)->isChecked();
    FZUIsExt = RightBox(IsExt)->isChecked();
}

void TfrmUser::SetAreas(const QList<qint32> &areas)
{
    // Each change of districts stores the list, shows it, and clears the rights that need all
    // districts.
    FUserArea = areas;
    ShowAreas();
    ApplyAreaRights();
}

void TfrmUser::ShowAreas()
{
    QStringList names;
    for (const qint32 area : FUserArea) {
        const TZVocNode *node = FZVocTerr ? FZVocTerr->GetNodeOfCd(area) : nullptr;
        // A code missing from the tree shows as "все районы" when it is 0 and as its number
        // otherwise.
        names.append(node ? FZVocTerr->GetNodeText_(node, tvNone)
                          : (area == 0 ? QStringLiteral("все районы") : QString::number(area)));
    }
    Memo_UserArea->setPlainText(names.join(QStringLiteral(", ")));
}

void TfrmUser::ChooseAreas()
{
    // Only while editing and only when a district tree was supplied.
    if (!FZVocTerr || !Editing())
        return;
    // The window opens with the account's districts checked.
    FZVocTerr->ClearChecked_();
    FZVocTerr->LoadCheckedObjectsFromList(FUserArea);
    FZVocTerr->FullUpdate();
    const quint32 word = TZID_QT_SuppInfo::GetSuppInfo(true, false, false, false, true, vmFullChoiceNoChildren, true);
    // Anything other than OK leaves FUserArea as it was.
    if (FZVocTerr->DoActivate_Ext(vmFullChoiceNoChildren, word) != mrOk)
        return;
    QList<qint32> areas;
    FZVocTerr->LoadCheckedObjectsToList(areas, zstText);
    SetAreas(areas);
}

void TfrmUser::SelectType(qint16 AType)
{
    // The index change fires currentIndexChanged, which runs ApplyType unless FApplying is set.
    ZComboBox_UType_Curr->setCurrentIndex(ZComboBox_UType_Curr->ZIndexOfObject(AType));
}

void TfrmUser::ChangeRight(int bit)
{
    // Boxes changed by the rule methods themselves end here.
    if (FApplying)
        return;
    FApplying = true;
    const bool checked = RightBox(bit)->isChecked();
    // Dropping the right to edit references also drops the right only to add to them.
    if (bit == soCanEditRU && !checked)
        RightBox(soCanOnlyAddToRU)->setChecked(false);
    // Either right makes a viewer of the account, with its own rights.
    if ((bit == OnlySendRenew || bit == IsExt) && checked) {
        // Example: ticking IsExt packs the current boxes, passes the word through
        // ZOutsideUserRights, unpacks the result and selects the viewer type. FApplying is still
        // set, so the type change's own ApplyType does nothing until the call at the end.
        const quint32 rights = quint32(PackRights());
        UnpackRights(qint32(bit == IsExt ? ZOutsideUserRights(rights) : ZFederalUserRights(rights)));
        SelectType(ZUTypeViewer);
    }
    FApplying = false;
    // The type's own rules again: a viewer left without either right is
    // read only.
    ApplyType();
}

void TfrmUser::ApplyType()
{
    // Before Load there is no current combo, and changes made during FApplying are handled by
    // whoever set it.
    if (FApplying || !ZComboBox_UType_Curr)
        return;
    FApplying = true;
    // A viewer is read only, unless he only sends updates to the federal
    // server, and has no "Пациенты" section.
    const bool viewer = SelectedUType() == ZUTypeViewer;
    // A viewer is forced to read only unless OnlySendRenew is ticked, and soPatients always
    // follows "not a viewer".
    if (viewer && !RightBox(OnlySendRenew)->isChecked())
        RightBox(soReadOnly)->setChecked(true);
    RightBox(soPatients)->setChecked(!viewer);
    if (viewer)
        RightBox(soPatients_ID)->setChecked(false);
    FApplying = false;
    // Runs after the guard is released; KeepReadOnly sets its own guard around its changes.
    KeepReadOnly();
    ApplyEnabled();
}

// A read-only account edits no reference.
void TfrmUser::KeepReadOnly()
{
    // Both reference rights are cleared only when read only is ticked; clearing read only restores
    // neither of them.
    if (!RightBox(soReadOnly)->isChecked())
        return;
    const bool applying = FApplying;
    FApplying = true;
    RightBox(soCanEditRU)->setChecked(false);
    RightBox(soCanOnlyAddToRU)->setChecked(false);
    FApplying = applying;
}

// Which boxes may change, from the type, the rights and the districts: while
// the federal-server or the outside system's right is on, only the traffic
// encryption and that right itself.
void TfrmUser::ApplyEnabled()
{
    if (!Editing() || !ZComboBox_UType_Curr)
        return;
    // Example: with the outside right on, every box is disabled except encryption and IsExt, and
    // IsExt stays enabled only while federal is off and the type is below administrator.
    const qint32 type = SelectedUType();
    const bool federal = RightBox(OnlySendRenew)->isChecked();
    const bool outside = RightBox(IsExt)->isChecked();
    const bool free = !federal && !outside;
    // All districts means the list is exactly {0}; at federal level districts are not used, so it
    // counts as all districts.
    const bool allAreas = FUserArea == QList<qint32>{0} || ZIsFederalLevel;
    for (auto it = FRightBoxes.cbegin(); it != FRightBoxes.cend(); ++it)
        it.value()->setEnabled(free);
    RightBox(soEncryption)->setEnabled(true);
    RightBox(OnlySendRenew)->setEnabled(!outside);
    RightBox(IsExt)->setEnabled(!federal && type < ZUTypeAdmin);
    // Read only can be toggled by hand only for types that are neither viewer nor administrator
    // level.
    RightBox(soReadOnly)->setEnabled(free && type != ZUTypeViewer && type < ZUTypeAdmin);
    RightBox(soCanEditRU)->setEnabled(free && !RightBox(soReadOnly)->isChecked());
    for (int bit : {soRep_OLAP, soRep_QL_Ext})
        RightBox(bit)->setEnabled(free && allAreas);
    // The two patient boxes are never edited by hand; only ApplyType sets them.
    RightBox(soPatients)->setEnabled(false);
    RightBox(soPatients_ID)->setEnabled(false);
    // An administrator stays an administrator.
    ZComboBox_UType_Curr->setEnabled(free && (Mode() == mdADD || FZUType < ZUTypeAdmin));
}

// An account with particular districts has no analytic tables and no
// query lists with field choice.
void TfrmUser::ApplyAreaRights()
{
    // Runs only below federal level and only when the list is not exactly {0}; ApplyEnabled then
    // disables both boxes through allAreas.
    if (FUserArea != QList<qint32>{0} && !ZIsFederalLevel) {
        const bool applying = FApplying;
        FApplying = true;
        for (int bit : {soRep_OLAP, soRep_QL_Ext})
            RightBox(bit)->setChecked(false);
        FApplying = applying;
    }
    ApplyEnabled();
}

QWidget *TfrmUser::RequiredFailure(QWidget *control, const QString &caption, const QString &tail)
{
    // The error names the field and adds any extra text, then focus goes to the control that must
    // be filled.
    ZShowError(QStringLiteral("Не заполнена графа \"") + caption + QStringLiteral("\"!") + tail);
    control->setFocus();
    // The returned control is never null, so callers return false through !RequiredFailure.
    return control;
}

bool TfrmUser::ZValidate()
{
    if (!TZFRoot_::ZValidate())
        return false;
    // Checks run in form order, and only the first empty field is reported.
    if (Edit_UFIO->text().trimmed().isEmpty())
        return !RequiredFailure(Edit_UFIO, QStringLiteral("Фамилия, Имя, Отчество"));
    if (Edit_UserName->text().trimmed().isEmpty())
        return !RequiredFailure(Edit_UserName, QStringLiteral("Имя пользователя (логин)"));
    if (SelectedUType() < 0)
        return !RequiredFailure(ZComboBox_UType_Curr, QStringLiteral("Тип"));
    // A password is required only for a new account; an empty one on edit is still sent with the
    // account.
    if (Mode() == mdADD && Edit_Password->text().isEmpty())
        return !RequiredFailure(BitBtn_Password, QStringLiteral("Пароль"));
    // Districts are required only below federal level; an account with access to all districts
    // must hold the 0 entry.
    if (!ZIsFederalLevel && FUserArea.isEmpty())
        return !RequiredFailure(
            BitBtn_UserArea, QStringLiteral("Районы (доступные)"),
            CRLF + QStringLiteral("Если пользователю доступны все районы, то выберите \"все районы\""));
    return true;
}

bool TfrmUser::ZInsertNew()
{
    TZUserAccount account;
    account.UType = qint16(SelectedUType());
    account.USysOpt = PackRights();
    account.Areas = FUserArea;
    account.UFIO = Edit_UFIO->text();
    account.UName = Edit_UserName->text();
    account.Password = Edit_Password->text();
    // Chosen on the client from the type; its meaning is left to ZUser_Add.
    const qint16 defaultMode = account.UType == UTypeUser ? 1 : 2;
    bool replace = false;
    // At most two tries. The first AlreadyExists asks whether to reuse the existing login and
    // retries with replace set, while a second AlreadyExists falls to the error branch.
    for (;;) {
        qint16 newCd = 0;
        QString text;
        const qint32 code = ZUser_Add(FSession, account, FRegion, defaultMode, replace, newCd, text);
        if (code == ZVmSr_Ok) {
            // Only the account's own columns are copied into the users dataset; the districts and
            // the password stay on the server.
            FUserCD = newCd;
            FUsers->Append();
            FUsers->FieldByName(QStringLiteral("CD"))->SetAsInteger(newCd);
            FUsers->FieldByName(QStringLiteral("UType"))->SetAsInteger(account.UType);
            FUsers->FieldByName(QStringLiteral("USysOpt"))->SetAsInteger(account.USysOpt);
            FUsers->FieldByName(QStringLiteral("UFIO"))->SetValue(account.UFIO);
            FUsers->FieldByName(QStringLiteral("UName"))->SetValue(account.UName);
            FUsers->Post();
            return true;
        }
        if (code == ZVmSr_AlreadyExists && !replace) {
            const QString question = QStringLiteral("Пользователь с логином ") + account.UName + QStringLiteral(" ")
                                     + CRLF + QStringLiteral("уже существует в серверной базе данных Firebird.") + CRLF
                                     + CRLF + QStringLiteral("Изменить пароль этого пользователя на введенный и") + CRLF
                                     + QStringLiteral("добавить его в базу данных программы \"Велмора ")
                                     + VelmoraVerInfo().VerNumTp() + QStringLiteral("\"?");
            if (ZConfirm(question) != IDYES)
                return false;
            replace = true;
            continue;
        }
        ZShowError(ZVmSrErrorText(text, QStringLiteral("Непредвиденная ошибка ") + CRLF
                                            + QStringLiteral("при создании нового пользователя!")));
        return false;
    }
}

void TfrmUser::ZSaveData()
{
    const qint32 rights = PackRights();
    const qint16 type = qint16(SelectedUType());
    // Outside mdEDIT no server call is made here, and only the dataset's current record is
    // updated.
    if (Mode() == mdEDIT) {
        TZUserAccount account;
        account.UserCD = FUserCD;
        account.UType = type;
        account.USysOpt = rights;
        account.Areas = FUserArea;
        account.UFIO = Edit_UFIO->text();
        account.UName = Edit_UserName->text();
        account.Password = Edit_Password->text();
        QString text;
        const qint32 code = ZUser_Save(FSession, account, text);
        // FSaveFailed is set, so ZCanClose keeps the form open with the user's changes still in
        // it.
        if (code == ZUser_Active) {
            ZShowInfo(QStringLiteral("Пользователь \"") + account.UName + QStringLiteral("\" в данный момент активен,")
                      + CRLF + QStringLiteral("поэтому не удалось сохранить изменения!"));
            FSaveFailed = true;
            return;
        }
        // Any refusal keeps the list as the server has it.
        if (code != ZVmSr_Ok) {
            ZShowError(ZVmSrErrorText(text, QStringLiteral("Непредвиденная ошибка при сохранении пользователя!")));
            FSaveFailed = true;
            return;
        }
    }
    // The dataset is changed only after the server accepts the edit, or straight away outside
    // mdEDIT.
    FUsers->Edit();
    FUsers->FieldByName(QStringLiteral("UFIO"))->SetValue(Edit_UFIO->text());
    FUsers->FieldByName(QStringLiteral("UName"))->SetValue(Edit_UserName->text());
    FUsers->FieldByName(QStringLiteral("UType"))->SetAsInteger(type);
    FUsers->FieldByName(QStringLiteral("USysOpt"))->SetAsInteger(rights);
    FUsers->Post();
    // Editing one's own account also updates the logged-in user's data, drops its stored password
    // and runs OnOwnAccountSaved when it is set.
    if (FCurrentUser && FUserCD == FCurrentUser->CD) {
        FCurrentUser->UName = Edit_UserName->text();
        FCurrentUser->UFIO = Edit_UFIO->text();
        FCurrentUser->UType = quint16(type);
        FCurrentUser->SetUSysOpt(rights);
        FCurrentUser->UPassword.clear();
        if (OnOwnAccountSaved)
            OnOwnAccountSaved();
    }
    // The typed password is cleared, so a later save does not send it again.
    Edit_Password->clear();
}

bool TfrmUser::ZCanClose()
{
    // The flag is reset first, so only a failure during this close attempt can block it.
    FSaveFailed = false;
    if (!TZFRoot_::ZCanClose())
        return false;
    return !FSaveFailed;
}

bool TfrmUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == Edit_UFIO || watched == Edit_UserName)) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const QString text = keyEvent->text();
        // Only a single printable character is filtered; control keys such as backspace and the
        // arrows go on to the base filter.
        if (text.size() == 1 && text[0].isPrint()) {
            QChar key = text[0];
            auto *edit = static_cast<QLineEdit *>(watched);
            // An accepted character, upper-cased where needed, is inserted by hand and the event
            // is consumed; a refused one beeps and is consumed too.
            const bool ok = watched == Edit_UFIO ? ZFilterFIOKey(key, edit->text().isEmpty()) : ZFilterLoginKey(key);
            if (!ok)
                QApplication::beep();
            else
                edit->insert(key);
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}

void TfrmUser::keyPressEvent(QKeyEvent *event)
{
    // In edit or add mode, Ctrl+Delete clears the focused control and is not passed to the base
    // form.
    if (Editing() && event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Delete) {
        ZClearControl(focusWidget());
        return;
    }
    TZFRoot_::keyPressEvent(event);
}
