/*
 * Implements the shared helpers declared in ZCommProc.h. A progress bar either becomes a child of
 * an owner widget or, with no owner, builds a window of its own that it later deletes; FForm
 * records which case applies. A patient's address and telephone are packed as consecutive Z1
 * strings. The form-7 texts live in a data bag under fixed keys. Roman numerals are checked by
 * converting them to a number and back. The record-information notice is built from four audit
 * columns, and any std::exception while reading them gives no notice.
 */
#include "session/ZCommProc.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataArray.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEncryptComp.h"
#include "platform/dataset/ClientDataSet.h"
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

// ---- progress window ------------------------------------------------------

TZProgressBar::TZProgressBar(QObject *owner)
{
    // With a widget owner the bar only joins it, and FForm stays null, so Load_Params does nothing
    // and the destructor deletes nothing.
    if (auto *widget = qobject_cast<QWidget *>(owner)) {
        setParent(widget);
        return;
    }
    // An owner that exists but is not a widget is refused, because the bar could neither join it
    // nor get a window.
    if (owner)
        throw EZRuntimeError(QStringLiteral("Ошибка при создании объекта TZProgressBar!"));
    // CustomizeWindowHint with only the title and system-menu hints gives a window with a caption
    // but no minimize or maximize buttons.
    FForm = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    FForm->resize(440, 48);
    auto *layout = new QVBoxLayout(FForm);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the bar to the layout makes FForm its parent, which is why the destructor must detach
    // the bar before deleting FForm.
    layout->addWidget(this);
    // The window is centred on the primary screen's available area; with no screen it keeps the
    // position the window system gives it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FForm->move(screen->availableGeometry().center() - FForm->rect().center());
}

TZProgressBar::~TZProgressBar()
{
    if (FForm) {
        setParent(nullptr); // the window must not delete the bar being destroyed
        delete FForm;
    }
}

void TZProgressBar::Load(int min, int max, int step)
{
    setRange(min, max);
    FStep = step;
}

void TZProgressBar::Load_Params(const QString &caption, int width)
{
    if (!FForm)
        return; // a bar in its owner has no window of its own
    FForm->setWindowTitle(caption);
    // A width of 0 keeps the current width; the height stays 48 in every case.
    if (width != 0)
        FForm->resize(width, FForm->height());
}

void TZProgressBar::Show()
{
    if (FForm)
        FForm->show();
    show();
}

void ZCreateProgressWindow(TZProgressBar *&bar, const QString &caption, int width, bool show)
{
    // The caller owns the bar; deleting it also deletes its window through the destructor.
    bar = new TZProgressBar(nullptr);
    bar->Load(0, 16, 1);
    bar->Load_Params(caption, width);
    if (show)
        bar->Show();
}

void ZSetProgress(TZProgressBar *bar, int value)
{
    // A null bar is ignored, so callers may report progress when no window was created.
    if (bar)
        bar->setValue(value);
}

// ---- patient's address and telephone ---------------------------------------

void TZPatientSuppInfo::LoadFromString(const QByteArray &stored, bool isNull)
{
    Clear();
    // This must follow Clear, which resets FZIsNull to false.
    FZIsNull = isNull;
    if (stored.isEmpty() || stored == QByteArray(1, '\0'))
        return;
    // Position is 1-based. The phone is read only if reading the address left position inside the
    // bytes. For example, [2,'A','B'] uses all three bytes and gives no phone.
    qint32 position = 1;
    Address = ZReadZNString(stored, position, 1);
    if (position <= stored.size())
        Phone = ZReadZNString(stored, position, 1);
}

QByteArray TZPatientSuppInfo::GetDataAsString() const
{
    // Both empty forms are ones LoadFromString treats as empty: an empty array for null, a single
    // zero byte for non-null.
    if (IsEmpty())
        return FZIsNull ? QByteArray() : QByteArray(1, '\0');
    QByteArray result = StringToZString(Address);
    // An empty phone is omitted. A phone with an empty address still writes the empty address
    // first, so the phone stays second.
    if (!Phone.isEmpty())
        result += StringToZString(Phone);
    return result;
}

