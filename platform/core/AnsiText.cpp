#include "platform/core/AnsiText.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

// Windows-1251 is a single-byte code page without shift state: each byte
// stands for one character of its own. Its two tables are read from the
// converter once and shared by every thread, since looking a converter up
// costs more than most texts take to convert. They are plain arrays: a
// converter kept per thread would pin the reports library, which links this
// code, in memory until the thread ends, long after the loader freed it.

namespace {

constexpr char16_t Unmapped = 0xFFFF;

struct TAnsiTables
{
    std::array<char16_t, 256> ToUnicode{};
    // The byte of each UTF-16 unit that has one; Unmapped elsewhere.
    std::array<char16_t, 65536> FromUnicode{};
};

const TAnsiTables &Tables()
{
    static const TAnsiTables tables = [] {
        TAnsiTables t;
        t.FromUnicode.fill(Unmapped);
        QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
        for (int byte = 0; byte < 256; ++byte) {
            const QString text = decoder.decode(QByteArray(1, char(byte)));
            const char16_t unit = text.size() == 1 ? text.at(0).unicode() : char16_t(QChar::ReplacementCharacter);
            t.ToUnicode[size_t(byte)] = unit;
            if (unit != QChar::ReplacementCharacter && t.FromUnicode[unit] == Unmapped)
                t.FromUnicode[unit] = char16_t(byte);
        }
        return t;
    }();
    return tables;
}

} // namespace

QByteArray AnsiFromUnicode(const QString &text)
{
    const TAnsiTables &tables = Tables();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const QChar *in = text.constData();
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t byte = tables.FromUnicode[in[i].unicode()];
        // A character the code page lacks: the converter decides what stands for it.
        if (byte == Unmapped)
            return QStringEncoder("windows-1251", QStringConverter::Flag::Default).encode(text);
        out[i] = char(byte);
    }
    return bytes;
}

QString UnicodeFromAnsi(const QByteArray &bytes)
{
    const TAnsiTables &tables = Tables();
    QString text(bytes.size(), Qt::Uninitialized);
    const char *in = bytes.constData();
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(tables.ToUnicode[quint8(in[i])]);
    return text;
}
