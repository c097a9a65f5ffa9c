#pragma once
// Small objects and routines shared by the domain model and the card: the
// progress window, a patient's packed address and telephone, the
// organisation's form-7 title data, Roman numerals, the automatic card
// number text, the record-information box and a few text helpers.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QList>
#include <QProgressBar>
#include <QString>
#include <QVariant>
#include <memory>

class TZDataArray;

class TClientDataSet;
class TZClientDataSet;

// ---- progress window ------------------------------------------------------

// A progress bar placed in its owner widget, or, without an owner, in a
// small window of its own (centred, 440 x 48, empty caption).
class TZProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    // owner: a widget to place the bar in, or none for an own window; any
    // other kind of owner raises EZRuntimeError.
    explicit TZProgressBar(QObject *owner = nullptr);
    ~TZProgressBar() override;

    void Load(int min, int max, int step);
    // The own window's caption and, unless width is 0, its width.
    void Load_Params(const QString &caption, int width);
    void Show();

    int Step() const { return FStep; }
    // The own window, or none when the bar sits in its owner.
    QWidget *Form() const { return FForm; }

private:
    QWidget *FForm = nullptr;
    int FStep = 1;
};

// A bar in its own window, range 0..16 with step 1.
void ZCreateProgressWindow(TZProgressBar *&bar, const QString &caption, int width, bool show);
void ZSetProgress(TZProgressBar *bar, int value);

// ---- patient's address and telephone ---------------------------------------

// Stored form: "" for an empty, null value; the byte 0 alone for an empty,
// non-null value; else the Z1 string of Address, then the Z1 string of Phone
// when Phone is not empty.
class TZPatientSuppInfo
{
public:
    // The longest address or telephone a Z1 string holds.
    static constexpr int MaxTextLength = 255;

    QByteArray Address;
    QByteArray Phone;

    // Raises for stored bytes that do not parse (they come from the server).
    void LoadFromString(const QByteArray &stored, bool isNull);
    // Raises for an address or telephone longer than 255 bytes.
    QByteArray GetDataAsString() const;
    void Clear();
    bool IsEmpty() const { return Address.isEmpty() && Phone.isEmpty(); }
    bool ZIsNull() const { return FZIsNull; }

    // The address of a stored string without loading an object.
    static QByteArray GetAddress(const QByteArray &stored);
    // The same, cut before the first byte 0.
    static QByteArray GetAddress_(const QByteArray &stored);

private:
    bool FZIsNull = false;
};

// ---- form-7 title data of the organisation ---------------------------------

// A typed value bag (kept inside, so that users of this header do not see
// the bag's own names) with three texts under the keys 1 to 3.
class TZSuppInfo_SysInfo
{
public:
    TZSuppInfo_SysInfo();
    ~TZSuppInfo_SysInfo();
    TZSuppInfo_SysInfo(const TZSuppInfo_SysInfo &) = delete;
    TZSuppInfo_SysInfo &operator=(const TZSuppInfo_SysInfo &) = delete;

    static qint32 Key_F7_OrgName() { return 1; }
    static qint32 Key_F7_Address() { return 2; }
    static qint32 Key_F7_KodOKPO() { return 3; }

    QString F7_OrgName() const;
    void SetF7_OrgName(const QString &value);
    QString F7_Address() const;
    void SetF7_Address(const QString &value);
    QString F7_KodOKPO() const;
    void SetF7_KodOKPO(const QString &value);

    // The bag's stored form. Reading from a 1-based position raises for
    // bytes that do not parse and then leaves the defaults.
    void LoadFromString(const QByteArray &bytes, qint32 startPosition);
    QByteArray GetDataAsString() const;

private:
    std::unique_ptr<TZDataArray> FData;
};

// ---- Roman numerals (capital Latin letters) --------------------------------

int ZRomanLetterValue(QChar letter);
int ZRomanToInt(const QString &text);
// 1..999; any other number gives an empty text.
QString ZIntToRoman(int value);
// Only the canonical numeral of 1..999, or the empty text.
bool ZIsRomanNumber(const QString &text);

// ---- texts ------------------------------------------------------------------

// Automatic card number: the low 24 bits, "/", the top byte as two digits.
QString ZMapNumberAutoText(qint32 value);
// Appends add after a separator; nothing for an empty add.
void ZAddText(QString &text, const QString &add, const QString &separator);
// A user code as shown: codes below 1 come from the basic local registry,
// where they are stored negated.
QString ZUserCdText(qint16 userCd);

// The record information of the editors: who created and who last changed
// the current row, from its audit columns, as a notice in the information
// box; no notice without a current row or when the columns cannot be read.
TZResult ZRecordInfo(TClientDataSet *dataSet, const QString &caption);

// The dataset's change packet, enciphered when the dataset enciphers; null
// when there are no changes.
QVariant ZGetEncryptedDelta_CDS(TZClientDataSet *dataSet);

// ---- sorting ------------------------------------------------------------------

// Quicksort of items first..last by compare (negative, 0, positive); the
// order of equal items is unspecified.
template <class T, class Compare>
void ZSortCollection(QList<T> &items, int first, int last, Compare compare)
{
    while (first < last) {
        const T pivot = items.at((first + last) / 2);
        int i = first;
        int j = last;
        while (i <= j) {
            while (compare(items.at(i), pivot) < 0)
                ++i;
            while (compare(items.at(j), pivot) > 0)
                --j;
            if (i <= j) {
                items.swapItemsAt(i, j);
                ++i;
                --j;
            }
        }
        if (first < j)
            ZSortCollection(items, first, j, compare);
        first = i;
    }
}