void TZPatientSuppInfo::Clear()
{
    Address.clear();
    Phone.clear();
    FZIsNull = false;
}

QByteArray TZPatientSuppInfo::GetAddress(const QByteArray &stored)
{
    // Fewer than 2 bytes means no text beyond a length byte.
    if (stored.size() < 2)
        return QByteArray();
    // The first byte is the length, read unsigned; mid clamps when fewer bytes follow. For
    // example, [3,'A','B','C','D'] gives "ABC".
    return stored.mid(1, quint8(stored.at(0)));
}

QByteArray TZPatientSuppInfo::GetAddress_(const QByteArray &stored)
{
    const QByteArray address = GetAddress(stored);
    const qsizetype zero = address.indexOf('\0');
    return zero < 0 ? address : address.left(zero);
}

// ---- form-7 title data ------------------------------------------------------

TZSuppInfo_SysInfo::TZSuppInfo_SysInfo() : FData(std::make_unique<TZDataArray>())
{
    // Registers the three keys in the bag, 1 to 3, so that the getters and setters have an entry
    // to use.
    FData->AddData_String(Key_F7_OrgName());
    FData->AddData_String(Key_F7_Address());
    FData->AddData_String(Key_F7_KodOKPO());
}

TZSuppInfo_SysInfo::~TZSuppInfo_SysInfo() = default;

QString TZSuppInfo_SysInfo::F7_OrgName() const
{
    return FData->GetData_String(Key_F7_OrgName());
}
void TZSuppInfo_SysInfo::SetF7_OrgName(const QString &value)
{
    FData->SetData_String(Key_F7_OrgName(), value);
}
QString TZSuppInfo_SysInfo::F7_Address() const
{
    return FData->GetData_String(Key_F7_Address());
}
void TZSuppInfo_SysInfo::SetF7_Address(const QString &value)
{
    FData->SetData_String(Key_F7_Address(), value);
}
QString TZSuppInfo_SysInfo::F7_KodOKPO() const
{
    return FData->GetData_String(Key_F7_KodOKPO());
}
void TZSuppInfo_SysInfo::SetF7_KodOKPO(const QString &value)
{
    FData->SetData_String(Key_F7_KodOKPO(), value);
}

void TZSuppInfo_SysInfo::LoadFromString(const QByteArray &bytes, qint32 startPosition)
{
    FData->LoadFromString(bytes, startPosition);
}

QByteArray TZSuppInfo_SysInfo::GetDataAsString() const
{
    return FData->GetDataAsString();
}

// ---- Roman numerals -----------------------------------------------------------

int ZRomanLetterValue(QChar letter)
{
    switch (letter.unicode()) {
    case 'I':
        return 1;
    case 'V':
        return 5;
    case 'X':
        return 10;
    case 'L':
        return 50;
    case 'C':
        return 100;
    case 'D':
        return 500;
    case 'M':
        return 1000;
    default:
        return 0;
    }
}

int ZRomanToInt(const QString &text)
{
    if (text.isEmpty())
        return 0;
    int result = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const int value = ZRomanLetterValue(text.at(i));
        result += value < ZRomanLetterValue(text.at(i + 1)) ? -value : value;
    }
    return result + ZRomanLetterValue(text.back());
}

QString ZIntToRoman(int value)
{
    // Index 0 is empty so that recursive calls with a zero remainder add nothing.
    static const char *const units[] = {"", "I", "II", "III", "IV", "V"};
    if (value >= 1 && value <= 5)
        return QString::fromLatin1(units[value]);
    if (value >= 6 && value <= 8)
        return QStringLiteral("V") + ZIntToRoman(value - 5);
    if (value == 9)
        return QStringLiteral("IX");
    if (value >= 10 && value <= 39)
        return QString(value / 10, QLatin1Char('X')) + ZIntToRoman(value % 10);
    if (value >= 40 && value <= 49)
        return QStringLiteral("XL") + ZIntToRoman(value - 40);
    if (value >= 50 && value <= 89)
        return QStringLiteral("L") + ZIntToRoman(value - 50);
    if (value >= 90 && value <= 99)
        return QStringLiteral("XC") + ZIntToRoman(value - 90);
    if (value >= 100 && value <= 399)
        return QString(value / 100, QLatin1Char('C')) + ZIntToRoman(value % 100);
    if (value >= 400 && value <= 499)
        return QStringLiteral("CD") + ZIntToRoman(value - 400);
    if (value >= 500 && value <= 899)
        return QStringLiteral("D") + ZIntToRoman(value - 500);
    if (value >= 900 && value <= 999)
        return QStringLiteral("CM") + ZIntToRoman(value - 900);
    // Zero, negatives and 1000 or more give the empty text.
    return QString();
}

bool ZIsRomanNumber(const QString &text)
{
    // Only the canonical spelling passes: "IIII" becomes 4, then "IV", so it fails. The empty text
    // becomes 0 and then "", so it passes.
    return ZIntToRoman(ZRomanToInt(text)) == text;
}

// ---- texts ------------------------------------------------------------------

QString ZMapNumberAutoText(qint32 value)
{
    // Unsigned, so the shift brings in no sign bits. For example, 0x0A000123 gives "291/10", and a
    // top byte of 5 gives "05".
    const quint32 bits = quint32(value);
    return QString::number(bits & 0xFFFFFF) + QLatin1Char('/')
           + QStringLiteral("%1").arg(bits >> 24, 2, 10, QLatin1Char('0'));
}

void ZAddText(QString &text, const QString &add, const QString &separator)
{
    if (add.isEmpty())
        return;
    // An empty text takes add with no leading separator.
    text = text.isEmpty() ? add : text + separator + add;
}

QString ZUserCdText(qint16 userCd)
{
    // For example, 0 gives "0 <главный>" and -3 gives "3 <главный>".
    if (userCd < 1)
        return QString::number(-qint32(userCd)) + QStringLiteral(" <главный>");
    return QString::number(userCd);
}

namespace {

// "Запись создана: 01.02.26 (ИД пользователя - 5)" or "... нет сведений".
QString AuditLine(const QString &prefix, const TField *userField, const TField *dateField)
{
    const qint32 userCd = userField->AsInteger();
    // A user code of 0 or a null date counts as having no audit data.
    if (userCd == 0 || dateField->IsNull())
        return prefix + QStringLiteral("нет сведений");
    return prefix + ZSDateToText(QStringLiteral("dd.mm.yy"), SDate(dateField->AsInteger()))
           + QStringLiteral(" (ИД пользователя - ") + ZUserCdText(qint16(userCd)) + QLatin1Char(')');
}

// The caption, the creation line and the change line; empty when there is
// nothing to show.
QString ZRecordInfoText(TClientDataSet *dataSet, const QString &caption)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return QString();
    try {
        const QString created =
            AuditLine(QStringLiteral("Запись создана: "), dataSet->FieldByName(QStringLiteral("AddUserCd")),
                      dataSet->FieldByName(QStringLiteral("AddSDate")));
        const QString changed =
            AuditLine(QStringLiteral("Запись отредактирована: "), dataSet->FieldByName(QStringLiteral("UserCd")),
                      dataSet->FieldByName(QStringLiteral("SDate")));
        const QString crlf = QStringLiteral("\r\n");
        // Doubled CRLFs leave a blank line between the caption and each audit line.
        return caption + crlf + crlf + created + crlf + crlf + changed;
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace

TZResult ZRecordInfo(TClientDataSet *dataSet, const QString &caption)
{
    const QString text = ZRecordInfoText(dataSet, caption);
    // With no text the default TZResult is returned, so no box is shown.
    return text.isEmpty() ? TZResult() : TZResult::Notice(text, TZNote::nfBox);
}

QVariant ZGetEncryptedDelta_CDS(TZClientDataSet *dataSet)
{
    // With no pending changes this returns a null QVariant, not an empty packet.
    if (dataSet->ChangeCount() == 0)
        return QVariant();
    return dataSet->GetEncryptedDelta();
}
